#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// One whole HTTP answer fetched with libcurl on the calling thread, under the
// rules every fetch of the program and its tools shares: only http and https,
// redirects followed within them (at most kMaxRedirects), an HTTP error
// status a failure, a connection within connectMs, at least lowSpeedBytes
// bytes a second over lowSpeedSeconds (0: no such limit), the whole transfer
// within totalMs (0: no limit), and at most maxBytes of body (an announced
// length past it fails before the body).
//
// Every libcurl option these rules need is checked: one that libcurl refuses
// (an older libcurl that lacks it) fails the fetch before anything is sent,
// naming the option, and never fetches under fewer rules.
//
// The body goes to sink piece by piece; a sink that returns false ends the
// fetch (Result::sinkFailed). cancel, when given, is read about once a second
// and ends the fetch when it turns true. Blocking; any thread, several at
// once.
namespace WholeFetch {

constexpr long kMaxRedirects = 5;

struct Rules
{
    qint64 maxBytes = 64LL << 20;
    long connectMs = 15000;
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 60;
    long totalMs = 0;
    // Accept compressed answers (gzip, deflate, ...), handed on decompressed.
    bool acceptEncoding = false;
    QByteArray userAgent = "ZIRKO!";
};

struct Result
{
    bool ok = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool cancelled = false;
    long status = 0;
    QByteArray contentType;
    // Why it failed, in words ("HTTP 404", "the HTTP client refuses ...").
    QString error;
};

using Sink = std::function<bool(const char *data, qsizetype size)>;

bool isFetchable(const QString &url);
Result fetch(const QString &url, const Rules &rules, const Sink &sink,
             const std::atomic<bool> *cancel = nullptr);

} // namespace WholeFetch
