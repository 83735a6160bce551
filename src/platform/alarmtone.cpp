#include "platform/alarmtone.h"

#include "platform/pulseclient.h"

#include <QMetaObject>
#include <cmath>
#include <numbers>
#include <pulse/pulseaudio.h>
#include <vector>

namespace {

constexpr double kFrequency = 880;
constexpr int kBeepFrames = AlarmTone::kRate * 15 / 100; // 150 ms on
constexpr int kStepFrames = AlarmTone::kRate * 25 / 100; // a beep and 100 ms off
constexpr int kFadeFrames = AlarmTone::kRate * 5 / 1000; // no click at either end
constexpr int kBeeps = 3;
constexpr double kAmplitude = 0.5 * 32767;

} // namespace

void AlarmTone::fill(int16_t *samples, std::size_t count, std::uint64_t first)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t frame = first + i;
        const int inSecond = int(frame % kRate);
        const int step = inSecond / kStepFrames;
        const int inStep = inSecond % kStepFrames;
        double v = 0;
        if (step < kBeeps && inStep < kBeepFrames) {
            const double fade =
                std::min({1.0, double(inStep) / kFadeFrames, double(kBeepFrames - inStep) / kFadeFrames});
            v = kAmplitude * fade * std::sin(2 * std::numbers::pi * kFrequency * double(frame) / kRate);
        }
        samples[i] = int16_t(std::lround(v));
    }
}

// The server side: a context and one playback stream on a threaded main
// loop. Everything but construction and destruction runs on the loop's
// thread; a failure goes to the owner as a queued call tagged with the
// generation, so one from a tone stopped meanwhile is dropped.
struct AlarmTone::Backend
{
    AlarmTone *owner;
    quint64 generation;
    PulseClient client;
    pa_stream *stream = nullptr;
    std::uint64_t frame = 0;
    bool lostReported = false;
    std::vector<int16_t> buffer;

    Backend(AlarmTone *o, quint64 g) : owner(o), generation(g) {}

    ~Backend()
    {
        // The stream goes before the connection it lives on.
        client.stopLoop();
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }

    bool start() { return client.start(&Backend::onContext, this); }

    void postLost()
    {
        if (lostReported)
            return;
        lostReported = true;
        AlarmTone *o = owner;
        const quint64 g = generation;
        QMetaObject::invokeMethod(
            o, [o, g] { o->lost(g); }, Qt::QueuedConnection);
    }

    static void onContext(pa_context *c, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(kRate), 1};
            self->stream = pa_stream_new(c, "alarm", &spec, nullptr);
            if (!self->stream) {
                self->postLost();
                return;
            }
            pa_stream_set_state_callback(self->stream, &Backend::onStream, self);
            pa_stream_set_write_callback(self->stream, &Backend::onWrite, self);
            // The default sink, at the stream's own full volume: the sink's
            // volume and mute stay the user's.
            if (pa_stream_connect_playback(self->stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                           nullptr) < 0)
                self->postLost();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->postLost();
            break;
        default:
            break;
        }
    }

    static void onStream(pa_stream *s, void *userdata)
    {
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<Backend *>(userdata)->postLost();
    }

    static void onWrite(pa_stream *s, size_t bytes, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        const std::size_t count = bytes / sizeof(int16_t);
        self->buffer.resize(count);
        fill(self->buffer.data(), count, self->frame);
        self->frame += count;
        if (pa_stream_write(s, self->buffer.data(), count * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) <
            0)
            self->postLost();
    }
};

AlarmTone::AlarmTone(QObject *parent) : QObject(parent) {}

AlarmTone::~AlarmTone() = default;

void AlarmTone::start()
{
    m_backend = std::make_unique<Backend>(this, ++m_generation);
    if (!m_backend->start())
        m_backend->postLost();
}

void AlarmTone::stop()
{
    ++m_generation;
    m_backend.reset();
}

void AlarmTone::lost(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_backend.reset();
    emit failed();
}
