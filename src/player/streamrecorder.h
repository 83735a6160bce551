#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "mpv/mediaplayer.h"

// RECORD: the stream on air written to a file as it is received, without
// decoding it again, into Recording::folder() (made when the user first
// records) as "<station> <yyyy-MM-dd HH-mm>.<ext>", the extension being the
// container's (MediaPlayer::recordingExtension()).
//
// The player display tells it what the stream does: setOnAir(true) when the
// ON-AIR look is shown, setOnAir(false) when another look replaces it, stop()
// at STOP, a channel switch, the stream's end and exit. A recording ends there
// and when the disk fills up or the file cannot be written (playback goes on);
// at a reconnect it ends with the stream and goes on in a new file once the
// stream is on air again. Every file it ends is kept, save an empty one (a
// stream that sent nothing meanwhile), which is removed once libmpv has
// closed it (Recording::isOpenHere): a file still open may yet be written.
//
// changed() fires, before the call returns or from the player's
// recordingEnded (queued through the event loop), whenever canRecord(),
// isRecording() or hintLine() may have changed. User-interface thread only.
class StreamRecorder : public QObject
{
    Q_OBJECT
public:
    explicit StreamRecorder(MediaPlayer *player, QObject *parent = nullptr);
    ~StreamRecorder() override;

    // Where recordings go; Recording::folder() unless set.
    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // Whether RECORD may start one: the stream is on air and can be recorded
    // (webcam pictures cannot).
    bool canRecord() const;
    bool isRecording() const { return !m_path.isEmpty(); }
    // The file being written; empty while none is.
    QString filePath() const { return m_path; }

    // RECORD checked: starts recording the stream on air under the station's
    // name. Raises Failure when the folder or the file cannot be made;
    // nothing happens when canRecord() is false.
    void start(const QString &station);
    // RECORD unchecked, STOP, a channel switch, the stream's end, exit: ends
    // the recording, and a reconnect's resuming.
    void stop();
    // The stream is on air (or no longer); on air again after a reconnect,
    // recording goes on in a new file (a file that cannot be made goes to the
    // standard error box; the call itself raises nothing).
    void setOnAir(bool onAir, const QString &station = QString());

    // The tray hint's line while recording: "REC"; empty otherwise.
    QString hintLine() const;

signals:
    void changed();

private:
    void ended(const QString &path, MediaPlayer::RecordingEnd end);
    void finish(const QString &path);

    QPointer<MediaPlayer> m_player;
    QString m_folder;
    QString m_path;
    bool m_onAir = false;
    bool m_resume = false; // the stream reconnects: record again once on air
    QString m_station;
    QStringList m_ending; // ended, not yet closed by libmpv
};
