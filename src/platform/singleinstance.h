#pragma once

// Lets only one copy of the program run per user session.
//
// The first copy takes a lock file named after the application title in the
// user's runtime folder (XDG_RUNTIME_DIR, else the temporary folder) and, as
// the holder of the lock, alone listens on a local socket beside it. A later
// copy finds the lock taken, connects to that socket, sends "activate" with
// its XDG_ACTIVATION_TOKEN (when set, so a Wayland compositor lets the first
// copy take the focus) and then ends without creating a window.
//
// A lock that cannot be taken for any reason counts as a running copy; a
// running copy that cannot be reached is simply not raised. A lock left by a
// copy that died is taken over. The lock and socket are released when the
// object is destroyed. All on the user-interface thread.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: the application title; folder: where lock and socket live (the
    // runtime folder when empty).
    explicit SingleInstance(const QString &name, const QString &folder = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening. False: another copy runs (or the
    // lock could not be taken); this copy should end.
    bool tryRunAsFirst();

    // Sends the activation request to the first copy and waits up to
    // timeoutMs for it to be delivered. False when no copy could be reached.
    bool activateFirst(const QString &token, int timeoutMs = 2000);

    QString lockPath() const;
    QString serverPath() const;

    // The runtime folder used when none is given.
    static QString runtimeFolder();

signals:
    // A later copy asked to be replaced by this one; token may be empty.
    void activateRequested(const QString &token);

private:
    void readClient(class QLocalSocket *socket);

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
