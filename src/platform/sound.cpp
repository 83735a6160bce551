#include "platform/sound.h"

#include "platform/failure.h"
#include "platform/pulseclient.h"
#include "platform/startuphold.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <pulse/pulseaudio.h>
#include <string>

namespace {

const char kClientName[] = "ZIRKO!";
constexpr int kRetryMs = 5000;
constexpr auto kMuteTimeout = std::chrono::milliseconds(2000);

// The left and right levels of a sink: its front-left and front-right channels.
// Sinks without those positions (mono, or unusual maps) use the first channels.
void sideLevels(const pa_cvolume &volume, const pa_channel_map &map, quint16 &left, quint16 &right)
{
    int l = -1;
    int r = -1;
    for (int i = 0; i < map.channels && i < volume.channels; ++i) {
        if (map.map[i] == PA_CHANNEL_POSITION_FRONT_LEFT && l < 0)
            l = i;
        else if (map.map[i] == PA_CHANNEL_POSITION_FRONT_RIGHT && r < 0)
            r = i;
    }
    if (l < 0 && r < 0) {
        l = 0;
        r = volume.channels > 1 ? 1 : 0;
    } else if (l < 0) {
        l = r;
    } else if (r < 0) {
        r = l;
    }
    left = volume.channels > 0 ? WaveVolume::toLevel(volume.values[l]) : 0;
    right = volume.channels > 0 ? WaveVolume::toLevel(volume.values[r]) : 0;
}

} // namespace

// The server side of WaveVolume. Everything but construction and destruction
// runs on the mainloop's thread, which owns the context; the results go to the
// owner as queued calls tagged with the generation, so a reading from an older
// connection that is still in the queue is dropped.
struct WaveVolume::Backend
{
    WaveVolume *owner;
    quint64 generation;
    PulseClient client;
    bool lostReported = false;
    uint32_t sinkIndex = PA_INVALID_INDEX;

    Backend(WaveVolume *o, quint64 g) : owner(o), generation(g) {}

    // Returns false when no connection attempt could even start.
    bool start() { return client.start(&Backend::onState, this); }

    void post(const Reading &reading)
    {
        WaveVolume *o = owner;
        const quint64 g = generation;
        QMetaObject::invokeMethod(
            o, [o, g, reading] { o->apply(g, reading); }, Qt::QueuedConnection);
    }

    void postLost()
    {
        if (lostReported)
            return;
        lostReported = true;
        WaveVolume *o = owner;
        const quint64 g = generation;
        QMetaObject::invokeMethod(
            o, [o, g] { o->lost(g); }, Qt::QueuedConnection);
    }

    void query()
    {
        if (pa_operation *op = pa_context_get_server_info(client.context, &Backend::onServerInfo, this))
            pa_operation_unref(op);
    }

    static void onState(pa_context *c, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(c, &Backend::onEvent, self);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation *op = pa_context_subscribe(c, mask, nullptr, nullptr))
                pa_operation_unref(op);
            self->query();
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

    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t index, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A change of some other sink does not matter; a new or removed sink
        // may change which one is the default, so that asks again.
        if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE &&
            index != self->sinkIndex)
            return;
        self->query();
    }

    static void onServerInfo(pa_context *c, const pa_server_info *info, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        if (!info || !info->default_sink_name || !*info->default_sink_name) {
            self->sinkIndex = PA_INVALID_INDEX;
            self->post(Reading{});
            return;
        }
        if (pa_operation *op =
                pa_context_get_sink_info_by_name(c, info->default_sink_name, &Backend::onSink, self))
            pa_operation_unref(op);
    }

    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        if (eol < 0) { // the default sink went away between the two questions
            self->sinkIndex = PA_INVALID_INDEX;
            self->post(Reading{});
            return;
        }
        if (!info)
            return;
        self->sinkIndex = info->index;
        Reading r;
        r.available = true;
        r.sinkName = QByteArray(info->name);
        r.channels = info->volume.channels;
        r.muted = info->mute != 0;
        sideLevels(info->volume, info->channel_map, r.left, r.right);
        self->post(r);
    }
};

WaveVolume::WaveVolume(QObject *parent) : QObject(parent)
{
    // At start the first reading comes after the window's first picture.
    StartUpHold::run(this, [this] { connectToServer(); });
}

WaveVolume::~WaveVolume() = default;

quint16 WaveVolume::toLevel(quint32 sinkVolume)
{
    const quint64 level = (quint64(sinkVolume) * 65535u + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
    return quint16(std::min<quint64>(level, 65535u));
}

quint32 WaveVolume::fromLevel(quint16 level)
{
    return quint32((quint64(level) * PA_VOLUME_NORM + 65535u / 2) / 65535u);
}

void WaveVolume::connectToServer()
{
    m_backend.reset();
    ++m_generation;
    m_backend = std::make_unique<Backend>(this, m_generation);
    if (!m_backend->start()) {
        // Nothing runs on the backend's thread yet or any more, so its
        // report can be made from here.
        m_backend->postLost();
    }
}

void WaveVolume::apply(quint64 generation, const Reading &reading)
{
    if (generation != m_generation)
        return;
    const bool changed =
        !m_reported || reading.available != m_available || reading.left != m_left || reading.right != m_right;
    const bool muteChanged = reading.muted != m_muted;
    m_reported = true;
    m_muted = reading.muted;
    m_available = reading.available;
    m_sinkName = reading.sinkName;
    m_channels = reading.channels;
    m_left = reading.left;
    m_right = reading.right;
    if (changed)
        emit volumeChanged(m_left, m_right);
    if (muteChanged)
        emit mutedChanged(m_muted);
}

void WaveVolume::lost(quint64 generation)
{
    if (generation != m_generation)
        return;
    apply(generation, Reading{});
    // Try again later with a fresh connection; the server may come (back).
    QTimer::singleShot(kRetryMs, this, [this, generation] {
        if (generation == m_generation)
            connectToServer();
    });
}

void WaveVolume::setVolume(quint16 level)
{
    if (!m_available || !m_backend || m_channels <= 0 || m_channels > int(PA_CHANNELS_MAX))
        return;
    pa_cvolume volume;
    pa_cvolume_set(&volume, unsigned(m_channels), pa_volume_t(fromLevel(level)));
    pa_threaded_mainloop_lock(m_backend->client.loop);
    if (pa_context_get_state(m_backend->client.context) == PA_CONTEXT_READY) {
        if (pa_operation *op = pa_context_set_sink_volume_by_name(
                m_backend->client.context, m_sinkName.constData(), &volume, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m_backend->client.loop);
}

namespace {

// One short-lived connection on the calling thread, driven by a plain mainloop
// until the server has answered or the time is up. Returns 0 or the error code.
int setDefaultSinkMute(bool mute)
{
    struct Call
    {
        bool done = false;
        int error = 0;
    } call;

    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return PA_ERR_INTERNAL;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), kClientName);
    if (!context) {
        pa_mainloop_free(loop);
        return PA_ERR_INTERNAL;
    }

    pa_operation *op = nullptr;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        call.error = pa_context_errno(context);
        call.done = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + kMuteTimeout;
    while (!call.done) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            call.error = PA_ERR_TIMEOUT;
            break;
        }
        if (pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            call.error = PA_ERR_INTERNAL;
            break;
        }
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            call.error = pa_context_errno(context);
            break;
        }
        if (state == PA_CONTEXT_READY && !op) {
            // The server resolves the name to whatever sink is the default now.
            op = pa_context_set_sink_mute_by_name(
                context, "@DEFAULT_SINK@", mute ? 1 : 0,
                [](pa_context *c, int success, void *userdata) {
                    auto *call = static_cast<Call *>(userdata);
                    call->error = success ? 0 : pa_context_errno(c);
                    call->done = true;
                },
                &call);
            if (!op) {
                call.error = pa_context_errno(context);
                break;
            }
        }
    }

    if (op) {
        pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    if (call.done && call.error == 0)
        return 0;
    return call.error != 0 ? call.error : PA_ERR_UNKNOWN;
}

} // namespace

namespace MasterMute {

void SetMasterMuteValue(bool mute)
{
    const int error = setDefaultSinkMute(mute);
    if (error != 0)
        throw Failure(QString::asprintf("SetMasterMuteValue failure, multimedia system error #%d", error));
}

} // namespace MasterMute
