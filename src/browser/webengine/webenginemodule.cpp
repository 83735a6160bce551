// The web engine module: every use of Qt WebEngine in the program. Loaded by
// WebBrowser at run time (see browser/webpagebackend.h), so starting the
// program loads neither Qt WebEngine nor the OpenGL driver it sets up.

#include "browser/webpagebackend.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQuickWindow>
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

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

bool isBlank(const QUrl &url)
{
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

// The page of one control: keeps the top frame on web documents and reports
// to its client.
class Page : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, WebPageClient *client, QObject *parent)
        : QWebEnginePage(profile, parent), m_client(client)
    {
        connect(this, &QWebEnginePage::loadingChanged, this, &Page::onLoadingChanged);
        connect(this, &QWebEnginePage::urlChanged, this, [this] { m_client->pageHistoryChanged(); });
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [this] { m_client->pageFailed(url(), kStatusRendererGone); });
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            // The window itself is never created (createWindow gives none).
            m_client->pageNewWindow(request.requestedUrl(), request.isUserInitiated());
        });
    }
    WebPageClient *client() const { return m_client; }
    // The control is going: nothing more is reported.
    void detach()
    {
        disconnect(this, nullptr, this, nullptr);
        m_client = nullptr;
    }

protected:
    // Pages' console output is theirs; the program keeps no log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {}

    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Frames inside a page are the engine's matter (it already keeps remote
        // pages away from local files); the top frame shows web documents only.
        if (!isMainFrame)
            return true;
        return isWebScheme(url) || isBlank(url);
    }

private:
    void onLoadingChanged(const QWebEngineLoadingInfo &info)
    {
        m_client->pageHistoryChanged();
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_client->pageCompleted(info.url());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus: {
            int code = info.errorCode();
            if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && code == kErrAborted)
                break;
            if (code == 0)
                code = kErrFailed;
            m_client->pageFailed(info.url(), code);
            break;
        }
        case QWebEngineLoadingInfo::LoadStartedStatus:
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break;
        }
    }

    WebPageClient *m_client;
};

class Backend : public WebPageBackend
{
public:
    Backend(QWebEngineProfile *profile, WebPageClient *client, QWidget *parent)
        : m_page(new Page(profile, client, nullptr)), m_view(new QWebEngineView(parent))
    {
        m_view->setPage(m_page);
    }
    ~Backend() override
    {
        // Ending the page ends its process; that is no error to report. The
        // view must go before its page.
        m_page->detach();
        delete m_view;
        delete m_page;
    }

    QWidget *view() const override { return m_view; }
    void load(const QUrl &url) override { m_page->load(url); }
    QUrl url() const override { return m_page->url(); }
    QString title() const override { return m_page->title(); }
    bool canGoBack() const override { return m_page->history()->canGoBack(); }
    bool canGoForward() const override { return m_page->history()->canGoForward(); }
    void back() override { m_page->triggerAction(QWebEnginePage::Back); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result) override
    {
        // The application's own script world: the page's scripts cannot
        // replace what the script relies on.
        if (result)
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(result));
        else
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    QList<QAction *> contextActions() const override
    {
        return {m_page->action(QWebEnginePage::Back), m_page->action(QWebEnginePage::Forward),
                m_page->action(QWebEnginePage::Reload), m_page->action(QWebEnginePage::Copy)};
    }
    qint64 renderProcessPid() const override { return m_page->renderProcessPid(); }

private:
    Page *m_page;
    QWebEngineView *m_view;
};

void handleDownload(QWebEngineDownloadRequest *download)
{
    auto *page = dynamic_cast<Page *>(download->page());
    if (!page || !page->client()) {
        download->cancel();
        return;
    }
    // The client's dialog runs an event loop of its own: the request, the
    // page and the client may all be gone when it returns.
    QPointer<QWebEngineDownloadRequest> request(download);
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString path = page->client()->pageDownloadPath(suggested);
    if (!request)
        return;
    if (path.isEmpty()) {
        request->cancel();
        return;
    }
    const QFileInfo target(path);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
}

class Engine : public BrowserEngine
{
public:
    explicit Engine(const BrowserEngineSettings &settings)
    {
        // Before the first page view.
        if (settings.drawInSoftware)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // One profile kept on disk, so cookies (a portal sign-in) outlive a run.
        m_profile = new QWebEngineProfile(QStringLiteral("zirko"), qApp);
        m_profile->setPersistentStoragePath(settings.storagePath);
        m_profile->setCachePath(settings.cachePath);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        m_profile->setHttpCacheMaximumSize(kCacheCap);
        QWebEngineSettings *s = m_profile->settings();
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
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_profile, &handleDownload);
    }

    WebPageBackend *createPage(WebPageClient *client, QWidget *parent) override
    {
        return new Backend(m_profile, client, parent);
    }
    void setDownloadDirectory(const QString &path) override { m_profile->setDownloadPath(path); }

private:
    QPointer<QWebEngineProfile> m_profile;
};

} // namespace

extern "C" Q_DECL_EXPORT BrowserEngine *zirko_browser_engine(int version,
                                                             const BrowserEngineSettings *settings)
{
    if (version != kBrowserEngineVersion || !settings || !qApp)
        return nullptr;
    // Lives until the process ends; the profile goes with the application object.
    static Engine *engine = new Engine(*settings);
    return engine;
}
