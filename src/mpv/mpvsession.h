#pragma once

#include "core/mpvevent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

struct mpv_handle;

// One libmpv player core, without any widget: owns the mpv_handle, sets it up
// with the safe options, and hands libmpv's events on as MpvEvent values.
//
// Set-up: no configuration files, scripts, youtube-dl hook, key bindings,
// unsafe playlists or terminal; idle when nothing plays; volume 50, unmuted;
// loudness levelled when Options::evenLoudness is set.
// The outputs come from Options (by default from the environment: see
// Options::fromEnvironment). isValid() is false when libmpv could not be
// created, refused an option, or did not take the safe settings; such a
// session plays nothing.
//
// Thread: created, used and destroyed on one thread with an event loop (the
// user-interface thread). libmpv wakes the session from its own threads; the
// wake-up becomes a queued call of drain() on the session's thread.
//
// events(batch) fires on that thread from drain(), once per batch of events
// read at once. Each event's data is copied into the batch before the signal
// is emitted, so a slot never sees libmpv's memory. Read after the batch (and
// put into it before it is emitted): the idle state as a last Idle event when
// the batch reported a change of it, and the tracks and outputs into each
// PlaybackRestart. drain() is never re-entered: a wake-up while a batch is
// being handed on (a slot that runs a nested event loop) only marks that more
// may have come, and the session reads again, queued, once the batch is done.
//
// The renderer (MpvVideoWidget) draws for handle(); it must be freed before
// the session is destroyed.
class MpvSession : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // "libmpv" draws through the render API; "null" plays without a picture.
        QByteArray videoOutput = "libmpv";
        // Empty: libmpv's default; "null"; "pcm:<file>" writes a WAV file; any
        // other value names a libmpv audio output.
        QByteArray audioOutput;
        // Level of libmpv's messages printed to standard error (with every
        // event read); empty prints nothing.
        QByteArray logLevel;
        // libmpv's hardware decoding once allowHardwareDecoding() is called
        // (one of hardwareDecodings()); until then hwdec is "no".
        QByteArray hwdec = "auto-safe";
        // Levels the loudness of what plays (kEvenLoudnessFilter).
        bool evenLoudness = false;

        // ZIRKO_VIDEO_OUTPUT=null, ZIRKO_AUDIO_OUTPUT, ZIRKO_MPV_LOG=<level>,
        // ZIRKO_HWDEC=<hwdec> (case-insensitive; a value not in
        // hardwareDecodings() is reported on standard error and the default,
        // auto-safe, is used); evenLoudness from the installation's setting
        // ZIRKO_LOUDNESS (Settings::instance()).
        static Options fromEnvironment();
    };

    // libmpv's audio filter that levels loudness: FFmpeg's dynamic audio
    // normaliser bringing every stream to about -18 LUFS (an RMS of 0.12),
    // raising it by at most 20 dB so that the quiet between programmes does
    // not become a hiss. Its gain follows 50 ms frames smoothed over seven, so
    // it holds back only about 0.35 s of sound: at most that much more time to
    // first sound, and none measurable on an MP3 stream, which libmpv reads
    // further ahead than that before it starts playing. Smoothing
    // over a second (200 ms frames, five of them) added 0.65 s to it on a
    // stream sent without a first burst, FFmpeg's filter that measures by the
    // broadcast standard (loudnorm) 2.6 s.
    static constexpr const char *kEvenLoudnessFilter = "lavfi=[dynaudnorm=f=50:g=7:r=0.12:m=10]";

    // The hwdec values ZIRKO_HWDEC accepts: "no", libmpv's safe automatic
    // choice "auto-safe", "auto", "auto-copy", and the Linux decoders with
    // their copy-back forms (vaapi, vdpau, nvdec, cuda, drm, vulkan).
    static const QList<QByteArray> &hardwareDecodings();

    explicit MpvSession(const Options &options, QObject *parent = nullptr);
    ~MpvSession() override;

    bool isValid() const { return m_valid; }
    // Null when libmpv could not be created.
    mpv_handle *handle() const { return m_mpv; }
    bool drawsPicture() const { return m_options.videoOutput != "null"; }

    // loadfile url replace. Returns the playlist entry id of the new entry
    // (0 when it cannot be read), or -1 when libmpv refused the command.
    qint64 load(const QString &url);
    // Ends playback (libmpv goes idle).
    void stop();
    // mpv commands and properties by their text names; failures are ignored.
    void command(const char *text);
    void setProperty(const char *name, const char *value);
    // The picture is drawn by a GPU (the OpenGL picture): from the next
    // stream on libmpv decodes with hwdec=Options::hwdec, where a hardware
    // decoder exists (where none does, libmpv decodes on the CPU as before).
    // Not called, hwdec stays "no": on the software picture and without a
    // picture the frames would have to be copied back from the GPU, which
    // costs more than decoding on the CPU saves.
    void allowHardwareDecoding();

    // A property as a QVariant (maps and lists for nodes); invalid when unavailable.
    QVariant property(const QString &name) const;

    // Whether libmpv's read-back settings are the safe ones: ytdl,
    // load-scripts and config all false.
    static bool safeSettings(const QVariantMap &readBack);

    // Reads every event libmpv has ready and emits them as one batch. Called
    // queued on each wake-up; calling it directly is harmless.
    void drain();

signals:
    void events(const QList<MpvEvent> &batch);
    // libmpv's stream recorder could not open or write its file (an error
    // message of its "recorder" part; not the ones about closing a file).
    // Emitted from drain() while the batch is read, before events().
    void recorderFailed(const QString &message);

private:
    bool setUp();
    QList<MpvEvent> readBatch();
    bool entryLoaded() const;
    bool sizeUp(); // whether the entry held before playing is live
    void copyEvent(const void *event, QList<MpvEvent> &batch, bool &idleChanged);

    Options m_options;
    mpv_handle *m_mpv = nullptr;
    bool m_valid = false;
    bool m_draining = false;
    bool m_wokenWhileDraining = false;
    bool m_printEvents = false;
    bool m_preloadedLive = false; // the entry being opened, as sized up before it played
};
