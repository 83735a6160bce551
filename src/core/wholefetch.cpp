/*
 * Runs one blocking libcurl transfer and turns its outcome into a Result. fetch() sets up a
 * Transfer on its stack and hands its address to libcurl, which calls onBody() for each piece of
 * the body and onProgress() in between. Either callback can end the transfer, leaving a flag in
 * the Transfer that fetch() later turns into the error text. The callbacks run on the calling
 * thread inside curl_easy_perform(), so apart from the cancel flag nothing needs to be atomic.
 */
#include "core/wholefetch.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

struct Transfer
{
    const WholeFetch::Sink *sink = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    qint64 max = 0;
    qint64 received = 0;
    WholeFetch::Result result;
};

// Returning anything but n makes libcurl stop with a write error. With max 100 and 90 received, a
// piece of 20 is refused whole and the sink sees none of it; a piece of 10 still fits.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = qint64(size * count);
    if (t->received + n > t->max) {
        t->result.tooLarge = true;
        return 0; // ends the transfer
    }
    if (!(*t->sink)(data, qsizetype(n))) {
        t->result.sinkFailed = true;
        return 0;
    }
    t->received += n;
    return size_t(n);
}

// A non-zero return aborts the transfer, so a cancelled fetch also ends with a code other than
// CURLE_OK.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->cancel && t->cancel->load()) {
        t->result.cancelled = true;
        return 1;
    }
    return 0;
}

// The options of one transfer, each checked: the first refused one ends the
// setting up with its name.
class Options
{
public:
    explicit Options(CURL *easy) : m_easy(easy) {}
    // curl_easy_setopt() is variadic and converts nothing, so Value must already be the type the
    // option expects: hence 1L and the curl_off_t cast in fetch(). After a refusal the later calls
    // do nothing, which keeps the first error.
    template <typename Value> Options &set(CURLoption option, const char *name, Value value)
    {
        if (m_error.isEmpty()) {
            const CURLcode code = curl_easy_setopt(m_easy, option, value);
            if (code != CURLE_OK)
                m_error = QStringLiteral("the HTTP client refuses %1: %2")
                              .arg(QLatin1String(name), QString::fromUtf8(curl_easy_strerror(code)));
        }
        return *this;
    }
    QString error() const { return m_error; }

private:
    CURL *m_easy;
    QString m_error;
};

#define ZIRKO_OPTION(name, value) set(name, #name, value)

} // namespace

bool WholeFetch::isFetchable(const QString &url)
{
    // A text without a scheme is refused too, since its scheme is empty.
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

WholeFetch::Result WholeFetch::fetch(const QString &url, const Rules &rules, const Sink &sink,
                                     const std::atomic<bool> *cancel)
{
    Transfer t;
    t.sink = &sink;
    t.cancel = cancel;
    t.max = rules.maxBytes;
    if (!isFetchable(url)) {
        t.result.error = QStringLiteral("only http and https addresses are fetched");
        return t.result;
    }
    CURL *easy = curl_easy_init();
    if (!easy) {
        t.result.error = QStringLiteral("the HTTP client (libcurl) is not available");
        return t.result;
    }
    // Zeroed so that an empty first byte later means libcurl left no text of its own. It must
    // outlive the handle's use.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    Options o(easy);
    o.ZIRKO_OPTION(CURLOPT_ERRORBUFFER, errorBuffer)
        .ZIRKO_OPTION(CURLOPT_URL, u.constData())
        .ZIRKO_OPTION(CURLOPT_PROTOCOLS_STR, "http,https")
        .ZIRKO_OPTION(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
        .ZIRKO_OPTION(CURLOPT_FOLLOWLOCATION, 1L)
        .ZIRKO_OPTION(CURLOPT_MAXREDIRS, kMaxRedirects)
        .ZIRKO_OPTION(CURLOPT_FAILONERROR, 1L)
        .ZIRKO_OPTION(CURLOPT_USERAGENT, rules.userAgent.constData())
        .ZIRKO_OPTION(CURLOPT_CONNECTTIMEOUT_MS, rules.connectMs)
        .ZIRKO_OPTION(CURLOPT_TIMEOUT_MS, rules.totalMs)
        .ZIRKO_OPTION(CURLOPT_LOW_SPEED_LIMIT, rules.lowSpeedSeconds > 0 ? rules.lowSpeedBytes : 0L)
        .ZIRKO_OPTION(CURLOPT_LOW_SPEED_TIME, rules.lowSpeedSeconds)
        .ZIRKO_OPTION(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(rules.maxBytes))
        .ZIRKO_OPTION(CURLOPT_NOSIGNAL, 1L)
        .ZIRKO_OPTION(CURLOPT_WRITEFUNCTION, &onBody)
        .ZIRKO_OPTION(CURLOPT_WRITEDATA, &t)
        .ZIRKO_OPTION(CURLOPT_NOPROGRESS, 0L)
        .ZIRKO_OPTION(CURLOPT_XFERINFOFUNCTION, &onProgress)
        .ZIRKO_OPTION(CURLOPT_XFERINFODATA, &t);
    // onBody() then counts decompressed bytes, so maxBytes also limits what a small compressed
    // answer unpacks to.
    if (rules.acceptEncoding)
        o.ZIRKO_OPTION(CURLOPT_ACCEPT_ENCODING, "");
    if (!o.error().isEmpty()) {
        curl_easy_cleanup(easy);
        t.result.error = o.error();
        return t.result;
    }
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.result.status);
    char *type = nullptr;
    // The string belongs to the handle, so it is copied before the cleanup.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.result.contentType = QByteArray(type);
    curl_easy_cleanup(easy);
    if (code == CURLE_FILESIZE_EXCEEDED)
        t.result.tooLarge = true;
    // The flags are asked before the general code, whose text would only speak of a failed write
    // or an aborted callback. A 404 arrives as CURLE_HTTP_RETURNED_ERROR and gives "HTTP 404".
    if (t.result.tooLarge)
        t.result.error = QStringLiteral("larger than %1 bytes").arg(rules.maxBytes);
    else if (t.result.cancelled)
        t.result.error = QStringLiteral("stopped");
    else if (code == CURLE_HTTP_RETURNED_ERROR)
        t.result.error = QStringLiteral("HTTP %1").arg(t.result.status);
    else if (t.result.sinkFailed)
        t.result.error = QStringLiteral("the answer could not be stored");
    else if (code != CURLE_OK)
        t.result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)).trimmed();
    t.result.ok = code == CURLE_OK && !t.result.tooLarge && !t.result.sinkFailed;
    return t.result;
}
