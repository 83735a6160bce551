#include "app/commandline.h"
#include "app/mpris.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "platform/failure.h"
#include "platform/singleinstance.h"

// The program's entry. Only --help and --version are read from the command line.
int main(int argc, char **argv)
{
    // Answered before anything else, without a display or the running copy.
    if (const auto exitCode = CommandLine::answer(argc, argv))
        return *exitCode;

    // The web views and the video picture share GL contexts; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

    ZirkoWindows windows;
    QObject::connect(&single, &SingleInstance::activateRequested, windows.form_main,
                     &Tform_main::activateFromOtherCopy);
    QObject::connect(windows.form_main, &Tform_main::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    Mpris mpris(windows.form_main);
    windows.form_main->show();
    return app.exec();
}
