/*
 * Carries each signal number as one byte through a process-wide socket pair: the handler writes to
 * g_fds[0], and the notifier's slot reads g_fds[1] in the event loop.
 */
#include "platform/unixsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    // The handler may interrupt code about to check errno, so write() must not change it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the byte: the program is ending anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignals::UnixSignals(std::initializer_list<int> signalNumbers, QObject *parent) : QObject(parent)
{
    // A second watcher stops here with m_notifier null, so its destructor leaves the first one's
    // sockets and handlers alone.
    if (g_fds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        return;
    }
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::readSignals);

    for (int number : signalNumbers) {
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (::sigaction(number, &sa, nullptr) == 0)
            m_signals.append(number);
    }
}

UnixSignals::~UnixSignals()
{
    if (!m_notifier)
        return;
    // Handlers are reset before the sockets close, or a late signal would write to a closed
    // descriptor.
    for (int number : m_signals)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void UnixSignals::readSignals()
{
    unsigned char buf[64];
    ssize_t n;
    // Reads until the non-blocking socket is empty: 100 waiting bytes come as 64, then 36.
    while ((n = ::read(g_fds[1], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit received(buf[i]);
    }
}
