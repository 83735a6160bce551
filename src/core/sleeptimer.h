#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

// The sleep timer: after the chosen number of minutes it fires once (the
// player then stops). Lives in the thread that made it and runs on its event
// loop (the GUI's).
//
// Units: minutes for the user; a "minute" lasts minuteMs milliseconds (60000;
// tests pass a few milliseconds). minutesLeft() is rounded up: 15 right after
// start(15), 1 during the last minute, 0 when off.
//
// Signals:
//  - minutesLeftChanged(n): before start() and cancel() return when they
//    change the value, then from the event loop each time the rounded-up
//    value falls; a late event loop may skip a value, never repeat one. The
//    last one of a run is 0.
//  - fired(): from the event loop, once, right after minutesLeftChanged(0)
//    when the time is up; the timer is off by then (isActive() is false, and
//    a handler may start it again).
class SleepTimer : public QObject
{
    Q_OBJECT
public:
    // The lengths offered to the user, in minutes ("off" is 0).
    static QList<int> choices() { return {15, 30, 60, 90}; }

    explicit SleepTimer(int minuteMs = 60000, QObject *parent = nullptr);

    // Starts anew for minutes (any positive number; choices() are offered);
    // 0 or less is cancel().
    void start(int minutes);
    // Stops without firing; nothing when off.
    void cancel();

    bool isActive() const { return m_minutes > 0; }
    // The length chosen at start(), 0 when off.
    int minutes() const { return m_minutes; }
    int minutesLeft() const;

signals:
    void minutesLeftChanged(int minutesLeft);
    void fired();

private:
    void tick();
    void schedule();

    const int m_minuteMs;
    int m_minutes = 0;
    int m_reported = 0;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
};
