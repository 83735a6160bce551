// The web panel against a real page server and real Qt WebEngine: its cover
// and Visible flag after each browser event with every kind of advert switch;
// the ZEZ.ivaz panel's own cases; the search box's URLs.

#include "browser/webpanel.h"
#include "core/settings.h"
#include "platform/shell.h"
#include "platform/startuphold.h"
#include "remote_config/cfgnet.h"
#include "support/openedurls.h"
#include "support/testmain.h"
#include "web/advertstrip.h"
#include "web/panel_net_info.h"
#include "webfixture.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QUrlQuery>
#include <csignal>

using namespace WebFixture;

namespace {

// A window around one advert panel whose connection test applies the switch
// "ad_test", as a window's test_connectedTrue does.
struct AdvertHost
{
    QWidget window;
    // Declared after the window, so it is destroyed first. The panel reaches it through a lambda
    // that captures this object's address, so an AdvertHost has to stay where it was built.
    TIsConnected test;
    WebPanel *panel;
    // (event, cover shown, Visible flag) right after each of the panel's steps.
    QStringList log;

    // Wires a loop: the panel asks for a connection test, check() runs it, and OnTrue makes the
    // panel apply the switch. Without OnTrue the switch is not applied, which is why the "switch
    // 0, offline" row expects an uncovered advert.
    AdvertHost()
    {
        window.resize(420, 120);
        panel = new WebPanel(&window, QRect(8, 10, 400, 100), QStringLiteral("ad_exe_test"),
                             QStringLiteral("panel_hide_ad_exe_test"), Qt::white);
        panel->setConnectionTest([this] { test.check(); });
        QObject::connect(&test, &TIsConnected::OnTrue,
                         [this] { panel->applyAdvertSwitch(QStringLiteral("ad_test")); });
        WebBrowser *b = panel->browser();
        // Connected after the panel's own handlers, so they see its steps done.
        QObject::connect(b, &WebBrowser::OnCommandStateChange, [this] { record("command"); });
        QObject::connect(b, &WebBrowser::OnDocumentComplete, [this] { record("complete"); });
        QObject::connect(b, &WebBrowser::OnNavigateError, [this] { record("error"); });
        QObject::connect(b, &WebBrowser::OnFileDownload, [this] { record("download"); });
        window.show();
    }

    // The words and single spaces must match the "last" column exactly, for example "error covered
    // false". isVisibleTo(&window) reads the cover's state relative to the window, so the entry
    // does not depend on the window itself being on screen.
    void record(const char *event)
    {
        log << QStringLiteral("%1 %2 %3")
                   .arg(QLatin1String(event),
                        panel->cover()->isVisibleTo(&window) ? QStringLiteral("covered")
                                                             : QStringLiteral("uncovered"),
                        panel->browser()->visibleFlag() ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

} // namespace

class TestWebPanels : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Borrowed from m_env, which owns the server; null until initTestCase() has run.
    FaultServer *m_server = nullptr;
    // Catches the addresses handed to the default browser, so no real browser starts. Installed
    // once, and emptied by init() so that each test counts from zero.
    OpenedUrls m_opened;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.setUp());
        m_server = m_env.server.get();
        // The search box builds its address from this variable. The expected addresses in
        // search_data() begin with the same host and port, so the two have to be changed together.
        qputenv("ZIRKO_SEARCH_HOST", "search.example:8080");
        m_server->setRoute(QStringLiteral("/page.html"), page("advert"));
        m_server->setRoute(QStringLiteral("/second.html"), page("second"));
        m_server->setRoute(QStringLiteral("/slow.html"), slowPage("slow"));
        // A binary content type with an attachment header makes the engine treat the answer as a
        // file to save instead of a page to show, which leads to OnFileDownload.
        FaultServer::Route download =
            FaultServer::Route::ok("MZ pretend program", "application/octet-stream");
        download.headers << qMakePair(QByteArray("Content-Disposition"),
                                      QByteArray("attachment; filename=\"a.exe\""));
        m_server->setRoute(QStringLiteral("/download.bin"), download);
        m_server->setRoute(QStringLiteral("/help_net_info.html"), page("help"));
        m_opened.install();
        // Answers the save question with an empty name, so the download case never waits for a
        // user at a modal dialog. The handler is static and shared by all browsers, hence the
        // reset in cleanupTestCase().
        WebBrowser::setSaveDialog([](WebBrowser *, const QString &) { return QString(); });
    }

    void cleanupTestCase() { WebBrowser::setSaveDialog({}); }

    // Qt Test runs this before each data row as well as each plain test, so a row that goes
    // offline or writes a configuration leaves nothing behind for the next one.
    void init()
    {
        m_opened.clear();
        setOnline(true);
        writeConfig(QByteArray());
    }

    void stateTable_data()
    {
        QTest::addColumn<QByteArray>("config"); // null: no file
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("before"); // a load that ends first (empty: none)
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("last"); // the last event after the steps

        const QString ok = QStringLiteral("/page.html");
        const QString none;
        auto ini = [](const QByteArray &ad) { return QByteArray("[AD]\n") + ad; };
        // These rows pin down how the value is read: only a plain "0" or a missing key or file
        // covers the advert. Empty, "on" and even "00" uncover it, so the value is compared as
        // text and not as a number.
        QTest::newRow("switch 1") << ini("ad_test=1\n") << true << none << ok << "complete uncovered true";
        QTest::newRow("switch 0") << ini("ad_test=0\n") << true << none << ok << "complete covered true";
        QTest::newRow("switch empty") << ini("ad_test=\n") << true << none << ok << "complete uncovered true";
        QTest::newRow("switch on") << ini("ad_test=on\n") << true << none << ok << "complete uncovered true";
        QTest::newRow("switch 00") << ini("ad_test=00\n") << true << none << ok << "complete uncovered true";
        QTest::newRow("missing key") << ini("other=1\n") << true << none << ok << "complete covered true";
        QTest::newRow("missing file") << QByteArray() << true << none << ok << "complete covered true";
        QTest::newRow("switch 0, offline")
            << ini("ad_test=0\n") << false << none << ok << "complete uncovered true";
        QTest::newRow("404") << ini("ad_test=1\n") << true << none << QStringLiteral("/missing.html")
                             << "error covered false";
        // The first load leaves the panel uncovered with its flag true; the failure that follows
        // has to undo both, not merely leave a fresh panel covered.
        QTest::newRow("404 after a shown page")
            << ini("ad_test=1\n") << true << ok << QStringLiteral("/missing.html") << "error covered false";
        // "refused" is not a path: load() recognises the word and aims at a port where nothing
        // listens. This fails before any HTTP answer, unlike the 404 rows.
        QTest::newRow("refused port")
            << ini("ad_test=1\n") << true << none << QStringLiteral("refused") << "error covered false";
        // The failed first load leaves the flag false. The download sets it back to true, yet the
        // cover stays although the switch is 1, because no page has completed: cover and flag do
        // not always move together.
        QTest::newRow("file download after a failure")
            << ini("ad_test=1\n") << true << QStringLiteral("/missing.html")
            << QStringLiteral("/download.bin") << "download covered true";
    }

    void stateTable()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, online);
        QFETCH(QString, before);
        QFETCH(QString, url);
        QFETCH(QString, last);
        writeConfig(config);
        setOnline(online);

        // Built after the configuration and the online state are in place, since both are
        // consulted as the panel handles its load.
        AdvertHost host;
        // Built: covered.
        QVERIFY(host.panel->cover()->isVisible());
        QCOMPARE(host.panel->cover()->geometry(), host.panel->browser()->geometry());
        // Sibling widgets are painted in the order of the parent's child list, so a later index
        // means the cover lies on top of the browser. With equal geometry it then hides the page
        // completely.
        QVERIFY(host.window.children().indexOf(host.panel->cover()) >
                host.window.children().indexOf(host.panel->browser()));
        auto load = [&](const QString &path) {
            if (path == QLatin1String("refused")) {
                QTcpServer closed;
                // Listening without a port number lets the system pick a free one. Closing the
                // socket again leaves a port number that refuses connections.
                QVERIFY(closed.listen(QHostAddress::LocalHost));
                const quint16 port = closed.serverPort();
                closed.close();
                host.panel->Navigate(QStringLiteral("http://127.0.0.1:%1/x.html").arg(port));
            } else {
                host.panel->Navigate(m_server->url(path));
            }
            // A download need not end as a page load does, so either signal counts as the end. The
            // longer second wait runs only if neither has been seen by then.
            QSignalSpy download(host.panel->browser(), &WebBrowser::OnFileDownload);
            const bool ended = waitForLoadEnd(host.panel->browser()) || !download.isEmpty();
            QVERIFY(ended || QTest::qWaitFor([&] { return !download.isEmpty(); }, 20000));
        };
        if (!before.isEmpty()) {
            load(before);
            // Drops the first load's entries, so that the checks below judge the second load
            // alone.
            host.log.clear();
        }
        load(url);
        // Gives events that trail the end of the load time to reach the log before its last entry
        // is read.
        QTest::qWait(100);
        QVERIFY2(!host.log.isEmpty(), "no event");
        QCOMPARE(host.log.last(), last);
        // A command state change only ever clears the flag.
        for (const QString &entry : host.log) {
            if (entry.startsWith(QLatin1String("command")))
                QVERIFY2(entry.endsWith(QLatin1String("false")), qPrintable(entry));
        }
    }

    void navigationsHeldUntilThePaint()
    {
        QWidget main;
        main.resize(200, 100);
        StartUpHold::holdUntilPainted(&main);
        QWidget host;
        WebPanel panel(&host, QRect(0, 0, 100, 50), QStringLiteral("b"), QStringLiteral("c"), Qt::white);
        // The server is shared by all tests and init() does not clear its counts, so the check
        // below compares with this starting value.
        const int before = m_server->requestCount(QStringLiteral("/second.html"));
        panel.Navigate(m_server->url(QStringLiteral("/page.html")));
        panel.Navigate(m_server->url(QStringLiteral("/second.html"))); // the last one wins
        // Runs the event loop for a while without painting main, to show that passing time alone
        // does not release the hold.
        QTest::qWait(300);
        QVERIFY(StartUpHold::held());
        QCOMPARE(panel.heldNavigation(), m_server->url(QStringLiteral("/second.html")));
        QVERIFY(panel.browser()->view() == nullptr); // no engine yet
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(waitForLoadEnd(panel.browser()));
        QVERIFY(!StartUpHold::held());
        QVERIFY(panel.heldNavigation().isEmpty());
        QCOMPARE(m_server->requestCount(QStringLiteral("/second.html")), before + 1);
        QCOMPARE(panel.browser()->url().path(), QStringLiteral("/second.html"));
    }

    // --- ZEZ.ivaz ---------------------------------------------------------

    void netInfoPanel()
    {
        QWidget window;
        window.resize(420, 470);
        auto *p = new TNetInfoPanel(&window);
        p->setWebsiteSource([] { return QStringLiteral("www.channel.example"); });
        int tests = 0;
        p->setConnectionTest([&] { ++tests; });
        // Hidden explicitly before the window is shown; otherwise Qt would show the panel along
        // with its parent, and the later show() would test nothing.
        p->hide();
        window.show();
        QCOMPARE(p->size(), QSize(400, 450));
        QCOMPARE(p->panel_hide_web_net_info()->geometry(), QRect(0, 59, 400, 390));
        QCOMPARE(p->pageUrl(), m_server->url(QStringLiteral("/help_net_info.html")));
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("PLEASE WAIT"));
        QCOMPARE(p->but_exit_net_info()->toolTip(), QStringLiteral("Hide ZEZ.ivaz"));
        WebBrowser *b = p->web_net_info();
        ColorPanel *cover = p->panel_hide_web_net_info();

        // Pressed while the page still loads: the cover with the blinking label.
        b->Navigate(m_server->url(QStringLiteral("/slow.html")));
        p->show();
        QVERIFY(cover->isVisible());
        QVERIFY(p->txt_net_info_no()->isBlinking());
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        QCOMPARE(tests, 1);

        // A new channel while shown: the old page stays in view during the load.
        b->Navigate(m_server->url(QStringLiteral("/slow.html")));
        // The slow page is still arriving after 300 ms, so this looks at the middle of the load.
        QTest::qWait(300);
        QVERIFY(!cover->isVisible());
        QVERIFY(waitForLoadEnd(b));

        // START while a page is in view: covered at once, uncovered on completion.
        p->but_home_net_infoClick();
        QVERIFY(cover->isVisible());
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        QCOMPARE(b->url().path(), QStringLiteral("/help_net_info.html"));

        // A failure reads "NO CONTENT", and keeps reading it during START's reload.
        b->Navigate(m_server->url(QStringLiteral("/missing.html")));
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(cover->isVisible());
        QVERIFY(!b->visibleFlag());
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("NO CONTENT"));
        // Changes where START leads without loading anything; the slow page leaves time to read
        // the label during the reload.
        p->setPageUrl(m_server->url(QStringLiteral("/slow.html")));
        p->but_home_net_infoClick();
        QTest::qWait(300);
        QVERIFY(cover->isVisible());
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("NO CONTENT"));
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        // Success removes the cover but does not reset the label's text beneath it.
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("NO CONTENT"));

        // X, then shown again: the same page, not loaded again.
        const int requests = m_server->requestCount();
        // The count without a path covers all requests, so a reload of any address would show up.
        QTest::mouseClick(p->but_exit_net_info(), Qt::LeftButton);
        QVERIFY(!p->isVisible());
        p->show();
        QTest::qWait(300);
        QCOMPARE(m_server->requestCount(), requests);
        QVERIFY(!cover->isVisible());

        // WEBSITE opens the channel's site in the default browser.
        QTest::mouseClick(p->but_url_www_net_info(), Qt::LeftButton);
        QCOMPARE(m_opened.urls(), QList<QUrl>{QUrl(QStringLiteral("http://www.channel.example"))});

        // A channel list's address without a scheme loads as http.
        QString bare = m_server->url(QStringLiteral("/second.html"));
        bare.remove(QStringLiteral("http://"));
        p->navigatePage(bare);
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        QCOMPARE(b->url(), QUrl(m_server->url(QStringLiteral("/second.html"))));
    }

    // The page's process ends: the cover reads "NO CONTENT" as after a failed
    // load, and START brings the page back.
    void netInfoRendererGone()
    {
        QWidget window;
        window.resize(420, 470);
        auto *p = new TNetInfoPanel(&window);
        window.show();
        WebBrowser *b = p->web_net_info();
        ColorPanel *cover = p->panel_hide_web_net_info();
        p->navigatePage(m_server->url(QStringLiteral("/second.html")));
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("PLEASE WAIT"));

        // Set up before the process is killed, so the error cannot slip by unnoticed.
        QSignalSpy error(b, &WebBrowser::OnNavigateError);
        const qint64 renderer = b->page()->renderProcessPid();
        // Guards the kill below: a process id of 0 would send the signal to the test's own process
        // group.
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QVERIFY(error.wait(20000));
        QVERIFY(cover->isVisible());
        QVERIFY(!b->visibleFlag());
        QCOMPARE(p->txt_net_info_no()->text(), QStringLiteral("NO CONTENT"));

        p->but_home_net_infoClick();
        QVERIFY(waitForLoadEnd(b));
        QVERIFY(!cover->isVisible());
        QVERIFY(b->visibleFlag());
        // START returns to the address given to navigatePage(), so that call also sets START's
        // page. Navigate() on the browser itself does not: in netInfoPanel() START still led to
        // the help page afterwards.
        QCOMPARE(b->url().path(), QStringLiteral("/second.html"));
        QVERIFY(b->page()->renderProcessPid() > 0);
    }

    // --- Search box ---------------------------------------------------------

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QByteArray>("url");
        const QByteArray base = "http://search.example:8080/?q=";
        QTest::newRow("words, SEARCH") << QStringLiteral("web radio") << false << base + "web%20radio";
        QTest::newRow("words, Enter") << QStringLiteral("web radio") << true << base + "web%20radio";
        QTest::newRow("ampersand") << QStringLiteral("rock & roll") << false << base + "rock%20%26%20roll";
        // A bare "#" would end the query and a bare "+" may be read as a blank, so both are
        // escaped: "c# c++" becomes "c%23%20c%2B%2B".
        QTest::newRow("hash and plus") << QStringLiteral("c# c++") << true << base + "c%23%20c%2B%2B";
        QTest::newRow("query syntax") << QStringLiteral("a=b?c/d%") << false << base + "a%3Db%3Fc%2Fd%25";
        // Accented letters are escaped byte by byte from UTF-8: "é" gives %C3%A9 and "Š" gives
        // %C5%A0.
        QTest::newRow("accents") << QStringLiteral("Café Škofja") << false
                                 << base + "Caf%C3%A9%20%C5%A0kofja";
        QTest::newRow("blanks around kept") << QStringLiteral("  jazz ") << false << base + "%20%20jazz%20";
        // An empty box still opens the search address, with nothing after "q=".
        QTest::newRow("empty box") << QString() << false << base;
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QByteArray, url);
        TAdvertStrip strip;
        strip.show();
        QCOMPARE(strip.panel_hide_ad_exe_main()->geometry(), QRect(8, 10, 400, 50));
        QVERIFY(strip.edit_search()->isVisible());
        strip.edit_search()->setText(typed);
        if (enter)
            QTest::keyClick(strip.edit_search(), Qt::Key_Return);
        else
            QTest::mouseClick(strip.but_search(), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        // Compares the encoded bytes, since a decoded form could hide a missing or doubled escape.
        QCOMPARE(m_opened.first().toEncoded(), url);
        // What the engine reads back is the text as typed.
        QCOMPARE(QUrlQuery(m_opened.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), typed);
    }
};

ZIRKO_TEST_MAIN(TestWebPanels)
#include "tst_webpanels.moc"
