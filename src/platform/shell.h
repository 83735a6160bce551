#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opening web sites in the user's default browser, after the checks of
// core/urls.h. User-interface thread.
namespace Shell {

// Opens text in the default browser when webSiteUrl accepts it. The result is
// not looked at; returns whether the URL was handed to the desktop.
bool openWebSite(const QString &text);

// Tests install a sink that records the URLs instead of starting a browser.
using OpenSink = std::function<void(const QUrl &url)>;
void setOpenSink(OpenSink sink);

} // namespace Shell
