#include "browser/webbrowser.h"
#include "platform/shell.h"
#include "support/openedurls.h"
#include "support/testmain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <memory>

// The engine refuses to start as root without this; the test environment sets
// it, a plain run of the binary may not.
static const bool s_noSandbox = [] {
    // Runs during static initialization, before main(), so the variable is in place before the
    // engine can start. A value already set from outside is kept.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

namespace {

// A small HTTP/1.0 server on 127.0.0.1 that answers fixed paths.
class PageServer : public QTcpServer
{
public:
    // Filled by position in initTestCase(), so the order of the fields matters: {200, "text/html",
    // body, {}, 2000} means no extra headers and an answer two seconds late.
    struct Reply
    {
        int status = 200;
        QByteArray type = "text/html";
        QByteArray body;
        QByteArray extraHeaders;
        int delayMs = 0; // the answer waits this long
    };

    // Port 0 lets the system pick a free port, so runs side by side do not collide; url() puts the
    // chosen one into the address. One newConnection signal may stand for several waiting
    // connections, hence the loop.
    PageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

    // The path is compared byte for byte with the one in the request line, so it must be given
    // percent-encoded. A second reply for the same path replaces the first.
    void add(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    QList<QByteArray> requested() const { return m_requested; }

private:
    // Called for each piece of data that arrives. The pieces are gathered per socket until the
    // blank line that ends the request header; "GET /page.html HTTP/1.1" then gives "/page.html"
    // as its second word. An unknown path is answered with 404, and a request body is not looked
    // at.
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        // This ends the life of the buffer that buf refers to, so buf must not be used below this
        // line. The words in first are copies.
        m_buffers.remove(s);
        const QByteArray path = first.value(1);
        // Noted before the delay starts, so a case can tell that a slow page has been asked for
        // while its answer is still outstanding.
        m_requested << path;
        Reply r = m_replies.value(path, Reply{404, "text/html", "<html><body>not here</body></html>", {}});
        QByteArray head = "HTTP/1.0 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.type +
                          "\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n" +
                          r.extraHeaders + "Connection: close\r\n\r\n";
        // The engine may drop the connection during the delay, and the socket then deletes itself;
        // the guarded pointer turns null and the answer is skipped.
        QPointer<QTcpSocket> socket(s);
        QTimer::singleShot(r.delayMs, this, [socket, data = head + r.body] {
            if (!socket)
                return;
            socket->write(data);
            // Closes only after the written bytes have gone out, so the body is not cut short.
            socket->disconnectFromHost();
        });
    }

    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requested;
};

// The oversized div forces scroll bars, and the border gives applyPageStyle() something to remove.
// The scripts find the links by their ids. FILE_URL is a placeholder that initTestCase() replaces
// with the address of the local file.
const QByteArray kPage =
    "<!DOCTYPE html>\n"
    "<html><head><title>page</title>\n"
    "<style>body { overflow: scroll; border: 7px solid red; margin: 0; }</style></head>\n"
    "<body>\n"
    "<div style='width: 3000px; height: 3000px'>\n"
    "<p><a id='blank' href='/popup.html' target='_blank' style='display:block;width:200px;height:40px'>new "
    "window</a></p>\n"
    "<p><a id='blankfile' href='file:///etc/hostname' target='_blank' "
    "style='display:block;width:200px;height:40px'>new window file</a></p>\n"
    "<p><a id='file' href='FILE_URL'>local file</a></p>\n"
    "<p><a id='data' href='data:text/html,<p>data page</p>'>data</a></p>\n"
    "<p><a id='second' href='/second.html'>second</a></p>\n"
    "<p><a id='dl' href='/download.bin'>download</a></p>\n"
    "</div>\n"
    "</body></html>\n";

// An SVG document has a root element but no body, so document.body is null there.
const QByteArray kSvg = "<?xml version='1.0'?>\n"
                        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><rect width='50' "
                        "height='50' fill='blue'/></svg>\n";

// An XHTML document is parsed as XML: no body element is made up for it.
const QByteArray kXhtmlWithoutBody =
    "<?xml version='1.0'?>"
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head></html>";

// The bytes include a zero. QByteArrayLiteral takes the length from the literal, while building
// from a plain char pointer would stop at that zero and shorten the file.
const QByteArray kDownload = QByteArrayLiteral("MZ\x90\x00\x03 pretend program bytes");

// Runs a script on the page and waits for its result.
QVariant evaluate(WebBrowser &browser, const QString &script)
{
    // The engine delivers a script's result later through a callback, so the event loop is run
    // until it has come. On a timeout a text is returned rather than an empty QVariant, because
    // documentWithoutBody() expects an empty one as its correct result.
    QVariant result;
    bool done = false;
    browser.page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<script timed out>");
    return result;
}

} // namespace

// The server and the hooks live for the whole run, while the control is made anew for each case,
// so history, page and command state do not carry over.
class TestWebBrowser : public QObject
{
    Q_OBJECT

    PageServer *m_server = nullptr;
    QTemporaryDir m_dir;
    QString m_localFile;
    OpenedUrls m_opened;
    // What the control proposed as file names, one entry for each time the save dialog was asked
    // for.
    QStringList m_dialogSuggestions;
    QString m_dialogAnswer;

    // Returns true once a page has completed, and false after 20 seconds without that. The spy
    // exists before the navigation starts, and its list is checked too because wait() only notices
    // signals that come after it was called.
    bool loadPage(WebBrowser &browser, const QString &path)
    {
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        browser.Navigate(m_server->url(path));
        return complete.wait(20000) || !complete.isEmpty();
    }

    // The control a case works on: made and shown at the first call, gone
    // after the case (cleanup()).
    std::unique_ptr<WebBrowser> m_browser;
    WebBrowser &shownBrowser(QSize size = {300, 200})
    {
        // The size counts only at the call that creates the control; later calls in the same case
        // get the existing one unchanged.
        if (!m_browser) {
            m_browser = std::make_unique<WebBrowser>();
            m_browser->resize(size);
            m_browser->show();
        }
        return *m_browser;
    }

    // Waits long enough for a navigation that should not happen to show up.
    static void settle() { QTest::qWait(1500); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The word "secret" in this file is what topFrameStaysOnTheWeb() looks for to tell whether
        // local content was shown.
        m_localFile = m_dir.filePath("local.html");
        QFile f(m_localFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body>local secret</body></html>");
        f.close();

        m_server = new PageServer;
        QVERIFY(m_server->isListening());
        QByteArray page = kPage;
        page.replace("FILE_URL", QUrl::fromLocalFile(m_localFile).toEncoded());
        m_server->add("/page.html", {200, "text/html", page, {}});
        // The two-second delay leaves time to replace the load or to end the page's process while
        // it is still waiting.
        m_server->add("/slow.html", {200, "text/html", "<html><body>slow</body></html>", {}, 2000});
        m_server->add("/with%20space.html",
                      {200, "text/html", "<html><body>blank in name</body></html>", {}});
        m_server->add("/second.html", {200, "text/html", "<html><body>second</body></html>", {}});
        m_server->add("/popup.html", {200, "text/html", "<html><body>popup</body></html>", {}});
        m_server->add("/server-error", {500, "text/html", "<html><body>broken</body></html>", {}});
        m_server->add("/image.svg", {200, "image/svg+xml", kSvg, {}});
        m_server->add("/nobody.xhtml", {200, "application/xhtml+xml", kXhtmlWithoutBody, {}});
        // The extra header must end with its own line break, since serve() puts the next header
        // directly after it. The file name differs from the one in the path, so download() can
        // tell which of them was suggested.
        m_server->add("/download.bin", {200, "application/octet-stream", kDownload,
                                        "Content-Disposition: attachment; filename=\"setup.exe\"\r\n"});

        // Addresses meant for the default browser are recorded here, so cases can check which ones
        // were handed over.
        m_opened.install();
        // Answers at once in place of a file dialog, which would wait for a user. It holds a
        // pointer to this object, so cleanupTestCase() takes it out again.
        WebBrowser::setSaveDialog([this](WebBrowser *, const QString &suggested) {
            m_dialogSuggestions << suggested;
            return m_dialogAnswer;
        });
    }

    void cleanupTestCase()
    {
        WebBrowser::setSaveDialog({});
        delete m_server;
    }

    void init()
    {
        m_opened.clear();
        m_dialogSuggestions.clear();
        m_dialogAnswer.clear();
    }

    // Destroys the control while the server still exists, and also when a check ended the case
    // early.
    void cleanup() { m_browser.reset(); }

    void documentCompleteAndPageStyle()
    {
        WebBrowser &browser = shownBrowser({400, 300});
        QCOMPARE(browser.view(), nullptr); // nothing loaded, no page view yet
        browser.applyPageStyle();          // harmless before any page

        // Spied from before the first navigation, so the count of one further down also rules out
        // a second completion for the same load.
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        browser.Navigate(m_server->url("/page.html"));
        QVERIFY(complete.wait(20000));
        QCOMPARE(complete.size(), 1);
        QCOMPARE(complete.at(0).at(0).value<WebBrowser *>(), &browser);
        QCOMPARE(complete.at(0).at(1).toUrl(), QUrl(m_server->url("/page.html")));
        QVERIFY(error.isEmpty());

        const QString computed =
            "(function(){var s=getComputedStyle(document.body);"
            "return [s.overflowX,s.overflowY,s.borderTopStyle,s.borderLeftStyle].join(' ');})()";
        QCOMPARE(evaluate(browser, computed).toString(), QStringLiteral("scroll scroll solid solid"));
        browser.applyPageStyle();
        // The page asks for scroll bars and a border in its own style sheet, so these values show
        // that applyPageStyle() overrides the page and does not merely set defaults.
        QCOMPARE(evaluate(browser, computed).toString(), QStringLiteral("hidden hidden none none"));
        // No scroll bars: the page's viewport is as wide as the view.
        QCOMPARE(evaluate(browser, "window.innerWidth - document.documentElement.clientWidth").toInt(), 0);
    }

    // A status of 0 stands for any negative code, as a connection that never came about has no
    // HTTP status. Other values must match exactly.
    void navigateError_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << "/missing.html" << 404;
        QTest::newRow("500") << "/server-error" << 500;
        QTest::newRow("refused port") << "refused" << 0;
        QTest::newRow("file scheme") << "file:///etc/hostname" << int(WebBrowser::StatusRefused);
        QTest::newRow("javascript scheme") << "javascript:alert(1)" << int(WebBrowser::StatusRefused);
        QTest::newRow("not a url") << "::nothing::" << int(WebBrowser::StatusRefused);
    }

    void navigateError()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        if (url == QLatin1String("refused")) {
            // Binding to port 0 and closing again yields a port number that was free a moment ago,
            // so the connection is refused at once and no time is lost waiting.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            url = QStringLiteral("http://127.0.0.1:%1/page.html").arg(probe.serverPort());
            probe.close(); // nothing listens there now
        } else if (url.startsWith('/')) {
            url = m_server->url(url);
        }

        WebBrowser &browser = shownBrowser();
        // A good page comes first, so that the last check can show a refused address left it in
        // place.
        QVERIFY(loadPage(browser, "/second.html"));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        browser.Navigate(url);
        // The signal has to come from the event loop: a caller may still be in the middle of its
        // own work when Navigate() returns.
        QVERIFY(error.isEmpty()); // never from inside the call
        QVERIFY(error.wait(20000));
        QCOMPARE(error.size(), 1);
        QCOMPARE(error.at(0).at(0).value<WebBrowser *>(), &browser);
        const int got = error.at(0).at(2).toInt();
        if (status == 0)
            QVERIFY2(got < 0, qPrintable(QString::number(got)));
        else
            QCOMPARE(got, status);
        // Gives a second error, or a completion of the engine's own error page, time to show up; a
        // failed load must be reported exactly once.
        settle();
        QCOMPARE(error.size(), 1);
        QVERIFY(complete.isEmpty());
        // Only refused addresses are held to this. For the others the load was really tried, and
        // what the address becomes is not checked.
        if (status == WebBrowser::StatusRefused)
            QCOMPARE(browser.url(), QUrl(m_server->url("/second.html")));
    }

    // An address is read as a browser's address bar reads it: without a scheme
    // "http://" goes in front; schemes other than http and https are refused.
    // "PORT" stands for the page server's port; an empty "tried" means refused.
    void addressRead_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tried");
        const QString page = QStringLiteral("http://127.0.0.1:PORT/second.html");
        QTest::newRow("http") << page << page;
        QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:PORT/second.html" << page;
        QTest::newRow("no scheme, address and port") << "127.0.0.1:PORT/second.html" << page;
        QTest::newRow("no scheme, name and port") << "localhost:PORT/second.html"
                                                  << "http://localhost:PORT/second.html";
        QTest::newRow("no scheme, blanks around") << "  127.0.0.1:PORT/second.html " << page;
        // CLOSED: a port nothing listens on, so the attempt fails at once.
        QTest::newRow("https") << "https://127.0.0.1:CLOSED/second.html"
                               << "https://127.0.0.1:CLOSED/second.html";
        // If this script were run, it would load the second page, and the completion signal would
        // give it away.
        QTest::newRow("javascript") << "javascript:location='/second.html'" << QString();
        QTest::newRow("file") << "file:///etc/hostname" << QString();
        QTest::newRow("ftp") << "ftp://127.0.0.1:PORT/second.html" << QString();
        // A path alone names no host, and the page in view is not used as a base for it.
        QTest::newRow("path only") << "/second.html" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void addressRead()
    {
        QFETCH(QString, address);
        QFETCH(QString, tried);
        const QString port = QString::number(m_server->serverPort());
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString closed = QString::number(probe.serverPort());
        probe.close();
        // Both texts are changed in place. With port 40000, "localhost:PORT/second.html" becomes
        // "localhost:40000/second.html", and the expected address changes in the same way. Rows
        // without a placeholder stay as they are.
        for (QString *text : {&address, &tried}) {
            text->replace(QLatin1String("PORT"), port);
            text->replace(QLatin1String("CLOSED"), closed);
        }

        WebBrowser &browser = shownBrowser();
        QVERIFY(loadPage(browser, "/page.html"));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        browser.Navigate(address);
        // Either outcome ends the wait; the branches below decide which one the row allows.
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() || !error.isEmpty(), 20000);
        if (tried.isEmpty()) {
            QVERIFY(complete.isEmpty());
            QCOMPARE(error.at(0).at(2).toInt(), int(WebBrowser::StatusRefused));
            // The page loaded at the start is still the current one, so a refusal does not touch
            // the view.
            QCOMPARE(browser.url(), QUrl(m_server->url("/page.html")));
        } else if (!complete.isEmpty()) {
            QCOMPARE(complete.at(0).at(1).toUrl(), QUrl(tried));
            QCOMPARE(evaluate(browser, "document.body.innerText").toString(), QStringLiteral("second"));
        } else {
            // Tried, and failed: nothing listens there.
            QCOMPARE(error.at(0).at(1).toUrl(), QUrl(tried));
            // Failing is fine here, but not with the refusal code: that would mean https had been
            // turned down without an attempt. The next check keeps rows using http from passing
            // through this branch.
            QVERIFY(error.at(0).at(2).toInt() != int(WebBrowser::StatusRefused));
            QVERIFY(tried.startsWith(QLatin1String("https:")));
        }
    }

    // A right-click on the page opens a menu of Back, Forward, Reload and Copy only.
    void contextMenu()
    {
        WebBrowser &browser = shownBrowser({400, 300});
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // Without a page there are no actions to offer, so no menu is made.
        QCOMPARE(browser.createContextMenu(), nullptr); // no page yet
        QVERIFY(loadPage(browser, "/page.html"));
        // Two loads give the history one entry behind and none ahead, which is why Back is
        // expected enabled and Forward disabled below.
        QVERIFY(loadPage(browser, "/second.html"));
        // Back, Forward, Reload and Copy, the page's own actions.
        const QList<QAction *> expected = browser.page()->contextActions();
        QCOMPARE(expected.size(), 4);

        // The engine's view passes input on to an inner widget, its focus proxy. Events sent to
        // the outer view might not reach the page.
        QWidget *target = browser.view()->focusProxy() ? browser.view()->focusProxy() : browser.view();
        // The page's own handler sees the request too; the round trip also lets
        // the freshly loaded page take input.
        evaluate(
            browser,
            "window.asked = 0; document.addEventListener('contextmenu', function () { ++window.asked; })");
        // A right-click as the window system delivers it: the press, then the
        // context menu event.
        const QPoint at(50, 50);
        QTest::mousePress(target, Qt::RightButton, {}, at);
        // Simulated mouse presses do not create a context menu event by themselves, so it is built
        // here with both the local and the global position.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        QTest::mouseRelease(target, Qt::RightButton, {}, at);
        // The request goes through the page's process before the menu opens, so the popup cannot
        // be expected right after sending the event.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions(), expected);
        // Exactly one: the page's own listener is still told of the right-click, and not told
        // twice.
        QCOMPARE(evaluate(browser, "window.asked").toInt(), 1);
        QVERIFY(expected.at(0)->isEnabled());  // Back
        QVERIFY(!expected.at(1)->isEnabled()); // Forward
        // Back from the menu goes back.
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        // Triggering an action from code does not close the menu as a real click would, so it is
        // closed by hand.
        menu->actions().at(0)->trigger();
        menu->close();
        QVERIFY(complete.wait(20000));
        QCOMPARE(browser.url(), QUrl(m_server->url("/page.html")));
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void addressWithBlanks()
    {
        WebBrowser &browser = shownBrowser();
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        // The address holds a raw blank, while the server knows the page only as
        // "/with%20space.html". The page is found only if the blank was encoded on the way.
        browser.Navigate(m_server->url("/with space.html"));
        QVERIFY(complete.wait(20000));
        QCOMPARE(evaluate(browser, "document.body.innerText").toString(), QStringLiteral("blank in name"));
    }

    // A load that a newer one replaces neither completes nor fails.
    void supersededNavigation()
    {
        WebBrowser &browser = shownBrowser();
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        browser.Navigate(m_server->url("/slow.html"));
        // Makes sure the first load has reached the server; otherwise the second call might
        // replace something that never started.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requested().contains("/slow.html"), 20000);
        browser.Navigate(m_server->url("/second.html"));
        QVERIFY(complete.wait(20000));
        QCOMPARE(complete.at(0).at(1).toUrl(), QUrl(m_server->url("/second.html")));
        // Longer than the slow page's delay of 2000 ms, so its late answer would have arrived by
        // the end of the wait.
        QTest::qWait(2500); // the slow answer arrives meanwhile
        QCOMPARE(complete.size(), 1);
        QVERIFY(error.isEmpty());
        QCOMPARE(browser.url(), QUrl(m_server->url("/second.html")));
    }

    // The process that runs the page ends (a crash, the out-of-memory killer):
    // a failed load of the page in view. A load under way goes on in a new
    // process and completes; otherwise the next navigation loads as usual.
    void rendererGone_data()
    {
        // The two rows differ in what is under way when the process ends: nothing, or a request
        // the server is still holding back.
        QTest::addColumn<bool>("loading");
        QTest::newRow("page shown") << false;
        QTest::newRow("next page loading") << true;
    }

    void rendererGone()
    {
        QFETCH(bool, loading);
        WebBrowser &browser = shownBrowser();
        QVERIFY(loadPage(browser, "/second.html"));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        if (loading) {
            browser.Navigate(m_server->url("/slow.html"));
            QTRY_VERIFY_WITH_TIMEOUT(m_server->requested().contains("/slow.html"), 20000);
        }
        const qint64 renderer = browser.page()->renderProcessPid();
        QVERIFY(renderer > 0);
        // SIGKILL cannot be caught or ignored, so the process ends without any chance to tidy up,
        // as after a crash or an out-of-memory kill.
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QVERIFY(error.wait(20000));
        QCOMPARE(error.size(), 1);
        QCOMPARE(error.at(0).at(0).value<WebBrowser *>(), &browser);
        // In both rows the error names the second page: the slow one has not answered yet, so it
        // is not the page in view.
        QCOMPARE(error.at(0).at(1).toUrl(), QUrl(m_server->url("/second.html")));
        QCOMPARE(error.at(0).at(2).toInt(), int(WebBrowser::StatusRendererGone));

        if (loading) {
            // The signal may already have come while the error was awaited, so the list counts as
            // well as the wait.
            QVERIFY(complete.wait(20000) || !complete.isEmpty());
            QCOMPARE(complete.at(0).at(1).toUrl(), QUrl(m_server->url("/slow.html")));
        } else {
            QVERIFY(complete.isEmpty());
            QVERIFY(loadPage(browser, "/page.html"));
            QCOMPARE(evaluate(browser, "document.title").toString(), QStringLiteral("page"));
        }
        // A living process serves the control again, and the loss was reported only once, even
        // after the later load.
        QVERIFY(browser.page()->renderProcessPid() > 0);
        QCOMPARE(error.size(), 1);
    }

    void documentWithoutBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("svg") << "/image.svg";
        QTest::newRow("xhtml without body") << "/nobody.xhtml";
    }

    void documentWithoutBody()
    {
        QFETCH(QString, path);
        WebBrowser &browser = shownBrowser();
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        QVERIFY(loadPage(browser, path));
        // Confirms the premise first: if the engine made up a body for this document, the rest of
        // the case would prove nothing.
        QCOMPARE(evaluate(browser, "document.body === null").toBool(), true);
        browser.applyPageStyle();
        // The page's scripts still run and the document is untouched.
        QCOMPARE(evaluate(browser, "document.documentElement.getAttribute('style')"), QVariant());
        QVERIFY(error.isEmpty());
    }

    void commandState()
    {
        WebBrowser &browser = shownBrowser();
        QSignalSpy state(&browser, &WebBrowser::OnCommandStateChange);
        // Gives the latest reported state of one command by searching from the newest signal
        // backwards: 1 for enabled, 0 for disabled, -1 if it was never reported. The -1 keeps a
        // missing signal from passing as "disabled".
        auto last = [&](int command) {
            for (qsizetype i = state.size() - 1; i >= 0; --i)
                if (state.at(i).at(1).toInt() == command)
                    return state.at(i).at(2).toBool() ? 1 : 0;
            return -1;
        };
        QVERIFY(loadPage(browser, "/page.html"));
        QCOMPARE(last(WebBrowser::CommandNavigateBack), 0);
        QCOMPARE(last(WebBrowser::CommandNavigateForward), 0);
        QCOMPARE(state.at(0).at(0).value<WebBrowser *>(), &browser);

        QVERIFY(loadPage(browser, "/second.html"));
        QCOMPARE(last(WebBrowser::CommandNavigateBack), 1);

        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        // Going back by one entry turns the states around: nothing lies behind the first page, and
        // the second page now lies ahead.
        browser.page()->back();
        QVERIFY(complete.wait(20000));
        QCOMPARE(last(WebBrowser::CommandNavigateBack), 0);
        QCOMPARE(last(WebBrowser::CommandNavigateForward), 1);
    }

    void download_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("byLink"); // else the control navigates to the file itself
        QTest::newRow("link, cancelled") << false << true;
        QTest::newRow("link, saved") << true << true;
        QTest::newRow("navigated, cancelled") << false << false;
    }

    void download()
    {
        QFETCH(bool, save);
        QFETCH(bool, byLink);
        QTemporaryDir defaultDir;
        QTemporaryDir chosenDir;
        // The engine's own download folder is pointed at an empty one, so that a file saved there
        // without asking can be seen at the end.
        WebBrowser::setDownloadDirectory(defaultDir.path());
        if (save)
            m_dialogAnswer = chosenDir.filePath("kept.bin");

        WebBrowser &browser = shownBrowser();
        QVERIFY(loadPage(browser, "/page.html"));
        QSignalSpy fileDownload(&browser, &WebBrowser::OnFileDownload);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        if (byLink)
            evaluate(browser, "document.getElementById('dl').click()");
        else
            browser.Navigate(m_server->url("/download.bin"));
        QVERIFY(fileDownload.wait(20000));
        QCOMPARE(fileDownload.at(0).at(0).value<WebBrowser *>(), &browser);
        QCOMPARE(m_dialogSuggestions.size(), 1);
        // The suggestion comes from the Content-Disposition header, not from the "download.bin" in
        // the address.
        QCOMPARE(QFileInfo(m_dialogSuggestions.at(0)).fileName(), QStringLiteral("setup.exe"));

        if (save) {
            // A file may exist before all its bytes are written, so the wait is for the full size
            // and not just for the name.
            QTRY_VERIFY_WITH_TIMEOUT(QFile(chosenDir.filePath("kept.bin")).size() == kDownload.size(), 20000);
            QFile f(chosenDir.filePath("kept.bin"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), kDownload);
            // A saved file must not be executable, whatever the server calls it.
            QVERIFY(!(f.permissions() & (QFile::ExeOwner | QFile::ExeUser)));
        } else {
            settle();
            // Hidden files are listed too, so a partial download left behind after a cancel would
            // also be noticed.
            QCOMPARE(QDir(chosenDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        QCOMPARE(QDir(defaultDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The page stays; a download is not a failed load.
        QCOMPARE(browser.url(), QUrl(m_server->url("/page.html")));
        QVERIFY(error.isEmpty());
    }

    // Each row makes the page itself try to leave for an address that is not http or https, by a
    // link click or by setting the location.
    void topFrameStaysOnTheWeb_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("file link") << "document.getElementById('file').click()";
        QTest::newRow("data link") << "document.getElementById('data').click()";
        QTest::newRow("file location") << "location.href = document.getElementById('file').href";
        QTest::newRow("data location") << "location.href = 'data:text/html,<p>x</p>'";
        QTest::newRow("blob location")
            << "location.href = URL.createObjectURL(new Blob(['<p>blob page</p>'], {type: 'text/html'}))";
    }

    void topFrameStaysOnTheWeb()
    {
        QFETCH(QString, script);
        WebBrowser &browser = shownBrowser();
        QVERIFY(loadPage(browser, "/page.html"));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        evaluate(browser, script);
        // The script returns before a navigation it starts has run its course, so the checks need
        // this pause to mean anything.
        settle();
        QVERIFY(complete.isEmpty());
        QVERIFY(error.isEmpty()); // the page stays as it is
        QCOMPARE(browser.url(), QUrl(m_server->url("/page.html")));
        QVERIFY(!evaluate(browser, "document.body.innerText").toString().contains("secret"));
        // An address that was turned down must not be handed to the default browser instead.
        QVERIFY(m_opened.isEmpty());
    }

    void newWindowGoesToDefaultBrowser()
    {
        WebBrowser &browser = shownBrowser({400, 300});
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QVERIFY(loadPage(browser, "/page.html"));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);

        // A script opening a window without a user action opens nothing.
        evaluate(browser, "window.open('/popup.html')");
        // The popup would be requested some time after the script returned, so its absence can
        // only be judged after a pause.
        settle();
        QVERIFY(m_opened.isEmpty());

        // A click on a target=_blank link: the address goes to the default
        // browser, and this control stays on its page.
        auto clickAt = [&](const QString &id) {
            // The script returns a point 10 pixels inside the link, relative to the visible page.
            // The body has a 7 pixel border and no margin, so a link's left edge lies at 7 and the
            // click lands at x = 17, well within its 200 pixels.
            const QVariantList r =
                evaluate(browser, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                 ".getBoundingClientRect();return [r.left+10,r.top+10];})()")
                                      .arg(id))
                    .toList();
            // If the script times out, evaluate() returns a text, which converts to an empty list;
            // this check then keeps at() from reading past its end.
            QCOMPARE(r.size(), 2);
            QWidget *target = browser.view()->focusProxy();
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r.at(0).toInt(), r.at(1).toInt()));
        };
        clickAt("blank");
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 10000);
        QCOMPARE(m_opened.at(0), QUrl(m_server->url("/popup.html")));

        // A target=_blank link to a local file is not opened anywhere.
        clickAt("blankfile");
        settle();
        // Still the one address from the first link, so the file link added nothing.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(complete.isEmpty());
        QCOMPARE(browser.url(), QUrl(m_server->url("/page.html")));
    }
};

ZIRKO_TEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
