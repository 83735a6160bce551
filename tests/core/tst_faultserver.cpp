// The test server's own behaviour where later tests rely on it: serving a
// folder, never anything outside it, and recording requests.

#include "support/faultserver.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// One raw request; returns the whole answer (the server closes the connection).
QByteArray fetch(const FaultServer &server, const QByteArray &request)
{
    QTcpSocket s;
    // The waits here and below block without running this thread's event loop, so they need a
    // server that answers from another thread.
    s.connectToHost(QHostAddress::LocalHost, server.port());
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    QByteArray answer;
    // The end of the answer is the server closing the connection; five seconds without data end
    // the loop as well.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        answer += s.readAll();
    // Picks up bytes that arrived together with the close, after the loop's last read.
    return answer + s.readAll();
}

QByteArray statusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray body(const QByteArray &answer)
{
    // The first blank line ends the headers, and the 4 skips its two CR LF pairs.
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestFaultServer : public QObject
{
    Q_OBJECT

private slots:
    void servesFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("site/sub"));
        // Lies beside the served folder, not in it: the file that the escape attempts below try to
        // reach.
        writeFile(dir.filePath("secret"), "SECRET");
        writeFile(dir.filePath("site/a b.txt"), "A TEXT");
        writeFile(dir.filePath("site/sub/index.html"), "<p>index</p>");
        FaultServer server;
        server.serveDirectory(dir.filePath("site"), "/site/");

        QByteArray a = fetch(server, "GET /site/a%20b.txt HTTP/1.0\r\nUser-Agent: t\r\n\r\n");
        QCOMPARE(statusLine(a), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(a.contains("Content-Type: text/plain"));
        QVERIFY(a.contains("Content-Length: 6\r\n"));
        QCOMPARE(body(a), QByteArray("A TEXT"));

        // A path that ends in a slash is answered with the folder's index.html.
        a = fetch(server, "GET /site/sub/ HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(body(a), QByteArray("<p>index</p>"));
        QVERIFY(a.contains("Content-Type: text/html"));

        // A plain step up, the same step written as escapes, two steps up from a deeper folder,
        // and a path outside the prefix. The second fails to get out only if the path is checked
        // after decoding.
        for (const QByteArray &escape : {QByteArray("/site/../secret"), QByteArray("/site/%2e%2e/secret"),
                                         QByteArray("/site/sub/../../secret"), QByteArray("/secret")}) {
            a = fetch(server, "GET " + escape + " HTTP/1.0\r\n\r\n");
            QCOMPARE(statusLine(a), QByteArray("HTTP/1.1 404 Not Found"));
            QVERIFY(!a.contains("SECRET"));
        }

        a = fetch(server, "GET /site/a%20b.txt HTTP/1.0\r\n\r\n");
        QCOMPARE(statusLine(a), QByteArray("HTTP/1.1 200 OK"));
        // The route is given in its escaped form, as it stands in the request. It wins over the
        // file of the same path, which was served just before.
        server.setRoute("/site/a%20b.txt", FaultServer::Route::error(500, "route wins"));
        QCOMPARE(statusLine(fetch(server, "GET /site/a%20b.txt HTTP/1.0\r\n\r\n")),
                 QByteArray("HTTP/1.1 500 Internal Server Error"));

        const QList<FaultServer::Request> reqs = server.requests();
        // One file, one index, four refused paths and the file twice more: 1 + 1 + 4 + 2 = 8.
        // Refused requests are recorded too.
        QCOMPARE(reqs.size(), 8);
        QCOMPARE(reqs[0].requestLine, QByteArray("GET /site/a%20b.txt HTTP/1.0"));
        QCOMPARE(reqs[0].method, QByteArray("GET"));
        QCOMPARE(reqs[0].version, QByteArray("HTTP/1.0"));
        // Sent as "User-Agent", so the lookup does not depend on case.
        QCOMPARE(reqs[0].header("user-agent"), QByteArray("t"));
        QCOMPARE(reqs[1].version, QByteArray("HTTP/1.1"));
        QCOMPARE(server.requestCount("/site/sub/"), 1);
    }

    // A stalled answer holds its connection until the server lets go.
    void stallHoldsConnection()
    {
        FaultServer server;
        FaultServer::Route r = FaultServer::Route::ok("never sent");
        r.stallAfterHeaders = true;
        server.setRoute("/stall", r);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /stall HTTP/1.0\r\n\r\n");
        QVERIFY(s.waitForReadyRead(5000));
        const QByteArray head = s.readAll();
        QVERIFY(head.startsWith("HTTP/1.1 200 OK\r\n"));
        // The blank line is the last thing received, so not a byte of the body was sent.
        QVERIFY(head.endsWith("\r\n\r\n"));
        // Silence alone could also mean a closed connection, which is why the state is checked
        // next.
        QVERIFY(!s.waitForReadyRead(300));
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        server.closeConnections();
        // The close reaches this socket a little later, so the macro runs the event loop and keeps
        // testing until the state changes or its time is up.
        QTRY_COMPARE(s.state(), QAbstractSocket::UnconnectedState);
    }
};

ZIRKO_TEST_MAIN(TestFaultServer)
#include "tst_faultserver.moc"
