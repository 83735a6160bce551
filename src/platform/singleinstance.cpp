/*
 * Decides by a lock file which copy is the first and carries a later copy's request to it over a
 * local socket. tryRunAsFirst must win the lock before it touches the socket. Where it returns
 * false, activateFirst can write one line, which readClient in the first copy checks and turns
 * into activateRequested. Both copies need the same name and folder, since the two paths are made
 * from them.
 */
#include "platform/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kMaxRequest = 4096;

// "A/B" becomes "A_B": without the slash the name stays a single file in the folder. Names that
// differ only in replaced characters share one lock.
QString safeName(const QString &name)
{
    QString out;
    for (QChar c : name)
        out +=
            (c.isLetterOrNumber() || c == QLatin1Char('!') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
    return out;
}
} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent), m_name(name), m_folder(folder.isEmpty() ? runtimeFolder() : folder)
{}

SingleInstance::~SingleInstance()
{
    // This body runs before the members are destroyed, so the server closes while the lock is
    // still held.
    if (m_server)
        m_server->close();
    // m_lock unlocks on destruction.
}

QString SingleInstance::runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(safeName(m_name) + QStringLiteral(".lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(safeName(m_name) + QStringLiteral(".socket"));
}

bool SingleInstance::tryRunAsFirst()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Never judge a lock stale by its age: a long-running copy keeps it.
    // QLockFile still takes over a lock whose process is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder gets here, so a socket file left behind is stale.
    QLocalServer::removeServer(serverPath());
    if (!m_server->listen(serverPath())) {
        // This copy still runs alone; later copies just cannot raise it.
        qWarning("single instance: cannot listen on %s: %s", qPrintable(serverPath()),
                 qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Data may have arrived before readyRead was connected, so the socket is read once
            // right away.
            readClient(socket);
        }
    });
    return true;
}

void SingleInstance::readClient(QLocalSocket *socket)
{
    // A request may come in pieces; until its line end arrives it stays buffered for the next
    // readyRead, up to kMaxRequest bytes.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
    socket->disconnectFromServer();
    if (line != "activate" && !line.startsWith("activate "))
        return;
    // "activate " is 9 bytes, so "activate abc" gives "abc"; a bare "activate" has only 8 and
    // gives an empty token.
    const QString token = QString::fromUtf8(line.mid(9)).trimmed();
    emit activateRequested(token);
}

bool SingleInstance::activateFirst(const QString &token, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray line = "activate";
    if (!token.isEmpty())
        line += ' ' + token.toUtf8();
    line += '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}
