#pragma once

#include <QDateTime>
#include <QObject>
#include <QTime>
#include <QTimer>

// The wake-up alarm's clock: rings every day at a time of day, local time,
// while the program runs.
//
// The next ring is the first moment at or after now with the alarm's time of
// day (today, else tomorrow); a time that a daylight-saving change skips
// rings at the first moment after the gap, one it shows twice the first time. Because a computer may sleep
// and its clock may be set, the wall clock is read again at least once a minute: after a sleep past the
// alarm's time the alarm rings once, as soon as the program runs again, and never for a day it missed
// entirely (kLateLimitMs).
//
// Lives in the thread that made it and runs on its event loop (the GUI's).
// rang() comes from the event loop, once a ring; the next ring is then the
// next day's.
class AlarmClock : public QObject
{
    Q_OBJECT
public:
    // A ring this late is still rung; a later one is skipped.
    static constexpr qint64 kLateLimitMs = 60 * 60 * 1000;

    explicit AlarmClock(QObject *parent = nullptr);

    // Sets the time of day (seconds count too, for tests) and arms the
    // clock; an invalid time disarms it.
    void arm(const QTime &time);
    void disarm();

    bool isArmed() const { return m_time.isValid(); }
    QTime time() const { return m_time; }
    // The next ring, local time; invalid while disarmed.
    QDateTime nextRing() const { return m_next; }

    // The first moment at or after now with time of day time.
    static QDateTime nextAt(const QTime &time, const QDateTime &now);

signals:
    void rang();

private:
    void check();
    void schedule();

    QTime m_time;
    QDateTime m_next;
    QTimer m_timer;
};
