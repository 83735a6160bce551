// The first-play program of bench_startup: the program's own start (the
// application object, the window set, the main window shown), and right after
// the main window's first paint a channel handed to the main window as the
// radio directory's double click hands it over (Tform_main::PlayChannel).
// bench_startup times from the start of the process to "ON-AIR" in the IM
// status file.
//   startup_firstplay STREAM_URL [--libmpv-at-start]
// --libmpv-at-start loads libmpv before anything else, as the program did
// when it linked libmpv (the dynamic loader loaded it at exec); without it
// libmpv loads after the first paint, as the program does now.
// Follows src/app/main.cpp step for step, without the endings and MPRIS.

#include "app/win_main.h"
#include "app/windows.h"
#include "app/zirkoapplication.h"
#include "mpv/libmpvloader.h"
#include "platform/failure.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>

namespace {

class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> after) : m_after(std::move(after))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_after);
        }
        return false;
    }

private:
    std::function<void()> m_after;
};

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_ARENA_MAX, 2);
    const bool atStart = argc > 2 && qstrcmp(argv[2], "--libmpv-at-start") == 0;
    if (atStart)
        LibMpv::load();
    ZirkoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZIRKO!"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString url = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    ZirkoWindows windows(nullptr);
    Tform_main *form_main = windows.form_main;
    AfterFirstPaint afterPaint(form_main, [form_main, url, atStart] {
        if (!atStart)
            LibMpv::loadInBackground();
        runGuarded([&] {
            form_main->PlayChannel(url, QString(), QStringLiteral("BENCH"), QString(),
                                   QStringLiteral("Bench FM"));
        });
    });
    form_main->show();
    return app.exec();
}
