#pragma once

#include "browser/webpagebackend.h"

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;

// The embedded web browser control: one page view with the four events that the
// web panels handle.
//
// All calls and all signals are on the user-interface thread; the signals are
// delivered from the event loop, never from inside a call to this class.
//
// Every control shares one persistent profile: cookies and local storage in
// profileStoragePath() ($XDG_DATA_HOME/zirko/web), so a portal sign-in outlives
// a run; the HTTP cache on disk in profileCachePath() ($XDG_CACHE_HOME/zirko/web),
// capped at 50 MB. Session cookies end with the run.
// The page view is created on the first navigation, so a control that never
// loads a page costs nothing but a plain widget.
//
// The web engine lives in a module of its own (zirko_webengine, see
// browser/webpagebackend.h), loaded when the first page view is made: the
// program starts without Qt WebEngine, and the OpenGL set-up it needs (contexts
// shared between windows) is made here, right before the module loads, under
// whatever QApplication the program made. Until then a
// control has no page: applyPageStyle() does nothing, view(), url() and
// createContextMenu() are empty. If the module cannot be loaded, every
// Navigate fails with OnNavigateError (-2, the engine's "failed").
//
// What a page may do is narrowed for pages from the network:
// - the top frame only shows http and https documents (plus about:blank);
//   navigations elsewhere (file:, data:, other schemes) are refused;
// - links and scripts that open a new window hand the URL to the user's default
//   browser through Shell::openWebSite (which opens only web sites); script
//   pop-ups without a user action are dropped;
// - local files are out of reach, plugins are off and unknown schemes never
//   launch an outside program;
// - a file download asks the user where to save it (a save dialog); cancelling
//   drops it. A downloaded file is only saved, never opened or run.
class WebBrowser : public QWidget, private WebPageClient
{
    Q_OBJECT

public:
    // Values of OnCommandStateChange's command argument.
    enum Command {
        CommandUpdateCommands = -1, // the set of available commands may have changed
        CommandNavigateForward = 1, // "forward" became available or unavailable
        CommandNavigateBack = 2,    // "back" became available or unavailable
    };
    Q_ENUM(Command)

    // OnNavigateError's status code when the control refused to open the URL
    // itself (not http or https, or not a valid URL); no request was made.
    static constexpr int StatusRefused = -301;
    // OnNavigateError's status code when the process that ran the page ended
    // (it crashed, was killed or ran out of memory): the page is gone, nothing
    // of it shows or runs. Not one of the engine's network codes. The next
    // Navigate starts a new process and loads as usual.
    static constexpr int StatusRendererGone = kStatusRendererGone;

    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Starts loading url in the top frame and returns at once. The outcome comes
    // as OnDocumentComplete or OnNavigateError. A URL that is not http or https
    // is not loaded: OnNavigateError follows with StatusRefused and the current
    // page stays.
    void Navigate(const QString &url);

    // Puts overflow-x "hidden", overflow-y "hidden" and border-style "none" on
    // the body of the current top-level document, so it shows without scroll
    // bars or border. A document without a body (an SVG or XML document, no
    // page yet) is left as it is; this never fails.
    //
    // The style is applied asynchronously: the call queues a script on the page
    // and returns at once; the script runs right after, before any script or
    // event that the page receives later (a later runJavaScript on the page
    // sees the style). Called from an OnDocumentComplete handler it lands on
    // the document that completed.
    void applyPageStyle();

    // The control's own Visible flag. It is not the widget's visibility and does
    // not change what is shown; covers decide that. Starts true.
    void setVisibleFlag(bool visible);
    bool visibleFlag() const { return m_visibleFlag; }

    // Keyboard. The control is one stop of its window's Tab order: Tab reaches
    // the page, and Tab or Backtab in the page go on to the window's next or
    // previous control (the page's own links are reached with the mouse).
    // setTakesFocus(false) takes the control, its view and the view's render
    // widget out of the keyboard's reach altogether (adverts): a click gives
    // the page no focus either, so the page never reports focus while another
    // control has it.
    void setTakesFocus(bool takes);
    bool takesFocus() const { return m_takesFocus; }

    // Creates the page view now, without loading anything (the web engine
    // starts if it has not). A window that already shows gets a new native
    // window when its first view is added, which also drops a modal window's
    // modality; a window whose first page loads after it is shown calls this
    // before it is first shown.
    void prepareView() { ensureView(); }

    // The page view, or nullptr before the first navigation.
    QWidget *view() const { return m_view; }
    // The page, or nullptr before the first navigation (for tests and tools).
    WebPageBackend *page() const { return m_page.get(); }
    // The menu a right-click on the page opens: Back, Forward, Reload and Copy
    // (the page's own actions, enabled as the page allows). A new menu owned
    // by the view, nullptr before the first navigation; the caller shows it.
    QMenu *createContextMenu();
    // The URL of the top-level document (empty before the first navigation).
    QUrl url() const;

    // Loads the web engine module now if it is not loaded (see above);
    // nullptr if it cannot be loaded. The module is the file that
    // ZIRKO_WEBENGINE_MODULE names, else the one beside the program (the
    // installed tree, and the program in the build tree). The build tree's
    // other programs (tests, tools, benchmarks) link
    // zirko_webengine_buildtree, which names their build's module in
    // ZIRKO_WEBENGINE_MODULE before main.
    static BrowserEngine *engine();
    static bool engineLoaded();
    // The folder the save dialog of a download starts in.
    static void setDownloadDirectory(const QString &path);
    static QString profileStoragePath();
    static QString profileCachePath();

    // The save dialog of a download: given the control that started it and the
    // suggested file path, returns the path to save to, or an empty string to
    // cancel the download. The default shows a file save dialog. Tests install
    // their own; pass an empty function to go back to the dialog.
    using SaveDialog = std::function<QString(WebBrowser *sender, const QString &suggestedPath)>;
    static void setSaveDialog(SaveDialog dialog);

    // Page views draw in software from now on (Qt Quick's software scene
    // graph; the engine then composites without a GPU), so a window showing
    // them needs no OpenGL. For machines where OpenGL itself runs on the CPU:
    // there an OpenGL window composes all of itself again for every video
    // frame. Takes effect only when called before the first page view is
    // made. Without a call, the choice follows the picture (pictureRenderer())
    // and is made right before the first page view or the first
    // drawsInSoftware(). The module applies the choice when it loads.
    static void drawInSoftware();
    static bool drawsInSoftware();
    // For a top-level window that holds page views, before its first showing:
    // its native window is made the way the page views draw (OpenGL-capable
    // where they draw through OpenGL, a raster one where they draw in
    // software), so it is never made again under them once a page loads. Asks
    // drawsInSoftware(), so call it no earlier than the first showing. Does
    // nothing once the window has its native window.
    static void prepareHostWindow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The top-level document finished loading.
    void OnDocumentComplete(WebBrowser *sender, const QUrl &url);
    // Loading the top-level document failed: statusCode is the HTTP status for
    // an HTTP error response (400 and above), else a negative network error
    // code of the engine (-102 connection refused, -105 name not resolved,
    // ...), StatusRefused, or StatusRendererGone (with the URL of the page
    // that was shown or loading). Never 0.
    void OnNavigateError(WebBrowser *sender, const QUrl &url, int statusCode);
    // Back or forward became available or unavailable (command is
    // CommandNavigateBack or CommandNavigateForward). The first navigation
    // reports both.
    void OnCommandStateChange(WebBrowser *sender, int command, bool enable);
    // The page started a file download; the save dialog follows this signal.
    void OnFileDownload(WebBrowser *sender);

private:
    static void chooseDrawing();
    void ensureView();
    void applyFocusPolicy(QWidget *widget);
    void updateCommandState();

    // WebPageClient
    void pageCompleted(const QUrl &url) override;
    void pageFailed(const QUrl &url, int statusCode) override;
    void pageHistoryChanged() override { updateCommandState(); }
    void pageNewWindow(const QUrl &url, bool userInitiated) override;
    QString pageDownloadPath(const QString &suggestedPath) override;

    QWidget *m_view = nullptr;
    std::unique_ptr<WebPageBackend> m_page;
    bool m_visibleFlag = true;
    bool m_takesFocus = true;
    int m_canGoBack = -1; // -1: not reported yet
    int m_canGoForward = -1;
};
