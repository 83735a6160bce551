// Desktop notifications against a real notification server on the test's
// session bus (dunst, which prints what it receives): one notification
// replaced in place, texts escaped for a body that reads markup, nothing and
// no wait without a server, nothing when switched off.

#include "platform/desktopnotifier.h"
#include "support/notificationserver.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QTest>

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void replacedInPlace();
    void textsEscapedForMarkup();
    void noServerNoWait();
    void switchedOff();
};

void TestDesktopNotifier::replacedInPlace()
{
    NotificationServer server;
    QVERIFY(server.start());
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("Radio A"), QString());
    QTRY_COMPARE(server.received().size(), 1);
    notifier.notify(QStringLiteral("Radio A"), QStringLiteral("Title 1"));
    // Sent while that call is unanswered: only the newest is kept.
    notifier.notify(QStringLiteral("Radio A"), QStringLiteral("held, then dropped"));
    notifier.notify(QStringLiteral("Radio A"), QStringLiteral("Title 2"));
    QTRY_COMPARE(server.received().size(), 3);
    notifier.notify(QStringLiteral("Radio B"), QStringLiteral("Title 3"));
    QTRY_COMPARE(server.received().size(), 4);

    const QList<NotificationServer::Received> got = server.received();
    QCOMPARE(got[0].summary, QStringLiteral("Radio A"));
    QCOMPARE(got[0].body, QString());
    QCOMPARE(got[0].icon, QStringLiteral("zirko"));
    QCOMPARE(got[1].body, QStringLiteral("Title 1"));
    QCOMPARE(got[2].body, QStringLiteral("Title 2"));
    QCOMPARE(got[3].summary, QStringLiteral("Radio B"));
    QCOMPARE(got[3].body, QStringLiteral("Title 3"));
    // One notification, never a stack: the service kept one id.
    QVERIFY(got[0].id != 0);
    for (const auto &r : got)
        QCOMPARE(r.id, got[0].id);
}

void TestDesktopNotifier::textsEscapedForMarkup()
{
    NotificationServer server;
    QVERIFY(server.start());
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("A & B <i>"), QStringLiteral("<b>Rock & Roll</b> <a href=\"x\">"));
    QTRY_COMPARE(server.received().size(), 1);
    const NotificationServer::Received got = server.received().first();
    QCOMPARE(got.summary, QStringLiteral("A & B <i>"));
    QCOMPARE(got.body, QStringLiteral("&lt;b&gt;Rock &amp; Roll&lt;/b&gt; &lt;a href=&quot;x&quot;&gt;"));
}

void TestDesktopNotifier::noServerNoWait()
{
    DesktopNotifier notifier;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i)
        notifier.notify(QStringLiteral("Radio A"), QString::number(i));
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QTest::qWait(300); // the calls' errors come back and are dropped

    // A server started later in the session gets the next notification.
    NotificationServer server;
    QVERIFY(server.start());
    notifier.notify(QStringLiteral("Radio A"), QStringLiteral("later"));
    QTRY_COMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().body, QStringLiteral("later"));
}

void TestDesktopNotifier::switchedOff()
{
    NotificationServer server;
    QVERIFY(server.start());
    DesktopNotifier off;
    off.setEnabled(false);
    off.notify(QStringLiteral("Radio A"), QStringLiteral("not shown"));
    DesktopNotifier on;
    on.notify(QStringLiteral("Radio B"), QStringLiteral("shown"));
    QTRY_COMPARE(server.received().size(), 1);
    QTest::qWait(200);
    QCOMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().summary, QStringLiteral("Radio B"));
}

ZIRKO_TEST_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
