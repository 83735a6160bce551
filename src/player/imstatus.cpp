#include "player/imstatus.h"

#include "core/ansi.h"
#include "core/settings.h"
#include "platform/failure.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImStatus {

QString path()
{
    return QDir::toNativeSeparators(QStringLiteral("plug-ins/im_status.txt"));
}

QByteArray bytesFor(const QString &text)
{
    // The text travelled through a one-line memo, whose lines are joined with
    // CR LF whatever line ends they came with.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return Ansi::encode(t);
}

} // namespace ImStatus

QString IMStatusDefaultText()
{
    return Settings::instance().imStatusDefaultText();
}

namespace {

// Creates a fresh file beside target (O_EXCL, so nothing planted there is
// written through) and returns its descriptor, or -1.
int createTemp(const QByteArray &target, QByteArray *name)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray n = target + '.';
        for (int i = 0; i < 6; ++i)
            n += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
        const int fd = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            *name = n;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void WriteIMStatus(const QString &text, QString *buffer)
{
    if (buffer) {
        buffer->clear();
        *buffer = text;
    }
    const QString path = ImStatus::path();
    const QByteArray target = QFile::encodeName(path);
    const QByteArray bytes = ImStatus::bytesFor(text);
    // Written beside the file and renamed over it, so a reader sees the old
    // text or the new one, never an empty or cut-off file. The file is
    // rewritten at every player state change on the user-interface thread, so
    // it is not synced to disk: a sync waits for the disk, and under disk load
    // the picture and the controls would stall. The rename alone keeps readers
    // safe; after a power cut the next state change writes the file again.
    QByteArray temp;
    const int fd = createTemp(target, &temp);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot create file %1").arg(path));
    // An existing file keeps its permissions.
    struct stat old;
    bool ok = writeAll(fd, bytes);
    if (ok && ::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    // close() reports a write the file system could only refuse at the end.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        throw Failure(QStringLiteral("Cannot create file %1").arg(path));
    }
}
