#pragma once

#include "core/mpvevent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// What the player state machine asks of the player around it. Every call comes
// on the state machine's thread, from inside one of its operations; none of
// them may call back into the state machine.
class PlayerBackend
{
public:
    virtual ~PlayerBackend() = default;
    // Whether libmpv was set up (safely); without it nothing can play.
    virtual bool usable() const = 0;
    // Opens url in libmpv in place of whatever plays. Returns the playlist
    // entry id libmpv gave it (entries with this id or higher belong to it,
    // including those a playlist behind it expands to), or -1 when libmpv
    // refused the command.
    virtual qint64 load(const QString &url) = 0;
    // Ends playback in libmpv (it goes idle).
    virtual void stopPlayback() = 0;
    // Starts fetching an ASX playlist; the answer comes later as
    // PlayerState::playlistFetched. Replaces a fetch still running.
    virtual void fetchPlaylist(const QUrl &url) = 0;
    // Abandons a running fetch at once; its answer never comes.
    virtual void cancelPlaylistFetch() = 0;
    // After delayMs, PlayerState::retryDue is to be called (once). Replaces a
    // retry still waiting.
    virtual void scheduleRetry(int delayMs) = 0;
    virtual void cancelRetry() = 0;
    // Whether there is a renderer the picture can be drawn into (true when
    // the player runs without a picture).
    virtual bool canDraw() const = 0;
    // Takes the video track again (it was dropped for want of a renderer).
    virtual void selectVideo() = 0;
    // Restarts the video output of the entry that plays (a new renderer).
    virtual void reloadVideo() = 0;
};

// The player's state machine: turns libmpv's events (as MpvEvent values) into
// the seven player events and decides what the player does next (reopen a cut
// stream after a delay, fetch an ASX playlist, give up). It knows neither
// libmpv nor widgets; MediaPlayer feeds it from MpvSession, tests feed it
// made-up event sequences.
//
// Thread: the thread that owns it (the user-interface thread), for every call
// and every signal. Signals are emitted either
// - directly from handle()/endOfBatch()/retryDue()/playlistFetched()/
//   pictureReady(), which are themselves called from the event loop, or
// - queued (through the event loop, after the call returned) for what is
//   known at once: OnError from open() when libmpv is not
//   usable, OnMediaError from open() for a URL that is not a network stream
//   and whenever libmpv refuses to load one, and
//   OnOpenStateChange(MediaOpening) from open() when an ASX playlist is
//   fetched first.
// open() and stop() never emit, and drop every signal of the stream before
// them that has not been delivered yet (titleChanged(QString()) excepted).
// A slot may call open() or stop() from inside any signal; the machine then
// stops handling the stream that signal was about.
//
// For one stream:
// - OnOpenStateChange(MediaOpening): an entry starts opening (START_FILE),
//   or an ASX playlist is fetched for the URL; (MediaOpen) when the entry
//   has opened (FILE_LOADED), followed at once by OnBuffering(true).
// - OnBuffering(true): also when playback stalls for the cache while playing;
//   OnBuffering(false) when playback begins (the first PLAYBACK_RESTART, once
//   the outputs are known to run: at the end of that batch, or at the entry's
//   end when it ends in the same batch) or resumes, followed at once by
//   OnMediaChange.
// - OnMediaChange: also when the now-playing title replaces another one while
//   playing.
// - OnPlayerReconnect: a live entry that played ended (or a reopen failed) and
//   a reopen is scheduled after a growing delay; sent for each attempt.
// - OnDisconnect(result): a finite entry that played ended (0), or the
//   reopen attempts ran out (libmpv's error code of the last one, 0 without).
// - OnError: an output could not start.
// - OnMediaError: the stream could not be opened or played.
// - titleChanged: the now-playing title differs from the last one sent.
// Whether an entry's end means reconnect, disconnect or media error is decided
// when libmpv reports it is idle, since a playlist may still go on with its
// next entry.
class PlayerState : public QObject
{
    Q_OBJECT
public:
    enum OpenState { MediaOpening = 1, MediaOpen = 2 };

    enum class State {
        Idle,             // nothing wanted: at start, after stop()
        FetchingPlaylist, // an ASX playlist is being fetched
        Opening,          // libmpv opens an entry, or is between entries
        Buffering,        // the entry opened; playback has not begun, or stalled
        Playing,          // on air
        Reconnecting,     // waiting to reopen a cut stream
        Ended,            // OnDisconnect sent
        Failed,           // OnError or OnMediaError sent
    };
    Q_ENUM(State)

    struct ReconnectPolicy
    {
        int attempts = 5;        // reopen attempts after a live stream ended
        int firstDelayMs = 1000; // delay before the first attempt; doubles each time
        int maxDelayMs = 16000;  // longest delay between attempts
    };

    explicit PlayerState(PlayerBackend *backend, QObject *parent = nullptr);

    State state() const { return m_state; }
    // Reopen attempts made since the stream last played.
    int attempts() const { return m_attempts; }
    QString title() const { return m_title; }

    void setReconnectPolicy(const ReconnectPolicy &policy) { m_policy = policy; }
    ReconnectPolicy reconnectPolicy() const { return m_policy; }

    // Plays the stream url names, replacing what was wanted before. Only
    // network streams are opened (Urls::streamUrl, which also escapes what
    // needs it); anything else stops libmpv and gives OnMediaError. An http(s)
    // URL whose path ends in ".asx" is fetched and its first playable entry
    // played.
    void open(const QString &url);
    // Nothing is wanted any more; libmpv is stopped.
    void stop();

    // libmpv's events, in the order libmpv gave them; endOfBatch() after the
    // last event of each batch read at once.
    void handle(const MpvEvent &event);
    void endOfBatch();
    void handleBatch(const QList<MpvEvent> &events);

    // The delay asked for by PlayerBackend::scheduleRetry has passed.
    void retryDue();
    // The answer to PlayerBackend::fetchPlaylist.
    void playlistFetched(bool ok, const QByteArray &body, const QByteArray &contentType);
    // A renderer for the picture has been made (first showing, or a new GL
    // context).
    void pictureReady();

signals:
    void OnOpenStateChange(int newState);
    void OnDisconnect(int result);
    void OnBuffering(bool start);
    void OnError();
    void OnMediaChange();
    void OnMediaError();
    void OnPlayerReconnect();
    void titleChanged(const QString &title);

private:
    enum class Outcome {
        None,
        MediaError,
        PlayerError,
        Disconnect,
        Reconnect,
        CheckPlaylist,
        WaitForPicture
    };

    bool active() const;
    bool loaded() const
    {
        return m_entryCurrent && (m_state == State::Buffering || m_state == State::Playing);
    }
    void newSession();
    void post(std::function<void()> emitter);
    void play(const QString &url);
    void load(const QString &url);
    void onStartFile(const MpvEvent &event);
    void onFileLoaded(const MpvEvent &event);
    void onPlaybackRestart(const MpvEvent &event);
    void onEndFile(const MpvEvent &event);
    void onIdle();
    void onOutputFailed(const MpvEvent &event);
    void playerFailed();
    void beginPlaying();
    void endBuffering();
    void scheduleReconnect();
    void fetchPlaylist(const QUrl &url);
    void finish(State state, void (PlayerState::*signal)());
    void updateTitle(const QString &title);
    void resetTitle();

    PlayerBackend *m_backend;
    ReconnectPolicy m_policy;
    State m_state = State::Idle;
    quint64 m_generation = 0; // grows with each open() and stop(): a slot started something new

    QString m_streamUrl;          // what libmpv plays (an ASX entry, or the URL opened)
    qint64 m_firstEntryId = -1;   // libmpv's playlist entries of this stream have ids from here on
    bool m_entryCurrent = false;  // the entry libmpv is at belongs to this stream
    bool m_entryPlayed = false;   // playback began for the current entry
    bool m_entryLive = false;     // the current entry is a live stream
    bool m_startPending = false;  // playback began; told at the end of the batch
    bool m_outputsRunning = true; // at the pending start: the outputs for the tracks run
    bool m_playlistChecked = false;
    bool m_videoWaiting = false;       // video could not start: no renderer yet
    bool m_reloadWhenDrawable = false; // reopen once there is a renderer
    Outcome m_pending = Outcome::None; // what the entry's end means, done when libmpv is idle
    int m_playlistDepth = 0;
    int m_attempts = 0;
    int m_lastError = 0;
    QString m_title;
};
