// The whole-answer fetch that the list builder, the guide and the ASX
// playlists share, against the fault server: its rules hold (http and https
// only, redirects within them, the size cap, error statuses), a libcurl
// option that is refused fails the fetch before anything is sent, and a
// fetch can be called off.

#include "core/curlloader.h"
#include "core/wholefetch.h"
#include "support/faultserver.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <curl/curl.h>

#include <atomic>
#include <thread>

namespace {

// What one fetch left behind: the verdict, and the bytes that reached the sink. The two are kept
// apart because a fetch that fails may already have delivered a part of the body.
struct Got
{
    WholeFetch::Result result;
    QByteArray body;
};

// Runs one fetch to its end and collects the body. The sink holds a reference to the local Got,
// which is valid because the fetch returns before the function does. With no cancel flag given,
// the fetch cannot be called off.
Got fetch(const QString &url, const WholeFetch::Rules &rules = {}, const std::atomic<bool> *cancel = nullptr)
{
    Got got;
    got.result = WholeFetch::fetch(
        url, rules,
        [&got](const char *data, qsizetype size) {
            got.body.append(data, size);
            // True tells the fetch to go on; sinkThatFails covers the other answer.
            return true;
        },
        cancel);
    return got;
}

} // namespace

// Each test fetches from one shared server whose routes are set up once in initTestCase. Most go
// through the fetch helper, which collects the body; sinkThatFails calls WholeFetch directly
// because it needs a sink of its own.
class TestWholeFetch : public QObject
{
    Q_OBJECT

    FaultServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.setRoute("/list", FaultServer::Route::ok("the list\n", "audio/x-mpegurl"));
        m_server.setRoute("/moved", FaultServer::Route::redirect("/list"));
        m_server.setRoute("/to-file", FaultServer::Route::redirect("file:///etc/passwd"));
        m_server.setRoute("/gone", FaultServer::Route::error(404, "not here"));
        // 5000 bytes lie above the cap of 4096 that the rules test sets, so both big routes must
        // fail there.
        FaultServer::Route big = FaultServer::Route::ok(QByteArray(5000, 'x'));
        m_server.setRoute("/big", big);
        // Without an announced length the size is not known beforehand, so the cap has to be
        // enforced on the bytes as they arrive.
        big.omitLength = true;
        m_server.setRoute("/big-unannounced", big);
        FaultServer::Route stall = FaultServer::Route::ok("never");
        // The headers arrive but the body does not, which keeps the fetch waiting until calledOff
        // cancels it.
        stall.stallAfterHeaders = true;
        m_server.setRoute("/stall", stall);
    }

    void rules_data()
    {
        QTest::addColumn<QString>("path"); // on the server, or a whole address
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("an answer") << "/list" << true << QString();
        QTest::newRow("redirected") << "/moved" << true << QString();
        // This row fixes no wording: every text contains the empty string, so the check for a
        // non-empty error at the end of the test is what counts here.
        QTest::newRow("redirected to a file") << "/to-file" << false << QString();
        QTest::newRow("an error status") << "/gone" << false << "HTTP 404";
        QTest::newRow("announced too large") << "/big" << false << "larger than 4096 bytes";
        QTest::newRow("too large") << "/big-unannounced" << false << "larger than 4096 bytes";
        QTest::newRow("a file") << "file:///etc/passwd" << false << "only http and https";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/x" << false << "only http and https";
    }
    void rules()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        WholeFetch::Rules rules;
        // The good answer, 9 bytes long, fits well under this cap.
        rules.maxBytes = 4096;
        // Paths on the server get its address, whose port is known only at run time; whole
        // addresses such as file: and ftp: go in unchanged.
        const Got got = fetch(path.startsWith('/') ? m_server.url(path) : path, rules);
        QCOMPARE(got.result.ok, ok);
        QVERIFY2(got.result.error.contains(error), qPrintable(got.result.error));
        if (ok) {
            QCOMPARE(got.body, QByteArray("the list\n"));
            QCOMPARE(got.result.contentType, QByteArray("audio/x-mpegurl"));
            QCOMPARE(got.result.status, 200L);
        } else {
            QVERIFY(!got.result.error.isEmpty());
        }
    }

    // An older libcurl that lacks an option the rules need: no fetch under
    // fewer rules, and nothing sent.
    void refusedOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("name");
        // The option goes through an int column, so the libcurl constant is cast here and passed
        // on as it is.
        QTest::newRow("protocols") << int(CURLOPT_PROTOCOLS_STR) << "CURLOPT_PROTOCOLS_STR";
        QTest::newRow("redirect protocols")
            << int(CURLOPT_REDIR_PROTOCOLS_STR) << "CURLOPT_REDIR_PROTOCOLS_STR";
        QTest::newRow("redirect count") << int(CURLOPT_MAXREDIRS) << "CURLOPT_MAXREDIRS";
        QTest::newRow("size cap") << int(CURLOPT_MAXFILESIZE_LARGE) << "CURLOPT_MAXFILESIZE_LARGE";
        QTest::newRow("low speed") << int(CURLOPT_LOW_SPEED_TIME) << "CURLOPT_LOW_SPEED_TIME";
        QTest::newRow("connect limit") << int(CURLOPT_CONNECTTIMEOUT_MS) << "CURLOPT_CONNECTTIMEOUT_MS";
    }
    void refusedOption()
    {
        QFETCH(int, option);
        QFETCH(QString, name);
        LibCurl::refuseOptionForTests(option);
        // A failed check returns from the test at once. The guard still lifts the refusal then;
        // without it every later fetch would meet the refused option.
        const auto restore = qScopeGuard([] { LibCurl::refuseOptionForTests(0); });
        // Earlier tests have made requests on the same server; they are cleared so that the count
        // of 0 below speaks of this fetch alone.
        m_server.clearRequests();
        const Got got = fetch(m_server.url("/list"));
        QVERIFY(!got.result.ok);
        QVERIFY2(got.result.error.contains(name), qPrintable(got.result.error));
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(got.body.isEmpty());
    }

    void calledOff()
    {
        // Atomic because the second thread writes it while the fetch reads it. It is declared
        // before the thread and so outlives it.
        std::atomic<bool> cancel{false};
        std::thread caller([&cancel] {
            QThread::msleep(200);
            cancel = true;
        });
        QElapsedTimer t;
        t.start();
        const Got got = fetch(m_server.url("/stall"), {}, &cancel);
        // Joined before the first check: a failing check returns early, and destroying a
        // std::thread that is still joinable ends the program.
        caller.join();
        QVERIFY(!got.result.ok);
        QVERIFY(got.result.cancelled);
        // The cancel comes after about 200 ms. The wide limit leaves room for a slow machine, yet
        // still shows that the fetch did not sit out the stall.
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    }

    void sinkThatFails()
    {
        const WholeFetch::Result r =
            WholeFetch::fetch(m_server.url("/list"), {}, [](const char *, qsizetype) { return false; });
        QVERIFY(!r.ok);
        // sinkFailed sets this case apart from errors of the transfer itself: the server's answer
        // was good, and it was the receiver that gave up.
        QVERIFY(r.sinkFailed);
        QVERIFY(!r.error.isEmpty());
    }
};

ZIRKO_TEST_MAIN(TestWholeFetch)
#include "tst_wholefetch.moc"
