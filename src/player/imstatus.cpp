#include "player/imstatus.h"

#include "core/ansi.h"
#include "core/settings.h"
#include "platform/failure.h"

#include <QDir>
#include <QSaveFile>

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

void WriteIMStatus(const QString &text, QString *buffer)
{
    if (buffer) {
        buffer->clear();
        *buffer = text;
    }
    const QString path = ImStatus::path();
    const QByteArray bytes = ImStatus::bytesFor(text);
    QSaveFile file(path);
    // Never fall back to writing in place: a reader sees the old text or the
    // new one, nothing in between.
    file.setDirectWriteFallback(false);
    // flush() is checked on its own: commit() does not notice a short write
    // (disk full, file size limit) and would rename a cut-off file into place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        throw Failure(QStringLiteral("Cannot create file %1").arg(path));
    }
    if (!file.commit())
        throw Failure(QStringLiteral("Cannot create file %1").arg(path));
}
