// The alarm clock: the next ring by the wall clock (today or tomorrow,
// daylight-saving days included), one ring when its time comes, none when
// disarmed.

#include "core/alarmclock.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTimeZone>

// Checks the clock in two ways. A table gives a moment, a time of day and the ring expected from
// them, so the daylight-saving cases run without waiting for real dates. Then live clocks are
// armed a second or so ahead of the system time, and a signal spy connected before arming counts
// their rings.
class TestAlarmClock : public QObject
{
    Q_OBJECT

private slots:
    void nextAt_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("expected");
        const QTimeZone zone("Europe/Ljubljana");
        auto t = [&](int m, int d, int hh, int mm, int ss = 0) {
            return QDateTime(QDate(2027, m, d), QTime(hh, mm, ss), zone);
        };
        QTest::newRow("later today") << t(1, 3, 6, 0) << QTime(7, 0) << t(1, 3, 7, 0);
        QTest::newRow("passed: tomorrow") << t(1, 3, 7, 30) << QTime(7, 0) << t(1, 4, 7, 0);
        // Half a second past still counts as today, so the result may lie slightly before now;
        // from 07:00:01 on it is tomorrow.
        QTest::newRow("this very second") << t(1, 3, 7, 0).addMSecs(500) << QTime(7, 0) << t(1, 3, 7, 0);
        QTest::newRow("a second ago: tomorrow") << t(1, 3, 7, 0, 1) << QTime(7, 0) << t(1, 4, 7, 0);
        QTest::newRow("over the year's end")
            << t(12, 31, 23, 0) << QTime(6, 15) << QDateTime(QDate(2028, 1, 1), QTime(6, 15), zone);
        // 28 March 2027: the clocks go from 02:00 to 03:00.
        QTest::newRow("in the spring gap") << t(3, 28, 1, 0) << QTime(2, 30) << t(3, 28, 3, 0);
        // The night is an hour short: 22:00 to 07:00 takes eight hours, so the date and time must
        // be set, not a fixed span added.
        QTest::newRow("after the spring change") << t(3, 27, 22, 0) << QTime(7, 0) << t(3, 28, 7, 0);
        // 31 October 2027: 02:00 to 03:00 comes twice; the first one rings.
        QTest::newRow("autumn, twice") << t(10, 31, 1, 0) << QTime(2, 30)
                                       << QDateTime(QDate(2027, 10, 31), QTime(0, 30), QTimeZone::utc());
    }
    void nextAt()
    {
        QFETCH(QDateTime, now);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expected);
        const QDateTime next = AlarmClock::nextAt(time, now);
        // QDateTime compares instants, so the autumn row can expect 00:30 UTC, which is the first
        // 02:30 in summer time.
        QVERIFY2(next == expected,
                 qPrintable(next.toString(Qt::ISODate) + " != " + expected.toString(Qt::ISODate)));
    }

    void ringsOnceAtItsTime()
    {
        AlarmClock clock;
        QSignalSpy rang(&clock, &AlarmClock::rang);
        const QDateTime at = QDateTime::currentDateTime().addMSecs(1500);
        clock.arm(at.time());
        QVERIFY(clock.isArmed());
        QCOMPARE(clock.nextRing().time(), at.time());
        QTRY_COMPARE_WITH_TIMEOUT(rang.count(), 1, 5000);
        // Up to 50 ms early is accepted.
        QVERIFY(QDateTime::currentDateTime() >= at.addMSecs(-50));
        // Armed on: the same time tomorrow.
        QVERIFY(clock.isArmed());
        QCOMPARE(clock.nextRing().date(), at.date().addDays(1));
        // Waits past the second of the ring, in which nextAt still answers today, so a second ring
        // would show.
        QTest::qWait(1200);
        QCOMPARE(rang.count(), 1);
    }

    void disarmedNeverRings()
    {
        AlarmClock clock;
        QSignalSpy rang(&clock, &AlarmClock::rang);
        clock.arm(QDateTime::currentDateTime().addMSecs(500).time());
        clock.disarm();
        QVERIFY(!clock.isArmed());
        QVERIFY(!clock.nextRing().isValid());
        clock.arm(QTime()); // an invalid time disarms too
        QVERIFY(!clock.isArmed());
        // Twice the 500 ms that the first arming had left.
        QTest::qWait(1000);
        QCOMPARE(rang.count(), 0);
    }
};

ZIRKO_TEST_MAIN(TestAlarmClock)
#include "tst_alarmclock.moc"
