#include "core/runtimelibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

struct LoadHold
{
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::thread::id holder;
};

LoadHold &loadHold()
{
    static LoadHold hold;
    return hold;
}

} // namespace

namespace RuntimeLibrary {

bool waitWhileHeld(const std::atomic<bool> &stop)
{
    LoadHold &h = loadHold();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (stop)
        return false;
    if (!h.held || h.holder == std::this_thread::get_id())
        return true;
    // stop is set outside the lock, but the waker takes the lock before it
    // notifies: the change is never missed between the test and the wait.
    if (h.released.wait_for(lock, std::chrono::milliseconds(kMaxHoldMs), [&] { return !h.held || stop; }))
        return !stop;
    // Nobody ended it in time: it holds no other load either.
    h.held = false;
    lock.unlock();
    h.released.notify_all();
    return !stop;
}

void waitWhileHeld()
{
    static const std::atomic<bool> never{false};
    waitWhileHeld(never);
}

void wakeWaiters()
{
    LoadHold &h = loadHold();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
    }
    h.released.notify_all();
}

void holdLoads()
{
    LoadHold &h = loadHold();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.held = true;
    h.holder = std::this_thread::get_id();
}

void releaseLoads()
{
    LoadHold &h = loadHold();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.held = false;
    }
    h.released.notify_all();
}

bool open(const char *soname, const Symbol *symbols, int count)
{
    // Local: nothing else in the process is to bind to the library's symbols
    // (the stand-ins carry the same names).
    void *lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "zirko: %s\n", dlerror());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        *symbols[i].slot = dlsym(lib, symbols[i].name);
        if (!*symbols[i].slot) {
            // An older library without one of them: treated as none at all.
            fprintf(stderr, "zirko: %s lacks %s\n", soname, symbols[i].name);
            for (int j = 0; j < count; ++j)
                *symbols[j].slot = nullptr;
            return false;
        }
    }
    return true;
}

} // namespace RuntimeLibrary
