/*
 * Loads one source whole into memory, from the web or from disk, under a common size limit.
 * fetchSource() picks the way by the address's prefix, and both ways report through Fetched, whose
 * bytes count only when ok is set. No state is shared between calls.
 */
#include "sitefetch.h"

#include "core/wholefetch.h"

#include <QFile>
#include <QFileInfo>

// An empty variable counts as unset. *error is written only on failure, so the caller should pass
// it in empty; the returned limits then still hold the default size.
FetchLimits FetchLimits::fromEnvironment(QString *error)
{
    FetchLimits limits;
    const QByteArray cap = qgetenv("ZIRKO_LISTS_MAX_BYTES");
    if (!cap.isEmpty()) {
        bool ok = false;
        const qint64 n = cap.toLongLong(&ok);
        if (!ok || n <= 0)
            *error = QStringLiteral("ZIRKO_LISTS_MAX_BYTES is not a number of bytes: %1")
                         .arg(QString::fromLocal8Bit(cap));
        else
            limits.maxBytes = n;
    }
    return limits;
}

bool isWebAddress(const QString &source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

namespace {

Fetched fetchUrl(const QString &url, const FetchLimits &limits)
{
    WholeFetch::Rules rules;
    rules.maxBytes = limits.maxBytes;
    rules.connectMs = limits.connectSeconds * 1000;
    rules.lowSpeedBytes = limits.lowSpeedBytes;
    rules.lowSpeedSeconds = limits.lowSpeedSeconds;
    rules.acceptEncoding = true;
    rules.userAgent = "ZIRKO-site";
    Fetched out;
    // The body arrives in pieces, and the callback keeps each one; the size limit is left to the
    // rules.
    const WholeFetch::Result r = WholeFetch::fetch(url, rules, [&out](const char *data, qsizetype size) {
        out.bytes.append(data, size);
        return true;
    });
    if (!r.ok) {
        // Drops the part that arrived before the failure.
        out.bytes.clear();
        out.error = r.tooLarge
                        ? QStringLiteral("larger than %1 bytes (ZIRKO_LISTS_MAX_BYTES)").arg(limits.maxBytes)
                        : r.error;
        return out;
    }
    out.ok = true;
    return out;
}

Fetched readFile(const QString &path, const FetchLimits &limits)
{
    Fetched out;
    const QFileInfo info(path);
    if (!info.exists()) {
        out.error = QStringLiteral("no such file");
        return out;
    }
    if (!info.isFile()) {
        out.error = QStringLiteral("not a file");
        return out;
    }
    if (info.size() > limits.maxBytes) {
        out.error = QStringLiteral("larger than %1 bytes (ZIRKO_LISTS_MAX_BYTES)").arg(limits.maxBytes);
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = f.error() == QFileDevice::PermissionsError ? QStringLiteral("permission denied")
                                                               : f.errorString();
        return out;
    }
    // Asks for one byte more than allowed, to notice a file that grew after the size check: with a
    // limit of 10 and 15 bytes now there, 11 are read and the test below refuses them.
    out.bytes = f.read(limits.maxBytes + 1);
    // A failed read and an empty file both give no bytes; only the error state tells them apart.
    if (f.error() != QFileDevice::NoError) {
        out.error = f.errorString();
        return out;
    }
    if (out.bytes.size() > limits.maxBytes) {
        out.error = QStringLiteral("larger than %1 bytes (ZIRKO_LISTS_MAX_BYTES)").arg(limits.maxBytes);
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace

Fetched fetchSource(const QString &source, const FetchLimits &limits)
{
    return isWebAddress(source) ? fetchUrl(source, limits) : readFile(source, limits);
}
