#pragma once

// The PulseAudio client library is loaded when the sound server is first
// asked (the volume's first connection, a mute), not when the program starts:
// with the sound-file codecs below it, it is a dozen libraries that the first
// picture does not need. The sound adapters' own calls (pa_context_new,
// pa_threaded_mainloop_start, ...) go to stand-ins that load the library on
// their first call and then call into it. Where it cannot be loaded the main
// loops and contexts are never made, which the adapters report as they report
// no sound server.
//
// The file loaded is the client library's run-time name as the build found it
// (ZIRKO_LIBPULSE_SONAME, e.g. "libpulse.so.0").
namespace LibPulse {

// Loads the library now, on the calling thread, if it is not loaded yet;
// whether it is there. Any thread; a second caller waits for the first.
bool load();

} // namespace LibPulse
