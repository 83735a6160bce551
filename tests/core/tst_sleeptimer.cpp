// The sleep timer with "minutes" of a few milliseconds: it counts down
// without repeating a value, fires once, and a cancelled or restarted timer
// does not fire for its old run.

#include "core/sleeptimer.h"
#include "support/testmain.h"

#include <QSignalSpy>

namespace {

QList<int> values(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}

} // namespace

class TestSleepTimer : public QObject
{
    Q_OBJECT

private slots:
    void countsDownAndFiresOnce();
    void minutesLeftRoundsUp();
    void cancelledNeverFires();
    void restartAndOff();
};

void TestSleepTimer::countsDownAndFiresOnce()
{
    SleepTimer timer(10);
    QSignalSpy changed(&timer, &SleepTimer::minutesLeftChanged);
    QSignalSpy fired(&timer, &SleepTimer::fired);
    QList<int> leftAtFire;
    connect(&timer, &SleepTimer::fired, this, [&] { leftAtFire << timer.minutesLeft() << timer.isActive(); });

    timer.start(15);
    QCOMPARE(values(changed), QList<int>{15}); // before start() returns
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 5000);
    const QList<int> seen = values(changed);
    QCOMPARE(seen.last(), 0);
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i] < seen[i - 1],
                 qPrintable(QStringLiteral("%1 after %2").arg(seen[i]).arg(seen[i - 1])));
    // On a machine that keeps up, every minute is shown.
    if (seen.size() != 16)
        qWarning() << "minutes skipped by a late event loop:" << seen;
    QCOMPARE(leftAtFire, (QList<int>{0, false}));
    QVERIFY(!timer.isActive()); // nothing more to come
    QCOMPARE(timer.minutes(), 0);
}

void TestSleepTimer::minutesLeftRoundsUp()
{
    SleepTimer timer(60000);
    QCOMPARE(timer.minutesLeft(), 0);
    timer.start(30);
    QCOMPARE(timer.minutesLeft(), 30);
    QCOMPARE(timer.minutes(), 30);
    QVERIFY(timer.isActive());

    SleepTimer shortMinutes(40);
    shortMinutes.start(2);
    QTRY_COMPARE(shortMinutes.minutesLeft(), 1);
    QVERIFY(shortMinutes.isActive()); // the last minute runs
}

// Two timers of the same length: when one fires, the cancelled one would
// have too.
void TestSleepTimer::cancelledNeverFires()
{
    SleepTimer cancelled(5);
    SleepTimer witness(5);
    QSignalSpy changed(&cancelled, &SleepTimer::minutesLeftChanged);
    QSignalSpy firedCancelled(&cancelled, &SleepTimer::fired);
    QSignalSpy firedWitness(&witness, &SleepTimer::fired);
    cancelled.start(3);
    witness.start(3);
    cancelled.cancel();
    QCOMPARE(values(changed), (QList<int>{3, 0}));
    cancelled.cancel(); // off already: nothing
    QCOMPARE(changed.size(), 2);
    QTRY_COMPARE(firedWitness.size(), 1);
    QCOMPARE(firedCancelled.size(), 0);
    QCOMPARE(changed.size(), 2);
}

void TestSleepTimer::restartAndOff()
{
    SleepTimer timer(60000);
    QSignalSpy changed(&timer, &SleepTimer::minutesLeftChanged);
    timer.start(90);
    timer.start(15);
    QCOMPARE(timer.minutesLeft(), 15);
    timer.start(0);
    QVERIFY(!timer.isActive());
    QCOMPARE(values(changed), (QList<int>{90, 15, 0}));

    // A restart in the last minute of a short run gives the new length; a
    // witness started after it shows when the old run would have fired.
    SleepTimer quick(30);
    SleepTimer witness(30);
    QSignalSpy fired(&quick, &SleepTimer::fired);
    QSignalSpy firedWitness(&witness, &SleepTimer::fired);
    quick.start(2);
    witness.start(2);
    QTRY_COMPARE(quick.minutesLeft(), 1);
    quick.start(60);
    QCOMPARE(quick.minutesLeft(), 60);
    QTRY_COMPARE(firedWitness.size(), 1);
    QCOMPARE(fired.size(), 0);
    QVERIFY(quick.isActive());
}

ZIRKO_TEST_MAIN(TestSleepTimer)
#include "tst_sleeptimer.moc"
