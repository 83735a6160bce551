#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

// The system's sound settings, reached through the sound server (PulseAudio, or
// PipeWire speaking its protocol). The "wave output device" is the server's
// default sink; it is followed when the default changes.
//
// Volumes are 16-bit levels per channel, 0..65535, where 65535 is the sink's
// normal full volume (100 %). A sink volume v shows as
// min(65535, round(v * 65535 / PA_VOLUME_NORM)); a level w is written as
// round(w * PA_VOLUME_NORM / 65535), so a level written and read back is the
// same level.

// The default sink's volume as a left and a right level.
//
// The object talks to the server on a thread of its own and delivers every
// result on the thread it lives on (the user-interface thread), through queued
// calls; all its functions are called on that thread. It does not poll: it
// subscribes to the server's sink and server events.
//
// Left and right are the sink's front-left and front-right channels; a mono
// sink gives its one channel as both. With no server, or a server without a
// sink, the volume is "off": isAvailable() is false, both levels read 0 and
// setVolume does nothing. While off, a new connection is tried every few
// seconds.
class WaveVolume : public QObject
{
    Q_OBJECT

public:
    explicit WaveVolume(QObject *parent = nullptr);
    ~WaveVolume() override;

    bool isAvailable() const { return m_available; }
    quint16 left() const { return m_left; }
    quint16 right() const { return m_right; }
    // The default sink's mute switch, as last read (false while off).
    bool isMuted() const { return m_muted; }

    // Sets every channel of the default sink to level. Returns at once; the
    // change comes back as volumeChanged once the server has applied it.
    // Ignored while the volume is off.
    void setVolume(quint16 level);

    // The conversions between the server's volume values and levels.
    static quint16 toLevel(quint32 sinkVolume);
    static quint32 fromLevel(quint16 level);

signals:
    // The levels changed, wherever the change was made (by this object, another
    // program, the default sink being replaced, the server going away: 0, 0).
    // Also sent once for the first reading after the object was created.
    void volumeChanged(quint16 left, quint16 right);
    // The sink's mute switch changed, wherever the change was made.
    void mutedChanged(bool muted);

private:
    struct Backend;
    struct Reading
    {
        bool available = false;
        QByteArray sinkName;
        int channels = 0;
        quint16 left = 0;
        quint16 right = 0;
        bool muted = false;
    };

    void connectToServer();
    void apply(quint64 generation, const Reading &reading);
    void lost(quint64 generation);

    std::unique_ptr<Backend> m_backend;
    quint64 m_generation = 0;
    bool m_reported = false;
    bool m_available = false;
    bool m_muted = false;
    quint16 m_left = 0;
    quint16 m_right = 0;
    QByteArray m_sinkName;
    int m_channels = 0;
};

// The master mute of the speakers: the default sink's mute switch.
namespace MasterMute {

// Sets the default sink's mute to mute, every call, also when it is already so.
// Synchronous: it returns when the server has applied the value, blocking the
// calling thread for at most about 2 seconds. On failure it throws Failure with
// the text "SetMasterMuteValue failure, multimedia system error #N", where N is
// the sound server's error code (never 0): for example 6 when no server can be
// reached, 5 when there is no default sink, 8 when the server did not answer in
// time.
void SetMasterMuteValue(bool mute);

} // namespace MasterMute
