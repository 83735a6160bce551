#include "browser/webbrowser.h"

#include "core/urls.h"
#include "platform/picturerenderer.h"
#include "platform/shell.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QMenu>
#include <QMessageLogContext>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

// Qt's own setter of the global share context (exported by Qt GUI, declared
// in no public header): the context Qt WebEngine and AA_ShareOpenGLContexts
// share with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Chromium's generic "failed" code: the engine could not be loaded.
constexpr int kErrFailed = -2;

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

const char kPageStyleScript[] = "(function () {"
                                "  var b = document.body;"
                                "  if (!b || !b.style) return false;"
                                "  b.style.overflowX = 'hidden';"
                                "  b.style.overflowY = 'hidden';"
                                "  b.style.borderStyle = 'none';"
                                "  return true;"
                                "})();";

} // namespace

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
            const WebPageBackend *page = browser()->page();
            return page ? page->title() : QString();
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
    m_page.reset();
    m_view = nullptr;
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

namespace {

struct EngineState
{
    bool tried = false;
    BrowserEngine *engine = nullptr;
    bool drawingChosen = false;
    bool software = false;
    QString downloadDirectory;
};

EngineState &engineState()
{
    static EngineState state;
    return state;
}

// Where the module may be: the path the environment names, beside the
// program (the installed tree, and the program in the build tree). Never a
// path fixed at build time: loading a library runs its constructors, so an
// installed program must not try a folder of the machine it was built on,
// which anyone may have made on the user's machine.
QStringList moduleCandidates()
{
    QStringList paths;
    const QString env = qEnvironmentVariable("ZIRKO_WEBENGINE_MODULE");
    if (!env.isEmpty())
        paths << env;
    paths << QCoreApplication::applicationDirPath() + QStringLiteral("/" ZIRKO_WEBENGINE_MODULE_NAME);
    return paths;
}

QtMessageHandler previousHandler = nullptr;

// Qt warns that the attribute should have been set before the application
// object; here it is set late on purpose, before any OpenGL context exists.
void quietAttributeWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// OpenGL contexts are shared between windows from here on: the page views and
// the picture share them, and the picture moves into its full-screen window
// without a new context. Not at start: with AA_ShareOpenGLContexts set before
// it, the application object makes the shared context at once, which loads
// the OpenGL driver (where OpenGL runs on the CPU, a quarter of a second or
// more before the first window can show). Does nothing when the global share
// context exists (the attribute was set before the application object) or
// OpenGL cannot make a context.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    previousHandler = qInstallMessageHandler(quietAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    auto *context = new QOpenGLContext(qApp);
    // Without OpenGL there is nothing to share; the pages then draw in software.
    if (!context->create()) {
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

} // namespace

BrowserEngine *WebBrowser::engine()
{
    EngineState &state = engineState();
    if (state.tried)
        return state.engine;
    state.tried = true;
    if (!qApp)
        return nullptr;
    chooseDrawing();
    // Qt WebEngine draws through OpenGL contexts shared with the windows'.
    shareOpenGLContexts();
    for (const QString &path : moduleCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        const auto entry = reinterpret_cast<BrowserEngineEntry>(library.resolve(kBrowserEngineEntry));
        if (!entry) {
            qWarning("zirko: %s", qPrintable(library.errorString()));
            continue;
        }
        const BrowserEngineSettings settings{profileStoragePath(), profileCachePath(), state.software};
        state.engine = entry(kBrowserEngineVersion, &settings);
        if (state.engine) {
            if (!state.downloadDirectory.isEmpty())
                state.engine->setDownloadDirectory(state.downloadDirectory);
            break;
        }
    }
    if (!state.engine)
        qWarning("zirko: the web engine module (%s) could not be loaded", ZIRKO_WEBENGINE_MODULE_NAME);
    return state.engine;
}

bool WebBrowser::engineLoaded()
{
    return engineState().engine != nullptr;
}

void WebBrowser::setDownloadDirectory(const QString &path)
{
    EngineState &state = engineState();
    state.downloadDirectory = path;
    if (state.engine)
        state.engine->setDownloadDirectory(path);
}

void WebBrowser::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

void WebBrowser::drawInSoftware()
{
    engineState().software = true;
}

void WebBrowser::chooseDrawing()
{
    // Decided once, right before the engine loads or the first question, so a
    // program that never shows a page (a second copy handing over to the
    // first) makes no OpenGL context for it. Where OpenGL runs on the CPU the
    // pages draw in software, as the picture does, so a window holding both is
    // composed one way only. QT_QUICK_BACKEND set by the user is left to Qt.
    EngineState &state = engineState();
    if (state.drawingChosen)
        return;
    state.drawingChosen = true;
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (!backend.isEmpty())
        state.software = state.software || backend.startsWith("software");
    else if (pictureRenderer() == PictureRenderer::Software)
        state.software = true;
}

bool WebBrowser::drawsInSoftware()
{
    chooseDrawing();
    return engineState().software;
}

void WebBrowser::prepareHostWindow(QWidget *window)
{
    // A page view that renders through OpenGL says so only once its page is
    // under way, after the native window of its window has been made as a
    // raster surface. Qt then destroys that native window and makes an OpenGL
    // one, which loses what was set on the old one: a window shown by exec()
    // is shown again without its modality, and the window below it takes
    // input again. A render-to-texture child that exists before the first
    // showing makes the native window OpenGL from the start; it is never
    // shown, so it makes no context of its own. Where the page views draw in
    // software the window stays a raster one: an OpenGL window where OpenGL
    // runs on the CPU or is missing composes all of itself on the CPU for each
    // change, or crashes at its first paint.
    if (window->windowHandle() || drawsInSoftware())
        return;
    const QLatin1String name("surface_probe");
    if (window->findChild<QOpenGLWidget *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *probe = new QOpenGLWidget(window);
    probe->setObjectName(name);
    probe->setGeometry(0, 0, 0, 0);
    probe->hide();
}

void WebBrowser::ensureView()
{
    if (m_view)
        return;
    BrowserEngine *e = engine();
    if (!e)
        return;
    m_page.reset(e->createPage(this, this));
    m_view = m_page->view();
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
}

void WebBrowser::pageNewWindow(const QUrl &url, bool userInitiated)
{
    // The address goes to the default browser when the user asked for it.
    if (userInitiated)
        Shell::openWebSite(url.toString());
}

void WebBrowser::pageCompleted(const QUrl &url)
{
    emit OnDocumentComplete(this, url);
}

void WebBrowser::pageFailed(const QUrl &url, int statusCode)
{
    // A page whose process ended is left blank or with a stale picture, and
    // no load event follows: without this report a panel would uncover an
    // empty page or stay covered for good. The engine starts a new process
    // for the next load.
    emit OnNavigateError(this, url, statusCode);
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
    if (!m_page) {
        QMetaObject::invokeMethod(
            this, [this, target] { emit OnNavigateError(this, target, kErrFailed); }, Qt::QueuedConnection);
        return;
    }
    m_page->load(target);
}

QMenu *WebBrowser::createContextMenu()
{
    if (!m_view)
        return nullptr;
    auto *menu = new QMenu(m_view);
    menu->addActions(m_page->contextActions());
    return menu;
}

void WebBrowser::applyPageStyle()
{
    if (!m_page)
        return;
    // The application's own script world: the page's scripts cannot replace
    // what the script relies on, and the body element is the same in every world.
    m_page->runJavaScript(QString::fromLatin1(kPageStyleScript), {});
}

void WebBrowser::setVisibleFlag(bool visible)
{
    m_visibleFlag = visible;
}

QUrl WebBrowser::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void WebBrowser::updateCommandState()
{
    if (!m_page)
        return;
    const int back = m_page->canGoBack() ? 1 : 0;
    const int forward = m_page->canGoForward() ? 1 : 0;
    const bool backChanged = back != m_canGoBack;
    const bool forwardChanged = forward != m_canGoForward;
    m_canGoBack = back;
    m_canGoForward = forward;
    if (forwardChanged)
        emit OnCommandStateChange(this, CommandNavigateForward, forward != 0);
    if (backChanged)
        emit OnCommandStateChange(this, CommandNavigateBack, back != 0);
}

QString WebBrowser::pageDownloadPath(const QString &suggestedPath)
{
    // The dialog runs an event loop of its own: the control may be gone when
    // it returns.
    QPointer<WebBrowser> self(this);
    emit OnFileDownload(this);
    if (!self)
        return {};
    QString path;
    if (saveDialog())
        path = saveDialog()(this, suggestedPath);
    else
        path = QFileDialog::getSaveFileName(window(), tr("Save As"), suggestedPath);
    return self ? path : QString();
}
