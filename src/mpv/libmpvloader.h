#pragma once

// libmpv is loaded at run time, not when the program starts: with FFmpeg and
// the rest below it, it is some 180 shared libraries that the first picture
// of the program does not need. The adapter's own calls to libmpv's functions
// (mpv_create, mpv_render_context_render, ...) go to stand-ins that load the
// library on their first use and then call into it; where it cannot be loaded
// mpv_create gives no core, which the player reports as it reports any libmpv
// that could not be set up (OnError on each stream), and the versions read
// empty.
//
// The file loaded is libmpv's run-time name as the build found it
// (ZIRKO_LIBMPV_SONAME, e.g. "libmpv.so.2"), looked up the loader's usual way.
namespace LibMpv {

// Loads libmpv now, on the calling thread, if it is not loaded yet; whether it
// is there. Any thread; a second caller waits for the first.
bool load();

// Starts loading libmpv on a thread of its own and returns at once, so that
// the first stream does not wait for it. Called by the program right after its
// main window has been painted the first time.
void loadInBackground();

} // namespace LibMpv
