#pragma once

// The seam between the browser control (WebBrowser, linked into the program)
// and the web engine module (zirko_webengine, a shared library loaded at run
// time that holds every use of Qt WebEngine). Only plain C++ interfaces cross
// it, so neither side needs the other's meta-objects; the module links no
// code of the program and the program links no Qt WebEngine.
//
// The module exports one C function, kBrowserEngineEntry, of type
// BrowserEngineEntry: given the interface version and the drawing choice it
// returns the engine, or nullptr when the versions differ. Everything runs on
// the user-interface thread.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QAction;
class QWidget;

// What the page reports to its control.
class WebPageClient
{
public:
    // The top-level document finished loading.
    virtual void pageCompleted(const QUrl &url) = 0;
    // Loading the top-level document failed (statusCode: an HTTP status of 400
    // and above or a negative network code, never 0); or, with
    // kStatusRendererGone, the process that ran the page ended.
    virtual void pageFailed(const QUrl &url, int statusCode) = 0;
    // The history (back, forward) may have changed.
    virtual void pageHistoryChanged() = 0;
    // A link or script asked for a new window.
    virtual void pageNewWindow(const QUrl &url, bool userInitiated) = 0;
    // The page started a download: returns the path to save it to, or an
    // empty string to cancel. May run an event loop; the client and its page
    // may be gone when it returns.
    virtual QString pageDownloadPath(const QString &suggestedPath) = 0;

protected:
    ~WebPageClient() = default;
};

// One page with its view.
class WebPageBackend
{
public:
    virtual ~WebPageBackend() = default;
    // The page view (a child of the parent given at creation).
    virtual QWidget *view() const = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void back() = 0;
    // Runs script in the application's own script world; result, if given,
    // gets the script's value later.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> result) = 0;
    // The page's Back, Forward, Reload and Copy actions, in that order.
    virtual QList<QAction *> contextActions() const = 0;
    // The process id of the page's renderer process (0 when none runs).
    virtual qint64 renderProcessPid() const = 0;
};

// The engine: the shared profile and the pages made with it.
class BrowserEngine
{
public:
    virtual WebPageBackend *createPage(WebPageClient *client, QWidget *parent) = 0;
    // Where downloads are suggested to go.
    virtual void setDownloadDirectory(const QString &path) = 0;

protected:
    ~BrowserEngine() = default;
};

struct BrowserEngineSettings
{
    QString storagePath; // cookies and local storage
    QString cachePath;   // the HTTP cache on disk
    bool drawInSoftware; // page views draw with Qt Quick's software scene graph
};

constexpr int kBrowserEngineVersion = 1;
constexpr int kStatusRendererGone = -1000;
using BrowserEngineEntry = BrowserEngine *(*)(int version, const BrowserEngineSettings *settings);
inline constexpr char kBrowserEngineEntry[] = "zirko_browser_engine";
