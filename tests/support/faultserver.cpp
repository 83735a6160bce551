/*
 * Answers each accepted connection with one canned HTTP response and can break that response on
 * purpose. The public object lives on the caller's thread, while Core and its Connections live on
 * a thread with its own event loop; the two sides share the routes, directories and request log in
 * Shared, under its mutex. A Connection collects the request head, logs the parsed request, looks
 * up a route and writes the answer, then closes or resets the socket. Work on the sockets is sent
 * to the server's thread as blocking calls, so its event loop must be running from the constructor
 * until shutdown() has returned.
 */
#include "faultserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

// Held through a shared pointer by the server object, Core and the Connections. Code that touches
// these fields takes the mutex first, and holds it only to copy or change data, not while it does
// socket or file work.
struct FaultServer::Shared
{
    mutable QMutex mutex;
    // Keys are the raw UTF-8 bytes given to setRoute() and are compared with the undecoded request
    // target, so a path with a space has to be registered as "/a%20b".
    QMap<QByteArray, Route> routes;
    QList<QPair<QByteArray, QString>> directories; // prefix, root
    QList<Request> requests;
};

namespace {

constexpr int kMaxHead = 64 * 1024;

// Clients act on the number, so an unlisted status still makes a usable status line: the 431 from
// onReadyRead() goes out as "431 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// One client connection: reads the request head, then plays the route's answer.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, std::shared_ptr<FaultServer::Shared> shared, QObject *parent)
        : QObject(parent), m_socket(socket), m_shared(std::move(shared))
    {
        // The socket becomes a child of the connection, so deleting the connection also closes and
        // frees the socket.
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        // An error that leaves the socket connected does not end the connection. The disconnected
        // signal may also have asked for deletion by then, which is harmless because deleteLater()
        // may be called repeatedly.
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                deleteLater();
        });
    }

    // abort() drops unsent data and closes at once, unlike the disconnectFromHost() in finish().
    // The object itself goes later, from the event loop, so this can be called from its own slots.
    void closeNow()
    {
        m_socket->abort();
        deleteLater();
    }

private:
    QTcpSocket *m_socket;
    std::shared_ptr<FaultServer::Shared> m_shared;
    QByteArray m_head;
    bool m_answered = false;
    // What is left to send of the body, and how the connection ends.
    QByteArray m_pending;
    int m_dripBytes = 0;
    // Set while a reset is still owed. onBytesWritten() clears it when it schedules the reset, so
    // that happens once.
    bool m_resetAtEnd = false;
    bool m_ending = false;
    QTimer *m_drip = nullptr;

    void onReadyRead()
    {
        if (m_answered) {
            m_socket->readAll(); // a request body, or a pipelined request: not served
            return;
        }
        m_head += m_socket->readAll();
        // The head may arrive in several pieces, so they are gathered until the blank line shows
        // up. Anything after that line is cut off below and not used.
        const int end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kMaxHead)
                answerPlain(431, "request head too large");
            return;
        }
        m_head.truncate(end);
        handle(parse(m_head));
    }

    // Does not fail on malformed input: value() gives an empty array for a missing part, and
    // handle() turns that into a 400. "GET /a?x=1 HTTP/1.1" gives target "/a?x=1" and path "/a".
    FaultServer::Request parse(const QByteArray &head)
    {
        FaultServer::Request r;
        const QList<QByteArray> lines = head.split('\n');
        r.requestLine = lines.value(0);
        if (r.requestLine.endsWith('\r'))
            r.requestLine.chop(1);
        const QList<QByteArray> parts = r.requestLine.split(' ');
        r.method = parts.value(0);
        r.target = parts.value(1);
        r.version = parts.value(2);
        const int q = r.target.indexOf('?');
        r.path = q < 0 ? r.target : r.target.left(q);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A repeated header is folded into one value, so "Accept: a" followed by "Accept: b"
            // reads as "a, b".
            if (r.headers.contains(name))
                r.headers[name] += ", " + value;
            else
                r.headers.insert(name, value);
        }
        return r;
    }

    void handle(const FaultServer::Request &request)
    {
        {
            // Logged before validation and before any answer, so malformed requests count too, and
            // a client that has its answer will find its request in the log. The inner block
            // releases the mutex before findRoute() locks it again; QMutex is not recursive by
            // default, so keeping it would deadlock.
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(request);
        }
        if (request.method.isEmpty() || !request.version.startsWith("HTTP/") || request.target.isEmpty()) {
            answerPlain(400, "bad request");
            return;
        }
        FaultServer::Route route;
        if (!findRoute(request, route)) {
            answerPlain(404, "not found");
            return;
        }
        answer(route, request.method == "HEAD");
    }

    bool findRoute(const FaultServer::Request &request, FaultServer::Route &route)
    {
        QList<QPair<QByteArray, QString>> directories;
        {
            QMutexLocker lock(&m_shared->mutex);
            // The full target comes first, so "/a?x=1" can have its own route while other queries
            // on "/a" fall back to the plain one.
            for (const QByteArray &key : {request.target, request.path}) {
                const auto it = m_shared->routes.constFind(key);
                if (it != m_shared->routes.constEnd()) {
                    route = it.value();
                    return true;
                }
            }
            // Works on a copy from here on, so slow file system calls do not hold up threads that
            // change routes.
            directories = m_shared->directories;
        }
        // The longest matching prefix wins.
        int best = -1;
        // With "/" and "/img/" served, "/img/a.png" picks "/img/". Between prefixes of equal
        // length the one added first stays, because the comparison is strict.
        for (int i = 0; i < directories.size(); ++i) {
            if (request.path.startsWith(directories[i].first) &&
                (best < 0 || directories[i].first.size() > directories[best].first.size()))
                best = i;
        }
        if (best < 0)
            return false;
        const QString root = QDir::cleanPath(QFileInfo(directories[best].second).absoluteFilePath());
        // Decoding has to come before cleanPath(), so that "%2e%2e/" is resolved just like "../"
        // and the prefix check below sees the final path.
        QString rest = QUrl::fromPercentEncoding(request.path.mid(directories[best].first.size()));
        if (rest.isEmpty() || rest.endsWith(QLatin1Char('/')))
            rest += QStringLiteral("index.html");
        const QString path = QDir::cleanPath(root + QLatin1Char('/') + rest);
        // With root "/srv/t", the rest "../x" becomes "/srv/x" and is refused. The added slash
        // keeps a sibling such as "/srv/t2" from matching.
        if (!path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
            return false;
        route = FaultServer::Route();
        route.file = path;
        route.contentType = QMimeDatabase().mimeTypeForFile(path).name().toUtf8();
        return true;
    }

    void answerPlain(int status, const QByteArray &text)
    {
        answer(FaultServer::Route::error(status, text + "\n"), false);
    }

    void answer(const FaultServer::Route &route, bool headOnly)
    {
        m_answered = true;
        QByteArray body = route.body;
        if (!route.file.isEmpty()) {
            QFile f(route.file);
            if (!f.open(QIODevice::ReadOnly)) {
                // The fallback route names no file, so this second pass through answer() cannot
                // come back here.
                m_answered = false;
                answerPlain(404, "not found");
                return;
            }
            body = f.readAll();
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
        if (!route.contentType.isEmpty())
            head += "Content-Type: " + route.contentType + "\r\n";
        // omitLength wins over announcedLength, and an announced length of 0 is sent as such. The
        // size is taken before a HEAD request empties the body, so HEAD reports the same length as
        // GET.
        if (!route.omitLength)
            head +=
                "Content-Length: " +
                QByteArray::number(route.announcedLength >= 0 ? route.announcedLength : qint64(body.size())) +
                "\r\n";
        for (const auto &h : route.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);

        // m_ending stays false here, so later bytesWritten signals do not close the connection.
        if (route.stallAfterHeaders)
            return; // stays open until the client leaves or the server stops
        if (headOnly)
            body.clear();
        // The head still announces the full size: with a 100-byte body and resetAfter 40, the
        // client is promised 100 and gets 40. A value of 0 resets straight after the head, and one
        // beyond the body sends all of it first.
        m_resetAtEnd = route.resetAfter >= 0;
        m_pending = m_resetAtEnd ? body.left(route.resetAfter) : body;
        if (route.dripBytes > 0 && !m_pending.isEmpty()) {
            m_dripBytes = route.dripBytes;
            m_drip = new QTimer(this);
            m_drip->setInterval(qMax(route.dripIntervalMs, 0));
            QObject::connect(m_drip, &QTimer::timeout, this, [this] { drip(); });
            // The first piece goes out without waiting for the interval. Ten bytes at dripBytes 4
            // leave as 4, 4 and 2.
            drip();
            m_drip->start();
            return;
        }
        m_socket->write(m_pending);
        m_pending.clear();
        finish();
    }

    void drip()
    {
        m_socket->write(m_pending.left(m_dripBytes));
        m_pending.remove(0, m_dripBytes);
        if (m_pending.isEmpty()) {
            m_drip->stop();
            finish();
        }
    }

    // Ends the answer once every byte has left: gracefully, or with a reset.
    void finish()
    {
        m_ending = true;
        if (!m_resetAtEnd) {
            m_socket->disconnectFromHost(); // sends what is buffered first
            return;
        }
        // Called directly because the buffer may already be empty, in which case no further
        // bytesWritten signal would come to trigger the reset.
        onBytesWritten();
    }

    void onBytesWritten()
    {
        if (!m_ending || !m_resetAtEnd || m_socket->bytesToWrite() > 0)
            return;
        m_resetAtEnd = false;
        // A moment for the client to read the bytes before they could be lost
        // with the connection.
        QTimer::singleShot(50, this, [this] {
            // The descriptor is -1 if the client closed the socket during the wait. Otherwise,
            // lingering with a timeout of zero makes the close in closeNow() send a reset instead
            // of a normal end.
            const int fd = int(m_socket->socketDescriptor());
            if (fd >= 0) {
                struct linger lg = {1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            }
            closeNow();
        });
    }
};

} // namespace

// Created without a parent on the caller's thread, which moveToThread() requires. The listening
// socket is made only in listen(), so it belongs to the server's thread from the start.
class FaultServer::Core : public QObject
{
public:
    explicit Core(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Connections delete themselves, which leaves null pointers here; dropping them keeps
            // the list from growing over a long test.
            m_connections.removeAll(QPointer<Connection>());
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                m_connections.append(new Connection(socket, m_shared, this));
        });
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

    void closeConnections()
    {
        // closeNow() only schedules deletion, so the list does not change while it is walked.
        for (const QPointer<Connection> &c : std::as_const(m_connections)) {
            if (c)
                c->closeNow();
        }
        m_connections.clear();
    }

    // Must run on the server's thread before quit(), because sockets and timers may only be torn
    // down on the thread they live in.
    void shutdown()
    {
        closeConnections();
        delete m_server;
        m_server = nullptr;
        qDeleteAll(children());
    }

private:
    std::shared_ptr<Shared> m_shared;
    QTcpServer *m_server = nullptr;
    QList<QPointer<Connection>> m_connections;
};

FaultServer::Route FaultServer::Route::ok(const QByteArray &body, const QByteArray &contentType)
{
    Route r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FaultServer::Route FaultServer::Route::error(int status, const QByteArray &body)
{
    Route r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain";
    return r;
}

FaultServer::Route FaultServer::Route::redirect(const QByteArray &location, int status)
{
    Route r;
    r.status = status;
    r.body = "moved\n";
    r.contentType = "text/plain";
    r.headers.append({"Location", location});
    return r;
}

FaultServer::FaultServer() : m_shared(std::make_shared<Shared>())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FaultServer"));
    m_core = new Core(m_shared);
    m_core->moveToThread(m_thread);
    m_thread->start();
    // Waiting for the call means m_port is settled before the constructor returns, without a lock.
    // It stays 0 if listening failed.
    QMetaObject::invokeMethod(
        m_core, [this] { m_port = m_core->listen(); }, Qt::BlockingQueuedConnection);
}

// The order matters: close the sockets on their own thread, stop the event loop, wait for the
// thread to end, and only then delete Core from here.
FaultServer::~FaultServer()
{
    QMetaObject::invokeMethod(
        m_core, [this] { m_core->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_core;
    delete m_thread;
}

QString FaultServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString FaultServer::url(const QString &path) const
{
    return QStringLiteral("http://") + hostPort() + path;
}

// Replaces an earlier route for the same path. An answer already under way keeps its own copy.
void FaultServer::setRoute(const QString &path, const Route &route)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.insert(path.toUtf8(), route);
}

void FaultServer::removeRoute(const QString &path)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.remove(path.toUtf8());
}

// Served directories stay in place.
void FaultServer::clearRoutes()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.clear();
}

// The root is resolved at request time, so a relative rootDir follows the working directory of
// that moment.
void FaultServer::serveDirectory(const QString &rootDir, const QString &prefix)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->directories.append({prefix.toUtf8(), rootDir});
}

QList<FaultServer::Request> FaultServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

int FaultServer::requestCount(const QString &path) const
{
    QMutexLocker lock(&m_shared->mutex);
    if (path.isEmpty())
        return int(m_shared->requests.size());
    const QByteArray p = path.toUtf8();
    int n = 0;
    for (const Request &r : std::as_const(m_shared->requests))
        n += r.path == p ? 1 : 0;
    return n;
}

void FaultServer::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

void FaultServer::closeConnections()
{
    QMetaObject::invokeMethod(
        m_core, [this] { m_core->closeConnections(); }, Qt::BlockingQueuedConnection);
}

// The system picks a free port, which is given up again at once. Nothing reserves the number
// afterwards, so use it soon.
quint16 FaultServer::closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}
