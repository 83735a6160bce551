/*
 * Defines the PulseAudio functions the sound adapters call under their own names, so those calls
 * land here and are passed on to the library opened at run time. One list of names yields the
 * table of function pointers, api() hands that table out, and LibPulse::load() reads its ok flag.
 * The two main-loop constructors and the context constructor ask load() first and return null
 * without the library. The other functions forward without a check, so a caller needs a successful
 * constructor behind it before using them.
 */
#include "platform/pulseloader.h"

#include "core/runtimelibrary.h"

#include <pulse/pulseaudio.h>

namespace {

// Every PulseAudio function the sound adapters call, resolved once.
#define ZIRKO_LIBPULSE_FUNCTIONS(F)                                                                          \
    F(pa_context_connect)                                                                                    \
    F(pa_context_disconnect)                                                                                 \
    F(pa_context_errno)                                                                                      \
    F(pa_context_get_server_info)                                                                            \
    F(pa_context_get_sink_info_by_name)                                                                      \
    F(pa_context_get_state)                                                                                  \
    F(pa_context_new)                                                                                        \
    F(pa_context_set_sink_mute_by_name)                                                                      \
    F(pa_context_set_sink_volume_by_name)                                                                    \
    F(pa_context_set_state_callback)                                                                         \
    F(pa_context_set_subscribe_callback)                                                                     \
    F(pa_context_subscribe)                                                                                  \
    F(pa_context_unref)                                                                                      \
    F(pa_cvolume_set)                                                                                        \
    F(pa_mainloop_dispatch)                                                                                  \
    F(pa_mainloop_free)                                                                                      \
    F(pa_mainloop_get_api)                                                                                   \
    F(pa_mainloop_new)                                                                                       \
    F(pa_mainloop_poll)                                                                                      \
    F(pa_mainloop_prepare)                                                                                   \
    F(pa_operation_cancel)                                                                                   \
    F(pa_operation_unref)                                                                                    \
    F(pa_stream_connect_playback)                                                                            \
    F(pa_stream_disconnect)                                                                                  \
    F(pa_stream_get_state)                                                                                   \
    F(pa_stream_new)                                                                                         \
    F(pa_stream_set_state_callback)                                                                          \
    F(pa_stream_set_write_callback)                                                                          \
    F(pa_stream_unref)                                                                                       \
    F(pa_stream_write)                                                                                       \
    F(pa_threaded_mainloop_free)                                                                             \
    F(pa_threaded_mainloop_get_api)                                                                          \
    F(pa_threaded_mainloop_lock)                                                                             \
    F(pa_threaded_mainloop_new)                                                                              \
    F(pa_threaded_mainloop_start)                                                                            \
    F(pa_threaded_mainloop_stop)                                                                             \
    F(pa_threaded_mainloop_unlock)

// Api has a member for each listed name, plus ok. A new forwarder below needs its name in the list
// above, or api() has no such member and the file does not compile.
ZIRKO_RUNTIME_TABLE(Api, ZIRKO_LIBPULSE_FUNCTIONS)

const Api &api()
{
    // Whichever function is used first brings the library in through this call; later calls get
    // the same table.
    return RuntimeLibrary::loadOnce<Api>(ZIRKO_LIBPULSE_SONAME);
}

} // namespace

namespace LibPulse {

bool load()
{
    // Reaching the table is what triggers the loading, so an early call moves that cost to a
    // moment the caller picks.
    return api().ok;
}

} // namespace LibPulse

// The stand-ins. Without the library only the three constructors are
// reached (every other call needs a main loop or a context, which then never
// exist); they answer "none", which the adapters report as no sound server.
extern "C" {

pa_mainloop *pa_mainloop_new(void)
{
    // The call names the table's member, not this function of the same name, so it enters the
    // library instead of recursing.
    return LibPulse::load() ? api().pa_mainloop_new() : nullptr;
}

// PulseClient::start() begins here. Without the library it gets null and returns false with
// context still null, so its destructor reaches none of the unchecked functions below.
pa_threaded_mainloop *pa_threaded_mainloop_new(void)
{
    return LibPulse::load() ? api().pa_threaded_mainloop_new() : nullptr;
}

// Null can mean a missing library or a failure inside it; PulseClient::start() treats both alike
// and gives up before it registers a callback or connects.
pa_context *pa_context_new(pa_mainloop_api *mainloopApi, const char *name)
{
    return LibPulse::load() ? api().pa_context_new(mainloopApi, name) : nullptr;
}

// A negative result means the attempt could not start; otherwise it is only under way, and the
// outcome comes later through the state callback, read with pa_context_get_state().
int pa_context_connect(pa_context *c, const char *server, pa_context_flags_t flags,
                       const pa_spawn_api *spawnApi)
{
    return api().pa_context_connect(c, server, flags, spawnApi);
}

void pa_context_disconnect(pa_context *c)
{
    api().pa_context_disconnect(c);
}

int pa_context_errno(const pa_context *c)
{
    return api().pa_context_errno(c);
}

// The answer arrives in cb on the thread that runs the main loop. The returned operation belongs
// to the caller, who releases it with pa_operation_unref().
pa_operation *pa_context_get_server_info(pa_context *c, pa_server_info_cb_t cb, void *userdata)
{
    return api().pa_context_get_server_info(c, cb, userdata);
}

pa_operation *pa_context_get_sink_info_by_name(pa_context *c, const char *name, pa_sink_info_cb_t cb,
                                               void *userdata)
{
    return api().pa_context_get_sink_info_by_name(c, name, cb, userdata);
}

pa_context_state_t pa_context_get_state(const pa_context *c)
{
    return api().pa_context_get_state(c);
}

pa_operation *pa_context_set_sink_mute_by_name(pa_context *c, const char *name, int mute,
                                               pa_context_success_cb_t cb, void *userdata)
{
    return api().pa_context_set_sink_mute_by_name(c, name, mute, cb, userdata);
}

pa_operation *pa_context_set_sink_volume_by_name(pa_context *c, const char *name, const pa_cvolume *volume,
                                                 pa_context_success_cb_t cb, void *userdata)
{
    return api().pa_context_set_sink_volume_by_name(c, name, volume, cb, userdata);
}

void pa_context_set_state_callback(pa_context *c, pa_context_notify_cb_t cb, void *userdata)
{
    api().pa_context_set_state_callback(c, cb, userdata);
}

void pa_context_set_subscribe_callback(pa_context *c, pa_context_subscribe_cb_t cb, void *userdata)
{
    api().pa_context_set_subscribe_callback(c, cb, userdata);
}

// Here cb only reports whether the subscription was accepted; the events themselves go to the
// callback set with pa_context_set_subscribe_callback().
pa_operation *pa_context_subscribe(pa_context *c, pa_subscription_mask_t m, pa_context_success_cb_t cb,
                                   void *userdata)
{
    return api().pa_context_subscribe(c, m, cb, userdata);
}

void pa_context_unref(pa_context *c)
{
    api().pa_context_unref(c);
}

// Fills a plain structure and takes no loop or context, so its arguments do not show that the
// library is loaded. Call it only once a connection has been made.
pa_cvolume *pa_cvolume_set(pa_cvolume *a, unsigned channels, pa_volume_t v)
{
    return api().pa_cvolume_set(a, channels, v);
}

int pa_mainloop_dispatch(pa_mainloop *m)
{
    return api().pa_mainloop_dispatch(m);
}

void pa_mainloop_free(pa_mainloop *m)
{
    api().pa_mainloop_free(m);
}

pa_mainloop_api *pa_mainloop_get_api(pa_mainloop *m)
{
    return api().pa_mainloop_get_api(m);
}

int pa_mainloop_poll(pa_mainloop *m)
{
    return api().pa_mainloop_poll(m);
}

// One turn of a plain main loop is prepare, poll, dispatch, in that order; timeout limits how long
// the poll may wait.
int pa_mainloop_prepare(pa_mainloop *m, int timeout)
{
    return api().pa_mainloop_prepare(m, timeout);
}

// Cancelling does not drop the caller's reference, so pa_operation_unref() is still due.
void pa_operation_cancel(pa_operation *o)
{
    api().pa_operation_cancel(o);
}

void pa_operation_unref(pa_operation *o)
{
    api().pa_operation_unref(o);
}

int pa_stream_connect_playback(pa_stream *s, const char *dev, const pa_buffer_attr *attr,
                               pa_stream_flags_t flags, const pa_cvolume *volume, pa_stream *syncStream)
{
    return api().pa_stream_connect_playback(s, dev, attr, flags, volume, syncStream);
}

int pa_stream_disconnect(pa_stream *s)
{
    return api().pa_stream_disconnect(s);
}

pa_stream_state_t pa_stream_get_state(const pa_stream *s)
{
    return api().pa_stream_get_state(s);
}

pa_stream *pa_stream_new(pa_context *c, const char *name, const pa_sample_spec *ss, const pa_channel_map *map)
{
    return api().pa_stream_new(c, name, ss, map);
}

void pa_stream_set_state_callback(pa_stream *s, pa_stream_notify_cb_t cb, void *userdata)
{
    api().pa_stream_set_state_callback(s, cb, userdata);
}

void pa_stream_set_write_callback(pa_stream *s, pa_stream_request_cb_t cb, void *userdata)
{
    api().pa_stream_set_write_callback(s, cb, userdata);
}

void pa_stream_unref(pa_stream *s)
{
    api().pa_stream_unref(s);
}

// With a null freeCb the library copies data before returning; otherwise the buffer must stay
// valid until freeCb is called.
int pa_stream_write(pa_stream *s, const void *data, size_t nbytes, pa_free_cb_t freeCb, int64_t offset,
                    pa_seek_mode_t seek)
{
    return api().pa_stream_write(s, data, nbytes, freeCb, offset, seek);
}

void pa_threaded_mainloop_free(pa_threaded_mainloop *m)
{
    api().pa_threaded_mainloop_free(m);
}

// The result belongs to m, so the loop must outlive a context built on it; PulseClient frees its
// loop last for this reason.
pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *m)
{
    return api().pa_threaded_mainloop_get_api(m);
}

// While the loop's thread runs, other threads need this lock around calls on its context or
// streams. Callbacks on that thread already run with it held.
void pa_threaded_mainloop_lock(pa_threaded_mainloop *m)
{
    api().pa_threaded_mainloop_lock(m);
}

// Negative means no thread was started; PulseClient keeps that in m_running so that it does not
// stop a loop that never ran.
int pa_threaded_mainloop_start(pa_threaded_mainloop *m)
{
    return api().pa_threaded_mainloop_start(m);
}

// Waits for the loop's thread to end, so calling it from that thread or with the lock held would
// deadlock.
void pa_threaded_mainloop_stop(pa_threaded_mainloop *m)
{
    api().pa_threaded_mainloop_stop(m);
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop *m)
{
    api().pa_threaded_mainloop_unlock(m);
}

} // extern "C"
