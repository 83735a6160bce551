#pragma once

#include <QString>

// The versions of the libmpv this process runs on and of the FFmpeg under it
// (one libmpv per process: the same library the player uses). Reading them
// needs no player and no stream.
struct MpvVersions
{
    // libmpv's "mpv-version", e.g. "mpv 0.35.1"; empty when libmpv could not answer.
    QString mpv;
    // libmpv's "ffmpeg-version", e.g. "5.1.8"; empty when libmpv could not answer.
    QString ffmpeg;
    // libmpv's client API version, known without a core, e.g. "2.1"; empty
    // when libmpv could not be loaded.
    QString clientApi;

    // "mpv 0.35.1"; "libmpv 2.1" (the client API) when mpv is empty.
    QString player() const;
    // player() followed by the FFmpeg version when both are known:
    // "mpv 0.35.1, FFmpeg 5.1.8".
    QString playerWithFFmpeg() const;

    // Asked of libmpv at the first call and kept for the run (the libraries
    // of a running process do not change). Any thread.
    static const MpvVersions &get();
};
