#pragma once

#include <QString>
#include <QtGlobal>

// One event of libmpv as a plain value: everything the player needs from it,
// copied out of libmpv's event before any other code runs (libmpv may reuse
// the event's memory at its next mpv_wait_event). Made by MpvSession, read by
// PlayerState; tests make them up.
struct MpvEvent
{
    enum class Type {
        StartFile,       // a playlist entry starts opening (entryId)
        FileLoaded,      // the entry has opened (live)
        PlaybackRestart, // playback began or resumed (the output fields)
        EndFile,         // the entry ended (entryId, reason, errorKind, error)
        PausedForCache,  // playback waits for the cache (value) or goes on (!value)
        Title,           // the entry's now-playing title (text; empty: none)
        OutputFailed,    // libmpv said an output could not start (video: which one)
        Idle,            // libmpv's idle state, read after a batch that reported a change (value)
    };
    enum class EndReason { Eof, Stop, Quit, Error, Redirect };
    enum class ErrorKind {
        None,
        Output,        // the audio or video output could not start
        UnknownFormat, // nothing libmpv knows how to play
        Other,         // not found, refused, broken, ...
    };

    Type type = Type::Idle;
    qint64 entryId = -1;
    EndReason reason = EndReason::Eof;
    ErrorKind errorKind = ErrorKind::None;
    int error = 0;      // EndFile: libmpv's error code (negative), 0 without an error
    bool value = false; // PausedForCache, Idle
    bool live =
        false; // FileLoaded: the entry has no end of its own (no length, or neither seekable nor sized)
    bool video = false; // OutputFailed: the video output (else the audio output)
    // PlaybackRestart: the entry's tracks and the outputs running for them,
    // read when the batch holding the event was read.
    bool audioTrack = false;
    bool videoTrack = false;
    bool audioOutput = false;
    bool videoOutput = false;
    QString text; // Title

    static MpvEvent startFile(qint64 id)
    {
        MpvEvent e;
        e.type = Type::StartFile;
        e.entryId = id;
        return e;
    }
    static MpvEvent fileLoaded(bool live)
    {
        MpvEvent e;
        e.type = Type::FileLoaded;
        e.live = live;
        return e;
    }
    static MpvEvent playbackRestart(bool audioTrack = true, bool audioOutput = true, bool videoTrack = false,
                                    bool videoOutput = false)
    {
        MpvEvent e;
        e.type = Type::PlaybackRestart;
        e.audioTrack = audioTrack;
        e.audioOutput = audioOutput;
        e.videoTrack = videoTrack;
        e.videoOutput = videoOutput;
        return e;
    }
    static MpvEvent endFile(qint64 id, EndReason reason, ErrorKind kind = ErrorKind::None, int error = 0)
    {
        MpvEvent e;
        e.type = Type::EndFile;
        e.entryId = id;
        e.reason = reason;
        e.errorKind = kind;
        e.error = error;
        return e;
    }
    static MpvEvent pausedForCache(bool paused)
    {
        MpvEvent e;
        e.type = Type::PausedForCache;
        e.value = paused;
        return e;
    }
    static MpvEvent title(const QString &text)
    {
        MpvEvent e;
        e.type = Type::Title;
        e.text = text;
        return e;
    }
    static MpvEvent outputFailed(bool video)
    {
        MpvEvent e;
        e.type = Type::OutputFailed;
        e.video = video;
        return e;
    }
    static MpvEvent idle(bool idle)
    {
        MpvEvent e;
        e.type = Type::Idle;
        e.value = idle;
        return e;
    }
};
