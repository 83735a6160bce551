#include "browser/webbrowser.h"

#include "core/urls.h"
#include "platform/picturerenderer.h"
#include "platform/shell.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Chromium's net error for a navigation that was cancelled: a newer navigation
// replaced it, a refused navigation, or a response that turned into a download.
// None of these is a failed page load.
constexpr int kErrAborted = -3;
// Chromium's generic "failed" code, used when the engine gives no code.
constexpr int kErrFailed = -2;
// The disk cache's size cap.
constexpr int kCacheCap = 50 * 1024 * 1024;

WebBrowser::SaveDialog &saveDialog()
{
    static WebBrowser::SaveDialog d;
    return d;
}

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

bool isBlank(const QUrl &url)
{
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

const char kPageStyleScript[] = "(function () {"
                                "  var b = document.body;"
                                "  if (!b || !b.style) return false;"
                                "  b.style.overflowX = 'hidden';"
                                "  b.style.overflowY = 'hidden';"
                                "  b.style.borderStyle = 'none';"
                                "  return true;"
                                "})();";

} // namespace

// The page of one control: keeps the top frame on web documents.
class WebBrowserPage : public QWebEnginePage
{
public:
    WebBrowserPage(QWebEngineProfile *profile, WebBrowser *owner)
        : QWebEnginePage(profile, owner), m_owner(owner)
    {}
    WebBrowser *owner() const { return m_owner; }

protected:
    // Pages' console output is theirs; the program keeps no log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {}

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // Frames inside a page are the engine's matter (it already keeps remote
        // pages away from local files); the top frame shows web documents only.
        if (!isMainFrame)
            return true;
        return isWebScheme(url) || isBlank(url);
    }

private:
    WebBrowser *m_owner;
};

namespace {

// What the accessibility tree sees of a browser control. The web engine's
// document reports itself focused whenever nothing inside the page has the
// focus, whether or not its view has the keyboard; so a control kept out of
// the keyboard's reach (an advert) shows as one element with the page's title
// and no document below it, and never claims the focus another control has.
class AccessibleWebBrowser : public QAccessibleWidget
{
public:
    explicit AccessibleWebBrowser(WebBrowser *browser) : QAccessibleWidget(browser, QAccessible::Client) {}

    WebBrowser *browser() const { return static_cast<WebBrowser *>(widget()); }
    bool quiet() const { return !browser()->takesFocus(); }

    int childCount() const override { return quiet() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return quiet() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return quiet() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return quiet() ? nullptr : QAccessibleWidget::childAt(x, y);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (quiet()) {
            s.focusable = false;
            s.focused = false;
        }
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && quiet()) {
            const auto *view = browser()->findChild<QWebEngineView *>();
            return view ? view->title() : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleWebBrowser(const QString &className, QObject *object)
{
    if (className == QLatin1String("WebBrowser") && object && object->isWidgetType())
        return new AccessibleWebBrowser(static_cast<WebBrowser *>(object));
    return nullptr;
}

} // namespace

WebBrowser::WebBrowser(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleWebBrowser);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

WebBrowser::~WebBrowser()
{
    // Ending the page ends its process; that is no error to report.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    // The view must go before its page, and the page before the profile.
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

QString WebBrowser::profileStoragePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zirko/web");
}

QString WebBrowser::profileCachePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/zirko/web");
}

QWebEngineProfile *WebBrowser::sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    // One profile kept on disk, so cookies (a portal sign-in) outlive a run,
    // as they did with the control the program was designed around.
    profile = new QWebEngineProfile(QStringLiteral("zirko"), qApp);
    profile->setPersistentStoragePath(profileStoragePath());
    profile->setCachePath(profileCachePath());
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(kCacheCap);
    QWebEngineSettings *s = profile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // Advert pages must not open windows on their own; a click still may.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // Without this, a link to mailto: or some other scheme starts an outside program.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest *download) {
                         auto *page = dynamic_cast<WebBrowserPage *>(download->page());
                         if (!page || !page->owner()) {
                             download->cancel();
                             return;
                         }
                         page->owner()->handleDownload(download);
                     });
    return profile;
}

void WebBrowser::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

void WebBrowser::drawInSoftware()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void WebBrowser::chooseDrawing()
{
    // Decided once, right before the first page view or the first question,
    // so a program that never shows a page (a second copy handing over to the
    // first) makes no OpenGL context for it. Where OpenGL runs on the CPU the
    // pages draw in software, as the picture does, so a window holding both is
    // composed one way only. QT_QUICK_BACKEND set by the user is left to Qt.
    static const bool chosen = [] {
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && pictureRenderer() == PictureRenderer::Software)
            drawInSoftware();
        return true;
    }();
    Q_UNUSED(chosen);
}

bool WebBrowser::drawsInSoftware()
{
    chooseDrawing();
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}

void WebBrowser::ensureView()
{
    if (m_view)
        return;
    chooseDrawing();
    m_page = new WebBrowserPage(sharedProfile(), this);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = createContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->mapToGlobal(pos));
    });
    // The render widget comes later, as a child of the view.
    m_view->installEventFilter(this);
    applyFocusPolicy(m_view);
    if (m_takesFocus)
        setFocusProxy(m_view);
    layout()->addWidget(m_view);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebBrowser::updateCommandState);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &WebBrowser::onRendererGone);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        // The window itself is never created (createWindow gives none); the
        // address goes to the default browser when the user asked for it.
        if (request.isUserInitiated())
            Shell::openWebSite(request.requestedUrl().toString());
    });
}

void WebBrowser::setTakesFocus(bool takes)
{
    m_takesFocus = takes;
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
    setFocusProxy(takes ? m_view : nullptr);
    if (m_view) {
        applyFocusPolicy(m_view);
        for (QWidget *child : m_view->findChildren<QWidget *>())
            applyFocusPolicy(child);
    }
}

void WebBrowser::applyFocusPolicy(QWidget *widget)
{
    if (!m_takesFocus) {
        widget->setFocusPolicy(Qt::NoFocus);
        if (widget->hasFocus())
            widget->clearFocus();
    } else if (widget != m_view) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    } else if (widget->focusPolicy() == Qt::NoFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool WebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            applyFocusPolicy(child);
        return false;
    }
    if (watched != m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // The window's Tab order goes on from this control; the page keeps
            // no Tab of its own.
            QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(this, &tab);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebBrowser::Navigate(const QString &url)
{
    // Read as a browser's address bar reads it: a text without a scheme gets
    // "http://" in front; blanks and the like from channel lists are sent
    // percent-encoded. Other schemes than http and https are refused.
    const QUrl target = Urls::webSiteUrl(url);
    if (!target.isValid() || !isWebScheme(target) || target.host().isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, target] { emit OnNavigateError(this, target, StatusRefused); },
            Qt::QueuedConnection);
        return;
    }
    ensureView();
    m_page->load(target);
}

QMenu *WebBrowser::createContextMenu()
{
    if (!m_view)
        return nullptr;
    auto *menu = new QMenu(m_view);
    for (QWebEnginePage::WebAction action :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload, QWebEnginePage::Copy})
        menu->addAction(m_page->action(action));
    return menu;
}

void WebBrowser::applyPageStyle()
{
    if (!m_page)
        return;
    // The application's own script world: the page's scripts cannot replace
    // what the script relies on, and the body element is the same in every world.
    m_page->runJavaScript(QString::fromLatin1(kPageStyleScript), QWebEngineScript::ApplicationWorld);
}

void WebBrowser::setVisibleFlag(bool visible)
{
    m_visibleFlag = visible;
}

QWebEngineView *WebBrowser::view() const
{
    return m_view;
}

QUrl WebBrowser::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    updateCommandState();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit OnDocumentComplete(this, info.url());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        int code = info.errorCode();
        if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && code == kErrAborted)
            break;
        if (code == 0)
            code = kErrFailed;
        emit OnNavigateError(this, info.url(), code);
        break;
    }
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

void WebBrowser::onRendererGone()
{
    // The view is left blank or with a stale picture, and no load event
    // follows: without this report a panel would uncover an empty page or
    // stay covered for good. The engine starts a new process for the next
    // load.
    emit OnNavigateError(this, m_page->url(), StatusRendererGone);
}

void WebBrowser::updateCommandState()
{
    if (!m_page)
        return;
    const int back = m_page->history()->canGoBack() ? 1 : 0;
    const int forward = m_page->history()->canGoForward() ? 1 : 0;
    const bool backChanged = back != m_canGoBack;
    const bool forwardChanged = forward != m_canGoForward;
    m_canGoBack = back;
    m_canGoForward = forward;
    if (forwardChanged)
        emit OnCommandStateChange(this, CommandNavigateForward, forward != 0);
    if (backChanged)
        emit OnCommandStateChange(this, CommandNavigateBack, back != 0);
}

void WebBrowser::handleDownload(QWebEngineDownloadRequest *download)
{
    // The dialog runs an event loop of its own: the control or the request
    // may be gone when it returns.
    QPointer<WebBrowser> self(this);
    QPointer<QWebEngineDownloadRequest> request(download);
    emit OnFileDownload(this);
    if (!self || !request)
        return;
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    QString path;
    if (saveDialog())
        path = saveDialog()(this, suggested);
    else
        path = QFileDialog::getSaveFileName(window(), tr("Save As"), suggested);
    if (!request)
        return;
    if (path.isEmpty() || !self) {
        request->cancel();
        return;
    }
    const QFileInfo target(path);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
}
