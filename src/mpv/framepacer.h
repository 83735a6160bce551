#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

struct mpv_handle;
struct mpv_render_context;

// When a picture shows the frame libmpv has queued for it. The pictures render
// on the user-interface thread and tell libmpv's render call not to wait for
// the frame's display time (MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME = 0): left
// on, the call waits until that time, up to video-timing-offset (50 ms), about
// a whole frame at 25 fps, and every event of the window waits with it.
// Instead, when libmpv queues a frame, the pacer reads the time it is to be
// displayed (its target time, on libmpv's clock) and calls show() then, from a
// precise timer; a frame already due, a redraw (which has no time) or a frame
// whose time cannot be read is shown at once. The picture renders on show(),
// so the frame reaches the screen at its time, as the waiting call had it.
// User-interface thread.
class FramePacer : public QObject
{
public:
    // Frames due further ahead are shown at once: the wait is normally below
    // video-timing-offset, more means a clock that jumped.
    static constexpr int kMaxWaitMs = 250;

    FramePacer(std::function<void()> show, QObject *parent = nullptr);

    // libmpv has queued a frame (or asked for a redraw): show() now or at
    // the frame's time. A frame queued while one waits replaces it.
    void frameQueued(mpv_handle *mpv, mpv_render_context *render);
    // Forgets a frame that waits (the renderer goes away).
    void cancel() { m_timer.stop(); }

private:
    // Milliseconds from now until the frame queued in render is due; 0 when
    // it is due or has no time.
    static int msUntilDue(mpv_handle *mpv, mpv_render_context *render);

    std::function<void()> m_show;
    QTimer m_timer;
};
