#include "browser/webpanel.h"

#include "browser/webbrowser.h"
#include "platform/failure.h"
#include "remote_config/cfgnet.h"
#include "widgets/colorpanel.h"

#include <QEvent>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace {

// Holds the first navigations until a window has painted once.
class NavigationHold : public QObject
{
public:
    static NavigationHold &instance()
    {
        static NavigationHold hold;
        return hold;
    }

    void holdUntilPainted(QWidget *window)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_held = window != nullptr;
        if (!window) {
            release();
            return;
        }
        window->installEventFilter(this);
        // A window destroyed before it ever painted takes its held loads with
        // it (its panels are being destroyed too).
        connect(window, &QObject::destroyed, this, [this, window] {
            if (m_window != window)
                return;
            m_held = false;
            m_pending.clear();
        });
    }

    bool held() const { return m_held; }

    void remember(WebPanel *panel, const QString &url)
    {
        for (auto &p : m_pending) {
            if (p.first == panel) {
                p.second = url;
                return;
            }
        }
        m_pending.append({panel, url});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // After this paint has reached the screen, not inside it.
            QTimer::singleShot(0, this, [this] { release(); });
        }
        return false;
    }

private:
    void release()
    {
        m_held = false;
        m_window = nullptr;
        const auto pending = std::exchange(m_pending, {});
        for (const auto &p : pending) {
            if (p.first)
                p.first->Navigate(p.second);
        }
    }

    QPointer<QWidget> m_window;
    bool m_held = false;
    QList<QPair<QPointer<WebPanel>, QString>> m_pending;
};

} // namespace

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
    NavigationHold &hold = NavigationHold::instance();
    if (hold.held()) {
        hold.remember(this, url);
        return;
    }
    m_browser->Navigate(url);
}

void WebPanel::applyAdvertSwitch(const QString &key)
{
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
    if (m_connectionTest)
        m_connectionTest();
}

void WebPanel::NavigateError()
{
    if (m_errorPreStep)
        m_errorPreStep();
    m_browser->setVisibleFlag(false);
    m_cover->show();
}

void WebPanel::FileDownload()
{
    m_browser->setVisibleFlag(true);
}

void WebPanel::holdNavigationsUntilPainted(QWidget *window)
{
    NavigationHold::instance().holdUntilPainted(window);
}

bool WebPanel::navigationsHeld()
{
    return NavigationHold::instance().held();
}
