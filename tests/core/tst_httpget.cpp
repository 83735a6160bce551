// The download component against a real HTTP server on 127.0.0.1 that injects
// faults: what lands in the target file, which events come, and what goes over
// the wire.

#include "core/curlloader.h"
#include "core/httpget.h"
#include "core/runtimelibrary.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QThread>
#include <curl/curl.h>

#include <unistd.h>

// Runs whole THTTPGet transfers against one local FaultServer and checks the outcome from three
// sides: the events a Recorder collects, the contents of the target folder, and the requests the
// server logged. Before each test or data row a new temporary folder receives an old target file,
// so a failed or stopped transfer can be told from a finished one. Events arrive through the event
// loop, so the tests start a transfer, spin that loop with the QTRY macros until an end event
// arrives, and then compare. Routes stay on the shared server between tests, while the request log
// is emptied. This declaration lets a Route travel as a column of a Qt Test data table.
Q_DECLARE_METATYPE(FaultServer::Route)

namespace {

// Differs from the bodies the tests serve, so comparing the target with it tells whether the file
// was replaced.
const QByteArray kOld = "OLD CONTENT\n";

// Records every event of one component, in order, and where it was delivered.
struct Recorder
{
    // The meaning of a and b depends on kind. Progress keeps the announced total in a and the
    // bytes received so far in b; a done event keeps the file size in a and the reported name in
    // fileName; an error leaves the defaults.
    struct Event
    {
        char kind; // 'p' progress, 'd' done, 'e' error
        qint64 a = 0;
        qint64 b = 0;
        QString fileName;
    };
    QList<Event> events;
    bool offThread = false;
    bool wrongSender = false;

    // The handlers keep a pointer to this recorder, so it must stay at its address while the
    // component can still emit. With the component as the context object, the connections vanish
    // when it is deleted, which is why tests may go on reading the events after destroying it.
    explicit Recorder(THTTPGet *get)
    {
        auto check = [this, get](THTTPGet *sender) {
            offThread |= QThread::currentThread() != get->thread();
            wrongSender |= sender != get;
        };
        QObject::connect(get, &THTTPGet::OnProgress, get,
                         [this, check](THTTPGet *s, qint64 total, qint64 readed) {
                             check(s);
                             events.append({'p', total, readed, {}});
                         });
        QObject::connect(get, &THTTPGet::OnDoneFile, get,
                         [this, check](THTTPGet *s, const QString &name, qint64 size) {
                             check(s);
                             events.append({'d', size, 0, name});
                         });
        QObject::connect(get, &THTTPGet::OnError, get, [this, check](THTTPGet *s) {
            check(s);
            events.append({'e', 0, 0, {}});
        });
    }
    // Counts done and error events alike, so a test can wait for the end of a transfer without
    // hanging on the wrong outcome; the kind is compared afterwards.
    int ends() const
    {
        int n = 0;
        for (const Event &e : events)
            n += e.kind != 'p' ? 1 : 0;
        return n;
    }
    // Needs at least one recorded event. Tests call it after ends() has reached the expected
    // count, and comparing its kind with 'd' or 'e' also proves that no progress event followed
    // the end.
    const Event &last() const { return events.last(); }
};

QStringList entries(const QString &dir)
{
    // Hidden and system entries are listed too, so a leftover temporary file shows up even under a
    // dot name. Sorting by name makes two listings comparable as lists.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

QByteArray pattern(int size)
{
    // The bytes start out undefined, so the loop has to write all of them. The letters repeat
    // after 26, so a lost piece shifts what follows: dropping 1000 bytes moves the sequence by
    // 1000 % 26 = 12 letters.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

// A normal 200-style route whose body trickles out in pieces. The rate is bytes * 1000 /
// intervalMs per second: drip(body, 300, 50) gives about 6000 bytes a second.
FaultServer::Route drip(const QByteArray &body, int bytes, int intervalMs)
{
    FaultServer::Route r = FaultServer::Route::ok(body);
    r.dripBytes = bytes;
    r.dripIntervalMs = intervalMs;
    return r;
}

// A local port that nobody listens on.
quint16 closedPort()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port. The number has to be read before close(), because a
    // server that is not listening reports port 0.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data
// table. The Q_OBJECT class is defined in a source file, so its moc output must be included at the
// end.
class TestHttpGet : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and never reset as a whole: a route set by one test remains until
    // another overwrites the same path.
    FaultServer m_server;
    // Owned by hand: init() creates it and cleanup() deletes it, and deleting a QTemporaryDir also
    // removes the folder with its contents.
    QTemporaryDir *m_dir = nullptr;
    QString m_target;

    // A component set up as the configuration download, with short limits so a
    // stalled server fails the transfer in well under a second and a crawling
    // one (under 1000 bytes a second) in about one.
    void setUp(THTTPGet &get, const QString &url)
    {
        // These are defaults that a test may still replace before start(): contract() changes the
        // data mode and the size limit, others the file name.
        get.setURL(url);
        get.setFileName(m_target);
        get.setAcceptTypes(QStringLiteral("cfg_net.ini"));
        get.setTimeouts(2000, 700);
        get.setLowSpeedLimit(1000, 1000);
    }

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, which could not work without the
        // server.
        QVERIFY(m_server.isListening());
        m_server.setRoute("/target", FaultServer::Route::ok("TARGET BODY\n", "text/plain"));
        // The two routes point at each other, so only a limit on the number of redirects can end
        // this transfer.
        m_server.setRoute("/loop-a", FaultServer::Route::redirect("/loop-b"));
        m_server.setRoute("/loop-b", FaultServer::Route::redirect("/loop-a"));
        // /hop1 -> /hop2 -> ... -> /hop6 -> /target: six redirects from /hop1.
        for (int i = 1; i <= 6; ++i)
            m_server.setRoute(QStringLiteral("/hop%1").arg(i),
                              FaultServer::Route::redirect(i == 6 ? QByteArray("/target")
                                                                  : "/hop" + QByteArray::number(i + 1)));
    }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_target = m_dir->filePath(QStringLiteral("cfg_net.ini"));
        writeFile(m_target, kOld);
        // Requests of the previous test or row would otherwise be counted by requestCount() and
        // requests().
        m_server.clearRequests();
    }

    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // Rows that bring their own URL pass an unused default Route. For failing rows the expected
    // body is ignored, since contract() then compares the target with the old content.
    void contract_data()
    {
        QTest::addColumn<FaultServer::Route>("route"); // served at /case
        QTest::addColumn<QString>("url");              // empty: /case on the server
        QTest::addColumn<bool>("binary");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QByteArray>("expected"); // the file afterwards when it succeeds
        QTest::addColumn<QString>("why");         // part of the failure's diagnostic text

        using R = FaultServer::Route;
        const QByteArray body = "[SYSTEM]\nv_stabile=4.1.9\n";
        const qint64 cap = THTTPGet::kConfigCap;
        auto noLength = [](const QByteArray &b) {
            R r = R::ok(b);
            r.omitLength = true;
            return r;
        };
        // The body has 25 bytes but 125 are announced, so the connection ends with 100 still
        // outstanding.
        R shortBody = R::ok(body);
        shortBody.announcedLength = body.size() + 100;
        // The body is 65536 bytes and the reset comes after 3000, so the connection breaks well
        // inside the body and not at its end.
        R reset = R::ok(pattern(64 * 1024));
        reset.resetAfter = 3000;
        R stall = R::ok(body);
        stall.stallAfterHeaders = true;
        // Announces 2 to the power of 40 bytes but carries one. The row expects the size limit as
        // the reason, so the announced length has to be judged by itself; waiting for the bytes
        // would end as a short body instead. The cast keeps the shift from overflowing an int.
        R huge = R::ok("x");
        huge.announcedLength = qint64(1) << 40;
        R noLocation = R::error(302, "moved, but where\n");
        const QByteArray big = pattern(20000);

        QTest::newRow("length, whole body")
            << R::ok(body) << "" << true << cap << true << body << QStringLiteral("");
        QTest::newRow("length, whole body, list form")
            << R::ok(body) << "" << false << cap << true << body << QStringLiteral("");
        QTest::newRow("length 0, empty body")
            << R::ok("") << "" << true << cap << true << QByteArray() << QStringLiteral("");
        // A body without an announced length is refused in both forms, though with different
        // texts. With an empty body the forms part: binary still fails, while the list form
        // succeeds and leaves an empty file.
        QTest::newRow("no length, body") << noLength(body) << "" << true << cap << false << QByteArray()
                                         << QStringLiteral("no Content-Length");
        QTest::newRow("no length, body, list form")
            << noLength(body) << "" << false << cap << false << QByteArray()
            << QStringLiteral("without Content-Length");
        QTest::newRow("no length, empty body") << noLength("") << "" << true << cap << false << QByteArray()
                                               << QStringLiteral("no Content-Length");
        QTest::newRow("no length, empty body, list form")
            << noLength("") << "" << false << cap << true << QByteArray() << QStringLiteral("");
        QTest::newRow("short body") << shortBody << "" << true << cap << false << QByteArray()
                                    << QStringLiteral("remaining");
        QTest::newRow("short body, list form")
            << shortBody << "" << false << cap << false << QByteArray() << QStringLiteral("remaining");
        QTest::newRow("reset in mid-body")
            << reset << "" << true << cap << false << QByteArray() << QStringLiteral("reset");
        QTest::newRow("stall after head")
            << stall << "" << true << cap << false << QByteArray() << QStringLiteral("nothing received");
        // Twenty pieces of 1000 bytes at 15 ms take about 300 ms, so the body arrives in many
        // parts while staying far above the low-speed limit.
        QTest::newRow("slow drip, whole body")
            << drip(big, 1000, 15) << "" << false << cap << true << big << QStringLiteral("");
        // A byte every 50 ms: never silent long enough for the no-data limit.
        QTest::newRow("crawl") << drip(pattern(100000), 1, 50) << "" << true << cap << false << QByteArray()
                               << QStringLiteral("bytes a second");
        // At 20 bytes a second the whole body would take 5000 seconds, so the row depends on the
        // low-speed limit to end it, in the list form as well.
        QTest::newRow("crawl, list form") << drip(pattern(100000), 1, 50) << "" << false << cap << false
                                          << QByteArray() << QStringLiteral("bytes a second");
        // Six times the low-speed limit, for two of its windows.
        QTest::newRow("slow, above the low-speed limit") << drip(pattern(12000), 300, 50) << "" << true << cap
                                                         << true << pattern(12000) << QStringLiteral("");
        QTest::newRow("404 with body") << R::error(404, "no such file\n") << "" << true << cap << false
                                       << QByteArray() << QStringLiteral("status 404");
        QTest::newRow("500 with body") << R::error(500, "broken\n") << "" << false << cap << false
                                       << QByteArray() << QStringLiteral("status 500");
        QTest::newRow("unknown path") << R() << m_server.url("/nothing-here") << true << cap << false
                                      << QByteArray() << QStringLiteral("status 404");
        QTest::newRow("redirect without Location")
            << noLocation << "" << true << cap << false << QByteArray() << QStringLiteral("status 302");
        QTest::newRow("redirect to a path") << R::redirect("/target") << "" << true << cap << true
                                            << QByteArray("TARGET BODY\n") << QStringLiteral("");
        QTest::newRow("redirect to a URL")
            << R::redirect(m_server.url("/target").toUtf8(), 301) << "" << true << cap << true
            << QByteArray("TARGET BODY\n") << QStringLiteral("");
        // The path exists on common Unix systems, so following the redirect would yield a readable
        // file and a success. The expected text is the refused scheme in quotes.
        QTest::newRow("redirect to file:") << R::redirect("file:///etc/passwd") << "" << true << cap << false
                                           << QByteArray() << QStringLiteral("\"file\"");
        QTest::newRow("redirect loop") << R() << m_server.url("/loop-a") << true << cap << false
                                       << QByteArray() << QStringLiteral("redirects");
        // Starting at /hop2 leaves five redirects and starting at /hop1 six, so this row and the
        // next pin the limit at exactly five.
        QTest::newRow("five redirects") << R() << m_server.url("/hop2") << true << cap << true
                                        << QByteArray("TARGET BODY\n") << QStringLiteral("");
        QTest::newRow("six redirects") << R() << m_server.url("/hop1") << true << cap << false << QByteArray()
                                       << QStringLiteral("redirects");
        QTest::newRow("huge length") << huge << "" << false << THTTPGet::kInstallerCap << false
                                     << QByteArray() << QStringLiteral("limit");
        // The limit is inclusive: 20000 bytes fail against a limit of 19999 here and pass against
        // 20000 in the next row.
        QTest::newRow("length over the limit") << R::ok(big) << "" << true << qint64(big.size() - 1) << false
                                               << QByteArray() << QStringLiteral("limit");
        QTest::newRow("length at the limit")
            << R::ok(big) << "" << true << qint64(big.size()) << true << big << QStringLiteral("");
        // The port is picked while the table is being built, before the rows run.
        QTest::newRow("nobody listening")
            << R() << QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()) << true << cap << false
            << QByteArray() << QStringLiteral("connect");
        QTest::newRow("file: URL") << R() << QStringLiteral("file:///etc/passwd") << true << cap << false
                                   << QByteArray() << QStringLiteral("\"file\"");
    }

    void contract()
    {
        QFETCH(FaultServer::Route, route);
        QFETCH(QString, url);
        QFETCH(bool, binary);
        QFETCH(qint64, maxSize);
        QFETCH(bool, success);
        QFETCH(QByteArray, expected);
        QFETCH(QString, why);
        if (url.isEmpty()) {
            // All rows without their own URL reuse this path, so the route must be replaced before
            // the transfer starts.
            m_server.setRoute("/case", route);
            url = m_server.url("/case");
        }

        THTTPGet get;
        setUp(get, url);
        get.setBinaryData(binary);
        get.setMaxSize(maxSize);
        Recorder rec(&get);
        get.start();
        // The component must count as running as soon as start() returns, before the event loop
        // has turned.
        QVERIFY(get.isRunning());
        // Waiting also handles events, which is what delivers those of the worker thread. The
        // slower rows need one to two seconds, so ten leave ample room.
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends(), 1, 10000);
        // Gives a surplus second end event time to arrive, which the repeated comparison would
        // then catch.
        QTest::qWait(50);
        QCOMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, success ? 'd' : 'e');
        QVERIFY(!get.isRunning());
        QVERIFY(!rec.offThread);
        QVERIFY(!rec.wrongSender);
        // The error text has to be empty exactly when the transfer succeeded.
        QCOMPARE(get.errorText().isEmpty(), success);
        QVERIFY2(get.errorText().contains(why), qPrintable(get.errorText()));

        // The previous file survives every failure; no temporary file is left.
        QCOMPARE(readAll(m_target), success ? expected : kOld);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cfg_net.ini")});

        if (!success)
            return;
        QCOMPARE(rec.last().fileName, m_target);
        QCOMPARE(rec.last().a, qint64(expected.size()));
        // Progress climbs to every byte before the end, with the announced total.
        const qint64 total = route.omitLength ? 0 : expected.size();
        qint64 readed = 0;
        // The last event is the end and is left out. Each count must exceed the one before,
        // starting from 0, so repeated counts fail. For an empty body no progress event can
        // satisfy both this loop and the comparison after it.
        for (int i = 0; i + 1 < rec.events.size(); ++i) {
            QCOMPARE(rec.events[i].kind, 'p');
            QCOMPARE(rec.events[i].a, total);
            QVERIFY(rec.events[i].b > readed);
            readed = rec.events[i].b;
        }
        QCOMPARE(readed, qint64(expected.size()));
    }

    void request()
    {
        THTTPGet get;
        // The query string is there to show that it reaches the server unchanged in the request
        // line.
        setUp(get, m_server.url("/target?x=1"));
        Recorder rec(&get);
        get.start();
        QTRY_COMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, 'd');

        const QList<FaultServer::Request> reqs = m_server.requests();
        QCOMPARE(reqs.size(), 1);
        const FaultServer::Request &r = reqs.first();
        QCOMPARE(r.requestLine, QByteArray("GET /target?x=1 HTTP/1.0"));
        QCOMPARE(r.header("User-Agent"), QByteArray("UtilMind HTTPGet"));
        QCOMPARE(r.header("Accept"), QByteArray("cfg_net.ini"));
        QCOMPARE(r.header("Host"), m_server.hostPort().toUtf8());
        QCOMPARE(r.header("Pragma"), QByteArray("no-cache"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache"));
        // Range and If-Modified-Since must be missing even though an older file already lies at
        // the target: the whole body is requested, not a part of it or a conditional answer.
        for (const char *absent :
             {"Referer", "Authorization", "Cookie", "Content-Length", "Range", "If-Modified-Since"})
            QVERIFY2(!r.hasHeader(absent), absent);
    }

    // The proxy of the environment carries the request.
    void proxyFromEnvironment()
    {
        // A null result means the variable was not set, as opposed to set but empty. The
        // distinction decides below whether it is unset or written back.
        const QByteArray oldProxy = qgetenv("http_proxy");
        const QByteArray oldNoProxy = qgetenv("no_proxy");
        qputenv("http_proxy", m_server.url("").toUtf8());
        // An inherited exclusion list could otherwise make the request bypass the proxy.
        qunsetenv("no_proxy");
        // A proxy receives the full URL in the request line, so the route is keyed by that URL.
        // Names under .invalid are reserved and do not resolve, so the body can come only through
        // the proxy.
        m_server.setRoute("http://config.example.invalid/cfg_net.ini", FaultServer::Route::ok("VIA PROXY\n"));
        THTTPGet get;
        setUp(get, "http://config.example.invalid/cfg_net.ini");
        Recorder rec(&get);
        get.start();
        QTRY_COMPARE(rec.ends(), 1);
        // The environment belongs to the whole process, so it is put back before the comparisons,
        // which return from the function when they fail.
        if (oldProxy.isNull())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", oldProxy);
        if (!oldNoProxy.isNull())
            qputenv("no_proxy", oldNoProxy);
        QCOMPARE(rec.last().kind, 'd');
        QCOMPARE(readAll(m_target), QByteArray("VIA PROXY\n"));
        QCOMPARE(m_server.requests().value(0).requestLine,
                 QByteArray("GET http://config.example.invalid/cfg_net.ini HTTP/1.0"));
    }

    void relativeFileName()
    {
        const QString oldCwd = QDir::currentPath();
        // The folder has to exist beforehand; a missing one is an error, as the first row of
        // unwritableTarget_data() shows.
        QDir(m_dir->path()).mkdir("config");
        QVERIFY(QDir::setCurrent(m_dir->path()));
        THTTPGet get;
        setUp(get, m_server.url("/target"));
        get.setFileName(QStringLiteral("config/cfg_net.ini"));
        Recorder rec(&get);
        get.start();
        // Restored straight after start(), so a name resolved later would point into the wrong
        // folder and the file would not be found below.
        QVERIFY(QDir::setCurrent(oldCwd)); // the transfer must not depend on it
        QTRY_COMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, 'd');
        // The done event repeats the name as it was set, not the absolute path used for writing.
        QCOMPARE(rec.last().fileName, QStringLiteral("config/cfg_net.ini"));
        QCOMPARE(readAll(m_dir->filePath("config/cfg_net.ini")), QByteArray("TARGET BODY\n"));
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("fileName"); // under the test folder
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing folder") << "missing/cfg_net.ini"
                                        << "";
        QTest::newRow("folder is a file") << "plain/cfg_net.ini"
                                          << "file";
        QTest::newRow("target is a folder") << "sub"
                                            << "folder";
        QTest::newRow("read-only folder") << "ro/cfg_net.ini"
                                          << "readonly";
    }

    void unwritableTarget()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, setup);
        const QString base = m_dir->path();
        if (setup == "file") {
            writeFile(base + "/plain", kOld);
        } else if (setup == "folder") {
            QVERIFY(QDir(base).mkdir("sub"));
            // The file inside shows afterwards whether the folder kept its contents when a file
            // was to take its place.
            writeFile(base + "/sub/keep", kOld);
        } else if (setup == "readonly") {
            if (::geteuid() == 0)
                QSKIP("file permissions do not bind the superuser");
            QVERIFY(QDir(base).mkdir("ro"));
            // Read and execute allow listing and entering the folder, but without write permission
            // no file can be created in it.
            QFile::setPermissions(base + "/ro", QFile::ReadOwner | QFile::ExeOwner);
        }
        // Taken after the preparation, so the later comparison shows that neither a temporary file
        // nor a new folder was left behind.
        const QStringList before = entries(base);

        THTTPGet get;
        setUp(get, m_server.url("/target"));
        get.setFileName(base + "/" + fileName);
        Recorder rec(&get);
        get.start();
        QTRY_COMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, 'e');
        QCOMPARE(entries(base), before);
        if (setup == "folder")
            QCOMPARE(entries(base + "/sub"), QStringList{"keep"});
        if (setup == "readonly")
            QFile::setPermissions(base + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A start while a transfer runs changes nothing; once it has ended the
    // component is ready for the next one.
    void secondStartIgnored()
    {
        // Six pieces 40 ms apart take about a quarter of a second, and no events are handled
        // before the second start(), so that call falls within the first transfer.
        m_server.setRoute("/slow", drip(pattern(600), 100, 40));
        THTTPGet get;
        setUp(get, m_server.url("/slow"));
        Recorder rec(&get);
        get.start();
        // Changing the URL must not touch the running transfer, yet the value is kept: the start()
        // further down fetches /target without setting it again.
        get.setURL(m_server.url("/target"));
        get.start();
        QTRY_COMPARE(rec.ends(), 1);
        QTest::qWait(100);
        QCOMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, 'd');
        QCOMPARE(m_server.requestCount("/slow"), 1);
        QCOMPARE(m_server.requestCount("/target"), 0);
        QCOMPARE(readAll(m_target), pattern(600));

        get.start();
        QTRY_COMPARE(rec.ends(), 2);
        QCOMPARE(rec.last().kind, 'd');
        QCOMPARE(readAll(m_target), QByteArray("TARGET BODY\n"));
    }

    // A handler of the end event may start the component again at once.
    void restartFromErrorHandler()
    {
        THTTPGet get;
        setUp(get, m_server.url("/nothing-here"));
        Recorder rec(&get);
        bool restarted = false;
        // Connected after the recorder, so the first error is already recorded when this handler
        // restarts the component. The component must have stopped running before it emits, because
        // start() is ignored while a transfer runs and the second end would never come.
        connect(&get, &THTTPGet::OnError, this, [&] {
            if (restarted)
                return;
            restarted = true;
            get.setURL(m_server.url("/target"));
            get.start();
        });
        get.start();
        QTRY_COMPARE(rec.ends(), 2);
        QCOMPARE(rec.events.first().kind, 'e');
        QCOMPARE(rec.last().kind, 'd');
        QCOMPARE(readAll(m_target), QByteArray("TARGET BODY\n"));
    }

    void stopWhileRunning_data()
    {
        QTest::addColumn<bool>("destroy"); // else abort()
        QTest::addColumn<bool>("stall");   // else a slow drip, stopped in mid-body
        QTest::newRow("destroy, stalled") << true << true;
        QTest::newRow("destroy, in mid-body") << true << false;
        QTest::newRow("abort, stalled") << false << true;
        QTest::newRow("abort, in mid-body") << false << false;
    }

    // Stopping reports nothing, leaves the previous file and no temporary one.
    void stopWhileRunning()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, stall);
        // 100000 bytes at 500 per 20 ms take about four seconds, long enough for the stop to hit a
        // transfer in progress. For the stall rows the drip settings stay but no body follows the
        // headers.
        FaultServer::Route route = drip(pattern(100000), 500, 20);
        route.stallAfterHeaders = stall;
        m_server.setRoute("/stop", route);

        // Becomes null once the component is deleted, so it cannot dangle after the destroy rows.
        QPointer<THTTPGet> get = new THTTPGet;
        get->setURL(m_server.url("/stop"));
        get->setFileName(m_target); // the real limits: stopping must not wait for them
        QList<char> events;
        connect(get, &THTTPGet::OnProgress, this, [&] { events.append('p'); });
        connect(get, &THTTPGet::OnDoneFile, this, [&] { events.append('d'); });
        connect(get, &THTTPGet::OnError, this, [&] { events.append('e'); });
        get->start();
        // Stopping before the request has reached the server would exercise a different case.
        QTRY_COMPARE(m_server.requestCount("/stop"), 1);
        if (!stall) {
            QTRY_VERIFY(events.contains('p'));
            QCOMPARE(entries(m_dir->path()).size(), 2); // the target and the temporary file
        }
        const int before = int(events.size());
        if (destroy) {
            delete get;
        } else {
            get->abort();
            QVERIFY(!get->isRunning());
        }
        // Checked without going back to the event loop, so the temporary file must be gone by the
        // time abort() or the destructor returns.
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cfg_net.ini")});
        QCOMPARE(readAll(m_target), kOld);
        // Runs the event loop so that progress already queued by the worker would be delivered if
        // stopping had not discarded it.
        QTest::qWait(150);
        QCOMPARE(events.size(), before);
        QVERIFY(!events.contains('d') && !events.contains('e'));

        if (!destroy) {
            // After abort() the same component must be able to run a complete transfer.
            get->setURL(m_server.url("/target"));
            get->start();
            QTRY_VERIFY(events.contains('d'));
            QCOMPARE(readAll(m_target), QByteArray("TARGET BODY\n"));
            delete get;
        }
    }

    // A transfer started while the start-up hold holds waits for it; stopping
    // it then calls the wait off at once, well before the hold's limit, and
    // the worker ends without a request and without an event.
    void stopWhileWaitingForTheHold_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("abort") << false;
        QTest::newRow("destroy") << true;
    }
    void stopWhileWaitingForTheHold()
    {
        QFETCH(bool, destroy);
        RuntimeLibrary::holdLoads();
        // Releases the hold however the function is left, including through a failing check; a
        // remaining hold would delay the transfers of later tests.
        auto release = qScopeGuard([] { RuntimeLibrary::releaseLoads(); });
        QPointer<THTTPGet> get = new THTTPGet;
        get->setURL(m_server.url("/target"));
        get->setFileName(m_target);
        Recorder rec(get);
        get->start();
        QTest::qWait(100); // the worker is waiting by now
        QElapsedTimer stopping;
        stopping.start();
        if (destroy) {
            delete get;
        } else {
            get->abort();
            QVERIFY(!get->isRunning());
        }
        // A stop that sat out the hold would take nearly all of kMaxHoldMs, as only about 100 ms
        // have passed. A third of it separates the two cases and leaves slack for a busy machine.
        QVERIFY2(stopping.elapsed() < RuntimeLibrary::kMaxHoldMs / 3,
                 qPrintable(QStringLiteral("%1 ms").arg(stopping.elapsed())));
        QTest::qWait(150);
        QVERIFY(rec.events.isEmpty());
        QCOMPARE(m_server.requestCount("/target"), 0);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cfg_net.ini")});
        QCOMPARE(readAll(m_target), kOld);

        if (!destroy) {
            // The hold is released by hand here so that the next start() can proceed; dismissing
            // the guard first keeps it from being released twice.
            release.dismiss();
            RuntimeLibrary::releaseLoads();
            get->start();
            QTRY_COMPARE(rec.ends(), 1);
            QCOMPARE(rec.last().kind, 'd');
            delete get;
        }
    }

    // An option libcurl refuses (as an older one lacking it does) fails the
    // transfer with its name before any request goes out: never a transfer
    // under fewer rules.
    void refusedOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("name");
        QTest::newRow("protocols") << int(CURLOPT_PROTOCOLS_STR) << "CURLOPT_PROTOCOLS_STR";
        QTest::newRow("redirect protocols")
            << int(CURLOPT_REDIR_PROTOCOLS_STR) << "CURLOPT_REDIR_PROTOCOLS_STR";
        QTest::newRow("redirect count") << int(CURLOPT_MAXREDIRS) << "CURLOPT_MAXREDIRS";
        QTest::newRow("connect limit") << int(CURLOPT_CONNECTTIMEOUT_MS) << "CURLOPT_CONNECTTIMEOUT_MS";
        QTest::newRow("speed marks") << int(CURLOPT_PREREQFUNCTION) << "CURLOPT_PREREQFUNCTION";
        QTest::newRow("quick exit") << int(CURLOPT_QUICK_EXIT) << "CURLOPT_QUICK_EXIT";
    }
    void refusedOption()
    {
        QFETCH(int, option);
        QFETCH(QString, name);
        LibCurl::refuseOptionForTests(option);
        // The refusal is set for the whole process rather than for one component, so it must be
        // lifted on every way out; 0 stands for refusing nothing.
        auto restore = qScopeGuard([] { LibCurl::refuseOptionForTests(0); });
        THTTPGet get;
        setUp(get, m_server.url("/target"));
        Recorder rec(&get);
        get.start();
        QTRY_COMPARE(rec.ends(), 1);
        QCOMPARE(rec.last().kind, 'e');
        QVERIFY2(get.errorText().contains(name), qPrintable(get.errorText()));
        QCOMPARE(m_server.requestCount("/target"), 0);
        QCOMPARE(readAll(m_target), kOld);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cfg_net.ini")});
    }

    void endBetweenWorkerAndOwner_data()
    {
        QTest::addColumn<QString>("then"); // deliver, abort or destroy
        QTest::newRow("delivered") << QStringLiteral("deliver");
        QTest::newRow("aborted") << QStringLiteral("abort");
        QTest::newRow("destroyed") << QStringLiteral("destroy");
    }

    // Once the worker has ended and before its end reaches the owner's thread,
    // the file is not yet in place: it is renamed there, with OnDoneFile.
    // Stopping the component then drops the complete temporary file.
    void endBetweenWorkerAndOwner()
    {
        QFETCH(QString, then);
        // Set on the worker thread and read on this one. The release store pairs with the acquire
        // load in the loop, so what the worker did before it is visible here.
        QAtomicInt ended = 0;
        THTTPGet::setWorkerEndedHook([&ended](THTTPGet *) { ended.storeRelease(1); });
        // The hook is static and refers to a local variable, so it must not outlive this function.
        const auto unhook = qScopeGuard([] { THTTPGet::setWorkerEndedHook(nullptr); });
        QPointer<THTTPGet> get = new THTTPGet;
        setUp(*get, m_server.url("/target"));
        Recorder rec(get);
        get->start();
        // Without handling events, so the end stays queued.
        const QDeadlineTimer deadline(10000);
        while (!ended.loadAcquire() && !deadline.hasExpired())
            QThread::msleep(5);
        QVERIFY(ended.loadAcquire());
        QCOMPARE(readAll(m_target), kOld);
        QCOMPARE(entries(m_dir->path()).size(), 2); // the target and the complete temporary file
        // The worker is finished, but the component counts as running until its end has been
        // handled on the owner's thread.
        QVERIFY(get->isRunning());

        if (then == "deliver") {
            // Compares inside the handler, so the rename must come before OnDoneFile is emitted
            // and not merely soon after it.
            connect(get, &THTTPGet::OnDoneFile, this,
                    [this] { QCOMPARE(readAll(m_target), QByteArray("TARGET BODY\n")); });
            QTRY_COMPARE(rec.ends(), 1);
            QCOMPARE(rec.last().kind, 'd');
            delete get;
        } else {
            if (then == "abort")
                get->abort();
            else
                delete get;
            QCOMPARE(readAll(m_target), kOld);
            // The end was already queued when the component was stopped; handling events now must
            // not deliver it.
            QTest::qWait(50);
            QCOMPARE(rec.ends(), 0);
            // Frees the component after abort(). In the destroy row the QPointer is already null
            // and deleting null does nothing.
            delete get;
        }
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cfg_net.ini")});
    }

    // Several components run side by side, each on its own thread.
    void parallelComponents()
    {
        // Both bodies take ten pieces at 10 ms, about 100 ms, so the transfers overlap. Their
        // lengths differ, so swapped or mixed files would show.
        m_server.setRoute("/a", drip(pattern(3000), 300, 10));
        m_server.setRoute("/b", drip(pattern(5000), 500, 10));
        THTTPGet a, b;
        setUp(a, m_server.url("/a"));
        setUp(b, m_server.url("/b"));
        // A separate target for the second component, since setUp() gives both the same file name.
        b.setFileName(m_dir->filePath("db_radio_net.db"));
        b.setBinaryData(false);
        Recorder ra(&a), rb(&b);
        a.start();
        b.start();
        QTRY_COMPARE(ra.ends() + rb.ends(), 2);
        QCOMPARE(ra.last().kind, 'd');
        QCOMPARE(rb.last().kind, 'd');
        QCOMPARE(readAll(m_target), pattern(3000));
        QCOMPARE(readAll(m_dir->filePath("db_radio_net.db")), pattern(5000));
    }
};

ZIRKO_TEST_MAIN(TestHttpGet)
#include "tst_httpget.moc"
