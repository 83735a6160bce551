#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

// The wake-up alarm's own sound, for a channel that does not come on air: a
// tone the program makes itself (three short beeps at 880 Hz a second, over
// and over) played through the sound server's default sink with the
// PulseAudio client (PipeWire speaks it too). It never changes the sink's
// volume or mute.
//
// start() and stop() return at once; the server is reached on a thread of its
// own. failed() is queued to the thread the object lives on (the
// user-interface thread), once a start, when no server takes the tone. All
// functions are called on that thread.
class AlarmTone : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRate = 44100; // frames a second, one channel, signed 16-bit

    explicit AlarmTone(QObject *parent = nullptr);
    ~AlarmTone() override;

    // Starts the tone from its beginning (again, when it plays).
    void start();
    void stop();
    bool isPlaying() const { return m_backend != nullptr; }

    // The tone's samples from frame first on (the pattern repeats each second).
    static void fill(int16_t *samples, std::size_t count, std::uint64_t first);

signals:
    void failed();

private:
    struct Backend;
    void lost(quint64 generation);

    std::unique_ptr<Backend> m_backend;
    quint64 m_generation = 0;
};
