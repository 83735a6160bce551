#include "core/playerstate.h"

#include "core/asxplaylist.h"
#include "core/urls.h"

#include <QMetaObject>

namespace {

bool isHttp(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// An ASX playlist, which is fetched and read here rather than by libmpv.
bool isPlaylist(const QUrl &url)
{
    return isHttp(url) && AsxPlaylist::hasAsxExtension(url);
}

// What libmpv is handed: the URL with everything escaped that needs it.
QString encoded(const QUrl &url)
{
    return QString::fromLatin1(url.toEncoded());
}

constexpr int kMaxPlaylistDepth = 3;

} // namespace

PlayerState::PlayerState(PlayerBackend *backend, QObject *parent) : QObject(parent), m_backend(backend) {}

bool PlayerState::active() const
{
    return m_state != State::Idle && m_state != State::Ended && m_state != State::Failed;
}

void PlayerState::post(std::function<void()> emitter)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, emitter = std::move(emitter)] {
            if (generation == m_generation)
                emitter();
        },
        Qt::QueuedConnection);
}

void PlayerState::finish(State state, void (PlayerState::*signal)())
{
    m_state = state;
    m_pending = Outcome::None;
    emit(this->*signal)();
}

void PlayerState::newSession()
{
    ++m_generation;
    m_backend->cancelRetry();
    m_backend->cancelPlaylistFetch();
    m_state = State::Idle;
    m_streamUrl.clear();
    m_firstEntryId = -1;
    m_entryCurrent = m_entryPlayed = m_entryLive = m_startPending = false;
    m_outputsRunning = true;
    m_playlistChecked = m_videoWaiting = m_reloadWhenDrawable = false;
    m_pending = Outcome::None;
    m_playlistDepth = 0;
    m_attempts = 0;
    m_lastError = 0;
    resetTitle();
}

void PlayerState::open(const QString &url)
{
    newSession();
    if (!m_backend->usable()) {
        m_state = State::Failed;
        post([this] { emit OnError(); });
        return;
    }
    const QUrl stream = Urls::streamUrl(url);
    if (!stream.isValid()) {
        m_backend->stopPlayback();
        m_state = State::Failed;
        post([this] { emit OnMediaError(); });
        return;
    }
    const QString target = encoded(stream);
    // The display leaves the previous station's look while the playlist is
    // fetched; libmpv says nothing until an entry opens. Said before the
    // fetch starts: its answer comes from another thread and, from a fast
    // server on a busy machine, could otherwise be handled first.
    if (isPlaylist(QUrl(target)))
        post([this] { emit OnOpenStateChange(MediaOpening); });
    play(target);
}

void PlayerState::stop()
{
    newSession();
    m_backend->stopPlayback();
}

void PlayerState::play(const QString &url)
{
    const QUrl u(url);
    if (isPlaylist(u)) {
        m_backend->stopPlayback();
        fetchPlaylist(u);
        return;
    }
    load(url);
}

void PlayerState::fetchPlaylist(const QUrl &url)
{
    m_state = State::FetchingPlaylist;
    m_streamUrl = url.toString(QUrl::FullyEncoded);
    m_backend->fetchPlaylist(url);
}

void PlayerState::load(const QString &url)
{
    m_streamUrl = url;
    m_state = State::Opening;
    m_entryCurrent = m_entryPlayed = m_entryLive = m_startPending = false;
    m_videoWaiting = m_reloadWhenDrawable = false;
    m_pending = Outcome::None;
    m_firstEntryId = m_backend->load(url);
    if (m_firstEntryId < 0) {
        m_state = State::Failed;
        post([this] { emit OnMediaError(); });
    }
}

void PlayerState::handleBatch(const QList<MpvEvent> &events)
{
    for (const MpvEvent &e : events)
        handle(e);
    endOfBatch();
}

void PlayerState::handle(const MpvEvent &event)
{
    switch (event.type) {
    case MpvEvent::Type::StartFile:
        onStartFile(event);
        break;
    case MpvEvent::Type::FileLoaded:
        onFileLoaded(event);
        break;
    case MpvEvent::Type::PlaybackRestart:
        onPlaybackRestart(event);
        break;
    case MpvEvent::Type::EndFile:
        onEndFile(event);
        break;
    case MpvEvent::Type::Idle:
        if (event.value)
            onIdle();
        break;
    case MpvEvent::Type::OutputFailed:
        onOutputFailed(event);
        break;
    case MpvEvent::Type::PausedForCache:
        if (!active() || !m_entryCurrent || !m_entryPlayed)
            break;
        if (event.value && m_state == State::Playing) {
            m_state = State::Buffering;
            emit OnBuffering(true);
        } else if (!event.value && m_state == State::Buffering) {
            endBuffering();
        }
        break;
    case MpvEvent::Type::Title:
        if (active() && m_entryCurrent)
            updateTitle(event.text);
        break;
    }
}

void PlayerState::onStartFile(const MpvEvent &event)
{
    m_entryCurrent = active() && m_firstEntryId >= 0 && event.entryId >= m_firstEntryId;
    if (!m_entryCurrent)
        return;
    const quint64 generation = m_generation;
    m_state = State::Opening;
    m_entryPlayed = m_entryLive = m_startPending = false;
    m_pending = Outcome::None;
    emit OnOpenStateChange(MediaOpening);
    if (generation != m_generation)
        return;
    // A reopened stream (or a playlist's next entry) starts without a title
    // of its own until its tags come.
    updateTitle(QString());
}

void PlayerState::onFileLoaded(const MpvEvent &event)
{
    if (!active() || !m_entryCurrent)
        return;
    const quint64 generation = m_generation;
    m_entryLive = event.live;
    m_state = State::Buffering;
    emit OnOpenStateChange(MediaOpen);
    if (generation == m_generation)
        emit OnBuffering(true);
}

void PlayerState::onPlaybackRestart(const MpvEvent &event)
{
    if (!active() || !loaded())
        return;
    if (!m_entryPlayed) {
        // Whether an output failed on the way is told by events that may
        // follow in the same batch; decided at its end.
        m_startPending = true;
        m_outputsRunning = !(event.audioTrack && !event.audioOutput) &&
                           !(event.videoTrack && m_backend->canDraw() && !event.videoOutput);
    } else if (m_state == State::Buffering) {
        endBuffering();
    }
}

void PlayerState::endOfBatch()
{
    if (!m_startPending)
        return;
    m_startPending = false;
    if (!active() || !loaded() || m_entryPlayed)
        return;
    if (!m_outputsRunning) {
        // libmpv carries on without a track whose output could not start.
        playerFailed();
        return;
    }
    beginPlaying();
}

void PlayerState::onEndFile(const MpvEvent &event)
{
    if (!active() || m_firstEntryId < 0 || event.entryId < m_firstEntryId)
        return;
    if (m_startPending && event.reason == MpvEvent::EndReason::Eof) {
        // An entry so short that it ended in the batch it began in. Its
        // outputs may be closed already: that is its end, no failure.
        const quint64 generation = m_generation;
        m_startPending = false;
        beginPlaying();
        if (generation != m_generation)
            return;
    }
    const bool played = m_entryPlayed;
    const bool reconnecting = m_attempts > 0;
    m_entryCurrent = m_entryPlayed = m_startPending = false;
    m_state = State::Opening;
    // What the end means is done once libmpv is idle: a playlist may still go
    // on with its next entry.
    switch (event.reason) {
    case MpvEvent::EndReason::Eof:
        m_lastError = 0;
        if (reconnecting || (played && m_entryLive))
            m_pending = Outcome::Reconnect;
        else if (played)
            m_pending = Outcome::Disconnect;
        else
            m_pending = Outcome::MediaError;
        break;
    case MpvEvent::EndReason::Error:
        m_lastError = event.error;
        if (m_videoWaiting && !played)
            m_pending = Outcome::WaitForPicture; // a stream of pictures only
        else if (event.errorKind == MpvEvent::ErrorKind::Output)
            m_pending = Outcome::PlayerError;
        else if (reconnecting || (played && m_entryLive))
            m_pending = Outcome::Reconnect;
        else if (played)
            m_pending = Outcome::Disconnect;
        else if (event.errorKind == MpvEvent::ErrorKind::UnknownFormat && !m_playlistChecked &&
                 isHttp(QUrl(m_streamUrl)))
            m_pending = Outcome::CheckPlaylist;
        else
            m_pending = Outcome::MediaError;
        break;
    default:
        // Stopped by us, or a playlist that expands into its entries.
        break;
    }
}

void PlayerState::onIdle()
{
    const Outcome outcome = m_pending;
    m_pending = Outcome::None;
    if (!active() || outcome == Outcome::None)
        return;
    switch (outcome) {
    case Outcome::Reconnect:
        scheduleReconnect();
        break;
    case Outcome::CheckPlaylist:
        // Some stations serve ASX playlists under any name; libmpv only says
        // it does not know the format, so look at what the server sends.
        m_playlistChecked = true;
        fetchPlaylist(QUrl(m_streamUrl));
        break;
    case Outcome::WaitForPicture:
        // Opened again once there is a picture to draw into.
        if (m_backend->canDraw())
            load(m_streamUrl);
        else
            m_reloadWhenDrawable = true;
        break;
    case Outcome::Disconnect:
        m_state = State::Ended;
        emit OnDisconnect(0);
        break;
    case Outcome::PlayerError:
        finish(State::Failed, &PlayerState::OnError);
        break;
    case Outcome::MediaError:
    case Outcome::None:
        finish(State::Failed, &PlayerState::OnMediaError);
        break;
    }
}

void PlayerState::onOutputFailed(const MpvEvent &event)
{
    if (!active() || !m_entryCurrent)
        return;
    if (event.video && !m_backend->canDraw()) {
        // The picture has not been shown yet, so there is nothing to draw
        // into; sound goes on and the picture comes when it appears.
        m_videoWaiting = true;
        return;
    }
    playerFailed();
}

void PlayerState::playerFailed()
{
    newSession();
    m_backend->stopPlayback();
    finish(State::Failed, &PlayerState::OnError);
}

void PlayerState::beginPlaying()
{
    m_entryPlayed = true;
    m_attempts = 0;
    endBuffering();
}

void PlayerState::endBuffering()
{
    const quint64 generation = m_generation;
    m_state = State::Playing;
    emit OnBuffering(false);
    if (generation == m_generation)
        emit OnMediaChange();
}

void PlayerState::scheduleReconnect()
{
    if (m_attempts >= m_policy.attempts) {
        m_state = State::Ended;
        emit OnDisconnect(m_lastError);
        return;
    }
    qint64 delay = m_policy.firstDelayMs;
    for (int i = 0; i < m_attempts && delay < m_policy.maxDelayMs; ++i)
        delay *= 2;
    delay = qBound<qint64>(0, delay, qint64(qMax(m_policy.maxDelayMs, m_policy.firstDelayMs)));
    ++m_attempts;
    m_state = State::Reconnecting;
    m_backend->scheduleRetry(int(delay));
    emit OnPlayerReconnect();
}

void PlayerState::retryDue()
{
    if (m_state == State::Reconnecting && !m_streamUrl.isEmpty())
        load(m_streamUrl);
}

void PlayerState::playlistFetched(bool ok, const QByteArray &body, const QByteArray &contentType)
{
    if (m_state != State::FetchingPlaylist)
        return;
    QUrl entry;
    if (ok && AsxPlaylist::looksLikeAsx(body, contentType)) {
        const QStringList entries = AsxPlaylist::entries(body, QUrl(m_streamUrl));
        for (const QString &e : entries) {
            entry = Urls::streamUrl(e);
            if (entry.isValid())
                break;
        }
    }
    if (!entry.isValid() || ++m_playlistDepth > kMaxPlaylistDepth) {
        finish(State::Failed, &PlayerState::OnMediaError);
        return;
    }
    // The entry may be a playlist of the same kind again.
    m_playlistChecked = false;
    play(encoded(entry));
}

void PlayerState::pictureReady()
{
    // A new renderer (first showing, or a new GL context after the picture
    // moved between windows): a stream that lost its picture gets it back.
    if (!active())
        return;
    if (m_reloadWhenDrawable) {
        m_reloadWhenDrawable = false;
        load(m_streamUrl);
    } else if (m_videoWaiting && loaded()) {
        m_videoWaiting = false;
        m_backend->selectVideo();
    } else if (loaded()) {
        m_backend->reloadVideo();
    }
}

void PlayerState::updateTitle(const QString &title)
{
    if (title == m_title)
        return;
    const quint64 generation = m_generation;
    // The first title of a stream often comes just after playback began; only
    // a title that replaces another one is news for the display.
    const bool replaced = !m_title.isEmpty();
    m_title = title;
    emit titleChanged(title);
    if (generation == m_generation && replaced && m_state == State::Playing)
        emit OnMediaChange();
}

void PlayerState::resetTitle()
{
    if (m_title.isEmpty())
        return;
    m_title.clear();
    // Not tied to the session: the next stream starts without a title
    // whatever happens to it.
    QMetaObject::invokeMethod(
        this, [this] { emit titleChanged(QString()); }, Qt::QueuedConnection);
}
