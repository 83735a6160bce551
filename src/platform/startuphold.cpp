/*
 * Queues start-up steps in one process-wide Hold until the watched window gets its first paint
 * event. holdUntilPainted sets m_held and installs the event filter; the filter schedules release,
 * which clears m_held, lets library loads go on and then runs the queue. Steps asked for while
 * m_held is false skip the queue.
 */
#include "platform/startuphold.h"

#include "core/runtimelibrary.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class Hold : public QObject
{
public:
    static Hold &instance()
    {
        static Hold hold;
        return hold;
    }

    void holdUntilPainted(QWidget *window)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (!window) {
            release();
            return;
        }
        m_held = true;
        RuntimeLibrary::holdLoads();
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] {
            // The QPointer already reads null while its own window is being destroyed, so only a
            // different, live window here means that the hold has moved on.
            if (m_window != window && m_window)
                return;
            if (!m_held)
                return;
            m_held = false;
            m_steps.clear();
            RuntimeLibrary::releaseLoads();
        });
    }

    bool held() const { return m_held; }

    void run(QObject *context, std::function<void()> step)
    {
        if (!m_held) {
            step();
            return;
        }
        m_steps.append({QPointer<QObject>(context), std::move(step)});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            // Removed at the first paint, so that a second paint before the timer fires does not
            // schedule another release.
            m_window->removeEventFilter(this);
            // After this paint has reached the screen, not inside it.
            QTimer::singleShot(0, this, [this] { release(); });
        }
        return false;
    }

private:
    struct Step
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    void release()
    {
        m_held = false;
        m_window = nullptr;
        RuntimeLibrary::releaseLoads();
        // A step may ask for more; those run at once now.
        const auto steps = std::exchange(m_steps, {});
        for (const auto &s : steps) {
            // Checked just before each run, because an earlier step in this loop may have
            // destroyed a later step's context.
            if (s.context)
                s.run();
        }
    }

    QPointer<QWidget> m_window;
    bool m_held = false;
    QList<Step> m_steps;
};

} // namespace

namespace StartUpHold {

void holdUntilPainted(QWidget *window)
{
    Hold::instance().holdUntilPainted(window);
}

bool held()
{
    return Hold::instance().held();
}

void run(QObject *context, std::function<void()> step)
{
    Hold::instance().run(context, std::move(step));
}

} // namespace StartUpHold
