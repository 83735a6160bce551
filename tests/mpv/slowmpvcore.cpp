// Preloaded into the player tests to play the part of a busy machine: each
// time libmpv's core thread starts another thread (it opens every stream on
// a thread of its own), the core thread stops for a moment right after, as if
// the scheduler had taken the processor from it there. Meanwhile a stream that
// fails at once (a refused port, a 503) has failed, and libmpv goes from idle
// back to idle within one turn of its core: what the player must still notice.
//   LD_PRELOAD=libzirko_slow_mpv_core.so tst_player_adapter
// ZIRKO_SLOW_CORE_MS sets the pause (default 20 ms).
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace {

bool onMpvCoreThread()
{
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return false;
    return std::strstr(name, "mpv") && std::strstr(name, "core");
}

int pauseMs()
{
    const char *value = std::getenv("ZIRKO_SLOW_CORE_MS");
    return value ? std::atoi(value) : 20;
}

using CreateFn = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                              void *arg)
{
    static const auto real = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
    const int result = real(thread, attr, start, arg);
    if (result == 0 && onMpvCoreThread())
        usleep(useconds_t(pauseMs()) * 1000);
    return result;
}
