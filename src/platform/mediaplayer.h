#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

struct mpv_handle;
struct mpv_event;
class MpvVideoWidget;
namespace MpvAsx {
class Fetch;
}

// The embedded media player: the picture area of the main window, playing one
// stream at a time with libmpv.
//
// Operations: setURL (opens the stream and plays it by itself), stop(),
// setFullScreen(true), versionInfo(), and destroying the object (playback ends
// with it). The player has no controls or context menu of its own; it plays at
// volume 50, unmuted.
//
// Events (signals). All of them come on the user-interface thread through the
// event loop, never from inside the call that caused them. For one stream:
// - OnOpenStateChange: the stream starts opening, and again when it has opened.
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
//   libmpv could not be set up safely).
// - OnMediaError: the stream could not be opened or played: a URL that is not a
//   network stream, not found, refused, an unknown format, nothing playable.
// A good stream thus gives: open-state change, open-state change, buffering
// start, buffering end, media change. setURL and stop() drop events of the
// previous stream that have not been delivered yet; stop() itself sends none.
//
// Only network streams are played (Shell::isStreamUrl). ASX playlists are
// fetched and their first playable entry is played; .pls and .m3u are read by
// libmpv. libmpv runs without configuration files, scripts, youtube-dl or key
// bindings.
//
// Environment: ZIRKO_VIDEO_OUTPUT=null plays without a picture (no OpenGL);
// ZIRKO_AUDIO_OUTPUT=null discards the sound, ZIRKO_AUDIO_OUTPUT=pcm:<file>
// writes it to a WAV file, any other value names a libmpv audio output;
// ZIRKO_MPV_LOG=<level> prints libmpv's messages of that level to standard
// error. They are read when the player is created.
//
// Don't delete the player from inside one of its signals; use deleteLater().
class MediaPlayer : public QWidget
{
    Q_OBJECT
public:
    // The NewState of OnOpenStateChange.
    enum OpenState { MediaOpening = 1, MediaOpen = 2 };

    struct ReconnectPolicy
    {
        int attempts = 5;        // reopen attempts after a live stream ended
        int firstDelayMs = 1000; // delay before the first attempt; doubles each time
        int maxDelayMs = 16000;  // longest delay between attempts
    };

    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    // Opens url and plays it when it opens. Replaces what was playing.
    void setURL(const QString &url);
    QString URL() const { return m_url; }
    // Ends playback; the picture goes black.
    void stop();
    // true: the picture fills the screen in a window of its own; Esc or a
    // double click brings it back here (as setFullScreen(false) does).
    void setFullScreen(bool on);
    bool fullScreen() const;
    // libmpv's version text, e.g. "mpv 0.35.1".
    QString versionInfo() const;
    // The now-playing title of the current stream (ICY title or title tag).
    QString title() const { return m_title; }

    void setReconnectPolicy(const ReconnectPolicy &policy) { m_policy = policy; }
    ReconnectPolicy reconnectPolicy() const { return m_policy; }

    // A libmpv property of the running player (for diagnostics and tests);
    // an invalid QVariant when it is unavailable.
    QVariant mpvProperty(const QString &name) const;

    // Whether libmpv's read-back settings are the safe ones: ytdl, load-scripts
    // and config all off. The player checks this after set-up; a player that
    // fails it is not used (OnError).
    static bool safeSettings(const QVariantMap &readBack);

    // The window the picture fills the screen in, while full screen (else null).
    QWidget *fullScreenWindow() const;

signals:
    void OnOpenStateChange(int newState);
    void OnDisconnect(int result);
    void OnBuffering(bool start);
    void OnError();
    void OnMediaChange();
    void OnMediaError();
    void OnPlayerReconnect();
    // The now-playing title changed (empty when a new stream starts or on stop).
    void titleChanged(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome { None, Error, PlayerError, Disconnect, Reconnect, CheckPlaylist, WaitForPicture };

    bool setUp();
    void fail();
    void post(void (MediaPlayer::*signal)());
    void newSession();
    void play(const QString &url);
    void load(const QString &url);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleEndOfEntry();
    void handleIdle();
    void handleLog(const QString &text);
    bool outputFailed() const;
    void playerFailed();
    void scheduleReconnect(int error);
    void reconnect();
    void fetchPlaylist(const QUrl &url);
    void playlistFetched(bool ok, const QByteArray &body, const QByteArray &contentType);
    void updateTitle(const QString &title);
    void resetTitle();
    void beginPlaying();
    void endBuffering();
    void renderContextCreated();

    mpv_handle *m_mpv = nullptr;
    bool m_ok = false;
    QWidget *m_picture = nullptr;
    MpvVideoWidget *m_video = nullptr;
    QWidget *m_fullScreenWindow = nullptr;

    QString m_url;       // as set
    QString m_streamUrl; // what libmpv plays (an ASX entry, or m_url)
    quint64 m_generation = 0;
    bool m_active = false;       // a stream is wanted (setURL without a later stop)
    qint64 m_firstEntryId = -1;  // playlist entries of this stream have ids from here on
    bool m_entryCurrent = false; // the entry libmpv is at belongs to this stream
    bool m_loaded = false;       // FILE_LOADED seen for the current entry
    bool m_playing = false;      // playback began for the current entry
    bool m_buffering = false;    // OnBuffering(true) sent without its end
    bool m_startPending = false; // playback began; told after the current batch of events
    bool m_idleChanged = false;  // libmpv may have gone idle; read after the current batch
    bool m_live = false;         // the current entry is a live stream
    bool m_everPlayed = false;   // some entry of this stream played
    bool m_reconnecting = false; // between OnPlayerReconnect and a successful reopen
    bool m_playlistChecked = false;
    bool m_videoWaiting = false;       // video could not start: the picture was never shown
    bool m_reloadWhenDrawable = false; // reopen once the picture has a renderer
    int m_playlistDepth = 0;
    int m_attempts = 0;
    int m_lastError = 0;
    Outcome m_pending = Outcome::None;
    QString m_title;
    ReconnectPolicy m_policy;
    QTimer m_retryTimer;
    MpvAsx::Fetch *m_fetch = nullptr;
};
