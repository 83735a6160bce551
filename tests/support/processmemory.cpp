/*
 * Reads the parent links of /proc once, walks them down from a root pid, and sums the kernel's Pss
 * figures over the processes found.
 */
#include "support/processmemory.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>

namespace ProcessMemory {

QList<qint64> processTree(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool isPid = false;
        const qint64 pid = e.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // "pid (name) state ppid ...": the name may hold blanks.
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // For "12 (a b) S 7 ..." rest begins "S", "7", so 12 is filed under parent 7.
        if (rest.size() > 1)
            children.insert(rest.at(1).toLongLong(), pid);
    }
    QList<qint64> tree{root};
    // The list doubles as the work queue: appended children get their own turn later, so this goes
    // by index, as appending may invalidate iterators.
    for (int i = 0; i < tree.size(); ++i)
        tree += children.values(tree.at(i));
    return tree;
}

qint64 treePss(qint64 root)
{
    qint64 total = 0;
    for (qint64 pid : processTree(root)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // The colon keeps out "Pss_Anon:" and the like; "Pss:   120 kB" adds 120.
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

} // namespace ProcessMemory
