#include "core/alarmclock.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// The wall clock is read again this often at the most (a sleep or a clock
// change is seen within it).
constexpr qint64 kRecheckMs = 60 * 1000;

} // namespace

AlarmClock::AlarmClock(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AlarmClock::check);
}

QDateTime AlarmClock::nextAt(const QTime &time, const QDateTime &now)
{
    // In the zone of now: local time for the program, a named zone in tests.
    const auto at = [&](const QDate &date, const QTime &t) {
        return now.timeSpec() == Qt::TimeZone ? QDateTime(date, t, now.timeZone()) : QDateTime(date, t);
    };
    for (int day = 0; day < 3; ++day) {
        const QDate date = now.date().addDays(day);
        QDateTime ring = at(date, time);
        // A time that a daylight-saving change skips: the first minute after
        // the gap, when the user's clock first shows a later time.
        for (int minute = 1; !ring.isValid() || ring.time() < time; ++minute) {
            if (minute > 180 || time.addSecs(60 * minute) < time)
                break;
            ring = at(date, time.addSecs(60 * minute));
        }
        // A time that a daylight-saving change shows twice: the first time.
        const QDateTime earlier = ring.addSecs(-3600);
        if (ring.isValid() && earlier.date() == ring.date() && earlier.time() == ring.time())
            ring = earlier;
        if (ring.isValid() && ring >= now.addMSecs(-999))
            return ring;
    }
    return QDateTime();
}

void AlarmClock::arm(const QTime &time)
{
    if (!time.isValid()) {
        disarm();
        return;
    }
    m_time = time;
    m_next = nextAt(time, QDateTime::currentDateTime());
    schedule();
}

void AlarmClock::disarm()
{
    m_time = QTime();
    m_next = QDateTime();
    m_timer.stop();
}

void AlarmClock::schedule()
{
    if (!m_next.isValid())
        return;
    const qint64 left = QDateTime::currentDateTime().msecsTo(m_next);
    m_timer.start(int(std::clamp<qint64>(left, 0, kRecheckMs)));
}

void AlarmClock::check()
{
    if (!isArmed())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (now < m_next) {
        schedule();
        return;
    }
    const bool onTime = m_next.msecsTo(now) <= kLateLimitMs;
    // The next day's ring, counted from the one just due, so a ring rung a
    // little late does not ring again today.
    m_next = nextAt(m_time, std::max(now, m_next.addSecs(1)));
    schedule();
    if (onTime)
        emit rang();
}
