#include "mediaplayer.h"

#include "mpvasx.h"
#include "mpvvideowidget.h"
#include "shell.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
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

bool isHttp(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

constexpr int kMaxPlaylistDepth = 3;

} // namespace

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &MediaPlayer::reconnect);

    m_ok = setUp();
    const bool videoOff = qgetenv("ZIRKO_VIDEO_OUTPUT") == "null";
    if (m_ok && !videoOff) {
        m_video = new MpvVideoWidget(m_mpv, this);
        connect(m_video, &MpvVideoWidget::renderContextCreated, this, &MediaPlayer::renderContextCreated);
        m_picture = m_video;
    } else {
        m_picture = new QWidget(this);
        m_picture->setAutoFillBackground(true);
        m_picture->setPalette(pal);
    }
    m_picture->setContextMenuPolicy(Qt::NoContextMenu);
    m_picture->installEventFilter(this);
    layout->addWidget(m_picture);

    if (!m_ok)
        post(&MediaPlayer::OnError);
}

MediaPlayer::~MediaPlayer()
{
    m_retryTimer.stop();
    delete m_fetch;
    // The renderer goes before the core it draws for.
    delete m_picture;
    delete m_fullScreenWindow;
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

bool MediaPlayer::setUp()
{
    // libmpv parses numbers with the C library and refuses to start under a
    // locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv)
        return false;

    const QByteArray videoOutput = qgetenv("ZIRKO_VIDEO_OUTPUT");
    const QByteArray audioOutput = qgetenv("ZIRKO_AUDIO_OUTPUT");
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
        // the reconnect logic here, which tells the user it is reconnecting.
        {"stream-lavf-o", "reconnect=1,reconnect_delay_max=4"},
        {"idle", "yes"},
        {"keep-open", "no"},
        {"force-window", "no"},
        {"volume", "50"},
        {"mute", "no"},
        {"pause", "no"},
        {"audio-client-name", "ZIRKO!"},
        {"vo", videoOutput == "null" ? "null" : "libmpv"},
    };
    if (audioOutput == "null") {
        options.append(qMakePair<QByteArray, QByteArray>("ao", "null"));
    } else if (audioOutput.startsWith("pcm:")) {
        options.append(qMakePair<QByteArray, QByteArray>("ao", "pcm"));
        options.append(qMakePair<QByteArray, QByteArray>("ao-pcm-file", audioOutput.mid(4)));
    } else if (!audioOutput.isEmpty()) {
        options.append(qMakePair(QByteArray("ao"), audioOutput));
    }
    for (const auto &[name, value] : options) {
        if (mpv_set_option_string(m_mpv, name.constData(), value.constData()) < 0) {
            std::fprintf(stderr, "media player: option %s=%s refused\n", name.constData(), value.constData());
            return false;
        }
    }
    if (mpv_initialize(m_mpv) < 0)
        return false;
    // Error messages at least: an output that fails to start is told there.
    QByteArray logLevel = qgetenv("ZIRKO_MPV_LOG");
    if (!QList<QByteArray>{"error", "warn", "info", "status", "v", "debug", "trace"}.contains(logLevel))
        logLevel = "error";
    mpv_request_log_messages(m_mpv, logLevel.constData());

    QVariantMap readBack;
    for (const char *name : {"ytdl", "load-scripts", "config"})
        readBack.insert(QString::fromLatin1(name), mpvProperty(QString::fromLatin1(name)));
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
    // change is reported, and the state is read when the report comes.
    mpv_observe_property(m_mpv, 0, "idle-active", MPV_FORMAT_NONE);
    // Called on libmpv's threads; the events are read on the GUI thread. The
    // callback is cleared before the core goes, and libmpv never runs it
    // after clearing returns.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MediaPlayer *>(self), &MediaPlayer::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
    return true;
}

bool MediaPlayer::safeSettings(const QVariantMap &readBack)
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

QVariant MediaPlayer::mpvProperty(const QString &name) const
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

QString MediaPlayer::versionInfo() const
{
    if (m_mpv) {
        if (char *v = mpv_get_property_string(m_mpv, "mpv-version")) {
            const QString text = QString::fromUtf8(v);
            mpv_free(v);
            return text;
        }
    }
    const unsigned long api = mpv_client_api_version();
    return QStringLiteral("libmpv %1.%2").arg(api >> 16).arg(api & 0xFFFF);
}

void MediaPlayer::post(void (MediaPlayer::*signal)())
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, signal] {
            if (generation == m_generation)
                (this->*signal)();
        },
        Qt::QueuedConnection);
}

void MediaPlayer::newSession()
{
    ++m_generation;
    m_retryTimer.stop();
    delete m_fetch;
    m_fetch = nullptr;
    m_active = false;
    m_firstEntryId = -1;
    m_entryCurrent = false;
    m_loaded = m_playing = m_buffering = m_live = m_startPending = false;
    m_everPlayed = m_reconnecting = m_playlistChecked = false;
    m_videoWaiting = m_reloadWhenDrawable = false;
    m_playlistDepth = 0;
    m_attempts = 0;
    m_lastError = 0;
    m_pending = Outcome::None;
    resetTitle();
}

void MediaPlayer::setURL(const QString &url)
{
    newSession();
    m_url = url;
    m_streamUrl.clear();
    if (!m_ok) {
        post(&MediaPlayer::OnError);
        return;
    }
    if (!Shell::isStreamUrl(url)) {
        mpv_command_string(m_mpv, "stop");
        post(&MediaPlayer::OnMediaError);
        return;
    }
    m_active = true;
    play(url);
}

void MediaPlayer::stop()
{
    newSession();
    if (m_mpv)
        mpv_command_string(m_mpv, "stop");
}

void MediaPlayer::play(const QString &url)
{
    const QUrl u(url);
    if (isHttp(u) && MpvAsx::hasAsxExtension(u)) {
        mpv_command_string(m_mpv, "stop");
        fetchPlaylist(u);
        return;
    }
    load(url);
}

void MediaPlayer::load(const QString &url)
{
    m_streamUrl = url;
    m_entryCurrent = false;
    m_loaded = m_playing = m_buffering = m_live = m_startPending = false;
    m_videoWaiting = m_reloadWhenDrawable = false;
    m_pending = Outcome::None;
    const QByteArray u = url.toUtf8();
    const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
    if (mpv_command(m_mpv, args) < 0) {
        m_active = false;
        post(&MediaPlayer::OnMediaError);
        return;
    }
    // Playlist entry ids only grow: the entry just made and the entries a
    // playlist behind it expands to are this stream's; anything older is
    // what was playing before.
    int64_t id = -1;
    if (mpv_get_property(m_mpv, "playlist/0/id", MPV_FORMAT_INT64, &id) < 0)
        id = -1;
    m_firstEntryId = id;
}

void MediaPlayer::drainEvents()
{
    if (!m_mpv)
        return;
    for (;;) {
        mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    if (m_idleChanged) {
        m_idleChanged = false;
        // Read only after the report: libmpv reports once it waits again, so
        // the read does not hold this thread while libmpv is still busy
        // closing the stream that ended.
        int idle = 0;
        if (m_pending != Outcome::None &&
            mpv_get_property(m_mpv, "idle-active", MPV_FORMAT_FLAG, &idle) >= 0 && idle)
            handleIdle();
    }
    if (m_startPending) {
        m_startPending = false;
        if (!m_active || !m_entryCurrent || !m_loaded || m_playing)
            return;
        if (outputFailed()) {
            playerFailed();
            return;
        }
        beginPlaying();
    }
}

void MediaPlayer::beginPlaying()
{
    m_playing = true;
    m_everPlayed = true;
    m_reconnecting = false;
    m_attempts = 0;
    endBuffering();
}

void MediaPlayer::handleEvent(const mpv_event &event)
{
    const quint64 generation = m_generation;
    // Whether a slot connected to the signal just sent started something new.
    auto superseded = [this, generation] { return generation != m_generation; };

    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<mpv_event_log_message *>(event.data);
        const QString text = QString::fromUtf8(msg->text).trimmed();
        if (!qEnvironmentVariableIsEmpty("ZIRKO_MPV_LOG"))
            std::fprintf(stderr, "[mpv %s] %s: %s\n", msg->level, msg->prefix, qPrintable(text));
        handleLog(text);
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<mpv_event_start_file *>(event.data);
        m_entryCurrent = m_active && m_firstEntryId >= 0 && start->playlist_entry_id >= m_firstEntryId;
        if (!m_entryCurrent)
            break;
        m_loaded = m_playing = m_buffering = m_live = m_startPending = false;
        m_pending = Outcome::None;
        emit OnOpenStateChange(MediaOpening);
        if (superseded())
            break;
        // A reopened stream (or a playlist's next entry) starts without a
        // title of its own until its tags come.
        updateTitle(QString());
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        if (!m_active || !m_entryCurrent)
            break;
        m_loaded = true;
        // A live stream's end is never the end of the programme. A finite one
        // has a length, and can be seeked or has a size (a radio server
        // sends neither; libmpv may still guess a length from the bit rate).
        double duration = 0;
        int seekable = 0;
        int64_t size = 0;
        const bool hasDuration =
            mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 && duration > 0;
        const bool canSeek = mpv_get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable) >= 0 && seekable;
        const bool hasSize = mpv_get_property(m_mpv, "file-size", MPV_FORMAT_INT64, &size) >= 0 && size > 0;
        m_live = !(hasDuration && (canSeek || hasSize));
        if (char *format = mpv_get_property_string(m_mpv, "file-format")) {
            // Webcam streams (JPEG pictures replacing each other) carry no
            // timestamps: show each picture as it comes, never wait for a
            // cache that cannot be measured.
            if (qstrcmp(format, "mpjpeg") == 0) {
                mpv_set_property_string(m_mpv, "file-local-options/correct-pts", "no");
                mpv_set_property_string(m_mpv, "file-local-options/cache-pause", "no");
            }
            mpv_free(format);
        }
        emit OnOpenStateChange(MediaOpen);
        if (superseded())
            break;
        m_buffering = true;
        emit OnBuffering(true);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        if (!m_active || !m_entryCurrent || !m_loaded)
            break;
        if (!m_playing) {
            // Whether an output failed on the way is told by events that may
            // follow in the same batch; decided once the batch is read.
            m_startPending = true;
        } else if (m_buffering) {
            endBuffering();
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(event.data);
        if (!m_active || m_firstEntryId < 0 || end->playlist_entry_id < m_firstEntryId)
            break;
        if (m_startPending && end->reason == MPV_END_FILE_REASON_EOF) {
            // A stream so short that it ended in the batch it began in.
            m_startPending = false;
            beginPlaying();
            if (superseded())
                break;
        }
        m_entryCurrent = false;
        const bool wasPlaying = m_playing;
        m_loaded = m_playing = m_buffering = m_startPending = false;
        // What happens is decided when libmpv goes idle: a playlist may still
        // go on with its next entry.
        switch (end->reason) {
        case MPV_END_FILE_REASON_EOF:
            m_lastError = 0;
            if (m_reconnecting || (wasPlaying && m_live))
                m_pending = Outcome::Reconnect;
            else if (wasPlaying)
                m_pending = Outcome::Disconnect;
            else
                m_pending = Outcome::Error;
            break;
        case MPV_END_FILE_REASON_ERROR:
            m_lastError = end->error;
            if (m_videoWaiting && !wasPlaying)
                m_pending = Outcome::WaitForPicture; // a stream of pictures only
            else if (end->error == MPV_ERROR_AO_INIT_FAILED || end->error == MPV_ERROR_VO_INIT_FAILED)
                m_pending = Outcome::PlayerError;
            else if (m_reconnecting || (wasPlaying && m_live))
                m_pending = Outcome::Reconnect;
            else if (wasPlaying)
                m_pending = Outcome::Disconnect;
            else if (end->error == MPV_ERROR_UNKNOWN_FORMAT && !m_playlistChecked &&
                     isHttp(QUrl(m_streamUrl)))
                m_pending = Outcome::CheckPlaylist;
            else
                m_pending = Outcome::Error;
            break;
        default:
            // Stopped by us, or a playlist that expands into its entries.
            break;
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<mpv_event_property *>(event.data);
        const QByteArray name(prop->name);
        if (name == "idle-active") {
            // Read once the batch is handled (see drainEvents).
            m_idleChanged = true;
        } else if (name == "paused-for-cache") {
            if (!m_active || !m_entryCurrent || !m_playing || prop->format != MPV_FORMAT_FLAG)
                break;
            const bool stalled = *static_cast<int *>(prop->data);
            if (stalled && !m_buffering) {
                m_buffering = true;
                emit OnBuffering(true);
            } else if (!stalled && m_buffering) {
                endBuffering();
            }
        } else if (name == "metadata") {
            // No tags at all (no format) while the entry opens or closes: the
            // closing may be reported before the entry's end, and is no new
            // title. An entry starts without a title anyway (START_FILE).
            if (!m_active || !m_entryCurrent || prop->format != MPV_FORMAT_NODE)
                break;
            updateTitle(titleOf(fromNode(*static_cast<mpv_node *>(prop->data)).toMap()));
        }
        break;
    }
    default:
        break;
    }
}

void MediaPlayer::endBuffering()
{
    const quint64 generation = m_generation;
    m_buffering = false;
    emit OnBuffering(false);
    if (generation == m_generation)
        emit OnMediaChange();
}

void MediaPlayer::updateTitle(const QString &title)
{
    if (title == m_title)
        return;
    const quint64 generation = m_generation;
    // The first title of a stream often comes just after playback began; only
    // a title that replaces another one is news for the display.
    const bool replaced = !m_title.isEmpty();
    m_title = title;
    emit titleChanged(title);
    if (generation == m_generation && replaced && m_playing && !m_buffering)
        emit OnMediaChange();
}

void MediaPlayer::resetTitle()
{
    if (m_title.isEmpty())
        return;
    m_title.clear();
    // Not tied to the session: the next stream starts without a title whatever
    // happens to it.
    QMetaObject::invokeMethod(
        this, [this] { emit titleChanged(QString()); }, Qt::QueuedConnection);
}

void MediaPlayer::handleLog(const QString &text)
{
    if (!m_active || !m_entryCurrent)
        return;
    const bool audioFailed = text.contains(QLatin1String("Could not open/initialize audio device"));
    const bool videoFailed =
        text.contains(QLatin1String("Error opening/initializing the selected video_out"));
    if (videoFailed && m_video && !m_video->hasRenderContext()) {
        // The picture has not been shown yet, so there is nothing to draw
        // into; sound goes on and the picture comes when the widget appears.
        m_videoWaiting = true;
        return;
    }
    if (audioFailed || videoFailed)
        playerFailed();
}

bool MediaPlayer::outputFailed() const
{
    // libmpv carries on without a track whose output could not start, and
    // says so only in a log message that may come later than this. A stream
    // with an audio track but no audio output (or a video track but no
    // video output) has lost it.
    const QVariantList tracks = mpvProperty(QStringLiteral("track-list")).toList();
    bool audio = false, video = false;
    for (const QVariant &t : tracks) {
        const QVariantMap track = t.toMap();
        const QString type = track.value(QStringLiteral("type")).toString();
        // Cover pictures of audio files are not video.
        if (type == QLatin1String("audio"))
            audio = true;
        else if (type == QLatin1String("video") && !track.value(QStringLiteral("albumart")).toBool())
            video = true;
    }
    if (audio && !mpvProperty(QStringLiteral("current-ao")).isValid())
        return true;
    // Without a renderer yet (the picture was never shown) the picture comes later.
    const bool canDraw = !m_video || m_video->hasRenderContext();
    return video && canDraw && !mpvProperty(QStringLiteral("current-vo")).isValid();
}

void MediaPlayer::playerFailed()
{
    newSession();
    mpv_command_string(m_mpv, "stop");
    emit OnError();
}

void MediaPlayer::handleIdle()
{
    const Outcome outcome = m_pending;
    m_pending = Outcome::None;
    if (!m_active || outcome == Outcome::None)
        return;
    switch (outcome) {
    case Outcome::Reconnect:
        scheduleReconnect(m_lastError);
        break;
    case Outcome::CheckPlaylist:
        // Some stations serve ASX playlists under any name; libmpv only says
        // it does not know the format, so look at what the server sends.
        m_playlistChecked = true;
        fetchPlaylist(QUrl(m_streamUrl));
        break;
    case Outcome::WaitForPicture:
        // Opened again once there is a picture to draw into.
        if (m_video && m_video->hasRenderContext())
            load(m_streamUrl);
        else
            m_reloadWhenDrawable = true;
        break;
    case Outcome::Disconnect:
        m_active = false;
        emit OnDisconnect(0);
        break;
    case Outcome::PlayerError:
        m_active = false;
        emit OnError();
        break;
    case Outcome::Error:
    default:
        m_active = false;
        emit OnMediaError();
        break;
    }
}

void MediaPlayer::scheduleReconnect(int error)
{
    if (m_attempts >= m_policy.attempts) {
        m_active = false;
        m_reconnecting = false;
        emit OnDisconnect(error);
        return;
    }
    qint64 delay = m_policy.firstDelayMs;
    for (int i = 0; i < m_attempts && delay < m_policy.maxDelayMs; ++i)
        delay *= 2;
    delay = qBound<qint64>(0, delay, qint64(qMax(m_policy.maxDelayMs, m_policy.firstDelayMs)));
    ++m_attempts;
    m_reconnecting = true;
    m_retryTimer.start(int(delay));
    emit OnPlayerReconnect();
}

void MediaPlayer::reconnect()
{
    if (m_active && !m_streamUrl.isEmpty())
        load(m_streamUrl);
}

void MediaPlayer::fetchPlaylist(const QUrl &url)
{
    delete m_fetch;
    m_fetch = new MpvAsx::Fetch(this);
    m_streamUrl = url.toString();
    connect(m_fetch, &MpvAsx::Fetch::finished, this, &MediaPlayer::playlistFetched);
    m_fetch->start(url);
}

void MediaPlayer::playlistFetched(bool ok, const QByteArray &body, const QByteArray &contentType)
{
    if (m_fetch) {
        m_fetch->deleteLater();
        m_fetch = nullptr;
    }
    if (!m_active)
        return;
    QString entry;
    if (ok && MpvAsx::looksLikeAsx(body, contentType)) {
        const QStringList entries = MpvAsx::entries(body, QUrl(m_streamUrl));
        for (const QString &e : entries) {
            if (Shell::isStreamUrl(e)) {
                entry = e;
                break;
            }
        }
    }
    if (entry.isEmpty() || ++m_playlistDepth > kMaxPlaylistDepth) {
        m_active = false;
        emit OnMediaError();
        return;
    }
    // The entry may be a playlist of the same kind again.
    m_playlistChecked = false;
    play(entry);
}

void MediaPlayer::renderContextCreated()
{
    // A new renderer (first showing, or a new GL context after the picture
    // moved between windows): a stream that lost its picture gets it back.
    if (!m_active)
        return;
    if (m_reloadWhenDrawable) {
        m_reloadWhenDrawable = false;
        load(m_streamUrl);
    } else if (m_videoWaiting && m_loaded) {
        // The video track was dropped for want of a renderer: take it again.
        m_videoWaiting = false;
        mpv_set_property_string(m_mpv, "vid", "auto");
    } else if (m_loaded) {
        mpv_command_string(m_mpv, "video-reload");
    }
}

QWidget *MediaPlayer::fullScreenWindow() const
{
    return m_fullScreenWindow;
}

bool MediaPlayer::fullScreen() const
{
    return m_fullScreenWindow != nullptr;
}

void MediaPlayer::setFullScreen(bool on)
{
    if (on == fullScreen())
        return;
    if (on) {
        m_fullScreenWindow = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        m_fullScreenWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        m_fullScreenWindow->setWindowTitle(window()->windowTitle());
        m_fullScreenWindow->setAutoFillBackground(true);
        m_fullScreenWindow->setPalette(palette());
        m_fullScreenWindow->setFocusPolicy(Qt::StrongFocus);
        m_fullScreenWindow->setContextMenuPolicy(Qt::NoContextMenu);
        auto *layout = new QVBoxLayout(m_fullScreenWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_picture);
        m_fullScreenWindow->installEventFilter(this);
        // The screen's size up front: without a window manager that honours
        // the full-screen state the window would keep a default size.
        if (QScreen *screen = this->screen())
            m_fullScreenWindow->setGeometry(screen->geometry());
        m_fullScreenWindow->showFullScreen();
        m_picture->show();
        m_fullScreenWindow->activateWindow();
        m_fullScreenWindow->setFocus();
    } else {
        QWidget *holder = m_fullScreenWindow;
        m_fullScreenWindow = nullptr;
        holder->removeEventFilter(this);
        this->layout()->addWidget(m_picture);
        m_picture->show();
        holder->hide();
        // The holder may be delivering the event that brought us here.
        holder->deleteLater();
    }
}

bool MediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (m_fullScreenWindow && (watched == m_fullScreenWindow || watched == m_picture)) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                setFullScreen(false);
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            setFullScreen(false);
            return true;
        case QEvent::Close:
            // Closing the full-screen window (also when the application quits)
            // puts the picture back; the window itself may close.
            if (watched == m_fullScreenWindow)
                setFullScreen(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
