#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

class QThread;

// A small HTTP/1.0 media server for the player tests, on 127.0.0.1 at a port of
// its own choosing, running on a thread of its own (so the test's thread may
// block while it serves).
//
// What it serves (paths are case-sensitive):
//   /<file>            files under the root folder, with a content type by
//                      extension and Content-Length; Range requests get 206.
//   /radio/live.mp3    an endless live MP3 stream made by looping the root's
//                      live.mp3, paced a little faster than real time after a
//                      first burst (Config::burstMs, pacePercent). A client that sends "Icy-MetaData: 1" gets
//                      icy-metaint metadata: StreamTitle firstTitle, and
//                      secondTitle from titleChangeMs after the connection
//                      began.
//   /radio/cut.mp3     the same stream, closed by the server cutAfterMs after
//                      it began. Later requests are served endlessly
//                      (CutReconnect::Accept) or answered 503
//                      (CutReconnect::Refuse).
//   /hls/live.m3u8     a live HLS playlist: three of the root's hls/seg*.ts,
//                      moving on by one each second, round and round.
//   /cam/webcam.mjpg   an endless multipart/x-mixed-replace stream of the JPEG
//                      frames of the root's webcam.mjpeg at 10 frames a second.
//   anything else      404.
// Settings may be changed at any time from any thread; a stream reads them
// when its connection begins. Setting them starts the request counts afresh
// (so the next request of /radio/cut.mp3 is a first one again).
class MediaServer : public QObject
{
    Q_OBJECT
public:
    enum class CutReconnect { Accept, Refuse };

    struct Config
    {
        QString firstTitle = QStringLiteral("First Title");
        QString secondTitle = QStringLiteral("Second Title");
        int titleChangeMs = 2500;
        int cutAfterMs = 2000;
        CutReconnect cutReconnect = CutReconnect::Accept;
        int metaInt = 8192;
        // The live MP3's first burst, in milliseconds of sound sent at once
        // (so playback starts quickly), and its pace after it, in percent of
        // real time.
        int burstMs = 2000;
        int pacePercent = 125;
        // The live MP3 sends nothing more this long after it began, keeping
        // the connection open (a stalled station); -1 for never.
        int stallAfterMs = -1;
    };

    explicit MediaServer(const QString &root, QObject *parent = nullptr);
    ~MediaServer() override;

    // Starts listening; false when no port could be had.
    bool start();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString &path) const;

    void setConfig(const Config &config);
    Config config() const;

    // Requests received for a path so far.
    int hits(const QString &path) const;

    // Internal: the serving side records requests and reads settings here.
    void countHit(const QString &path);
    QString root() const { return m_root; }

private:
    QString m_root;
    quint16 m_port = 0;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    mutable QMutex m_mutex;
    Config m_config;
    QHash<QString, int> m_hits;
};
