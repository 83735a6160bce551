/*
 * Drives one browser control and the cover lying over it. The constructor makes both as siblings
 * inside the given parent and binds the browser's signals to the step methods. A load enters
 * through Navigate(), at once or after the start-up hold, and its outcome comes back through those
 * steps. Only DocumentComplete() hides the cover.
 */
#include "browser/webpanel.h"

#include "browser/webbrowser.h"
#include "platform/failure.h"
#include "platform/startuphold.h"
#include "remote_config/cfgnet.h"
#include "widgets/colorpanel.h"

#include <QWidget>

WebPanel::WebPanel(QWidget *parent, const QRect &place, const QString &browserName, const QString &coverName,
                   const QColor &coverColor)
    : QObject(parent)
{
    setObjectName(browserName + QStringLiteral("_panel"));
    // The browser first: the later sibling lies in front.
    m_browser = new WebBrowser(parent);
    m_browser->setObjectName(browserName);
    m_browser->setGeometry(place);
    // Adverts never take the keyboard.
    if (browserName.startsWith(QLatin1String("ad_exe")))
        m_browser->setTakesFocus(false);
    m_cover = new ColorPanel(coverColor, parent);
    m_cover->setObjectName(coverName);
    m_cover->setGeometry(place);

    connectGuarded(m_browser, &WebBrowser::OnCommandStateChange, this, &WebPanel::CommandStateChange);
    connectGuarded(m_browser, &WebBrowser::OnDocumentComplete, this, &WebPanel::DocumentComplete);
    connectGuarded(m_browser, &WebBrowser::OnNavigateError, this, &WebPanel::NavigateError);
    connectGuarded(m_browser, &WebBrowser::OnFileDownload, this, &WebPanel::FileDownload);
}

void WebPanel::Navigate(const QString &url)
{
    if (StartUpHold::held()) {
        // One load per panel waits: the last address asked for.
        const bool first = !m_navigationHeld;
        m_navigationHeld = true;
        m_heldUrl = url;
        if (first) {
            // Queued once per wait: after Navigate(A) and Navigate(B) under the hold, only A's
            // call gets here, and the callback loads B.
            StartUpHold::run(this, [this] {
                m_navigationHeld = false;
                // The exchange empties m_heldUrl before the load starts, so heldNavigation() no
                // longer reports it.
                m_browser->Navigate(std::exchange(m_heldUrl, QString()));
            });
        }
        return;
    }
    m_browser->Navigate(url);
}

void WebPanel::applyAdvertSwitch(const QString &key)
{
    // There is no else branch: a switch turned back on leaves the cover up until the next document
    // completes.
    if (CfgNet::advertOff(key))
        m_cover->show();
}

void WebPanel::coverOffline()
{
    m_browser->setVisibleFlag(false);
    m_cover->show();
}

void WebPanel::CommandStateChange()
{
    m_browser->setVisibleFlag(false);
}

void WebPanel::DocumentComplete()
{
    // A document without a body keeps its look; the steps go on.
    m_browser->applyPageStyle();
    m_cover->hide();
    m_browser->setVisibleFlag(true);
    // Must follow hide(): the test may show the cover again through applyAdvertSwitch(), and a
    // later hide() would undo that.
    if (m_connectionTest)
        m_connectionTest();
}

void WebPanel::NavigateError()
{
    // Optional; calling an empty std::function would throw.
    if (m_errorPreStep)
        m_errorPreStep();
    m_browser->setVisibleFlag(false);
    m_cover->show();
}

void WebPanel::FileDownload()
{
    m_browser->setVisibleFlag(true);
}
