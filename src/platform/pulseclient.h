#pragma once

#include <pulse/pulseaudio.h>

// One connection to the sound server on a threaded main loop of its own, as
// the sound adapters use it (WaveVolume, AlarmTone). Its callbacks run on
// the loop's thread. Made and destroyed on the owner's thread; destroying it
// stops the loop first, so no callback runs while it is taken apart. An owner
// with objects of its own on the connection (a stream) calls stopLoop() and
// releases them before this is destroyed.
struct PulseClient
{
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;

    PulseClient() = default;
    PulseClient(const PulseClient &) = delete;
    PulseClient &operator=(const PulseClient &) = delete;
    ~PulseClient();

    // Connects as the program ("ZIRKO!", no server started on demand) with
    // onState as the context's state callback and starts the loop; false
    // when no connection attempt could even start.
    bool start(pa_context_notify_cb_t onState, void *userdata);
    // Stops the loop's thread; nothing runs on it afterwards. Idempotent.
    void stopLoop();

private:
    bool m_running = false;
};
