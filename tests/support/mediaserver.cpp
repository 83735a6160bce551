/*
 * Answers HTTP requests on the loopback address from a thread of its own, with the files under a
 * root directory and with live streams made from files there. start() moves a Worker to that
 * thread and has it listen; the Worker makes a Connection for each client, which collects the
 * request head, counts the hit and then either sends one reply and closes or streams on a timer.
 * The MediaServer object stays with its caller, and the two threads share the config and the hit
 * counts under m_mutex. The destructor deletes the Worker, and its connections with it, before it
 * stops the thread.
 */
#include "mediaserver.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kTickMs = 50;
constexpr qint64 kMp3BytesPerSecond = 8000; // 64 kbit/s
// Compared with the socket's unsent bytes before each tick writes. What falls due meanwhile is not
// lost: it goes out in one larger write once the queue has drained.
constexpr qint64 kMaxQueued = 256 * 1024;   // a client that stops reading is not flooded

QByteArray contentType(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("mp3"))
        return "audio/mpeg";
    if (ext == QLatin1String("m3u8"))
        return "application/vnd.apple.mpegurl";
    if (ext == QLatin1String("ts"))
        return "video/mp2t";
    if (ext == QLatin1String("asx"))
        return "video/x-ms-asf";
    if (ext == QLatin1String("pls"))
        return "audio/x-scpls";
    if (ext == QLatin1String("html"))
        return "text/html";
    if (ext == QLatin1String("m3u"))
        return "audio/x-mpegurl";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    if (ext == QLatin1String("mjpeg") || ext == QLatin1String("jpg"))
        return "image/jpeg";
    return "application/octet-stream";
}

// Cuts a file of JPEG images laid end to end at their start (FF D8) and end (FF D9) markers, both
// kept in the frame. Bytes between two images are dropped, and so is a last image without its end
// marker. For FF D8 41 FF D9, start is 0, end is 3, the frame is 5 bytes long and the search goes
// on at 5.
QList<QByteArray> splitJpegFrames(const QByteArray &data)
{
    QList<QByteArray> frames;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = data.indexOf("\xFF\xD8", pos);
        if (start < 0)
            break;
        const qsizetype end = data.indexOf("\xFF\xD9", start + 2);
        if (end < 0)
            break;
        frames << data.mid(start, end + 2 - start);
        pos = end + 2;
    }
    return frames;
}

// One client connection: reads the request, then answers or streams.
class Connection : public QObject
{
public:
    Connection(MediaServer *server, QTcpSocket *socket, QObject *parent)
        : QObject(parent), m_server(server), m_socket(socket)
    {
        // The socket now goes when this object does, so finish() has only one object to delete.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

private:
    enum class Kind { None, Mp3, Webcam };

    void onRead()
    {
        // A connection answers one request; whatever the client sends after it stays unread.
        if (m_kind != Kind::None || m_answered)
            return;
        m_request += m_socket->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        // The head may arrive in several pieces, so it is gathered until its blank line. A client
        // that sends more than 16384 bytes without one is dropped with no reply.
        if (end < 0) {
            if (m_request.size() > 16384)
                finish();
            return;
        }
        const QList<QByteArray> lines = m_request.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // The query is cut off before the percent escapes are decoded, so an escaped question mark
        // stays part of the path: "/a%20b?x=1" gives "/a b", and "/a%3Fb" gives "/a?b".
        const QString path =
            QString::fromUtf8(QByteArray::fromPercentEncoding(first.value(1).split('?').value(0)));
        QHash<QByteArray, QByteArray> headers;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Names are stored in lower case, and lookups must use that form. A repeated header
            // keeps its last value, and a line with no name before the colon is skipped.
            if (colon > 0)
                headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Counting comes before dispatch(), which relies on the current request being included:
        // the first request for a path sees hits() equal to 1.
        m_server->countHit(path);
        m_answered = true;
        dispatch(first.value(0), path, headers);
    }

    void dispatch(const QByteArray &method, const QString &path, const QHash<QByteArray, QByteArray> &headers)
    {
        const MediaServer::Config config = m_server->config();
        if (path == QLatin1String("/radio/live.mp3") || path == QLatin1String("/radio/cut.mp3")) {
            const bool cut = path.endsWith(QLatin1String("cut.mp3"));
            // The cut stream breaks off only on its first request since the last setConfig(). A
            // later one gets 503 when the config says Refuse, otherwise a stream that is not cut.
            if (cut && m_server->hits(path) > 1 && config.cutReconnect == MediaServer::CutReconnect::Refuse) {
                reply(503, "Service Unavailable", "text/plain", "off the air\n");
                return;
            }
            QFile f(m_server->root() + QLatin1String("/live.mp3"));
            // An empty file must be turned away here, because writeAudio() divides by the size of
            // the data to wrap around.
            if (!f.open(QIODevice::ReadOnly) || f.size() == 0) {
                reply(500, "Internal Server Error", "text/plain", "no live.mp3\n");
                return;
            }
            m_data = f.readAll();
            m_kind = Kind::Mp3;
            m_cutAfterMs = cut && m_server->hits(path) == 1 ? config.cutAfterMs : -1;
            // The stream keeps this copy to its end, so a later setConfig() changes only
            // connections dispatched after it.
            m_config = config;
            // Metadata is mixed into the audio only for a client that asked for it with
            // "Icy-MetaData: 1"; any other would take those bytes for sound.
            m_metaInt = headers.value("icy-metadata") == "1" ? config.metaInt : 0;
            QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: ZIRKO Test Radio\r\n"
                              "icy-genre: Test\r\nicy-br: 64\r\nCache-Control: no-cache\r\n";
            if (m_metaInt > 0)
                head += "icy-metaint: " + QByteArray::number(m_metaInt) + "\r\n";
            m_socket->write(head + "\r\n");
            startStream();
            return;
        }
        if (path == QLatin1String("/hls/live.m3u8")) {
            // A live window of three segments moving on once a second over
            // the root's hls/ segments, from the first again after the last.
            const QDir hls(m_server->root() + QLatin1String("/hls"));
            // Sorting by name fixes the playing order, and a segment's place in this list is its
            // index below.
            const QStringList segments = hls.entryList({QStringLiteral("seg*.ts")}, QDir::Files, QDir::Name);
            if (segments.isEmpty()) {
                reply(500, "Internal Server Error", "text/plain", "no segments\n");
                return;
            }
            // The clock in whole seconds serves as the sequence number, so no state is kept and
            // all clients see the same window. With 4 segments and first at 10, the list holds
            // indexes 2, 3 and 0.
            const qint64 first = QDateTime::currentMSecsSinceEpoch() / 1000;
            QByteArray list = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" +
                              QByteArray::number(first) + "\n";
            for (qint64 n = first; n < first + 3; ++n) {
                // Index 0 follows the last segment here, and its timestamps need not carry on from
                // there, so the player is told of the break.
                if (n % segments.size() == 0)
                    list += "#EXT-X-DISCONTINUITY\n";
                list += "#EXTINF:1.0,\n" + segments[int(n % segments.size())].toUtf8() + "\n";
            }
            reply(200, "OK", "application/vnd.apple.mpegurl", method == "HEAD" ? QByteArray() : list);
            return;
        }
        if (path == QLatin1String("/cam/webcam.mjpg")) {
            QFile f(m_server->root() + QLatin1String("/webcam.mjpeg"));
            if (!f.open(QIODevice::ReadOnly)) {
                reply(500, "Internal Server Error", "text/plain", "no webcam.mjpeg\n");
                return;
            }
            m_frames = splitJpegFrames(f.readAll());
            if (m_frames.isEmpty()) {
                reply(500, "Internal Server Error", "text/plain", "no frames\n");
                return;
            }
            m_kind = Kind::Webcam;
            m_socket->write(
                "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=zirkoframe\r\n"
                "Cache-Control: no-cache\r\n\r\n");
            startStream();
            return;
        }
        serveFile(method, path, headers);
    }

    void serveFile(const QByteArray &method, const QString &path,
                   const QHash<QByteArray, QByteArray> &headers)
    {
        // Both paths are made canonical, with symbolic links resolved, before they are compared. A
        // file that does not exist gives an empty path and so 404. The slash added to root
        // matters: without it, root "/srv/media" would also match "/srv/media2/a.mp3".
        const QString root = QFileInfo(m_server->root()).canonicalFilePath();
        const QString full = QFileInfo(root + path).canonicalFilePath();
        if (path.contains(QLatin1String("..")) || full.isEmpty() ||
            !full.startsWith(root + QLatin1Char('/')) || !QFileInfo(full).isFile()) {
            reply(404, "Not Found", "text/plain", "not found\n");
            return;
        }
        QFile f(full);
        if (!f.open(QIODevice::ReadOnly)) {
            reply(403, "Forbidden", "text/plain", "forbidden\n");
            return;
        }
        const QByteArray body = f.readAll();
        // Takes a single range with a given start. Other forms, such as "bytes=-5" or a list of
        // ranges, do not match and get the whole file with 200.
        static const QRegularExpression rangeRe(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const auto m = rangeRe.match(QString::fromLatin1(headers.value("range")));
        if (m.hasMatch()) {
            const qint64 from = m.captured(1).toLongLong();
            qint64 to = m.captured(2).isEmpty() ? body.size() - 1 : m.captured(2).toLongLong();
            // An end past the file is brought back to the last byte. For a body of 10 bytes,
            // "bytes=5-99" becomes 5 to 9 and sends 5 bytes, while "bytes=10-" leaves from at 10
            // above to at 9 and gets 416.
            to = qMin<qint64>(to, body.size() - 1);
            if (from > to && !(from == 0 && body.isEmpty())) {
                reply(416, "Range Not Satisfiable", "text/plain", QByteArray(),
                      "Content-Range: bytes */" + QByteArray::number(body.size()) + "\r\n");
                return;
            }
            reply(206, "Partial Content", contentType(full), body.mid(from, to - from + 1),
                  "Accept-Ranges: bytes\r\nContent-Range: bytes " + QByteArray::number(from) + "-" +
                      QByteArray::number(to) + "/" + QByteArray::number(body.size()) + "\r\n",
                  method == "HEAD");
            return;
        }
        reply(200, "OK", contentType(full), body, "Accept-Ranges: bytes\r\n", method == "HEAD");
    }

    // Sends a complete answer and closes. extra must hold whole header lines, each with its own
    // line break. With headOnly the length still tells the size of the body that is left out.
    void reply(int status, const QByteArray &reason, const QByteArray &type, const QByteArray &body,
               const QByteArray &extra = QByteArray(), bool headOnly = false)
    {
        QByteArray out = "HTTP/1.0 " + QByteArray::number(status) + " " + reason +
                         "\r\nContent-Type: " + type +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
                         "Connection: close\r\n\r\n";
        if (!headOnly)
            out += body;
        m_socket->write(out);
        // Closes only after the queued bytes are written; the disconnected signal then leads to
        // finish().
        m_socket->disconnectFromHost();
    }

    // The stream's kind, data and settings must be in place before this call, since the first tick
    // runs at once and not after the first interval. The clock starts first because tick() reads
    // it.
    void startStream()
    {
        m_clock.start();
        m_timer.start(kTickMs);
        tick();
    }

    QString currentTitle() const
    {
        return m_clock.elapsed() < m_config.titleChangeMs ? m_config.firstTitle : m_config.secondTitle;
    }

    // Queues the given number of audio bytes, looping over the file; metadata comes on top and is
    // not counted in bytes. Each piece ends at the nearest of three points: the amount asked for,
    // the next metadata block, the end of the file. With m_metaInt 8000, m_sinceMeta 7900 and 300
    // bytes to send, 100 go out, then a block, then 200.
    void writeAudio(qint64 bytes)
    {
        QByteArray out;
        while (bytes > 0) {
            qint64 n = bytes;
            if (m_metaInt > 0)
                n = qMin<qint64>(n, m_metaInt - m_sinceMeta);
            n = qMin<qint64>(n, m_data.size() - m_pos);
            out += m_data.mid(m_pos, n);
            m_pos = (m_pos + n) % m_data.size();
            bytes -= n;
            if (m_metaInt > 0) {
                m_sinceMeta += n;
                if (m_sinceMeta == m_metaInt) {
                    m_sinceMeta = 0;
                    QByteArray meta = "StreamTitle='" + currentTitle().toUtf8() + "';";
                    // The block's length is sent as one byte counting units of 16, so the text is
                    // rounded up and padded with zeros. The title "Abc" makes 18 bytes, hence 2
                    // units and 32 bytes. One byte can count up to 255 units, or 4080 bytes.
                    const int blocks = int((meta.size() + 15) / 16);
                    meta.resize(blocks * 16, '\0');
                    out += char(blocks);
                    out += meta;
                }
            }
        }
        m_socket->write(out);
    }

    void tick()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            finish();
            return;
        }
        // Tested before the queue limit and the stall, so a slow or stalled stream is still cut on
        // time. The timer has to stop first: another tick would find the socket closing and call
        // finish() while bytes may still be queued.
        if (m_cutAfterMs >= 0 && m_clock.elapsed() >= m_cutAfterMs) {
            m_timer.stop();
            m_socket->disconnectFromHost();
            return;
        }
        if (m_socket->bytesToWrite() > kMaxQueued)
            return;
        // A stall sends nothing more but leaves the connection open, with the timer running.
        if (m_kind == Kind::Mp3 && m_config.stallAfterMs >= 0 && m_clock.elapsed() >= m_config.stallAfterMs)
            return;
        if (m_kind == Kind::Mp3) {
            // Slightly faster than real time, so the player never runs dry.
            const qint64 due = (m_config.burstMs + m_clock.elapsed() * m_config.pacePercent / 100) *
                               kMp3BytesPerSecond / 1000;
            // The amount due is worked out from the start of the stream, so late ticks add up to
            // no error. With burstMs 2000 and pacePercent 110, after 1000 ms it is (2000 + 1100) *
            // 8 = 24800 bytes, less what was already sent.
            if (due > m_sent) {
                writeAudio(due - m_sent);
                m_sent = due;
            }
        } else if (m_kind == Kind::Webcam) {
            // One frame at once and then ten a second: at 250 ms, 3 are due. After a delay the
            // loop sends the frames that were missed, starting over at the first image after the
            // last.
            const qint64 dueFrames = 1 + m_clock.elapsed() / 100;
            while (m_framesSent < dueFrames) {
                const QByteArray &frame = m_frames[int(m_framesSent % m_frames.size())];
                m_socket->write("--zirkoframe\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                QByteArray::number(frame.size()) + "\r\n\r\n" + frame + "\r\n");
                ++m_framesSent;
            }
        }
    }

    // Called from handlers of the socket's and the timer's own signals, so deletion waits for the
    // event loop; deleting here would destroy the sender in mid-signal. A second call does no
    // harm.
    void finish()
    {
        m_timer.stop();
        deleteLater();
    }

    MediaServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_request;
    bool m_answered = false;
    Kind m_kind = Kind::None;
    QTimer m_timer;
    QElapsedTimer m_clock;
    MediaServer::Config m_config;
    QByteArray m_data;
    qint64 m_pos = 0;
    // Audio bytes only, without metadata, so that it can be compared with the amount due.
    qint64 m_sent = 0;
    int m_metaInt = 0;
    // Audio bytes since the last metadata block; it carries over from one writeAudio() call to the
    // next.
    qint64 m_sinceMeta = 0;
    // Negative for no cut; 0 cuts at the first tick, after the head and before any audio.
    int m_cutAfterMs = -1;
    QList<QByteArray> m_frames;
    qint64 m_framesSent = 0;
};

class Worker : public QObject
{
public:
    explicit Worker(MediaServer *server) : m_server(server)
    {
        connect(m_tcp, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting clients, so the queue is emptied each time.
            // Connections are children of the Worker and end with it.
            while (QTcpSocket *s = m_tcp->nextPendingConnection())
                new Connection(m_server, s, this);
        });
    }
    // Must run on the Worker's thread, where the socket's events are handled. The system picks a
    // free port; 0 means that listening failed.
    quint16 listen() { return m_tcp->listen(QHostAddress::LocalHost, 0) ? m_tcp->serverPort() : 0; }

private:
    MediaServer *m_server;
    // Being a child of the Worker, it moves along in moveToThread().
    QTcpServer *m_tcp = new QTcpServer(this);
};

} // namespace

MediaServer::MediaServer(const QString &root, QObject *parent) : QObject(parent), m_root(root) {}

MediaServer::~MediaServer()
{
    if (m_thread) {
        // The sockets and timers have to be destroyed on their own thread, and its event loop must
        // still be running to do it, so this comes before quit(). The call blocks until that is
        // done and would deadlock if made from the server's thread.
        QMetaObject::invokeMethod(
            m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

bool MediaServer::start()
{
    // A second call starts nothing and repeats the first one's result, even if that was a failure.
    if (m_thread)
        return m_port != 0;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MediaServer"));
    auto *worker = new Worker(this);
    worker->moveToThread(m_thread);
    m_worker = worker;
    m_thread->start();
    quint16 port = 0;
    // Waits for the answer, which is what makes it valid for the lambda to write to a local
    // variable.
    QMetaObject::invokeMethod(
        worker, [worker, &port] { port = worker->listen(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    return m_port != 0;
}

QString MediaServer::url(const QString &path) const
{
    // The path is put in last, so an escape such as "%20" in it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void MediaServer::setConfig(const Config &config)
{
    QMutexLocker lock(&m_mutex);
    m_config = config;
    // Clearing the counts under the same lock makes the next request for the cut stream a first
    // one again.
    m_hits.clear();
}

MediaServer::Config MediaServer::config() const
{
    QMutexLocker lock(&m_mutex);
    return m_config;
}

int MediaServer::hits(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_hits.value(path);
}

void MediaServer::countHit(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    ++m_hits[path];
}
