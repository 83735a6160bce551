#include "app/commandline.h"
#include "app/mpris.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "browser/zirkoapplication.h"
#include "platform/singleinstance.h"

#include <QApplication>

#include <malloc.h>

// The program's entry. Only --help and --version are read from the command line.
int main(int argc, char **argv)
{
    // Every stream starts new libmpv and download threads; glibc gives each
    // new thread a memory arena of its own, and freed arenas are kept, so a
    // long run grew by some megabytes every few dozen channel switches. Two
    // arenas are plenty for one user-interface thread and short workers.
    mallopt(M_ARENA_MAX, 2);

    // Answered before anything else, without a display or the running copy.
    if (const auto exitCode = CommandLine::answer(argc, argv))
        return *exitCode;

    // Shared GL contexts, and the web views drawing as the picture does (in
    // software where OpenGL runs on the CPU), before any window exists.
    ZirkoApplication app(argc, argv);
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

    ZirkoWindows windows(&single);
    Tform_main *form_main = windows.form_main;
    QObject::connect(form_main, &Tform_main::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Endings from outside the program run the same steps as a close request:
    // the STOP steps when a stream plays, then exit sequence B's steps.
    windows.watchEndings();
    // Media keys and sound applets see and stop the player through MPRIS.
    Mpris mpris(form_main);

    form_main->show();
    return app.exec();
}
