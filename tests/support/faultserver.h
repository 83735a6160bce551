#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>

class QThread;

// An HTTP/1.x server on 127.0.0.1 for tests, answering from a table of routes,
// with faults on demand: a missing or lying Content-Length, a stall after the
// head, a slow drip, a connection reset in mid-body, error statuses, redirects.
//
// It listens on a free port from construction to destruction and runs on a
// thread of its own, so it keeps answering while a test blocks its own thread.
// Every member may be called from any thread. Each answer closes its connection
// (no keep-alive); unknown paths get 404.
class FaultServer
{
public:
    // A local port that nothing listens on (a connection to it is refused).
    static quint16 closedPort();

    struct Route
    {
        int status = 200;
        QByteArray body;
        // When set, the body is this file's content, read at each request.
        QString file;
        QByteArray contentType = "application/octet-stream";
        // Extra header lines, sent as given after the standard ones.
        QList<QPair<QByteArray, QByteArray>> headers;

        // Faults.
        // No Content-Length: the body ends when the connection closes.
        bool omitLength = false;
        // The Content-Length to announce in place of the body's size (a larger
        // one gives a short body; a huge one tests size limits).
        qint64 announcedLength = -1;
        // Send the head and then nothing, keeping the connection open until the
        // client leaves or the server stops.
        bool stallAfterHeaders = false;
        // Send the body dripBytes at a time, one piece every dripIntervalMs.
        int dripBytes = 0;
        int dripIntervalMs = 0;
        // After this many body bytes, reset the connection (TCP RST).
        qint64 resetAfter = -1;

        static Route ok(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
        static Route error(int status, const QByteArray &body);
        // Location may be a path on this server, another URL, or anything at all.
        static Route redirect(const QByteArray &location, int status = 302);
    };

    struct Request
    {
        QByteArray requestLine; // as received, without the line break
        QByteArray method;
        QByteArray target;                    // as in the request line, query included
        QByteArray path;                      // target without query
        QByteArray version;                   // "HTTP/1.0", "HTTP/1.1"
        QMap<QByteArray, QByteArray> headers; // names in lower case, values trimmed
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    };

    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString hostPort() const;
    // "http://127.0.0.1:<port><path>"
    QString url(const QString &path) const;

    // path is matched against the request target with its query first, then
    // without it. A route beats a served directory.
    void setRoute(const QString &path, const Route &route);
    void removeRoute(const QString &path);
    void clearRoutes();
    // Serves the files under rootDir at URL paths starting with prefix ("/" for
    // all); a path ending in "/" serves its index.html. Nothing outside rootDir
    // is ever served.
    void serveDirectory(const QString &rootDir, const QString &prefix = QStringLiteral("/"));

    // Every request received so far, in arrival order.
    QList<Request> requests() const;
    // How many requests asked for path (query ignored); all requests for an empty path.
    int requestCount(const QString &path = QString()) const;
    void clearRequests();
    // Closes every open connection, stalled ones included.
    void closeConnections();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    class Core;
    Core *m_core = nullptr;
    quint16 m_port = 0;
};
