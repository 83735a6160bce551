// The connection test: the route tables and the system's network information.
#include "core/isconnected.h"
#include "support/testmain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

// Puts the connection check to the test from three sides: fixture route files, bare reachability
// values, and the route tables of a new network namespace. Each _data slot fills rows, and the
// slot it is named after runs once per row. Where route tables are used, spies compare the emitted
// signal with the returned answer, so the two cannot drift apart.
class TestIsConnected : public QObject
{
    Q_OBJECT

private slots:
    void routeTable_data()
    {
        QTest::addColumn<QString>("v4");
        QTest::addColumn<QString>("v6");
        QTest::addColumn<bool>("connected");
        QTest::newRow("IPv4 default route") << "v4-default"
                                            << "v6-empty" << true;
        QTest::newRow("IPv6 default route only") << "v4-empty"
                                                 << "v6-default" << true;
        QTest::newRow("LAN route only") << "v4-lan-only"
                                        << "v6-empty" << false;
        QTest::newRow("default route not up") << "v4-default-down"
                                              << "v6-empty" << false;
        // A route that refuses its traffic is no way out, so its presence in the table must not
        // count as a connection.
        QTest::newRow("IPv6 reject route on lo") << "v4-empty"
                                                 << "v6-reject-only" << false;
        QTest::newRow("missing files") << "no-such-file"
                                       << "no-such-file" << false;
        QTest::newRow("garbage") << "garbage"
                                 << "garbage" << false;
    }
    void routeTable()
    {
        QFETCH(QString, v4);
        QFETCH(QString, v6);
        QFETCH(bool, connected);
        const QString dir = QStringLiteral(ROUTE_FIXTURES "/");
        TIsConnected test;
        test.setRouteFiles(dir + v4, dir + v6);
        // The spies must be attached before check() runs, since it emits during the call. A
        // connected row must give OnTrue once and OnFalse not at all, an unconnected one the
        // reverse.
        QSignalSpy yes(&test, &TIsConnected::OnTrue), no(&test, &TIsConnected::OnFalse);
        // The answer is given before check() returns.
        QCOMPARE(test.check(), connected);
        QCOMPARE(yes.count(), connected ? 1 : 0);
        QCOMPARE(no.count(), connected ? 0 : 1);
    }

    // What the system's network information says, where a backend answers.
    void reachability_data()
    {
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<bool>("connected");
        QTest::newRow("online") << QNetworkInformation::Reachability::Online << true;
        QTest::newRow("site: proxy-only network, captive portal")
            << QNetworkInformation::Reachability::Site << true;
        QTest::newRow("local: no gateway") << QNetworkInformation::Reachability::Local << false;
        QTest::newRow("disconnected") << QNetworkInformation::Reachability::Disconnected << false;
        QTest::newRow("unknown") << QNetworkInformation::Reachability::Unknown << false;
    }
    void reachability()
    {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(bool, connected);
        QCOMPARE(TIsConnected::countsAsConnected(reachability), connected);
    }

    void noConnectionInEmptyNetworkNamespace()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare is not installed");
        QTemporaryDir dir;
        QProcess p;
        // With -n the shell gets a network namespace of its own, and -r maps the user to root in a
        // new user namespace, so no real root rights are needed. /proc/net shows the tables of the
        // process that reads it, so cat has to run inside. The copies still land in the temporary
        // folder outside.
        p.start(unshare, {"-rn", "sh", "-c",
                          "cat /proc/net/route > '" + dir.path() + "/v4' && cat /proc/net/ipv6_route > '" +
                              dir.path() + "/v6'"});
        QVERIFY(p.waitForFinished(10000));
        if (p.exitCode() != 0)
            QSKIP(qPrintable("user namespaces are not allowed here: " +
                             QString::fromLocal8Bit(p.readAllStandardError())));
        TIsConnected::overrideRouteFiles(dir.path() + "/v4", dir.path() + "/v6");
        TIsConnected test;
        QSignalSpy no(&test, &TIsConnected::OnFalse);
        QVERIFY(!test.check());
        QCOMPARE(no.count(), 1);
        // The override is static and would outlive this object; empty paths replace it before the
        // temporary folder and its files are deleted.
        TIsConnected::overrideRouteFiles({}, {});
    }
};

ZIRKO_TEST_MAIN(TestIsConnected)
#include "tst_isconnected.moc"
