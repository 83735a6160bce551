// The main window's flow with the real download component against a local
// HTTP server and a connection test fed by routing-table fixtures: start-up
// online and offline, the configuration file's switches, the new-version
// window, hiding to the tray and coming back, the content area, the portal
// button, and the two exit sequences.

#include "app/win_main.h"
#include "app/windows.h"
#include "browser/webbrowser.h"
#include "browser/webpanel.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "core/settings.h"
#include "directories/win_db_radio.h"
#include "platform/failure.h"
#include "platform/startuphold.h"
#include "platform/trayicon.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/looks.h"
#include "support/routes.h"
#include "support/testmain.h"
#include "update/win_about.h"
#include "update/win_version.h"
#include "web/win_qdeck.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Both paths are relative, so they resolve against the current directory. init() makes that a
// fresh temporary folder for each test row, which is how the tests see exactly the files the
// program wrote or deleted there.
const QString kCfg = QStringLiteral("config/cfg_net.ini");
const QString kImStatus = QStringLiteral("plug-ins/im_status.txt");

// Builds the body of the configuration file. The texts for [WIN_MAIN] and [AD] go in unchanged, so
// each non-empty one has to end with its own newline; otherwise the next section header would be
// glued to the last key. v_beta is always higher than the v_stabile values used below, so the rows
// that expect no new-version window also show that v_beta does not open it.
QByteArray iniFile(const QByteArray &version,
                   const QByteArray &winMain = "but_radio=1\nbut_tv=1\nbut_webcam=1\n"
                                               "but_q-deck=1\n",
                   const QByteArray &ad = QByteArray())
{
    QByteArray ini;
    // A null version leaves out the whole [SYSTEM] section, v_beta included; an empty but non-null
    // one would still write the section.
    if (!version.isNull())
        ini += "[SYSTEM]\nv_stabile=" + version + "\nv_beta=4.2.0.0\n";
    ini += "[WIN_MAIN]\n" + winMain + "[AD]\n" + ad;
    return ini;
}

// Closes every modal window that opens, remembering which ones did and
// running a check while each is up.
class ModalCloser : public QObject
{
public:
    // Polls with a timer because a modal window blocks the code that opened it inside a nested
    // event loop, where timers still fire. The object therefore has to exist before the action
    // that opens the window, or that action never returns to the test.
    explicit ModalCloser(std::function<void(QWidget *)> whileOpen = {}) : m_whileOpen(std::move(whileOpen))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // One entry is added per tick that finds a modal window. Rejecting the dialog below
            // ends its modality, so one opening gives one entry, and tests compare the list for
            // the exact number of openings.
            opened << modal->objectName();
            // Runs before reject(), so the check sees the program's state while the window is
            // still up.
            if (m_whileOpen)
                m_whileOpen(modal);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        m_timer.start(20);
    }
    QStringList opened;

private:
    std::function<void(QWidget *)> m_whileOpen;
    QTimer m_timer;
};

// Packs the four directory buttons into one number so that a single comparison covers them all.
// With radio and webcam enabled and the other two off, the result is 8 + 2 = 10; all four give 15.
int enabledMask(Tform_main *m)
{
    return (m->but_radio()->isEnabled() ? 8 : 0) | (m->but_tv()->isEnabled() ? 4 : 0) |
           (m->but_webcam()->isEnabled() ? 2 : 0) | (m->but_qdeck()->isEnabled() ? 1 : 0);
}

} // namespace

// Each test creates its own ZirkoWindows inside a temporary current directory, while the server,
// the environment and the failure recorder are shared by the whole run. Two independent switches
// shape a test: setOnline() decides what the connection test finds, and serveConfig() what the
// download gets. Both belong before the windows are created, because creation already runs the
// connection test and starts the download.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, since the program's settings are pointed at its address once in
    // initTestCase(). init() empties its routes and its request log, so request counts start from
    // zero in every test.
    std::unique_ptr<FaultServer> m_server;
    // Replaced in init() and removed in cleanup(), so no file carries over from one row to the
    // next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    FailureRecorder m_failures;

    // Affects only the connection test's routing fixtures. The local server stays reachable either
    // way, which is why "offline" can be combined with a download that succeeds.
    void setOnline(bool online) { TestRoutes::setOnline(online); }

    void serveConfig(const QByteArray &body)
    {
        // The test is for null, not for empty: a null body stands for a file the server does not
        // have.
        if (body.isNull())
            m_server->setRoute(QStringLiteral("/cfg_net.ini"), FaultServer::Route::error(404, "not here\n"));
        else {
            // Slow enough that the window is shown before the file arrives,
            // as with a real server.
            FaultServer::Route r = FaultServer::Route::ok(body, "text/plain");
            // Integer division gives about four pieces: a body of 82 bytes is sent 20 at a time,
            // with 2 left for a fifth piece. A body under 4 bytes would give 0, so the piece size
            // is raised to at least 1.
            r.dripBytes = qMax(1, int(body.size() / 4));
            r.dripIntervalMs = 40;
            m_server->setRoute(QStringLiteral("/cfg_net.ini"), r);
        }
    }

    // Creates the window set and shows the main window as the entry does, then
    // waits until the configuration download has ended.
    std::unique_ptr<ZirkoWindows> startProgram(ModalCloser *closer = nullptr)
    {
        Q_UNUSED(closer);
        // The download is already running when the constructor returns. Its end is reported
        // through the event loop, so spies attached here, before any event is processed, still
        // catch it.
        auto windows = std::make_unique<ZirkoWindows>();
        QSignalSpy done(windows->form_main->test_version(), &THTTPGet::OnDoneFile);
        QSignalSpy failed(windows->form_main->test_version(), &THTTPGet::OnError);
        windows->form_main->show();
        // QVERIFY cannot be used in a function that returns a value, so a failure is passed on as
        // a null pointer. Callers check it with QVERIFY(windows) before touching the windows.
        if (!QTest::qWaitForWindowExposed(windows->form_main))
            return nullptr;
        // Either ending will do: the caller's route decides whether the download succeeds or
        // fails, and the caller then checks the outcome.
        if (!QTest::qWaitFor([&] { return done.size() + failed.size() > 0; }, 10000))
            return nullptr;
        // The completion handler runs in the same event as the signal.
        QTest::qWait(20);
        // The caller owns the set; its unique_ptr destroys all the windows when the test function
        // ends, also when it returns early on a failed check.
        return windows;
    }

    // Waits for the next end of the main window's configuration download.
    bool waitForDownloadEnd(Tform_main *m, int before)
    {
        // Both conditions are needed. isRunning() alone would also be false before a download has
        // begun, and the request count alone would be satisfied while the file is still arriving.
        // before is the count already seen, so after clearRequests() a caller passes 0. The
        // handler of the end may still be pending on return, which is why callers wait a little
        // longer.
        return QTest::qWaitFor(
            [&] {
                return m_server->requestCount(QStringLiteral("/cfg_net.ini")) > before &&
                       !m->test_version()->isRunning();
            },
            10000);
    }

private slots:
    void initTestCase()
    {
        // The order matters here: the server must be listening before its address can go into the
        // environment, and the environment must be set before the settings are first asked for a
        // host.
        m_server = std::make_unique<FaultServer>();
        QVERIFY(m_server->isListening());
        qputenv("ZIRKO_HOSTS", m_server->hostPort().toUtf8());
        qputenv("ZIRKO_TAGLINE", "Internet radio, TV and webcams");
        qunsetenv("ZIRKO_IM_STATUS_DEFAULT");
        // Stops the run at once if the settings did not take the server's address, since every
        // later test would then ask some other host.
        QCOMPARE(Settings::instance().host(Settings::Role::Config), m_server->hostPort());
        m_oldCwd = QDir::currentPath();
        m_failures.install();
        BorderlessWindow::setSystemMoveAllowed(false);
        // 1 makes the program see a system tray and 0 makes it see none, so the result does not
        // depend on the desktop the tests run on.
        TCoolTrayIcon::overrideAvailable(1);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The folders the program reads and writes below its current directory. It does not create
        // plug-ins by itself, as missingPluginFolder() shows, so they have to be there before any
        // window is made.
        for (const char *d : {"config", "db", "plug-ins"})
            QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(d)));
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_server->clearRoutes();
        m_server->clearRequests();
        m_failures.clear();
        setOnline(true);
        // The last row of hideAndReturn() switches the tray off. This is static state, so without
        // the reset it would reach the tests that follow.
        TCoolTrayIcon::overrideAvailable(1);
    }

    void cleanup()
    {
        // Leave the folder before deleting it: some platforms refuse to remove a directory that is
        // a process's current one.
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    void cleanupTestCase() { TIsConnected::overrideRouteFiles(QString(), QString()); }

    void startUp_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("config"); // null: the server answers 404
        QTest::addColumn<QString>("status");    // empty: hidden
        QTest::addColumn<int>("buttons");       // radio 8, tv 4, webcam 2, q-deck 1
        QTest::addColumn<bool>("versionWindow");

        const QString ncs = QStringLiteral("NOT CONNECT SERVER");
        QTest::newRow("online, all on, running version")
            << true << iniFile("4.1.8.4") << QString() << 15 << false;
        QTest::newRow("offline, server unreachable") << false << QByteArray() << ncs << 0 << false;
        QTest::newRow("online, download fails") << true << QByteArray() << ncs << 0 << false;
        // Here the two sources disagree. The connection test fails at creation and shows the
        // status, but the completed download then hides it and enables the buttons, so the
        // download's outcome has the last word.
        QTest::newRow("offline, server reachable") << false << iniFile("4.1.8.4") << QString() << 15 << false;
        QTest::newRow("newer version") << true << iniFile("4.1.9.0") << QString() << 15 << true;
        QTest::newRow("4.1.10.0 is newer") << true << iniFile("4.1.10.0") << QString() << 15 << true;
        QTest::newRow("older version") << true << iniFile("4.1.8") << QString() << 15 << false;
        // Without a version there is nothing to compare, so no window opens, and the buttons are
        // still read: only but_radio is present, giving 8.
        QTest::newRow("no version in the file")
            << true << iniFile(QByteArray(), "but_radio=1\n") << QString() << 8 << false;
        // Spaces around the equals sign and the case of the key do not matter, but the value must
        // be 1. Radio (8) and webcam (2) come on, while "yes" and "2" leave TV and q-deck off, so
        // the mask is 10.
        QTest::newRow("only exact 1 switches on")
            << true << iniFile("4.1.8.4", "but_radio = 1\nbut_tv=yes\nBUT_WEBCAM=1\nbut_q-deck=2\n")
            << QString() << 10 << false;
        // The server answers with success, so this counts as a finished download and the status is
        // hidden, unlike in the 404 row. No key is found in the page, so every button stays off.
        QTest::newRow("a page of other content")
            << true << QByteArray("<html><body>hello</body></html>\n") << QString() << 0 << false;
    }

    void startUp()
    {
        QFETCH(bool, online);
        QFETCH(QByteArray, config);
        QFETCH(QString, status);
        QFETCH(int, buttons);
        QFETCH(bool, versionWindow);
        setOnline(online);
        serveConfig(config);

        // enabledMask() cannot return -1, so the later comparison with 0 fails if the callback
        // never ran while the version window was open.
        int buttonsWhileVersionShown = -1;
        bool mainVisibleWhileVersionShown = false;
        // The closer is created before the windows and captures this pointer by reference; its
        // callback does nothing until the pointer has been set.
        Tform_main *main = nullptr;
        ModalCloser closer([&](QWidget *) {
            if (main) {
                buttonsWhileVersionShown = enabledMask(main);
                mainVisibleWhileVersionShown = main->isVisible();
            }
        });
        // startProgram() is not used here because the state between creation and show() has to be
        // checked too.
        auto windows = std::make_unique<ZirkoWindows>();
        main = windows->form_main;
        // Creation: "PLEASE WAIT" unless the test failed at once.
        QCOMPARE(main->info_status()->text(),
                 online ? QStringLiteral("PLEASE WAIT") : QStringLiteral("NOT CONNECT SERVER"));
        // The window is not shown yet, so isVisible() would be false for any child.
        // isVisibleTo(main) tells whether the label would appear once its window does.
        QCOMPARE(main->info_status()->isVisibleTo(main), !online);
        QCOMPARE(enabledMask(main), 0);
        // Every button starts disabled.
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(waitForDownloadEnd(main, 0));
        // The component can stop running shortly before its end has been handled, so the handler
        // gets a moment to set the status and the buttons.
        QTest::qWait(50);

        QCOMPARE(main->info_status()->isVisible(), !status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(main->info_status()->text(), status);
        QCOMPARE(enabledMask(main), buttons);
        QCOMPARE(closer.opened, versionWindow ? QStringList{QStringLiteral("form_version")} : QStringList());
        if (versionWindow) {
            // The buttons come only after the new-version window has closed.
            QCOMPARE(buttonsWhileVersionShown, 0);
            QVERIFY(mainVisibleWhileVersionShown);
        }
        // The new-version window downloads the file once more when it opens.
        QTRY_COMPARE(m_server->requestCount(QStringLiteral("/cfg_net.ini")), versionWindow ? 2 : 1);
        // The first configuration request (the web panels' pages are asked for too).
        FaultServer::Request request;
        // The log mixes page and configuration requests in order of arrival, so the first match is
        // the main window's own download and not the repeat by the new-version window.
        for (const auto &r : m_server->requests()) {
            if (r.path == "/cfg_net.ini") {
                request = r;
                break;
            }
        }
        // The form of the request is pinned exactly, including an Accept header that carries the
        // file's name where a media type would normally stand.
        QCOMPARE(request.version, QByteArray("HTTP/1.0"));
        QCOMPARE(request.header("User-Agent"), QByteArray("UtilMind HTTPGet"));
        QCOMPARE(request.header("Accept"), QByteArray("cfg_net.ini"));
        // This holds for the failing rows as well: a 404 is reported only through the status line
        // and never through the error box.
        QCOMPARE(m_failures.texts(), QStringList());
        // The IM status file got its default text at creation.
        QCOMPARE(readAll(kImStatus), QByteArray("Internet radio, TV and webcams / 127.0.0.1"));
    }

    // The requests of the start in the order the program makes them: the
    // welcome page (step 1 of the creation), the configuration file (step 4),
    // then the advert strip (at show). The two pages are held until the main
    // window has painted once and then go in that order; the download's
    // worker loads libcurl after the paint too.
    void startUpRequestOrder()
    {
        setOnline(true);
        serveConfig(iniFile("4.1.8.4"));
        const QString welcome = QStringLiteral("/ad_exe_welcome.html");
        const QString config = QStringLiteral("/cfg_net.ini");
        const QString strip = QStringLiteral("/ad_exe_main.html");
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        WebPanel *stripPanel = main->pod_ad_exe_main()->panel();
        // No event has been processed since the construction, so these four checks see the pure
        // result of creation: the welcome page is asked for but held back, the configuration
        // download is under way, and the strip has not been asked for anything.
        QVERIFY(StartUpHold::held());
        QCOMPARE(main->welcomePanel()->heldNavigation(), m_server->url(welcome));
        QVERIFY(main->test_version()->isRunning());
        QVERIFY(stripPanel->heldNavigation().isEmpty());

        main->show();
        // show() has returned but the event loop has not run, so the first paint is still to come
        // and the strip's page is held just like the welcome page.
        QCOMPARE(stripPanel->heldNavigation(), m_server->url(strip));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(welcome) > 0 && m_server->requestCount(config) > 0 &&
                                     m_server->requestCount(strip) > 0,
                                 30000);
        QVERIFY(!StartUpHold::held());
        // Only the two pages are compared for order. The configuration file is fetched by a worker
        // of its own, so its request may reach the server before, between or after them. Keeping
        // just the first occurrence of each path makes a repeated request harmless.
        QStringList pages;
        for (const auto &r : m_server->requests()) {
            const QString path = QString::fromLatin1(r.path);
            if ((path == welcome || path == strip) && !pages.contains(path))
                pages << path;
        }
        QCOMPARE(pages, (QStringList{welcome, strip}));
        QVERIFY(waitForDownloadEnd(main, 0));
        QCOMPARE(enabledMask(main), 15);
    }

    void laterFailedTestDeletesTheFileButKeepsTheButtons()
    {
        // Started online: offline, a web page finishing its load would run a
        // failing test that deletes the file before the first checks.
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QVERIFY(!main->info_status()->isVisible());
        QVERIFY(QFile::exists(kCfg));
        QCOMPARE(enabledMask(main), 15);

        // The connection goes; a web panel finishing a page runs the test again.
        setOnline(false);
        // check() does its work before it returns, so the results are compared directly without
        // waiting.
        main->test_connected()->check();
        QVERIFY(main->info_status()->isVisible());
        QCOMPARE(main->info_status()->text(), QStringLiteral("NOT CONNECT SERVER"));
        QVERIFY(!QFile::exists(kCfg));
        // The buttons are set when a download ends, not by the connection test, so they keep their
        // state although the file they came from is gone.
        QCOMPARE(enabledMask(main), 15);
    }

    // A second configuration download that ends while the new-version window
    // is open (a return from the tray, a media key applet's Raise) waits for
    // it: the buttons stay off while it is up, it opens only once, and once it
    // has closed the buttons come from the file.
    void downloadEndWhileTheVersionWindowIsOpen()
    {
        serveConfig(iniFile("4.1.9.0"));
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        Tform_version *version = windows->form_version;
        // Counts the ends of the main window's own component only. The new-version window
        // downloads the same file too, but that does not show up here.
        QSignalSpy ends(main->test_version(), &THTTPGet::OnDoneFile);
        int shows = 0;
        int buttonsWhileUp = -1;
        bool statusHiddenWhileUp = false;
        bool restarted = false;
        // Counts Show events rather than polling for visibility, so even a second opening that
        // closes again within one timer tick is noticed.
        struct ShowCounter : QObject
        {
            int *count;
            explicit ShowCounter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Show)
                    ++*count;
                // Returning false lets the event go on to the window, which must open as usual.
                return false;
            }
        } counter(&shows);
        version->installEventFilter(&counter);
        QTimer watch;
        // Works in two phases while the version window is modal. The first tick starts the second
        // download; later ticks wait until two ends have been counted, then record the state and
        // close the window. ModalCloser would not do, as it closes the window on the first tick
        // that finds it.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() != version)
                return;
            if (!restarted) {
                restarted = true;
                // As a return from the tray does; meanwhile a test shows the status.
                main->test_version()->start();
                // Shown by hand as a marker. If it is still visible after the second end was
                // signalled, that end has not been handled yet, and its disappearance later proves
                // that the handling did happen.
                main->info_status()->show();
            } else if (ends.size() >= 2) {
                buttonsWhileUp = enabledMask(main);
                statusHiddenWhileUp = !main->info_status()->isVisible();
                version->close();
            }
        });
        watch.start(20);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // buttonsWhileUp stays at -1 until the second phase has recorded its values, so this waits
        // for the whole sequence and not only for the window to appear.
        QTRY_VERIFY_WITH_TIMEOUT(buttonsWhileUp >= 0, 15000);
        QCOMPARE(buttonsWhileUp, 0);
        QVERIFY(!statusHiddenWhileUp);
        QTRY_COMPARE(enabledMask(main), 15);
        // The second end, handled after the window closed, hid the status.
        QVERIFY(!main->info_status()->isVisible());
        // Gives a wrongly repeated version window time to open before the count is checked.
        QTest::qWait(200);
        QCOMPARE(shows, 1);
        QVERIFY(!version->isVisible());
        QCOMPARE(ends.size(), 2);
        QCOMPARE(m_failures.texts(), QStringList());
    }

    // Offline from the start with the server reachable (loopback only): a
    // failing connection test that comes after the download's worker has
    // ended but before its end is handled (a web page finishing then) must
    // not take the file from the end's handler.
    void failedTestBetweenTheDownloadsEndAndItsHandling()
    {
        setOnline(false);
        serveConfig(iniFile("4.1.8.4"));
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        THTTPGet *get = main->test_version();
        // Atomic so that the count does not depend on which thread touches it.
        QAtomicInt tests = 0;
        // The hook is static and is called for every THTTPGet, so downloads of other components
        // have to be filtered out.
        THTTPGet::setWorkerEndedHook([main, get, &tests](THTTPGet *ended) {
            if (ended != get)
                return;
            // The queued call moves the test to the thread that owns main, as it touches widgets.
            // Posted at the worker's end, it is run by the event loop ahead of the handling of
            // that end, which is the order this test is about.
            QMetaObject::invokeMethod(
                main,
                [main, &tests] {
                    tests.ref();
                    main->test_connected()->check();
                },
                Qt::QueuedConnection);
        });
        // The hook holds a reference to a local variable and pointers into this window set. The
        // guard removes it even when a failed QVERIFY returns early, and, being declared after
        // them, it runs before they are destroyed.
        const auto unhook = qScopeGuard([] { THTTPGet::setWorkerEndedHook(nullptr); });
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(waitForDownloadEnd(main, 0));
        QTest::qWait(50);
        QCOMPARE(tests.loadRelaxed(), 1);
        // The download's end came last: status hidden, buttons from the file.
        QVERIFY(!main->info_status()->isVisible());
        QCOMPARE(enabledMask(main), 15);
        // A failing test normally deletes this file, as the test above shows with a later failure.
        // Here the content must still be there byte for byte.
        QCOMPARE(readAll(kCfg), iniFile("4.1.8.4"));
        QCOMPARE(m_failures.texts(), QStringList());
    }

    void passedTestReadsTheAdvertKeys()
    {
        serveConfig(iniFile("4.1.8.4", "but_radio=1\n",
                            "ad_exe_main=1\nad_exe_welcome=0\nad_txt_search=radio & tv\n"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // Puts in a text that differs from the file's, so the comparison below proves that a
        // passed test overwrites what the user typed.
        main->edit_search()->setText(QStringLiteral("typed by the user"));
        main->test_connected()->check();
        QCOMPARE(main->edit_search()->text(), QStringLiteral("radio & tv"));
        QVERIFY(!main->info_status()->isVisible());
        // Still the text from creation: a passed test hides the line but does not reword it, while
        // a failed one writes "NOT CONNECT SERVER".
        QCOMPARE(main->info_status()->text(), QStringLiteral("PLEASE WAIT"));
        QVERIFY(main->panel_hide_ad_exe_welcome()->isVisible());
        QVERIFY(main->panel_hide_ad_exe_main()->isVisible());
        // Without the file the box is emptied.
        QFile::remove(kCfg);
        // The connection still passes here, and that is what empties the box. After a failed test
        // the words stay, as pageCompletionRunsTheConnectionTest() checks.
        main->test_connected()->check();
        QCOMPARE(main->edit_search()->text(), QString());
    }

    void hideAndReturn_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("throughMenu");
        QTest::newRow("tray click") << true << QByteArray("4.1.8.4") << false;
        QTest::newRow("tray menu show.ZIRKO!") << true << QByteArray("4.1.8.4") << true;
        QTest::newRow("tray click, newer version") << true << QByteArray("4.1.9") << false;
        QTest::newRow("no tray: minimised instead") << false << QByteArray("4.1.8.4") << false;
    }

    void hideAndReturn()
    {
        QFETCH(bool, tray);
        QFETCH(QByteArray, version);
        QFETCH(bool, throughMenu);
        TCoolTrayIcon::overrideAvailable(tray ? 1 : 0);
        serveConfig(iniFile(version));
        // Must exist before startProgram(): in the row with the newer version a modal window opens
        // during the start, and nothing else would close it.
        ModalCloser closer;
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QVERIFY(QFile::exists(kCfg));
        QVERIFY(!main->tray_icon()->Enabled());
        // The start may already have opened the version window, once in the newer row and not at
        // all in the others. Subtracting this baseline leaves what the return from the tray
        // opened.
        const int versionWindows = closer.opened.size();
        const QByteArray imStatus = readAll(kImStatus);

        QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
        // Hiding deletes the configuration file at once, so the return has to download it again.
        // This happens with and without a tray.
        QVERIFY(!QFile::exists(kCfg));
        QVERIFY(main->tray_icon()->Enabled());
        if (tray)
            QVERIFY(main->isHidden());
        else
            QVERIFY(main->isMinimized() && main->isVisible());
        QCOMPARE(readAll(kImStatus), imStatus);

        // Resets the count so that waitForDownloadEnd(main, 0) waits for the download started by
        // the return and is not satisfied by the one from the start.
        m_server->clearRequests();
        if (throughMenu) {
            QVERIFY(main->tray_icon()->simulateRightClick(QPoint(300, 300)));
            QTRY_VERIFY(main->pop_menu_tray()->isVisible());
            main->txt_pop_maximize()->trigger();
            // Triggering an action from code does not close the menu it belongs to, so the popup
            // is closed by hand.
            main->pop_menu_tray()->close();
        } else {
            main->tray_icon()->simulateClick();
        }
        QVERIFY(main->isVisible());
        QVERIFY(!main->isMinimized());
        QVERIFY(!main->tray_icon()->Enabled());
        QVERIFY(waitForDownloadEnd(main, 0));
        QTRY_VERIFY(QFile::exists(kCfg));
        QTest::qWait(50);
        // A newer version causes two requests, one by the main window and one by the version
        // window it opens; otherwise there is one.
        const bool newer = version != "4.1.8.4";
        QTRY_COMPARE(m_server->requestCount(QStringLiteral("/cfg_net.ini")), newer ? 2 : 1);
        QVERIFY(!main->info_status()->isVisible());
        QCOMPARE(closer.opened.size() - versionWindows, newer ? 1 : 0);
    }

    void trayIgnoredWhileShown()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        m_server->clearRequests();
        main->tray_icon()->simulateClick();
        // The false result tells that the right click was not accepted, because the window is
        // shown; hideAndReturn() gets true from the same call while it is hidden.
        QVERIFY(!main->tray_icon()->simulateRightClick(QPoint(200, 200)));
        // Nothing is expected to happen, so there is no event to wait for. The pause gives a wrong
        // menu or download time to show up.
        QTest::qWait(100);
        QVERIFY(!main->pop_menu_tray()->isVisible());
        // No new configuration download (the web panels' pages may still arrive).
        QCOMPARE(m_server->requestCount(QStringLiteral("/cfg_net.ini")), 0);
        QVERIFY(main->isVisible());

        // The menu's order and first state: its own items first; what comes
        // after them, behind a separator, is tested with daily listening.
        QStringList captions;
        // Separators have no caption, so they are written as "-" to make their places part of the
        // comparison.
        for (QAction *a : main->pop_menu_tray()->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions.mid(0, 7), (QStringList{"STOP", "FULL SCREEN", "-", "show.ZIRKO!", "about.ZIRKO!",
                                                  "exit.ZIRKO!", "-"}));
        // Nothing has been played since the start, so there is no stream to stop or to enlarge.
        QVERIFY(!main->pop_but_wmp_stop()->isEnabled());
        QVERIFY(!main->pop_but_wmp_fullscreen()->isEnabled());
        QCOMPARE(main->tray_icon()->Hint(), QStringLiteral("ZIRKO!"));
    }

    void aboutFromTheTrayKeepsTheWindowHidden()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
        QVERIFY(main->isHidden());
        bool hiddenMeanwhile = false;
        // Can be created after the start here, because the served version equals the running one
        // and no modal window opens before this point.
        ModalCloser closer([&](QWidget *) { hiddenMeanwhile = main->isHidden(); });
        // Returns only after the closer has rejected the window, so the next lines already see the
        // state after closing.
        main->txt_pop_about()->trigger();
        QCOMPARE(closer.opened, QStringList{QStringLiteral("form_about")});
        QVERIFY(hiddenMeanwhile);
        QVERIFY(main->isHidden());
        QVERIFY(main->tray_icon()->Enabled());

        // The "?" glyph opens the same window.
        main->tray_icon()->simulateClick();
        // The button can be clicked only once the window is back from the tray. The list of opened
        // windows keeps growing, hence two entries.
        QTest::mouseClick(main->but_about(), Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(closer.opened, (QStringList{QStringLiteral("form_about"), QStringLiteral("form_about")}));
    }

    void directoryButtons_data()
    {
        // Both columns hold object names: one finds the button through findChild(), the other is
        // what ModalCloser records for the window.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("RADIO") << "but_radio"
                               << "form_db_radio";
        QTest::newRow("TV") << "but_tv"
                            << "form_db_tv";
        QTest::newRow("WEBCAM") << "but_webcam"
                                << "form_db_webcam";
    }

    void directoryButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QVERIFY(main->panel_ad_exe_welcome()->isVisible());
        QVERIFY(!main->panel_palyer()->isVisible());
        // Shown on purpose, so that its disappearance can be put down to the button.
        main->panel_net_info()->show();

        bool netInfoHiddenMeanwhile = false;
        ModalCloser closer([&](QWidget *) { netInfoHiddenMeanwhile = !main->panel_net_info()->isVisible(); });
        auto *b = main->findChild<FlatButton *>(button);
        // A wrong object name gives null, and a disabled button would swallow the click; both are
        // caught here rather than showing up later as a missing window.
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // Closed without a choice: the content area still belongs to the player.
        QCOMPARE(closer.opened, QStringList{window});
        QVERIFY(netInfoHiddenMeanwhile);
        QVERIFY(main->panel_palyer()->isVisible());
        QVERIFY(!main->panel_ad_exe_welcome()->isVisible());
        QVERIFY(!main->panel_net_info()->isVisible());
    }

    void portalButtonMakesANewWindowEachTime()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // Shown for contrast with directoryButtons(): the portal button leaves this panel visible,
        // while a directory button hides it.
        main->panel_net_info()->show();
        // No ModalCloser is needed, as the portal window is not modal and the click returns at
        // once. That also makes the second click possible while the first window is open.
        QTest::mouseClick(main->but_qdeck(), Qt::LeftButton);
        QTest::mouseClick(main->but_qdeck(), Qt::LeftButton);
        // Being found as children means the main window owns them, so they are destroyed together
        // with it.
        const auto portals = main->findChildren<Tform_qdeck *>();
        QCOMPARE(portals.size(), 2);
        for (Tform_qdeck *p : portals) {
            QVERIFY(p->isVisible());
            QVERIFY(!p->isModal());
        }
        QVERIFY(main->panel_palyer()->isVisible());
        QVERIFY(!main->panel_ad_exe_welcome()->isVisible());
        QVERIFY(main->panel_net_info()->isVisible());
        // The main window still takes input while they are open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void contentPanelsShareOneRectangle()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QCOMPARE(main->clientSize(), QSize(436, 668));
        QCOMPARE(main->headerHeight(), 30);
        const QRect r = main->panel_palyer()->geometry();
        QCOMPARE(r.size(), QSize(400, 450));
        // Since the three panels cover the same area, the one in front hides the others, and the
        // stacking order checked below decides what the user sees when several are visible.
        QCOMPARE(main->panel_ad_exe_welcome()->geometry(), r);
        QCOMPARE(main->panel_net_info()->geometry(), r);
        // Back to front: player, welcome, ZEZ.ivaz.
        const QObjectList order = main->panel_all()->children();
        // Qt draws sibling widgets in the order of the child list, later ones on top, so the index
        // gives the stacking order.
        QVERIFY(order.indexOf(main->panel_palyer()) < order.indexOf(main->panel_ad_exe_welcome()));
        QVERIFY(order.indexOf(main->panel_ad_exe_welcome()) < order.indexOf(main->panel_net_info()));
        QCOMPARE(main->info_status()->interval(), 300);
        const QStringList layout = layoutProblems(main);
        QVERIFY2(layout.isEmpty(), qPrintable(layout.join('\n')));
        QCOMPARE(main->but_about()->toolTip(), QStringLiteral("About ZIRKO!"));
        QCOMPARE(main->but_minimize()->toolTip(), QStringLiteral("Hide ZIRKO!"));
        QCOMPARE(main->but_exit()->toolTip(), QStringLiteral("Exit ZIRKO!"));
    }

    // The status line shown: its text changes colour as it blinks, and reads
    // on its ground in either colour.
    void statusLineBlinksReadably()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        setOnline(false);
        main->test_connected()->check();
        BlinkLabel *status = main->info_status();
        QVERIFY(status->isVisible());
        QVector<QColor> seen;
        QColor ground;
        // The colour changes every 300 ms, so shots 100 ms apart catch each state about three
        // times, and twelve of them span roughly four changes. The loop ends as soon as two
        // colours have been seen.
        for (int i = 0; i < 12 && seen.size() < 2; ++i) {
            const QImage shot = status->grab().toImage();
            // A pixel next to the corner serves as the background, and the text colour is then
            // looked for in contrast to it.
            ground = shot.pixelColor(1, 1);
            const QColor text = textColorIn(shot, ground);
            QVERIFY(text.isValid());
            if (!seen.contains(text))
                seen << text;
            QTest::qWait(100);
        }
        QCOMPARE(seen.size(), 2);
        // 4.5 to 1 is the minimum contrast that the WCAG guidelines ask for normal text at level
        // AA. Both blink colours have to reach it.
        for (const QColor &c : seen)
            QVERIFY2(contrastRatio(c, ground) >= 4.5, qPrintable(c.name() + " on " + ground.name()));
    }

    void playChannelFillsTheHolders()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // A reference to the player's live channel, so the comparisons after each hand-over see
        // the new values without asking for it again.
        const Channel &channel = main->panel_palyer()->channel();
        QCOMPARE(channel.station, QStringLiteral("< --- >"));
        QCOMPARE(channel.website, Settings::instance().url(Settings::Role::Website, QStringLiteral("/")));
        main->PlayChannel(QStringLiteral("http://127.0.0.1:1/stream"), QStringLiteral(" info page "),
                          QStringLiteral("Channel 1"), QString(), QStringLiteral("Station"));
        // The address arrives with its outer spaces, so it is handed on without trimming.
        QCOMPARE(main->panel_net_info()->pageUrl(), QStringLiteral(" info page "));
        QCOMPARE(main->info_channel()->text(), QStringLiteral("Channel 1"));
        QCOMPARE(channel.station, QStringLiteral("Station"));
        // An empty website replaces the previous value; it does not fall back to the default
        // address seen at the start.
        QCOMPARE(channel.website, QString());

        // A directory window's hand-over reaches it at once, before the
        // directory window goes on to close.
        auto *radio = qobject_cast<Tform_db_radio *>(windows->form_db_radio);
        QVERIFY(radio);
        QVERIFY(radio->handOff());
        // Calls the hand-over directly, as a choice in the directory would, without opening that
        // window. A TV channel goes through the radio window on purpose: the kind must come from
        // the channel itself and not from the window that passed it on.
        radio->handOff()(Channel{QStringLiteral("http://127.0.0.1:1/two"),
                                 QStringLiteral("http://127.0.0.1:1/info"), QStringLiteral("Channel 2"),
                                 QStringLiteral("www.two.example"), QStringLiteral("Two"), ChannelKind::Tv});
        QCOMPARE(channel.station, QStringLiteral("Two"));
        QCOMPARE(channel.website, QStringLiteral("www.two.example"));
        QCOMPARE(channel.kind, ChannelKind::Tv);
        QCOMPARE(main->panel_net_info()->pageUrl(), QStringLiteral("http://127.0.0.1:1/info"));
    }

    void exitSequences_data()
    {
        // A is the exit through the tray menu and B the one through the window's button. Both
        // delete the downloaded files, but only A rewrites the IM status file.
        QTest::addColumn<bool>("throughTrayMenu");
        QTest::addColumn<QStringList>("present");
        const QStringList all{"config/cfg_net.ini", "db/db_radio_net.db", "db/db_tv_net.db",
                              "db/db_webcam_net.db"};
        QTest::newRow("A, all four present") << true << all;
        // Files that were never downloaded must not lead to an error message, which the check of
        // the recorded failures confirms.
        QTest::newRow("A, no list ever downloaded") << true << QStringList{"config/cfg_net.ini"};
        QTest::newRow("B, all four present") << false << all;
        QTest::newRow("B, nothing present") << false << QStringList();
    }

    void exitSequences()
    {
        QFETCH(bool, throughTrayMenu);
        QFETCH(QStringList, present);
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // The start has left a configuration file behind. Removing it makes the row's list alone
        // decide which files exist.
        QFile::remove(kCfg);
        for (const QString &p : present)
            writeFile(p, "downloaded");
        writeFile(QStringLiteral("plug-ins/keep.txt"), "not ours to delete");
        // A text that differs from the default, so that it shows whether the exit wrote the file
        // again.
        writeFile(kImStatus, "ON-AIR: Old Station");
        QSignalSpy ended(main, &Tform_main::ended);

        if (throughTrayMenu) {
            // Hiding comes first because the tray menu belongs to the hidden window. It already
            // deletes the configuration file, so in these rows the exit itself is left with the
            // database files.
            QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
            main->txt_pop_close()->trigger();
        } else {
            QTest::mouseClick(main->but_exit(), Qt::LeftButton, {}, QPoint(16, 16));
        }
        // The exit is announced by a signal and does not end the process here, so the test can go
        // on to look at the files.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!main->isVisible());
        // All four are checked in every row, whether or not the row had created them.
        for (const char *p :
             {"config/cfg_net.ini", "db/db_radio_net.db", "db/db_tv_net.db", "db/db_webcam_net.db"})
            QVERIFY2(!QFile::exists(QString::fromLatin1(p)), p);
        QVERIFY(QFile::exists(QStringLiteral("plug-ins/keep.txt")));
        QCOMPARE(readAll(kImStatus), throughTrayMenu
                                         ? QByteArray("Internet radio, TV and webcams / 127.0.0.1")
                                         : QByteArray("ON-AIR: Old Station"));
        QCOMPARE(m_failures.texts(), QStringList());
    }

    void exitWhileTheDownloadRuns()
    {
        // The server sends the headers and then nothing more, so the download stays open for as
        // long as the test needs. startProgram() cannot be used, since it waits for an end that
        // never comes.
        FaultServer::Route stalled = FaultServer::Route::ok(iniFile("4.1.8.4"), "text/plain");
        stalled.stallAfterHeaders = true;
        m_server->setRoute(QStringLiteral("/cfg_net.ini"), stalled);
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTRY_COMPARE(m_server->requestCount(QStringLiteral("/cfg_net.ini")), 1);
        QVERIFY(main->test_version()->isRunning());
        int ends = 0;
        // Both kinds of end go into one counter, which must stay at 0: a transfer broken off by
        // the destruction of its component is not to be reported as success or as failure.
        connect(main->test_version(), &THTTPGet::OnDoneFile, this, [&ends] { ++ends; });
        connect(main->test_version(), &THTTPGet::OnError, this, [&ends] { ++ends; });

        QSignalSpy ended(main, &Tform_main::ended);
        QTest::mouseClick(main->but_exit(), Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(ended.size(), 1);
        // The program's end destroys the windows; the transfer stops unreported.
        QElapsedTimer t;
        t.start();
        // The destructors have to stop the running transfer themselves; the click on exit only
        // sent the signal and left the windows alive.
        windows.reset();
        // Far below the half minute a wait for the stalled server would take,
        // and far above what a busy machine needs to close the windows.
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        // Delivers whatever is still queued, so a late report of the end would be counted before
        // the check.
        QTest::qWait(100);
        QCOMPARE(ends, 0);
        QVERIFY(!QFile::exists(kCfg));
        // Lets go of the stalled connection on the server's side, since the server goes on serving
        // the tests that follow.
        m_server->closeConnections();
        QCOMPARE(m_failures.texts(), QStringList());
    }

    void disabledExitControlsDoNothing()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QSignalSpy ended(main, &Tform_main::ended);
        // As while a stream plays.
        main->but_exit()->setEnabled(false);
        main->txt_pop_close()->setEnabled(false);
        QTest::mouseClick(main->but_exit(), Qt::LeftButton, {}, QPoint(16, 16));
        QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
        // Qt ignores trigger() on a disabled action, so this goes no further than the click on the
        // disabled button, although the window is hidden by now.
        main->txt_pop_close()->trigger();
        QCOMPARE(ended.size(), 0);
        QVERIFY(QFile::exists(QStringLiteral("plug-ins/im_status.txt")));
    }

    void missingPluginFolder()
    {
        // init() has just made the folder. It has to go before the windows are created, because
        // the status file is written during creation.
        QVERIFY(QDir(QStringLiteral("plug-ins")).removeRecursively());
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // The error box told the path; the window opened and the download ran.
        QCOMPARE(m_failures.texts(),
                 QStringList{QStringLiteral("Cannot create file plug-ins/im_status.txt")});
        QVERIFY(main->isVisible());
        QCOMPARE(enabledMask(main), 15);
        QVERIFY(!QFileInfo::exists(QStringLiteral("plug-ins")));

        // Exit A stops at the failing write: nothing deleted, the program runs on.
        QSignalSpy ended(main, &Tform_main::ended);
        QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
        // Hiding has deleted the configuration file, so it is written anew; only then can its
        // survival show that the exit stopped before deleting anything.
        writeFile(kCfg, "left");
        main->txt_pop_close()->trigger();
        // One failure from creation and one from the exit's write; hiding the window adds none.
        QCOMPARE(m_failures.size(), 2);
        QCOMPARE(ended.size(), 0);
        QVERIFY(QFile::exists(kCfg));
    }

    void dragTheMainWindow()
    {
        serveConfig(iniFile("4.1.8.4"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // The title and the header's background move the window. The glyph box and the exit button
        // do not, so a press on them stays a click. Only the decision is asked for here; no window
        // is moved.
        QVERIFY(main->isDragControl(main->header()->title()));
        QVERIFY(main->isDragControl(main->findChild<QWidget *>(QStringLiteral("background_head_other"))));
        QVERIFY(!main->isDragControl(main->header()->glyphBox()));
        QVERIFY(!main->isDragControl(main->but_exit()));
    }

    void pageCompletionRunsTheConnectionTest_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("welcome page") << QStringLiteral("welcome");
        QTest::newRow("advert strip") << QStringLiteral("strip");
        QTest::newRow("ZEZ.ivaz") << QStringLiteral("netinfo");
    }

    void pageCompletionRunsTheConnectionTest()
    {
        QFETCH(QString, panel);
        const auto html = [](const char *text) {
            return FaultServer::Route::ok(QByteArray("<html><body>") + text + "</body></html>", "text/html");
        };
        m_server->setRoute(QStringLiteral("/ad_exe_welcome.html"), html("welcome"));
        m_server->setRoute(QStringLiteral("/ad_exe_main.html"), html("advert"));
        m_server->setRoute(QStringLiteral("/info.html"), html("channel"));
        serveConfig(iniFile("4.1.8.4", "but_radio=1\n",
                            "ad_exe_main=1\nad_exe_welcome=0\nad_txt_search=web radio\n"));
        auto windows = startProgram();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        // The first pages are asked for once the window has been painted.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_server->requestCount(QStringLiteral("/ad_exe_welcome.html")) > 0 &&
                       m_server->requestCount(QStringLiteral("/ad_exe_main.html")) > 0;
            },
            30000));

        // The browser chosen here and the path chosen below have to name the same panel, or the
        // test would load one panel's page into another.
        WebBrowser *browser = panel == QLatin1String("welcome") ? main->ad_exe_welcome()
                              : panel == QLatin1String("strip") ? main->ad_exe_main()
                                                                : main->web_net_info();
        const QString path = panel == QLatin1String("welcome") ? QStringLiteral("/ad_exe_welcome.html")
                             : panel == QLatin1String("strip") ? QStringLiteral("/ad_exe_main.html")
                                                               : QStringLiteral("/info.html");
        auto reload = [&] {
            // The spy is set up before Navigate() so that even a very quick completion is caught.
            // The result is false if the page has not finished within 30 seconds.
            QSignalSpy complete(browser, &WebBrowser::OnDocumentComplete);
            browser->Navigate(m_server->url(path));
            return complete.wait(30000);
        };
        // This text and the hidden cover below are states that a passed test has to change, so the
        // checks after the reload cannot succeed by accident.
        main->edit_search()->setText(QStringLiteral("typed by the user"));
        main->panel_hide_ad_exe_welcome()->hide();
        QVERIFY(reload());
        // Online: the box is refilled and the switched-off welcome page covered again.
        QCOMPARE(main->edit_search()->text(), QStringLiteral("web radio"));
        QVERIFY(main->panel_hide_ad_exe_welcome()->isVisible());
        QVERIFY(!main->info_status()->isVisible());
        QVERIFY(QFile::exists(kCfg));

        // Offline: the next completed page deletes the file; the box keeps its words.
        setOnline(false);
        main->edit_search()->setText(QStringLiteral("typed again"));
        QVERIFY(reload());
        QVERIFY(!QFile::exists(kCfg));
        QVERIFY(main->info_status()->isVisible());
        QCOMPARE(main->info_status()->text(), QStringLiteral("NOT CONNECT SERVER"));
        QCOMPARE(main->edit_search()->text(), QStringLiteral("typed again"));
        // The file named only but_radio, which gives 8, and the button stays enabled after the
        // file has been deleted.
        QCOMPARE(enabledMask(main), 8);
    }
};

ZIRKO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
