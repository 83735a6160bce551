#pragma once

#include <QByteArray>
#include <QString>

// Fetching one source of a site: a file, or an http:// or https:// URL.
//
// A URL is fetched with libcurl on the calling thread (blocking): redirects
// followed (at most 5, http and https only), compressed answers accepted, an
// HTTP error status a failure. A transfer fails when no connection is made
// within connectSeconds, when fewer than lowSpeedBytes bytes a second arrive
// for lowSpeedSeconds, or when the body grows past maxBytes (an announced
// length past it fails before the body). A file larger than maxBytes fails
// too. Safe to call from several threads at once.
struct FetchLimits
{
    qint64 maxBytes = 64LL << 20;
    long connectSeconds = 15;
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 60;

    // The defaults, with maxBytes from $ZIRKO_LISTS_MAX_BYTES when it is set;
    // *error says why when that is not a number of bytes.
    static FetchLimits fromEnvironment(QString *error);
};

struct Fetched
{
    bool ok = false;
    QByteArray bytes;
    // Why it failed, without the source's name ("no such file", "HTTP 404", ...).
    QString error;
};

bool isWebAddress(const QString &source);
Fetched fetchSource(const QString &source, const FetchLimits &limits);
