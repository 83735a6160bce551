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

void waitWhileHeld()
{
    LoadHold &h = loadHold();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (!h.held || h.holder == std::this_thread::get_id())
        return;
    if (h.released.wait_for(lock, std::chrono::milliseconds(kMaxHoldMs), [&h] { return !h.held; }))
        return;
    // Nobody ended it in time: it holds no other load either.
    h.held = false;
    lock.unlock();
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
