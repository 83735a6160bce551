#pragma once

#include <QObject>
#include <initializer_list>

class QSocketNotifier;

// Turns POSIX signals (SIGTERM, SIGINT, SIGHUP, ...) into a Qt signal on the
// user-interface thread.
//
// The C signal handler only writes the signal's number into a socket pair
// (the one thing that is safe there); a socket notifier reads it in the event
// loop and emits received() from there, so the program's ending runs as any
// other handler does. One watcher per process: watching installs the handlers
// for the given signals, destroying the watcher restores the default ones.
class UnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignals() override;

    // Whether the handlers are installed (false when the socket pair or
    // sigaction failed, or another watcher exists).
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // One of the watched signals arrived; emitted from the event loop.
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_signals;
};
