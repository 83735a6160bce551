/*
 * Shows a queued frame at once or hands it to a single-shot timer, after turning its target time
 * into a wait in whole milliseconds.
 */
#include "mpv/framepacer.h"

#include <mpv/client.h>
#include <mpv/render.h>

FramePacer::FramePacer(std::function<void()> show, QObject *parent) : QObject(parent), m_show(std::move(show))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_show(); });
}

int FramePacer::msUntilDue(mpv_handle *mpv, mpv_render_context *render)
{
    mpv_render_frame_info info{};
    if (!render || mpv_render_context_get_info(render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) < 0)
        return 0;
    if (!(info.flags & MPV_RENDER_FRAME_INFO_PRESENT) || (info.flags & MPV_RENDER_FRAME_INFO_REDRAW) ||
        info.target_time <= 0)
        return 0;
    const int64_t us = info.target_time - mpv_get_time_us(mpv);
    if (us <= 500 || us > int64_t(kMaxWaitMs) * 1000)
        return 0;
    // Rounds to the nearest millisecond: 16,700 us gives 17. The test above leaves at least 501
    // us, so the result here is never 0.
    return int((us + 500) / 1000);
}

void FramePacer::frameQueued(mpv_handle *mpv, mpv_render_context *render)
{
    const int ms = msUntilDue(mpv, render);
    if (ms <= 0) {
        // An older frame's timer would otherwise still fire and call show a second time.
        m_timer.stop();
        m_show();
        return;
    }
    m_timer.start(ms);
}
