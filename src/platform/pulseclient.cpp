/*
 * Opens one PulseAudio connection on a threaded main loop of its own and takes it down in reverse,
 * with the loop's thread stopped before the context is touched.
 */
#include "platform/pulseclient.h"

PulseClient::~PulseClient()
{
    stopLoop();
    if (context) {
        // Cleared first, because disconnecting changes the context's state and would call the
        // owner back.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop)
        pa_threaded_mainloop_free(loop);
}

bool PulseClient::start(pa_context_notify_cb_t onState, void *userdata)
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "ZIRKO!");
    // The loop made above stays in its member for the destructor to free.
    if (!context)
        return false;
    pa_context_set_state_callback(context, onState, userdata);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    m_running = pa_threaded_mainloop_start(loop) >= 0;
    return m_running;
}

void PulseClient::stopLoop()
{
    if (loop && m_running)
        pa_threaded_mainloop_stop(loop);
    m_running = false;
}
