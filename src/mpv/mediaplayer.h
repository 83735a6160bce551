#pragma once

#include "core/playerstate.h"

#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class MpvSession;
class PictureSurface;
namespace AsxPlaylist {
class Fetch;
}

// The embedded media player: the picture area of the main window, playing one
// stream at a time with libmpv. A facade over three parts: MpvSession (the
// libmpv core and its events), PlayerState (what those events mean for the
// player) and the picture: MpvVideoWidget (OpenGL) or MpvRasterWidget
// (software), as pictureRenderer() decides.
//
// Operations: setURL (opens the stream and plays it by itself), stop(),
// setFullScreen(true), versionInfo(), and destroying the object (playback ends
// with it). The player has no controls or context menu of its own; it plays at
// volume 50, unmuted.
//
// Events: the signals of playerState(), the player's state machine, all on
// the user-interface thread through the event loop, never from inside the
// call that caused them (see PlayerState for exactly when each fires). For
// one stream:
// - OnOpenStateChange: the stream starts opening (also while an ASX playlist
//   is fetched), and again when it has opened.
// - OnBuffering(true): right after opening while playback has not begun, and
//   when playback stalls for the cache; OnBuffering(false) when playback begins
//   or resumes, followed at once by OnMediaChange.
// - OnMediaChange: also when the now-playing title changes while playing.
// - OnPlayerReconnect: a live network stream ended unexpectedly and is being
//   reopened; sent for each attempt. Attempts are bounded and spaced by a
//   growing delay (reconnectPolicy()); a successful reopen goes through the
//   opening events again.
// - OnDisconnect(result): a finite stream ended (result 0), or reopening a
//   live stream failed every attempt (result: libmpv's error code of the last
//   attempt, 0 when it ended without an error).
// - OnError: the player itself failed (audio or video output could not start,
//   libmpv could not be set up safely). When libmpv could not be set up,
//   nothing is sent until a stream is opened: each setURL then gives OnError.
// - OnMediaError: the stream could not be opened or played: a URL that is not a
//   network stream, not found, refused, an unknown format, nothing playable.
// - titleChanged: the now-playing title changed (empty when a new stream
//   starts or on stop).
// A good stream thus gives: open-state change, open-state change, buffering
// start, buffering end, media change. setURL and stop() drop events of the
// previous stream that have not been delivered yet; stop() itself sends none.
//
// Only network streams are played (Urls::streamUrl); text that needs escaping
// is escaped. ASX playlists are fetched (stop() abandons a fetch at once) and
// their first playable entry is played; .pls and .m3u are read by libmpv.
// libmpv runs without configuration files, scripts, youtube-dl or key
// bindings.
//
// Environment: ZIRKO_VIDEO_OUTPUT=null plays without a picture (no OpenGL);
// ZIRKO_AUDIO_OUTPUT=null discards the sound, ZIRKO_AUDIO_OUTPUT=pcm:<file>
// writes it to a WAV file, any other value names a libmpv audio output;
// ZIRKO_MPV_LOG=<level> prints libmpv's messages of that level and the events
// read to standard error; ZIRKO_HWDEC=<hwdec> (default auto-safe, "no" turns
// it off) is libmpv's hardware decoding where the picture is drawn by OpenGL
// (elsewhere it stays off, see MpvSession::allowHardwareDecoding). They are
// read when the player is created.
//
// Recording: startRecording(path) writes the stream that is playing to a file
// as it is received, without decoding it again (libmpv's stream-record: its
// packets go into a container chosen by the file's extension, which
// recordingExtension() gives for the stream). libmpv writes on a thread of its
// own and closes the file (writing the container's end) shortly after the
// recording ends; by the time the player is destroyed it has. A recording
// ends:
// - by stopRecording(), setURL(), stop() or destroying the player: no signal;
// - by itself, with recordingEnded(path, end) through the event loop: the
//   stream ended (StreamEnded: a reconnect opens it again without recording),
//   fewer than kRecordingReserveBytes are left on the file's disk (DiskFull;
//   checked twice a second) or libmpv could not open or write the file
//   (WriteError). Playback goes on; what was written stays.
//
// Don't delete the player from inside one of its signals; use deleteLater().
class MediaPlayer : public QWidget
{
    Q_OBJECT
public:
    using ReconnectPolicy = PlayerState::ReconnectPolicy;

    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    // Opens url and plays it when it opens. Replaces what was playing.
    void setURL(const QString &url);
    QString URL() const { return m_url; }
    // Ends playback; the picture goes black. Returns at once.
    void stop();
    // true: the picture fills the screen in a window of its own; Esc or a
    // double click brings it back here (as setFullScreen(false) does). Here a
    // picture smaller than the widget keeps its size and a larger one shrinks
    // to fit; in full screen it is scaled to the screen. The aspect is kept.
    void setFullScreen(bool on);
    bool fullScreen() const;
    // libmpv's version text, e.g. "mpv 0.35.1" (MpvVersions::player()).
    QString versionInfo() const;
    // The now-playing title of the current stream (ICY title or title tag).
    QString title() const;
    // libmpv's own volume of the player in percent, 0..100 (kVolume unless
    // set; kept for every stream that follows). The system's volume is the
    // sound server's and is never touched here.
    static constexpr int kVolume = 50;
    void setVolume(int percent);
    int volume() const { return m_volume; }

    // The state machine whose signals are the player's events (above); it
    // lives as long as the player. Drive the player through its own
    // operations (setURL, stop), not through the state machine's.
    PlayerState *playerState() const { return m_state; }

    void setReconnectPolicy(const ReconnectPolicy &policy);
    ReconnectPolicy reconnectPolicy() const;

    // A libmpv property of the running player (for diagnostics and tests);
    // an invalid QVariant when it is unavailable.
    QVariant mpvProperty(const QString &name) const;

    // The window the picture fills the screen in, while full screen (else null).
    QWidget *fullScreenWindow() const;

    enum class RecordingEnd { StreamEnded, DiskFull, WriteError };
    // Free space a recording leaves on its disk: below it, it ends (DiskFull).
    // The disk is looked at every kDiskCheckMs; the room kept grows with what
    // the stream can write meanwhile (recordingReserve()).
    static constexpr qint64 kRecordingReserveBytes = 256 * 1024;
    static constexpr int kDiskCheckMs = 250;
    // The free space below which a recording written at bytesPerSecond ends:
    // kRecordingReserveBytes and four checks' worth of the stream.
    static qint64 recordingReserve(qint64 bytesPerSecond);
    // The file name extension (the container) a recording of a stream of
    // libmpv's file-format is written in: "mp3", "aac", "ogg", "ts" (HLS and
    // MPEG-TS), "mkv" for the rest; empty for formats it cannot record
    // (webcam pictures: they carry no timestamps to record by).
    static QString recordingExtension(const QString &fileFormat);
    // The same for the stream that plays now; empty while none is open.
    QString recordingExtension() const;
    // Starts writing the stream that plays now to path (a file the caller has
    // made; libmpv writes it from the start). Ends the recording running
    // before. false when no stream is open or it cannot be recorded.
    bool startRecording(const QString &path);
    // Ends the recording (no signal); the file stays.
    void stopRecording();
    // The file being written; empty while none is.
    QString recordingPath() const { return m_recordPath; }

signals:
    void recordingEnded(const QString &path, MediaPlayer::RecordingEnd end);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Backend;

    // The libmpv core, made (and libmpv loaded) on first use.
    MpvSession *session() const;
    mutable MpvSession *m_session = nullptr;
    Backend *m_backend = nullptr;
    PlayerState *m_state = nullptr;
    void createPicture();

    QWidget *m_picture = nullptr;      // the stand-in, then m_video's widget
    PictureSurface *m_video = nullptr; // made when the first stream is opened
    void clearPicture();
    mutable bool m_wantsPicture = false;
    QWidget *m_fullScreenWindow = nullptr;
    QString m_url; // as set
    int m_volume = kVolume;
    QTimer m_retryTimer;
    AsxPlaylist::Fetch *m_fetch = nullptr;

    QString m_recordPath;
    QTimer m_diskWatch;
    qint64 m_recordedBytes = 0; // the file's size at the last check
    void endRecording(RecordingEnd end);
    void watchDisk();
};
