#pragma once

#include <QString>
#include <QUrl>

// The checks that keep texts from channel lists and pages from opening or
// playing anything but a web site or a network stream. Any thread.
namespace Urls {

// Texts from channel lists are taken as they are written: what needs escaping
// (blanks, "|", "{", a "%" not followed by two hex digits, non-ASCII letters)
// is percent-escaped in the QUrl returned (see QUrl::toEncoded), escapes
// already in the text stay. Only the scheme rules below refuse a text.

// The web site a text names: http and https URLs; a text without a scheme gets
// "http://" in front. Anything else (file:, javascript:, other schemes, no
// host, an empty text, control characters) gives an invalid QUrl.
QUrl webSiteUrl(const QString &text);

// The stream URL a text names, for the media player: a network scheme (http,
// https, mms, mmsh, mmst, rtsp, rtsps, rtmp, rtmps and the like) with a host.
// Control characters, a leading '-' or any other text give an invalid QUrl.
QUrl streamUrl(const QString &text);
// Whether streamUrl(text) is valid.
bool isStreamUrl(const QString &text);

} // namespace Urls
