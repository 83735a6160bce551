/*
 * Counts down by arming a single-shot timer for one minute boundary after another until the
 * deadline set in start(). Each wake-up works out the minutes left from that deadline, so delays
 * do not add up, and m_reported keeps a value from being announced twice.
 */
#include "core/sleeptimer.h"

SleepTimer::SleepTimer(int minuteMs, QObject *parent) : QObject(parent), m_minuteMs(qMax(1, minuteMs))
{
    m_timer.setSingleShot(true);
    // A coarse timer may wake up to 5 % early and would report a minute late.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SleepTimer::tick);
}

void SleepTimer::start(int minutes)
{
    if (minutes <= 0) {
        cancel();
        return;
    }
    m_minutes = minutes;
    m_deadline = QDeadlineTimer(qint64(minutes) * m_minuteMs, Qt::PreciseTimer);
    schedule();
    if (m_reported != minutes) {
        m_reported = minutes;
        emit minutesLeftChanged(minutes);
    }
}

void SleepTimer::cancel()
{
    if (!isActive())
        return;
    m_timer.stop();
    m_minutes = 0;
    m_reported = 0;
    emit minutesLeftChanged(0);
}

int SleepTimer::minutesLeft() const
{
    if (!isActive())
        return 0;
    const qint64 left = m_deadline.remainingTime();
    // Rounds up: with minutes of 60000 ms, 60001 ms left give 2 and 60000 give 1.
    return int((left + m_minuteMs - 1) / m_minuteMs);
}

// Wakes at the next whole minute before the deadline.
void SleepTimer::schedule()
{
    const qint64 left = m_deadline.remainingTime();
    // With 90000 ms left the wait is 30000, which leaves one whole minute.
    const qint64 toNext = left % m_minuteMs;
    m_timer.start(int(toNext == 0 ? qMin<qint64>(left, m_minuteMs) : toNext));
}

void SleepTimer::tick()
{
    const int left = minutesLeft();
    if (left > 0) {
        schedule();
        if (left != m_reported) {
            m_reported = left;
            emit minutesLeftChanged(left);
        }
        return;
    }
    m_minutes = 0;
    m_reported = 0;
    emit minutesLeftChanged(0);
    emit fired();
}
