#include "mpv/mpvsession.h"

#include "core/settings.h"

#include <QPointer>
#include <clocale>
#include <cstdio>
#include <mpv/client.h>

namespace {

QVariant fromNode(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list << fromNode(node.u.list->values[i]);
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// The now-playing title among a stream's tags: the ICY title that radio
// servers send, else an ordinary title tag.
QString titleOf(const QVariantMap &tags)
{
    QString title;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().compare(QLatin1String("icy-title"), Qt::CaseInsensitive) == 0)
            return it.value().toString().trimmed();
        if (it.key().compare(QLatin1String("title"), Qt::CaseInsensitive) == 0)
            title = it.value().toString().trimmed();
    }
    return title;
}

MpvEvent::EndReason endReason(int reason)
{
    switch (reason) {
    case MPV_END_FILE_REASON_EOF:
        return MpvEvent::EndReason::Eof;
    case MPV_END_FILE_REASON_STOP:
        return MpvEvent::EndReason::Stop;
    case MPV_END_FILE_REASON_QUIT:
        return MpvEvent::EndReason::Quit;
    case MPV_END_FILE_REASON_REDIRECT:
        return MpvEvent::EndReason::Redirect;
    default:
        return MpvEvent::EndReason::Error;
    }
}

const char *typeName(MpvEvent::Type type)
{
    switch (type) {
    case MpvEvent::Type::StartFile:
        return "start-file";
    case MpvEvent::Type::FileLoaded:
        return "file-loaded";
    case MpvEvent::Type::PlaybackRestart:
        return "playback-restart";
    case MpvEvent::Type::EndFile:
        return "end-file";
    case MpvEvent::Type::PausedForCache:
        return "paused-for-cache";
    case MpvEvent::Type::Title:
        return "title";
    case MpvEvent::Type::OutputFailed:
        return "output-failed";
    case MpvEvent::Type::Idle:
        return "idle";
    }
    return "?";
}

// An error of libmpv's stream recorder that ends a recording: its file could
// not be opened or written. Messages about closing a file that has already
// been given up, and about packets it drops, are no reason to end one.
bool isRecorderFailure(const QString &text)
{
    for (const char *harmless : {"trailer", "Closing file", "queued packets"})
        if (text.contains(QLatin1String(harmless)))
            return false;
    return true;
}

} // namespace

MpvSession::Options MpvSession::Options::fromEnvironment()
{
    Options o;
    if (qgetenv("ZIRKO_VIDEO_OUTPUT") == "null")
        o.videoOutput = "null";
    o.audioOutput = qgetenv("ZIRKO_AUDIO_OUTPUT");
    o.logLevel = qgetenv("ZIRKO_MPV_LOG");
    o.evenLoudness = Settings::instance().loudness() == Settings::Loudness::Even;
    if (qEnvironmentVariableIsSet("ZIRKO_HWDEC")) {
        const QByteArray hwdec = qgetenv("ZIRKO_HWDEC").trimmed().toLower();
        if (hardwareDecodings().contains(hwdec))
            o.hwdec = hwdec;
        else
            std::fprintf(stderr,
                         "media player: ZIRKO_HWDEC=%s is not a known hardware decoding; %s is used\n",
                         qgetenv("ZIRKO_HWDEC").constData(), o.hwdec.constData());
    }
    return o;
}

const QList<QByteArray> &MpvSession::hardwareDecodings()
{
    static const QList<QByteArray> kValues = {
        "no",    "auto-safe",  "auto", "auto-copy", "vaapi", "vaapi-copy", "vdpau",  "vdpau-copy",
        "nvdec", "nvdec-copy", "cuda", "cuda-copy", "drm",   "drm-copy",   "vulkan", "vulkan-copy",
    };
    return kValues;
}

MpvSession::MpvSession(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_valid = setUp();
}

MpvSession::~MpvSession()
{
    if (m_mpv) {
        // libmpv never runs the callback after clearing it returns.
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

bool MpvSession::setUp()
{
    // libmpv parses numbers with the C library and refuses to start under a
    // locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv)
        return false;

    const QByteArray &audioOutput = m_options.audioOutput;
    QList<QPair<QByteArray, QByteArray>> options = {
        // Nothing from the user's files, no scripts, no downloader hooks: a
        // channel list decides what is opened, so it must not decide more.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"load-unsafe-playlists", "no"},
        {"resume-playback", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-terminal", "no"},
        {"terminal", "no"},
        {"osd-level", "0"},
        {"audio-display", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"network-timeout", "10"},
        // A dropped connection of a file with a length is resumed by FFmpeg
        // itself (with a range request). The end of a live stream is left to
        // the reconnect logic of the player, which tells the user.
        {"stream-lavf-o", "reconnect=1,reconnect_delay_max=4"},
        {"idle", "yes"},
        {"keep-open", "no"},
        {"force-window", "no"},
        {"volume", "50"},
        {"mute", "no"},
        {"pause", "no"},
        {"audio-client-name", "ZIRKO!"},
        {"vo", m_options.videoOutput == "null" ? "null" : "libmpv"},
        // Decoding on the GPU only where the GPU draws: allowHardwareDecoding().
        {"hwdec", "no"},
        // In the player area a picture smaller than the area keeps its size
        // (a 160 x 120 webcam stays 160 x 120) and a larger one shrinks to
        // fit; MediaPlayer lets it fill the screen in full screen.
        {"keepaspect", "yes"},
        {"video-unscaled", "downscale-big"},
        // The software picture scales as libmpv's OpenGL renderer does by
        // default (bilinear); the software scaler's own default, lanczos,
        // costs a fifth more CPU in full screen for a sharpness few notice.
        // Nor does it dither, as the OpenGL renderer does not by default:
        // random dither of every output pixel cost a tenth of the CPU in full
        // screen (1280 x 960 from 320 x 240) for 8-bit video on an 8-bit screen.
        {"zimg-scaler", "bilinear"},
        {"zimg-dither", "no"},
    };
    if (audioOutput.startsWith("pcm:")) {
        options.append(qMakePair(QByteArray("ao"), QByteArray("pcm")));
        options.append(qMakePair(QByteArray("ao-pcm-file"), audioOutput.mid(4)));
    } else if (!audioOutput.isEmpty()) {
        options.append(qMakePair(QByteArray("ao"), audioOutput));
    } else {
        // The sound server first: the volume and mute controls speak its
        // protocol (PipeWire serves it too). libmpv's own order tries PipeWire's
        // client first, whose library complains on standard error wherever its
        // configuration files are not installed.
        options.append(qMakePair(QByteArray("ao"), QByteArray("pulse,pipewire,alsa,")));
    }
    if (m_options.evenLoudness)
        options.append(qMakePair(QByteArray("af"), QByteArray(kEvenLoudnessFilter)));
    for (const auto &[name, value] : options) {
        if (mpv_set_option_string(m_mpv, name.constData(), value.constData()) < 0) {
            std::fprintf(stderr, "media player: option %s=%s refused\n", name.constData(), value.constData());
            return false;
        }
    }
    if (mpv_initialize(m_mpv) < 0)
        return false;
    // Error messages at least: an output that fails to start is told there.
    QByteArray logLevel = m_options.logLevel;
    m_printEvents = !logLevel.isEmpty();
    if (!QList<QByteArray>{"error", "warn", "info", "status", "v", "debug", "trace"}.contains(logLevel))
        logLevel = "error";
    mpv_request_log_messages(m_mpv, logLevel.constData());

    QVariantMap readBack;
    for (const char *name : {"ytdl", "load-scripts", "config"})
        readBack.insert(QString::fromLatin1(name), property(QString::fromLatin1(name)));
    if (!safeSettings(readBack)) {
        std::fprintf(stderr, "media player: libmpv did not take its safe settings\n");
        return false;
    }

    mpv_observe_property(m_mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, 0, "metadata", MPV_FORMAT_NODE);
    // Observed without a value: libmpv reads an observed value only now and
    // then, and reports it only when it differs from the last one read. A
    // stream that fails before the next reading (a refused or 503 reopen on a
    // busy machine) goes from idle back to idle unseen. Without a value every
    // change is reported, and the state is read after the batch.
    mpv_observe_property(m_mpv, 0, "idle-active", MPV_FORMAT_NONE);
    // An entry is sized up while libmpv holds it between opening and playing:
    // once it plays, a short file may end before its properties are read,
    // and an entry half closed has lost its length but not yet its path.
    mpv_hook_add(m_mpv, 0, "on_preloaded", 0);
    mpv_set_wakeup_callback(
        m_mpv,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvSession *>(self), &MpvSession::drain,
                                      Qt::QueuedConnection);
        },
        this);
    return true;
}

bool MpvSession::safeSettings(const QVariantMap &readBack)
{
    for (const char *name : {"ytdl", "load-scripts", "config"}) {
        const QVariant v = readBack.value(QString::fromLatin1(name));
        const bool off = (v.typeId() == QMetaType::Bool && !v.toBool()) ||
                         (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("no"));
        if (!off)
            return false;
    }
    return true;
}

QVariant MpvSession::property(const QString &name) const
{
    if (!m_mpv)
        return {};
    mpv_node node;
    if (mpv_get_property(m_mpv, name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
        return {};
    const QVariant v = fromNode(node);
    mpv_free_node_contents(&node);
    return v;
}

qint64 MpvSession::load(const QString &url)
{
    if (!m_mpv)
        return -1;
    const QByteArray u = url.toUtf8();
    const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
    if (mpv_command(m_mpv, args) < 0)
        return -1;
    // Playlist entry ids only grow: the entry just made and the entries a
    // playlist behind it expands to have this id or a higher one.
    int64_t id = 0;
    if (mpv_get_property(m_mpv, "playlist/0/id", MPV_FORMAT_INT64, &id) < 0)
        id = 0;
    return id;
}

void MpvSession::stop()
{
    command("stop");
}

void MpvSession::command(const char *text)
{
    if (m_mpv)
        mpv_command_string(m_mpv, text);
}

void MpvSession::setProperty(const char *name, const char *value)
{
    if (m_mpv)
        mpv_set_property_string(m_mpv, name, value);
}

void MpvSession::allowHardwareDecoding()
{
    if (!m_mpv || !drawsPicture())
        return;
    if (mpv_set_property_string(m_mpv, "hwdec", m_options.hwdec.constData()) < 0)
        std::fprintf(stderr, "media player: hwdec=%s refused\n", m_options.hwdec.constData());
}

void MpvSession::drain()
{
    if (!m_mpv)
        return;
    if (m_draining) {
        m_wokenWhileDraining = true;
        return;
    }
    const QList<MpvEvent> batch = readBatch();
    if (batch.isEmpty())
        return;
    m_draining = true;
    QPointer<MpvSession> alive(this);
    emit events(batch);
    if (!alive)
        return;
    m_draining = false;
    if (m_wokenWhileDraining) {
        m_wokenWhileDraining = false;
        QMetaObject::invokeMethod(this, &MpvSession::drain, Qt::QueuedConnection);
    }
}

QList<MpvEvent> MpvSession::readBatch()
{
    QList<MpvEvent> batch;
    bool idleChanged = false;
    for (;;) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        copyEvent(event, batch, idleChanged);
    }
    if (idleChanged) {
        // Read only after the report: libmpv reports once it waits again, so
        // the read does not hold this thread while libmpv is still busy
        // closing the entry that ended.
        int idle = 0;
        if (mpv_get_property(m_mpv, "idle-active", MPV_FORMAT_FLAG, &idle) >= 0)
            batch.append(MpvEvent::idle(idle != 0));
    }
    bool restarted = false;
    for (const MpvEvent &e : batch)
        restarted = restarted || e.type == MpvEvent::Type::PlaybackRestart;
    if (restarted) {
        // libmpv carries on without a track whose output could not start, and
        // says so only in a log message that may come later than this.
        bool audio = false, video = false;
        for (const QVariant &t : property(QStringLiteral("track-list")).toList()) {
            const QVariantMap track = t.toMap();
            const QString type = track.value(QStringLiteral("type")).toString();
            // Cover pictures of audio files are not video.
            if (type == QLatin1String("audio"))
                audio = true;
            else if (type == QLatin1String("video") && !track.value(QStringLiteral("albumart")).toBool())
                video = true;
        }
        const bool ao = property(QStringLiteral("current-ao")).isValid();
        const bool vo = property(QStringLiteral("current-vo")).isValid();
        // An entry that has ended by now has closed its outputs too: that is
        // no failure to start them (a short file on a fast output).
        const bool known = entryLoaded();
        for (MpvEvent &e : batch) {
            if (e.type != MpvEvent::Type::PlaybackRestart)
                continue;
            e.audioTrack = known && audio;
            e.videoTrack = known && video;
            e.audioOutput = ao;
            e.videoOutput = vo;
        }
    }
    if (m_printEvents) {
        for (const MpvEvent &e : batch)
            std::fprintf(
                stderr,
                "[mpv event] %s id=%lld reason=%d error=%d value=%d live=%d tracks=%d%d outputs=%d%d %s\n",
                typeName(e.type), qlonglong(e.entryId), int(e.reason), e.error, e.value, e.live, e.audioTrack,
                e.videoTrack, e.audioOutput, e.videoOutput, qPrintable(e.text));
        std::fprintf(stderr, "[mpv event] end of batch\n");
    }
    return batch;
}

bool MpvSession::entryLoaded() const
{
    // "path" names the entry from its start until it has been closed.
    char *path = mpv_get_property_string(m_mpv, "path");
    if (!path)
        return false;
    mpv_free(path);
    return true;
}

bool MpvSession::sizeUp()
{
    // A live stream's end is never the end of the programme. A finite one
    // has a length, and can be seeked or has a size (a radio server sends
    // neither; libmpv may still guess a length from the bit rate).
    double duration = 0;
    int seekable = 0;
    int64_t size = 0;
    const bool hasDuration =
        mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 && duration > 0;
    const bool canSeek = mpv_get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable) >= 0 && seekable;
    const bool hasSize = mpv_get_property(m_mpv, "file-size", MPV_FORMAT_INT64, &size) >= 0 && size > 0;
    if (char *format = mpv_get_property_string(m_mpv, "file-format")) {
        // Webcam streams (JPEG pictures replacing each other) carry no
        // timestamps: show each picture as it comes, never wait for a cache
        // that cannot be measured.
        if (qstrcmp(format, "mpjpeg") == 0) {
            mpv_set_property_string(m_mpv, "file-local-options/correct-pts", "no");
            mpv_set_property_string(m_mpv, "file-local-options/cache-pause", "no");
        }
        mpv_free(format);
    }
    return !(hasDuration && (canSeek || hasSize));
}

void MpvSession::copyEvent(const void *data, QList<MpvEvent> &batch, bool &idleChanged)
{
    const auto &event = *static_cast<const mpv_event *>(data);
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        const QString text = QString::fromUtf8(msg->text).trimmed();
        if (m_printEvents)
            std::fprintf(stderr, "[mpv %s] %s: %s\n", msg->level, msg->prefix, qPrintable(text));
        if (qstrcmp(msg->prefix, "recorder") == 0 && msg->log_level <= MPV_LOG_LEVEL_ERROR &&
            isRecorderFailure(text))
            emit recorderFailed(text);
        if (text.contains(QLatin1String("Could not open/initialize audio device")))
            batch.append(MpvEvent::outputFailed(false));
        else if (text.contains(QLatin1String("Error opening/initializing the selected video_out")))
            batch.append(MpvEvent::outputFailed(true));
        break;
    }
    case MPV_EVENT_START_FILE:
        batch.append(
            MpvEvent::startFile(static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id));
        break;
    case MPV_EVENT_HOOK: {
        const auto *hook = static_cast<const mpv_event_hook *>(event.data);
        if (qstrcmp(hook->name, "on_preloaded") == 0)
            m_preloadedLive = sizeUp();
        mpv_hook_continue(m_mpv, hook->id);
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // Sized up while held before playing; an entry that was not (none
        // comes without the hook) is taken for finite, so that it is never
        // played twice.
        batch.append(MpvEvent::fileLoaded(m_preloadedLive));
        m_preloadedLive = false;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        batch.append(MpvEvent::playbackRestart());
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const MpvEvent::EndReason reason = endReason(end->reason);
        MpvEvent::ErrorKind kind = MpvEvent::ErrorKind::None;
        if (reason == MpvEvent::EndReason::Error) {
            if (end->error == MPV_ERROR_AO_INIT_FAILED || end->error == MPV_ERROR_VO_INIT_FAILED)
                kind = MpvEvent::ErrorKind::Output;
            else if (end->error == MPV_ERROR_UNKNOWN_FORMAT)
                kind = MpvEvent::ErrorKind::UnknownFormat;
            else
                kind = MpvEvent::ErrorKind::Other;
        }
        batch.append(MpvEvent::endFile(end->playlist_entry_id, reason, kind,
                                       reason == MpvEvent::EndReason::Error ? end->error : 0));
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        const QByteArray name(prop->name);
        if (name == "idle-active") {
            idleChanged = true;
        } else if (name == "paused-for-cache") {
            if (prop->format == MPV_FORMAT_FLAG)
                batch.append(MpvEvent::pausedForCache(*static_cast<const int *>(prop->data) != 0));
        } else if (name == "metadata") {
            // No tags at all (no format) while the entry opens or closes: the
            // closing may be reported before the entry's end, and is no new
            // title. An entry starts without a title anyway.
            if (prop->format == MPV_FORMAT_NODE)
                batch.append(
                    MpvEvent::title(titleOf(fromNode(*static_cast<const mpv_node *>(prop->data)).toMap())));
        }
        break;
    }
    default:
        break;
    }
}
