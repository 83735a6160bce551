// Start-up benchmark: process start to the main window mapped, the memory of
// the whole process tree with its pages loaded, and the first play.
//
// Headline: the program's start-up time over a bare Qt Widgets window's
// (aim: at most 2.0).
//
// Three programs run side by side, interleaved, in one run: the program
// (zirko), a bare Qt Widgets window (startup_bare) and a window with
// QWebEngineView (startup_webview). The time is taken black-box: from just
// before the process is started to the X server's MapNotify of a top-level
// window whose _NET_WM_PID is that process. Medians of the runs and the
// program's ratios to both baselines are printed.
//
// Memory: the proportional set size (Pss of /proc/<pid>/smaps_rollup) summed
// over the process and all its descendants (the web engine's helper
// processes), once the welcome page and the advert strip have been served and
// the program has had a few seconds to show them; beside startup_webview
// loading the same two pages in two views.
//
// First play: from just before the process is started to "ON-AIR" in its IM
// status file (plug-ins/im_status.txt), with a live MP3 stream from the tests'
// media server handed over right after the first paint as the radio
// directory's double click hands it over (startup_firstplay): libmpv loaded
// after the first paint, as the program does, against libmpv loaded at start,
// as the program did when the dynamic loader loaded it at exec (aim: no more
// than 10 % slower).
//
// The demo site is served by the tests' page server on 127.0.0.1, and the
// program runs in a fresh working folder with private data, cache and runtime
// folders, so nothing of the user's is touched. Needs an X display (run it
// through scripts/with-test-env.sh).
//   bench_startup [runs]        (default 7)
// BENCH_STARTUP_OTHER_ZIRKO=<path> adds another build of the program to the
// start-up rows (an older one, to compare with).

#include "support/faultserver.h"
#include "support/mediaserver.h"
#include "support/processmemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const QString kWelcome = QStringLiteral("/ad_exe_welcome.html");
const QString kStrip = QStringLiteral("/ad_exe_main.html");

// Waits for top-level windows to be mapped on the X display.
class MapWatcher
{
public:
    MapWatcher()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, 11, "_NET_WM_PID"), nullptr);
        if (r)
            m_pidAtom = r->atom;
        free(r);
        xcb_flush(m_conn);
        m_ok = m_pidAtom != XCB_ATOM_NONE;
    }
    ~MapWatcher() { xcb_disconnect(m_conn); }
    bool ok() const { return m_ok; }

    // Drops the events seen so far.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn))
            free(e);
    }

    // Runs the Qt event loop (the page server lives there) until a window of
    // process pid is mapped; false after timeoutMs.
    bool waitForMap(qint64 pid, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                    windowPid(reinterpret_cast<xcb_map_notify_event_t *>(e)->window) == pid;
                free(e);
                if (mapped)
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            usleep(1000);
        }
        return false;
    }

private:
    qint64 windowPid(xcb_window_t w)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = *static_cast<uint32_t *>(xcb_get_property_value(r));
        free(r);
        return pid;
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    bool m_ok = false;
};

struct Program
{
    QString name;
    QString path;
    QStringList args;
};

class Bench
{
public:
    bool setUp()
    {
        if (!m_home.isValid() || !m_watcher.ok() || !m_server.isListening())
            return false;
        QDirIterator it(QStringLiteral(DEMO_SITE), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString path = file.mid(QStringLiteral(DEMO_SITE).size());
            const QByteArray type = path.endsWith(QLatin1String(".html")) ? "text/html" : "text/plain";
            m_server.setRoute(path, FaultServer::Route::ok(f.readAll(), type));
        }
        return true;
    }

    QString url(const QString &path) const { return m_server.url(path); }

    // One start; the milliseconds to the window mapped (-1: none came), and
    // with measureMemory the tree's Pss once the two pages are served.
    qint64 run(const Program &p, bool measureMemory, qint64 *pssKb = nullptr, bool untilOnAir = false)
    {
        // A fresh folder and profile each time: every start is a first start.
        QTemporaryDir work(m_home.filePath(QStringLiteral("run-XXXXXX")));
        QDir(work.path()).mkpath(QStringLiteral("config"));
        QDir(work.path()).mkpath(QStringLiteral("db"));
        QDir(work.path()).mkpath(QStringLiteral("plug-ins"));
        QDir(work.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(work.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZIRKO_HOSTS"), m_server.hostPort());
        env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("conf")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.filePath(QStringLiteral("runtime")));
        if (getuid() == 0)
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));

        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(work.path());
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.setStandardOutputFile(QProcess::nullDevice());
        // Its own process group, so the helpers end with it.
        proc.setChildProcessModifier([] { setsid(); });
        m_server.clearRequests();
        m_watcher.drain();

        QElapsedTimer t;
        t.start();
        proc.start(p.path, p.args);
        qint64 ms = -1;
        if (untilOnAir) {
            const QString status = work.filePath(QStringLiteral("plug-ins/im_status.txt"));
            auto onAir = [&] {
                QFile f(status);
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("ON-AIR");
            };
            if (proc.waitForStarted(30000)) {
                while (t.elapsed() < 60000 && !onAir()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                    usleep(1000);
                }
                if (onAir())
                    ms = t.elapsed();
            }
        } else if (proc.waitForStarted(30000) && m_watcher.waitForMap(proc.processId(), 60000)) {
            ms = t.elapsed();
        }

        if (ms >= 0 && measureMemory && pssKb) {
            if (!QTest::qWaitFor(
                    [&] { return m_server.requestCount(kWelcome) > 0 && m_server.requestCount(kStrip) > 0; },
                    60000))
                fprintf(stderr, "bench_startup: %s did not ask for both pages\n", qPrintable(p.name));
            // Time to lay out and paint what was served.
            QTest::qWait(5000);
            *pssKb = ProcessMemory::treePss(proc.processId());
        }

        const pid_t group = pid_t(proc.processId());
        if (group > 0) {
            ::kill(-group, SIGTERM);
            if (!proc.waitForFinished(10000))
                ::kill(-group, SIGKILL);
            proc.waitForFinished(10000);
            // Helpers that outlive the program still count against the next run.
            ::kill(-group, SIGKILL);
        }
        return ms;
    }

private:
    QTemporaryDir m_home;
    FaultServer m_server;
    MapWatcher m_watcher;
};

double median(QList<qint64> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? double(v[n / 2]) : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// One line per program: the median, then every run's time.
void printRows(QTextStream &out, const QList<Program> &programs, const QList<QList<qint64>> &times, int width)
{
    for (int i = 0; i < programs.size(); ++i) {
        QStringList all;
        for (qint64 t : times.at(i))
            all << QString::number(t);
        out << QStringLiteral("  %1 %2 ms  (%3)\n")
                   .arg(programs.at(i).name, -width)
                   .arg(median(times.at(i)), 7, 'f', 0)
                   .arg(all.join(QLatin1Char(' ')));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTextStream out(stdout);

    Bench bench;
    if (!bench.setUp()) {
        fprintf(stderr, "bench_startup: no X display or no page server\n");
        return 1;
    }
    QList<Program> programs{
        {QStringLiteral("zirko"), QStringLiteral(ZIRKO_PROGRAM), {}},
        {QStringLiteral("bare window"), QStringLiteral(BARE_PROGRAM), {}},
        {QStringLiteral("one web view"), QStringLiteral(WEBVIEW_PROGRAM), {bench.url(kWelcome)}},
    };
    // Another build of the program beside this one (an older one, say).
    if (const QString other = qEnvironmentVariable("BENCH_STARTUP_OTHER_ZIRKO"); !other.isEmpty())
        programs.append({QStringLiteral("other zirko"), other, {}});

    // Interleaved, so a busy moment of the machine hits all three alike.
    QList<QList<qint64>> times(programs.size());
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < programs.size(); ++i) {
            const Program &p = programs.at((i + r) % programs.size());
            const qint64 ms = bench.run(p, false);
            if (ms < 0) {
                fprintf(stderr, "bench_startup: %s mapped no window\n", qPrintable(p.name));
                return 1;
            }
            times[(i + r) % programs.size()] << ms;
        }
    }
    const double zirko = median(times.at(0));
    out << QStringLiteral("Headline: zirko / bare window %1 (median of %2 runs; aim at most 2.0)\n")
               .arg(zirko / median(times.at(1)), 0, 'f', 2)
               .arg(runs);
    out << "Start to main window mapped, median of " << runs << " runs:\n";
    printRows(out, programs, times, 14);
    out << QStringLiteral("  ratio to bare window %1, to one web view %2\n")
               .arg(zirko / median(times.at(1)), 0, 'f', 2)
               .arg(zirko / median(times.at(2)), 0, 'f', 2);
    out.flush();

    // First play, the two orders interleaved.
    QTemporaryDir media;
    const QString script = qEnvironmentVariable("ZIRKO_SOURCE_DIR", ZIRKO_SOURCE_DIR_DEFAULT) +
                           QStringLiteral("/scripts/make-test-media.sh");
    if (!media.isValid() || QProcess::execute(script, {media.path()}) != 0) {
        fprintf(stderr, "bench_startup: could not make the test media\n");
        return 1;
    }
    MediaServer streams(media.path());
    if (!streams.start()) {
        fprintf(stderr, "bench_startup: no media server\n");
        return 1;
    }
    const QString stream = streams.url(QStringLiteral("/radio/live.mp3"));
    const QList<Program> plays{
        {QStringLiteral("libmpv after the first paint"), QStringLiteral(FIRSTPLAY_PROGRAM), {stream}},
        {QStringLiteral("libmpv at start"),
         QStringLiteral(FIRSTPLAY_PROGRAM),
         {stream, QStringLiteral("--libmpv-at-start")}},
    };
    QList<QList<qint64>> playTimes(plays.size());
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < plays.size(); ++i) {
            const int k = (i + r) % plays.size();
            const qint64 ms = bench.run(plays.at(k), false, nullptr, true);
            if (ms < 0) {
                fprintf(stderr, "bench_startup: %s never went on air\n", qPrintable(plays.at(k).name));
                return 1;
            }
            playTimes[k] << ms;
        }
    }
    out << "First play: start to ON-AIR, a live MP3 handed over after the first paint, median of " << runs
        << " runs:\n";
    printRows(out, plays, playTimes, 30);
    out << QStringLiteral("  ratio %1 (aim at most 1.10)\n")
               .arg(median(playTimes.at(0)) / median(playTimes.at(1)), 0, 'f', 2);
    out.flush();

    // Memory, with the welcome page and the advert strip loaded.
    const Program webviews{QStringLiteral("two web views"),
                           QStringLiteral(WEBVIEW_PROGRAM),
                           {bench.url(kWelcome), bench.url(kStrip)}};
    qint64 zirkoPss = 0;
    qint64 webPss = 0;
    if (bench.run(programs.at(0), true, &zirkoPss) < 0 || bench.run(webviews, true, &webPss) < 0) {
        fprintf(stderr, "bench_startup: no window for the memory run\n");
        return 1;
    }
    out << "Proportional set size of the process tree, welcome page and strip loaded:\n"
        << QStringLiteral("  zirko          %1 MiB\n").arg(zirkoPss / 1024.0, 7, 'f', 1)
        << QStringLiteral("  two web views  %1 MiB\n").arg(webPss / 1024.0, 7, 'f', 1)
        << QStringLiteral("  ratio %1\n").arg(double(zirkoPss) / webPss, 0, 'f', 2);
    return 0;
}
