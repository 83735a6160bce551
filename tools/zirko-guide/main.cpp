// zirko-guide: the programme guide's command line.
//   zirko-guide demo [--now EPOCH] LIST.m3u OUT.xml
//       writes the demo guide for the M3U's channels with a tvg-id
//   zirko-guide build [--now EPOCH] [--out DIR] LIST.m3u GUIDE...
//       reads the guides (files or http/https addresses, plain or gzip) for
//       the M3U's channels and writes DIR/<n>.html for each channel with a
//       guide (n counts the list's channels from 1); prints the report
#include "demoguide.h"
#include "guide.h"
#include "guidepage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Reports and errors alike go to standard error.
void say(const QString &s)
{
    std::fprintf(stderr, "%s\n", qPrintable(s));
}

// Returns 2 for main to exit with; a file that cannot be read or written gives 1 instead.
int usage()
{
    say(QStringLiteral("usage: zirko-guide demo [--now EPOCH] LIST.m3u OUT.xml\n"
                       "       zirko-guide build [--now EPOCH] [--out DIR] LIST.m3u GUIDE..."));
    return 2;
}

// One channel of the list in two forms: channel goes to GuideSet for matching, fields to guidePage
// for the page.
struct Entry
{
    guide::ListChannel channel;
    guide::PageFields fields;
};

// An entry without a title goes by its tvgName. The order of the M3U's entries is kept, because
// main pairs entries and schedules by index.
QList<Entry> listFromM3u(const QByteArray &m3u)
{
    QList<Entry> out;
    for (const guide::M3uEntry &m : guide::m3uEntries(m3u)) {
        Entry e;
        e.channel.tvgId = m.tvgId;
        e.channel.name = m.title.isEmpty() ? m.tvgName : m.title;
        e.fields.channel = e.channel.name;
        e.fields.genre = m.group;
        out << e;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    qint64 now = QDateTime::currentSecsSinceEpoch();
    QString outDir;
    // Options count only ahead of the first other argument; a later "--out" is taken as a file
    // name. Each one needs a value, so an option that ends the command line leads to usage.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (args.isEmpty())
            return usage();
        if (opt == QLatin1String("--now"))
            now = args.takeFirst().toLongLong();
        else if (opt == QLatin1String("--out"))
            outDir = args.takeFirst();
        else
            return usage();
    }
    // Both commands need the list and at least one more argument: the output file or a guide.
    if (args.size() < 2)
        return usage();
    QFile list(args.takeFirst());
    if (!list.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("zirko-guide: cannot read %1: %2").arg(list.fileName(), list.errorString()));
        return 1;
    }
    const QByteArray m3u = list.readAll();

    if (command == QLatin1String("demo")) {
        QFile out(args.first());
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(guide::demoGuide(guide::demoChannelsFromM3u(m3u), now)) < 0) {
            say(QStringLiteral("zirko-guide: cannot write %1: %2").arg(out.fileName(), out.errorString()));
            return 1;
        }
        return 0;
    }
    // The list has been read by now, so an unreadable list is reported before an unknown command.
    if (command != QLatin1String("build"))
        return usage();

    const QList<Entry> entries = listFromM3u(m3u);
    QList<guide::ListChannel> channels;
    for (const Entry &e : entries)
        channels << e.channel;
    guide::GuideSet guides(channels, {}, now);
    // Declared outside the loop because each readSource call gets its path; the folder is deleted
    // when main returns.
    QTemporaryDir temp;
    for (const QString &source : args)
        guides.readSource(source, temp.path());
    // Runs after the last source and before any schedule is read below.
    guides.finish();
    if (!outDir.isEmpty())
        QDir().mkpath(outDir);
    qint64 bytes = 0;
    // Channel i of guides is entries[i], as channels was filled from entries in order.
    for (int i = 0; i < guides.channelCount(); ++i) {
        if (guides.schedule(i).empty())
            continue;
        const QByteArray page = guide::guidePage(entries[i].fields, guides.schedule(i), now);
        bytes += page.size();
        // Without --out the pages are still built, so that the report can give their size, but
        // none is written.
        if (outDir.isEmpty())
            continue;
        // Numbers follow the list, not the pages written: if the second of three channels has no
        // guide, the folder gets 1.html and 3.html.
        QFile f(QDir(outDir).filePath(QStringLiteral("%1.html").arg(i + 1)));
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size()) {
            say(QStringLiteral("zirko-guide: cannot write %1: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
    }
    for (const QString &m : guides.messages())
        say(m);
    say(QStringLiteral("guide: %1 of %2 TV channels have a guide (%3 bytes of pages)")
            .arg(guides.matchedCount())
            .arg(guides.channelCount())
            .arg(bytes));
    const QStringList missing = guides.unmatched();
    if (!missing.isEmpty())
        say(QStringLiteral("guide: without a guide: %1").arg(missing.join(QLatin1String(", "))));
    return 0;
}
