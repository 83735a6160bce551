#include "mpv/libmpvloader.h"

#include "core/runtimelibrary.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <thread>

namespace {

// Every libmpv function the adapter calls, resolved once.
#define ZIRKO_LIBMPV_FUNCTIONS(F)                                                                            \
    F(mpv_client_api_version)                                                                                \
    F(mpv_command)                                                                                           \
    F(mpv_command_string)                                                                                    \
    F(mpv_create)                                                                                            \
    F(mpv_free)                                                                                              \
    F(mpv_free_node_contents)                                                                                \
    F(mpv_get_property)                                                                                      \
    F(mpv_get_property_string)                                                                               \
    F(mpv_get_time_us)                                                                                       \
    F(mpv_hook_add)                                                                                          \
    F(mpv_hook_continue)                                                                                     \
    F(mpv_initialize)                                                                                        \
    F(mpv_observe_property)                                                                                  \
    F(mpv_render_context_create)                                                                             \
    F(mpv_render_context_free)                                                                               \
    F(mpv_render_context_get_info)                                                                           \
    F(mpv_render_context_render)                                                                             \
    F(mpv_render_context_set_update_callback)                                                                \
    F(mpv_render_context_update)                                                                             \
    F(mpv_request_log_messages)                                                                              \
    F(mpv_set_option_string)                                                                                 \
    F(mpv_set_property_string)                                                                               \
    F(mpv_set_wakeup_callback)                                                                               \
    F(mpv_terminate_destroy)                                                                                 \
    F(mpv_wait_event)

ZIRKO_RUNTIME_TABLE(Api, ZIRKO_LIBMPV_FUNCTIONS)

// Kept for the run: libmpv's threads live as long as the process.
const Api &api()
{
    return RuntimeLibrary::loadOnce<Api>(ZIRKO_LIBMPV_SONAME);
}

} // namespace

namespace LibMpv {

bool load()
{
    // Asks for the table, which loads the library on the first call, and then reads the result
    // stored in it.
    return api().ok;
}

void loadInBackground()
{
    static std::once_flag started;
    // The flag lets repeated calls start one thread at most. Detaching is needed because
    // destroying a thread object that is still joinable ends the program. The result of load() is
    // dropped here, as later callers read it from the table.
    std::call_once(started, [] { std::thread([] { load(); }).detach(); });
}

} // namespace LibMpv

// The stand-ins. Without libmpv only mpv_create and mpv_client_api_version
// are reached (every other call needs a core or a renderer, which then never
// exist); they answer "none".
extern "C" {

unsigned long mpv_client_api_version(void)
{
    // 0 cannot be mistaken for a real version: libmpv keeps the major number above the low 16
    // bits, so 2.1 reads as 131073.
    return LibMpv::load() ? api().mpv_client_api_version() : 0;
}

mpv_handle *mpv_create(void)
{
    // libmpv itself answers null when it cannot make a core, so one null check in the caller
    // covers both cases.
    return LibMpv::load() ? api().mpv_create() : nullptr;
}

void mpv_free(void *data)
{
    // Null is let through without touching the table, so freeing a result that was never obtained
    // neither loads libmpv nor calls an unresolved pointer.
    if (data)
        api().mpv_free(data);
}

int mpv_command(mpv_handle *ctx, const char **args)
{
    return api().mpv_command(ctx, args);
}

int mpv_command_string(mpv_handle *ctx, const char *args)
{
    return api().mpv_command_string(ctx, args);
}

void mpv_free_node_contents(mpv_node *node)
{
    // What libmpv allocated has to be released by libmpv, hence a forwarded call and not a plain
    // free.
    api().mpv_free_node_contents(node);
}

int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    return api().mpv_get_property(ctx, name, format, data);
}

char *mpv_get_property_string(mpv_handle *ctx, const char *name)
{
    return api().mpv_get_property_string(ctx, name);
}

int64_t mpv_get_time_us(mpv_handle *ctx)
{
    // FramePacer subtracts this from a frame's target time, so it must come from libmpv's clock
    // and not from another one.
    return api().mpv_get_time_us(ctx);
}

int mpv_hook_add(mpv_handle *ctx, uint64_t reply_userdata, const char *name, int priority)
{
    return api().mpv_hook_add(ctx, reply_userdata, name, priority);
}

int mpv_hook_continue(mpv_handle *ctx, uint64_t id)
{
    // The id is the one delivered with the hook's event; libmpv holds the hooked step until this
    // call arrives.
    return api().mpv_hook_continue(ctx, id);
}

int mpv_initialize(mpv_handle *ctx)
{
    return api().mpv_initialize(ctx);
}

int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format)
{
    return api().mpv_observe_property(mpv, reply_userdata, name, format);
}

int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    return api().mpv_render_context_create(res, mpv, params);
}

void mpv_render_context_free(mpv_render_context *ctx)
{
    // Must run before mpv_terminate_destroy on the core the renderer was made for.
    api().mpv_render_context_free(ctx);
}

int mpv_render_context_get_info(mpv_render_context *ctx, mpv_render_param param)
{
    return api().mpv_render_context_get_info(ctx, param);
}

int mpv_render_context_render(mpv_render_context *ctx, mpv_render_param *params)
{
    return api().mpv_render_context_render(ctx, params);
}

void mpv_render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback,
                                            void *callback_ctx)
{
    // libmpv may call the callback from its own threads, so it should only pass a signal on and
    // leave rendering to the thread that owns the renderer.
    api().mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}

uint64_t mpv_render_context_update(mpv_render_context *ctx)
{
    return api().mpv_render_context_update(ctx);
}

int mpv_request_log_messages(mpv_handle *ctx, const char *min_level)
{
    return api().mpv_request_log_messages(ctx, min_level);
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    return api().mpv_set_option_string(ctx, name, data);
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data)
{
    return api().mpv_set_property_string(ctx, name, data);
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    api().mpv_set_wakeup_callback(ctx, cb, d);
}

void mpv_terminate_destroy(mpv_handle *ctx)
{
    api().mpv_terminate_destroy(ctx);
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    // The event belongs to libmpv and stays valid only until the next call on the same handle, so
    // anything needed longer has to be copied first.
    return api().mpv_wait_event(ctx, timeout);
}

} // extern "C"
