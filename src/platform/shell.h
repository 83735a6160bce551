#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opening web sites in the user's default browser, and the checks that keep
// texts from channel lists and pages from opening anything but a web site.
namespace Shell {

// The web site a text names: http and https URLs as they are; a text without a
// scheme gets "http://" in front. Anything else (file:, javascript:, other
// schemes, an empty text) gives an invalid QUrl.
QUrl webSiteUrl(const QString &text);

// Whether a stream URL may reach the media player: a network scheme (http,
// https, mms, mmsh, mmst, rtsp, rtsps, rtmp, rtmps and the like), a host, and no
// control characters or leading '-'.
bool isStreamUrl(const QString &text);

// Opens text in the default browser when webSiteUrl accepts it. The result is
// not looked at; returns whether the URL was handed to the desktop.
bool openWebSite(const QString &text);

// Tests install a sink that records the URLs instead of starting a browser.
using OpenSink = std::function<void(const QUrl &url)>;
void setOpenSink(OpenSink sink);

} // namespace Shell
