#pragma once

#include <QString>

// The media player's version text as the about window shows it: libmpv's
// version followed by the FFmpeg version it runs on, "mpv 0.35.1, FFmpeg
// 5.1.8". It is the same library the main window's player uses (one libmpv per
// process); reading it needs no player window and no stream.
namespace PlayerVersion {

// Asked of libmpv at the first call and kept for the run (the libraries of a
// running process do not change). When libmpv cannot answer, "libmpv" and its
// client API version ("libmpv 2.0"). User-interface thread.
QString versionInfo();

} // namespace PlayerVersion
