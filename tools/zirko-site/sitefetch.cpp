#include "sitefetch.h"

#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>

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

struct Body
{
    QByteArray bytes;
    qint64 max = 0;
    bool tooLarge = false;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *body = static_cast<Body *>(user);
    const size_t n = size * count;
    if (body->bytes.size() + qint64(n) > body->max) {
        body->tooLarge = true;
        return 0; // ends the transfer
    }
    body->bytes.append(data, qsizetype(n));
    return n;
}

Fetched fetchUrl(const QString &url, const FetchLimits &limits)
{
    Fetched out;
    CURL *easy = curl_easy_init();
    if (!easy) {
        out.error = QStringLiteral("libcurl is not available");
        return out;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Body body;
    body.max = limits.maxBytes;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, u.constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "ZIRKO-site");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = QStringLiteral("larger than %1 bytes (ZIRKO_LISTS_MAX_BYTES)").arg(limits.maxBytes);
        return out;
    }
    if (code != CURLE_OK) {
        out.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)).trimmed();
        return out;
    }
    out.ok = true;
    out.bytes = body.bytes;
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
    out.bytes = f.read(limits.maxBytes + 1);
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
