/*
 * Passes text through Urls::webSiteUrl and hands only a valid URL on, to the installed sink if
 * there is one, else to QDesktopServices.
 */
#include "platform/shell.h"

#include "core/urls.h"

#include <QDesktopServices>

namespace {
Shell::OpenSink &sink()
{
    static Shell::OpenSink s;
    return s;
}
} // namespace

namespace Shell {

bool openWebSite(const QString &text)
{
    const QUrl url = Urls::webSiteUrl(text);
    if (!url.isValid())
        return false;
    if (sink())
        sink()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void setOpenSink(OpenSink s)
{
    sink() = std::move(s);
}

} // namespace Shell
