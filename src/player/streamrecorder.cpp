#include "player/streamrecorder.h"

#include "core/recording.h"
#include "platform/failure.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// How often an ended recording is looked at until libmpv has closed it, and
// for how long at most: a file still open then is kept as it is.
constexpr int kCheckMs = 250;
constexpr int kGiveUpMs = 10 * 60 * 1000;
// libmpv opens and closes the file on its demuxer's thread: one asked for and
// ended at once may not have been opened yet.
constexpr int kFirstLookMs = 1000;
} // namespace

StreamRecorder::StreamRecorder(MediaPlayer *player, QObject *parent)
    : QObject(parent), m_player(player), m_folder(Recording::folder())
{
    connect(player, &MediaPlayer::recordingEnded, this, &StreamRecorder::ended);
}

bool StreamRecorder::canRecord() const
{
    return m_onAir && m_player && !m_player->recordingExtension().isEmpty();
}

void StreamRecorder::start(const QString &station)
{
    if (isRecording() || !canRecord())
        return;
    m_resume = false;
    if (!QDir().mkpath(m_folder))
        throw Failure(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(m_folder)));
    // The name is claimed by making the file; one made meanwhile by someone
    // else is never written over.
    QString path;
    for (int attempt = 0; attempt < 3 && path.isEmpty(); ++attempt) {
        const QString candidate = Recording::filePath(m_folder, station, QDateTime::currentDateTime(),
                                                      m_player->recordingExtension());
        if (candidate.isEmpty())
            break;
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            path = candidate;
    }
    if (path.isEmpty())
        throw Failure(QStringLiteral("Cannot create a file in %1").arg(QDir::toNativeSeparators(m_folder)));
    if (!m_player->startRecording(path)) {
        QFile::remove(path);
        return;
    }
    m_path = path;
    m_station = station;
    emit changed();
}

void StreamRecorder::stop()
{
    m_resume = false;
    if (!isRecording())
        return;
    const QString path = m_path;
    m_path.clear();
    if (m_player)
        m_player->stopRecording();
    finish(path);
    emit changed();
}

void StreamRecorder::setOnAir(bool onAir, const QString &station)
{
    const bool was = m_onAir;
    m_onAir = onAir;
    if (was != onAir)
        emit changed();
    if (onAir && m_resume) {
        // The display goes on whether or not the new file could be made.
        m_resume = false;
        runGuarded([&] { start(station.isEmpty() ? m_station : station); });
    }
}

QString StreamRecorder::hintLine() const
{
    return isRecording() ? QStringLiteral("REC") : QString();
}

void StreamRecorder::ended(const QString &path, MediaPlayer::RecordingEnd end)
{
    // A recording ended and replaced meanwhile is done with.
    if (path != m_path)
        return;
    m_path.clear();
    m_resume = end == MediaPlayer::RecordingEnd::StreamEnded;
    finish(path);
    emit changed();
}

void StreamRecorder::finish(const QString &path)
{
    // A file libmpv has not written to is no recording. libmpv writes in
    // blocks of 32 KiB and closes the file on its demuxer's thread, once that
    // thread is done with a read, which a stalled stream can hold up for as
    // long as it stalls: at a low bitrate the file may be empty until then.
    // So it is removed only once closed, and empty then.
    auto *timer = new QTimer(this);
    timer->setInterval(kCheckMs);
    QElapsedTimer since;
    since.start();
    connect(timer, &QTimer::timeout, this, [this, timer, path, since] {
        if (since.elapsed() < kFirstLookMs)
            return;
        if (Recording::isOpenHere(path) && since.elapsed() < kGiveUpMs)
            return;
        if (!Recording::isOpenHere(path) && QFileInfo(path).size() == 0)
            QFile::remove(path);
        m_ending.removeOne(path);
        timer->deleteLater();
    });
    m_ending.append(path);
    timer->start();
}

StreamRecorder::~StreamRecorder()
{
    // A file libmpv has closed by now is looked at once more; one still open
    // is kept.
    for (const QString &path : std::as_const(m_ending))
        if (!Recording::isOpenHere(path) && QFileInfo(path).size() == 0)
            QFile::remove(path);
}
