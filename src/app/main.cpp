#include "app/commandline.h"
#include "app/mpris.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "app/zirkoapplication.h"
#include "mpv/libmpvloader.h"
#include "platform/quietterminal.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <malloc.h>
#include <thread>
#include <time.h>

namespace {

// ZIRKO_STARTUP_TRACE: the milliseconds of each start-up step on standard
// error. Set to the wall clock in nanoseconds when the program is started
// (ZIRKO_STARTUP_TRACE=$(date +%s%N) zirko), the times count from then, so
// the dynamic loader shows as the first line; any other value counts from the
// entry of main().
class StartupTrace
{
public:
    StartupTrace()
    {
        m_on = qEnvironmentVariableIsSet("ZIRKO_STARTUP_TRACE");
        if (!m_on)
            return;
        bool ok = false;
        const qint64 startNs = qEnvironmentVariable("ZIRKO_STARTUP_TRACE").toLongLong(&ok);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        m_offsetMs =
            ok && startNs < nowNs && nowNs - startNs < 60000000000LL ? double(nowNs - startNs) / 1e6 : 0;
        m_clock.start();
        mark("main()");
    }
    void mark(const char *step)
    {
        if (m_on)
            fprintf(stderr, "zirko start-up %8.1f ms  %s\n", m_offsetMs + m_clock.nsecsElapsed() / 1e6, step);
    }
    void firstPaint() { mark("first paint of the main window"); }
    void afterFirstPaint() { mark("event loop after the first paint"); }

private:
    bool m_on = false;
    double m_offsetMs = 0;
    QElapsedTimer m_clock;
};

// Runs a step once, in the turn of the event loop after window's first paint
// (the paint has reached the screen then).
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> atPaint, std::function<void()> after)
        : m_atPaint(std::move(atPaint)), m_after(std::move(after))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            m_atPaint();
            QTimer::singleShot(0, this, m_after);
        }
        return false;
    }

private:
    std::function<void()> m_atPaint;
    std::function<void()> m_after;
};

// The first text the window lays out reads the font configuration, some
// milliseconds of parsing and cache mapping; it is read on another processor
// meanwhile, while the application object connects to the display. The
// library is already loaded (Qt Gui links it), so nothing is loaded for this.
void readFontConfigurationAhead()
{
    using FcInitFunction = int (*)();
    if (auto init = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit")))
        std::thread(init).detach();
}

} // namespace

// The program's entry. Only --help and --version are read from the command line.
int main(int argc, char **argv)
{
    // Every stream starts new libmpv and download threads; glibc gives each
    // new thread a memory arena of its own, and freed arenas are kept, so a
    // long run grew by some megabytes every few dozen channel switches. Two
    // arenas are plenty for one user-interface thread and short workers.
    mallopt(M_ARENA_MAX, 2);
    StartupTrace trace;
    QuietTerminal::install();

    // Answered before anything else, without a display or the running copy.
    if (const auto exitCode = CommandLine::answer(argc, argv))
        return *exitCode;

    readFontConfigurationAhead();
    // No drawing set-up yet: the first page view makes it (see
    // app/zirkoapplication.h).
    ZirkoApplication app(argc, argv);
    trace.mark("application object");
    QApplication::setApplicationName(QStringLiteral("ZIRKO!"));
    // The desktop entry zirko.desktop: its icon and name for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("zirko"));
    // The window set ends the program through the main window's closing alone;
    // hiding it to the tray or closing a dialog must not.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything else: a second copy raises the first and ends, showing
    // no window and touching no file.
    SingleInstance single(QApplication::applicationName());
    if (!single.tryRunAsFirst()) {
        single.activateFirst(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
        return 0;
    }
    trace.mark("single instance");

    ZirkoWindows windows(&single);
    trace.mark("windows built, FormCreate run");
    Tform_main *form_main = windows.form_main;
    QObject::connect(form_main, &Tform_main::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Endings from outside the program run the same steps as a close request:
    // the STOP steps when a stream plays, then exit sequence B's steps.
    windows.watchEndings();
    // Media keys and sound applets see and stop the player through MPRIS.
    Mpris mpris(form_main);
    trace.mark("endings and MPRIS");

    // What the first picture does not need comes after it: libmpv and the
    // FFmpeg under it load on a thread of their own while the web panels'
    // held pages start (StartUpHold).
    AfterFirstPaint afterPaint(
        form_main, [&trace] { trace.firstPaint(); },
        [&trace] {
            trace.afterFirstPaint();
            LibMpv::loadInBackground();
        });
    form_main->show();
    trace.mark("main window shown");
    return app.exec();
}
