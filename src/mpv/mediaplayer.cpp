#include "mpv/mediaplayer.h"

#include "core/asxplaylist.h"
#include "mpv/mpvrasterwidget.h"
#include "mpv/mpvsession.h"
#include "mpv/mpvversion.h"
#include "mpv/mpvvideowidget.h"
#include "platform/picturerenderer.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <algorithm>

// The commands of the state machine, carried out on the session, the retry
// timer, the playlist fetch and the picture.
class MediaPlayer::Backend : public PlayerBackend
{
public:
    explicit Backend(MediaPlayer *player) : p(player) {}

    bool usable() const override { return p->session()->isValid(); }
    qint64 load(const QString &url) override { return p->session()->load(url); }
    void stopPlayback() override
    {
        if (p->m_session)
            p->m_session->stop();
    }
    void fetchPlaylist(const QUrl &url) override
    {
        cancelPlaylistFetch();
        auto *fetch = new AsxPlaylist::Fetch(p);
        p->m_fetch = fetch;
        QObject::connect(fetch, &AsxPlaylist::Fetch::finished, p,
                         [this, fetch](bool ok, const QByteArray &body, const QByteArray &type) {
                             fetch->deleteLater();
                             if (p->m_fetch != fetch)
                                 return;
                             p->m_fetch = nullptr;
                             p->m_state->playlistFetched(ok, body, type);
                         });
        fetch->start(url);
    }
    void cancelPlaylistFetch() override
    {
        // Returns at once: the transfer ends in the background and its result
        // is dropped.
        delete p->m_fetch;
        p->m_fetch = nullptr;
    }
    void scheduleRetry(int delayMs) override { p->m_retryTimer.start(delayMs); }
    void cancelRetry() override { p->m_retryTimer.stop(); }
    bool canDraw() const override { return p->m_video ? p->m_video->hasRenderContext() : !p->m_wantsPicture; }
    void selectVideo() override { p->session()->setProperty("vid", "auto"); }
    void reloadVideo() override { p->session()->command("video-reload"); }

private:
    MediaPlayer *p;
};

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_backend = new Backend(this);
    m_state = new PlayerState(m_backend, this);
    m_diskWatch.setInterval(kDiskCheckMs);
    connect(&m_diskWatch, &QTimer::timeout, this, &MediaPlayer::watchDisk);
    // A stream that ends or fails leaves no picture behind, nor does the last
    // one when the next has opened (frames of the last may still arrive
    // after setURL; by the time the next has opened it is gone).
    connect(m_state, &PlayerState::OnOpenStateChange, this, [this](int state) {
        if (state == PlayerState::MediaOpen)
            clearPicture();
    });
    connect(m_state, &PlayerState::OnError, this, &MediaPlayer::clearPicture);
    connect(m_state, &PlayerState::OnMediaError, this, &MediaPlayer::clearPicture);
    connect(m_state, &PlayerState::OnDisconnect, this, &MediaPlayer::clearPicture);

    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, m_state, &PlayerState::retryDue);

    // A black area stands for the picture until the first stream is opened:
    // the OpenGL widget would set up OpenGL for the whole window at once (with
    // software rendering, a shader compiler of some 20 MiB), at start.
    m_picture = new QWidget(this);
    m_picture->setAutoFillBackground(true);
    m_picture->setPalette(pal);
    m_picture->setContextMenuPolicy(Qt::NoContextMenu);
    m_picture->installEventFilter(this);
    layout->addWidget(m_picture);
    // The libmpv core is made when it is first needed (session()): at start
    // libmpv is not even loaded. A libmpv that could not be set up is told
    // when a stream is to be opened (open() sends OnError), so the display
    // keeps its start look until then.
}

MpvSession *MediaPlayer::session() const
{
    if (m_session)
        return m_session;
    auto *self = const_cast<MediaPlayer *>(this);
    m_session = new MpvSession(MpvSession::Options::fromEnvironment(), self);
    // Before the state machine sees the end: it may open the stream again at
    // once, and libmpv would record the new entry into the same file.
    connect(m_session, &MpvSession::events, self, [self](const QList<MpvEvent> &batch) {
        for (const MpvEvent &e : batch)
            if (e.type == MpvEvent::Type::EndFile && !self->m_recordPath.isEmpty())
                self->endRecording(RecordingEnd::StreamEnded);
    });
    connect(m_session, &MpvSession::recorderFailed, self, [self] {
        if (!self->m_recordPath.isEmpty())
            self->endRecording(RecordingEnd::WriteError);
    });
    connect(m_session, &MpvSession::events, m_state, &PlayerState::handleBatch);
    m_wantsPicture = m_session->isValid() && m_session->drawsPicture();
    if (m_volume != kVolume)
        m_session->setProperty("volume", QByteArray::number(m_volume).constData());
    return m_session;
}

MediaPlayer::~MediaPlayer()
{
    // Nothing the parts do while going reaches the state machine.
    m_retryTimer.stop();
    stopRecording();
    if (m_session)
        disconnect(m_session, nullptr, m_state, nullptr);
    delete m_fetch;
    m_fetch = nullptr;
    // The renderer goes before the core it draws for.
    delete m_picture;
    m_video = nullptr;
    delete m_fullScreenWindow;
    delete m_session;
    delete m_state;
    delete m_backend;
}

void MediaPlayer::createPicture()
{
    // Made when the first stream is opened, so that it usually has its
    // renderer before libmpv starts the video output (a picture that comes
    // later costs the stream a reload, see PlayerState::pictureReady).
    session();
    if (!m_wantsPicture || m_video)
        return;
    QWidget *holder = m_picture->parentWidget();
    if (pictureRenderer() == PictureRenderer::Software) {
        // Its renderer exists from the start.
        m_video = new MpvRasterWidget(m_session->handle(), holder);
    } else {
        m_session->allowHardwareDecoding();
        auto *video = new MpvVideoWidget(m_session->handle(), holder);
        connect(video, &MpvVideoWidget::renderContextCreated, m_state, &PlayerState::pictureReady);
        m_video = video;
    }
    m_video->setFillsArea(fullScreen());
    QWidget *picture = m_video->widget();
    picture->setContextMenuPolicy(Qt::NoContextMenu);
    picture->installEventFilter(this);
    delete holder->layout()->replaceWidget(m_picture, picture);
    delete m_picture;
    m_picture = picture;
    if (holder->isVisible())
        picture->show();
}

void MediaPlayer::setURL(const QString &url)
{
    stopRecording();
    m_url = url;
    createPicture();
    clearPicture(); // the last stream's picture does not stay over a radio
    m_state->open(url);
}

void MediaPlayer::stop()
{
    stopRecording();
    m_state->stop();
    clearPicture();
}

void MediaPlayer::clearPicture()
{
    if (m_video)
        m_video->clear();
}

QString MediaPlayer::title() const
{
    return m_state->title();
}

void MediaPlayer::setReconnectPolicy(const ReconnectPolicy &policy)
{
    m_state->setReconnectPolicy(policy);
}

MediaPlayer::ReconnectPolicy MediaPlayer::reconnectPolicy() const
{
    return m_state->reconnectPolicy();
}

QVariant MediaPlayer::mpvProperty(const QString &name) const
{
    return session()->property(name);
}

void MediaPlayer::setVolume(int percent)
{
    m_volume = std::clamp(percent, 0, 100);
    if (m_session)
        m_session->setProperty("volume", QByteArray::number(m_volume).constData());
}

QString MediaPlayer::versionInfo() const
{
    return MpvVersions::get().player();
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
    // Full screen fills the screen; the player area never enlarges a picture.
    session()->setProperty("video-unscaled", on ? "no" : "downscale-big");
    if (m_video)
        m_video->setFillsArea(on);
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

QString MediaPlayer::recordingExtension(const QString &fileFormat)
{
    // The stream's own container where a muxer writes it as it comes and a
    // file cut off anywhere stays readable; Matroska, which takes nearly
    // every codec and needs no ending either, for the rest.
    const QString format = fileFormat.toLower();
    if (format == QLatin1String("mp3") || format == QLatin1String("aac") || format == QLatin1String("ogg") ||
        format == QLatin1String("flac"))
        return format;
    if (format == QLatin1String("hls") || format == QLatin1String("mpegts") || format == QLatin1String("ts"))
        return QStringLiteral("ts");
    if (format.isEmpty() || format == QLatin1String("mpjpeg") || format.contains(QLatin1String("jpeg")) ||
        format.contains(QLatin1String("mjpeg")))
        return QString();
    return QStringLiteral("mkv");
}

QString MediaPlayer::recordingExtension() const
{
    if (!m_session || !m_session->property(QStringLiteral("path")).isValid())
        return QString();
    return recordingExtension(m_session->property(QStringLiteral("file-format")).toString());
}

bool MediaPlayer::startRecording(const QString &path)
{
    stopRecording();
    if (path.isEmpty() || recordingExtension().isEmpty())
        return false;
    m_recordPath = path;
    m_recordedBytes = 0;
    m_session->setProperty("stream-record", QFile::encodeName(path).constData());
    m_diskWatch.start();
    return true;
}

void MediaPlayer::stopRecording()
{
    if (m_recordPath.isEmpty())
        return;
    m_recordPath.clear();
    m_diskWatch.stop();
    // libmpv closes the file on its demuxer's thread.
    m_session->setProperty("stream-record", "");
}

void MediaPlayer::endRecording(RecordingEnd end)
{
    const QString path = m_recordPath;
    stopRecording();
    QMetaObject::invokeMethod(
        this, [this, path, end] { emit recordingEnded(path, end); }, Qt::QueuedConnection);
}

qint64 MediaPlayer::recordingReserve(qint64 bytesPerSecond)
{
    return kRecordingReserveBytes + 4 * std::max<qint64>(bytesPerSecond, 0) * kDiskCheckMs / 1000;
}

void MediaPlayer::watchDisk()
{
    // What the stream can write before the next check: the faster of the
    // stream's input (libmpv's cache-speed, bytes a second) and the file's
    // own growth since the last check. libmpv writes what it reads, as it
    // reads it, so a fast stream outruns any fixed room.
    const qint64 size = QFileInfo(m_recordPath).size();
    const qint64 growth = std::max<qint64>(size - m_recordedBytes, 0) * 1000 / kDiskCheckMs;
    m_recordedBytes = size;
    const qint64 input = m_session ? m_session->property(QStringLiteral("cache-speed")).toLongLong() : 0;
    QStorageInfo disk(QFileInfo(m_recordPath).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < recordingReserve(std::max(growth, input)))
        endRecording(RecordingEnd::DiskFull);
}
