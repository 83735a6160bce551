#pragma once

#include <atomic>

// Shared libraries that the program loads when it first needs them rather
// than when it starts (libcurl, PulseAudio, libmpv): each pulls in dozens of
// libraries of its own, and the dynamic loader would otherwise map, relocate
// and initialise all of them before the first picture of the program. Each
// adapter defines stand-ins with the library's own function names that load
// the library on their first call and then call into it.
//
// Any thread.
namespace RuntimeLibrary {

struct Symbol
{
    const char *name;
    void **slot;
};

// Opens soname (looked up the dynamic loader's usual way, its symbols kept
// local to it so the stand-ins do not bind to themselves) and resolves every
// symbol into its slot. All or nothing: when the library is missing or lacks
// one of them, every slot is left null, the reason goes to standard error and
// the answer is false. The library stays loaded for the rest of the run.
bool open(const char *soname, const Symbol *symbols, int count);

template <int N> bool open(const char *soname, const Symbol (&symbols)[N])
{
    return open(soname, symbols, N);
}

// The table of a loader (see ZIRKO_RUNTIME_TABLE below), filled on the first
// call from any thread and kept for the run; setUp, when given, runs once
// right after the library has loaded, and its false marks the table not ok.
//
// While loads are held, a thread other than the holder's that asks for a
// table not yet filled waits until they are released, at most kMaxHoldMs
// (then the hold ends for every thread): a transfer started before the
// program's first picture loads libcurl after it rather than competing with
// it for the dynamic loader and the processor. It waits before the table's
// one-time set-up, not inside it: the holding thread asking for the same
// table meanwhile fills it itself at once, where it would otherwise wait for
// that set-up, which would wait for the hold only the holder can end.
template <typename Table> const Table &loadOnce(const char *soname, bool (*setUp)(Table &) = nullptr);

constexpr int kMaxHoldMs = 3000;
void holdLoads();
void releaseLoads();
// Returns at once on the holder's thread or when nothing is held.
void waitWhileHeld();
// The same for a thread that may be called off meanwhile: false, at once,
// once stop is true (the hold stays as it is), else true when the wait is
// over. Whoever sets stop calls wakeWaiters() right after.
bool waitWhileHeld(const std::atomic<bool> &stop);
void wakeWaiters();

template <typename Table> const Table &loadOnce(const char *soname, bool (*setUp)(Table &))
{
    static std::atomic<bool> filled{false};
    const bool wasFilled = filled.load(std::memory_order_acquire);
    if (!wasFilled)
        waitWhileHeld();
    static const Table table = [&] {
        Table t;
        if (t.open(soname) && setUp && !setUp(t))
            t.ok = false;
        return t;
    }();
    if (!wasFilled)
        filled.store(true, std::memory_order_release);
    return table;
}

} // namespace RuntimeLibrary

// A loader's function table: ZIRKO_RUNTIME_TABLE(Api, FUNCTIONS) declares
// struct Api with a member per function of the list FUNCTIONS (FUNCTIONS(F)
// gives F(name) for each), of that function's own type, the flag ok, and
// open(soname), which fills the table as open() above does.
#define ZIRKO_RUNTIME_MEMBER(name) decltype(&::name) name = nullptr;
#define ZIRKO_RUNTIME_SLOT(name) RuntimeLibrary::Symbol{#name, reinterpret_cast<void **>(&name)},
#define ZIRKO_RUNTIME_TABLE(Table, FUNCTIONS)                                                                \
    struct Table                                                                                             \
    {                                                                                                        \
        FUNCTIONS(ZIRKO_RUNTIME_MEMBER)                                                                      \
        bool ok = false;                                                                                     \
        bool open(const char *soname)                                                                        \
        {                                                                                                    \
            const RuntimeLibrary::Symbol symbols[] = {FUNCTIONS(ZIRKO_RUNTIME_SLOT)};                        \
            ok = RuntimeLibrary::open(soname, symbols);                                                      \
            return ok;                                                                                       \
        }                                                                                                    \
    };
