// Takes the documentation screenshots of the tray menu with its FAVOURITES
// (or TITLES) submenu open and the sleep timer running, the main window
// hidden in the tray, with a channel store and a title history of demo
// channels, and of the alarm window:
//   tray_screenshot <out.png> [favourites|titles|alarm]
// (run under a display, e.g. scripts/with-test-env.sh). The desktop's tray
// icon is not needed: the menu opens where the icon would open it.

#include "app/dailylistening.h"
#include "app/win_alarm.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "core/channelstore.h"
#include "core/titlehistory.h"
#include "platform/trayicon.h"
#include "support/faultserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Prints the reason and hands back 1, so main can leave with a single "return fail(...)".
int fail(const char *what)
{
    std::fprintf(stderr, "tray_screenshot: %s\n", what);
    return 1;
}

} // namespace

// Exit status 2 means a wrong command line, 1 a window that did not show or a picture that was not
// saved, 0 a saved picture.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A wrong argument count also gets "favourites" here; it is the argc test below that rejects
    // it.
    const QString mode = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("favourites");
    if ((argc != 2 && argc != 3) || !QStringList{"favourites", "titles", "alarm"}.contains(mode)) {
        std::fprintf(stderr, "usage: tray_screenshot <out.png> [favourites|titles|alarm]\n");
        return 2;
    }
    // Made absolute before setCurrent below: a relative name would otherwise end in the temporary
    // folder, which is deleted on exit.
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    QTemporaryDir dir;
    for (const char *d : {"config", "db", "plug-ins"})
        QDir(dir.path()).mkpath(QString::fromLatin1(d));
    QDir::setCurrent(dir.path());
    FaultServer server;
    qputenv("ZIRKO_HOSTS", server.hostPort().toUtf8());
    TCoolTrayIcon::overrideAvailable(1);

    {
        // The block destroys the store and the history before ZirkoWindows is built, so these two
        // objects never live beside the windows.
        ChannelStore store;
        const auto demo = [](const char *stream, const char *name, const char *station, ChannelKind kind) {
            return Channel{QString::fromLatin1(stream),  QString(), QString::fromLatin1(name), QString(),
                           QString::fromLatin1(station), kind};
        };
        store.addFavourite(
            demo("http://demo.test/r01.mp3", "Jazz all day", "Blue Note Radio", ChannelKind::Radio));
        store.addFavourite(demo("http://demo.test/tv02.m3u8", "Evening news", "TV One", ChannelKind::Tv));
        store.addFavourite(demo("http://demo.test/cam01.mjpg", "Harbour", "Port Cam", ChannelKind::Webcam));
        store.noteOnAir(demo("http://demo.test/r04.mp3", "Chill", "Lounge FM", ChannelKind::Radio));
        store.noteOnAir(
            demo("http://demo.test/r01.mp3", "Jazz all day", "Blue Note Radio", ChannelKind::Radio));
        TitleHistory titles;
        const QDateTime now = QDateTime::currentDateTime();
        // The times count back from now, oldest first: 60, 25, about 18 and 5 minutes ago.
        titles.noteTitle(QStringLiteral("Lounge FM"), QStringLiteral("Night Drive"), now.addSecs(-3600));
        titles.noteTitle(QStringLiteral("Blue Note Radio"), QStringLiteral("Take Five"), now.addSecs(-1500));
        titles.noteTitle(QStringLiteral("Blue Note Radio"), QStringLiteral("So What"), now.addSecs(-1100));
        titles.noteTitle(QStringLiteral("Blue Note Radio"), QStringLiteral("Round Midnight"),
                         now.addSecs(-300));
    }

    ZirkoWindows windows;
    Tform_main *main = windows.form_main;
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        return fail("the main window did not show");
    main->but_minimizeClick();
    // at() counts from 0, so 2 is the third entry; trigger() runs it as a click would, without
    // opening a menu.
    main->dailyListening()->pop_but_sleep().at(2)->trigger(); // 30 MIN

    if (mode == QLatin1String("alarm")) {
        Tform_alarm *alarm = windows.form_alarm;
        const ChannelStore *store = main->dailyListening()->channelStore();
        alarm->setChannels(store->favourites(), store->recent());
        // first() needs a list that is not empty, so this relies on the favourites stored above.
        alarm->showAlarm(ChannelStore::Alarm{QTime(6, 45), store->favourites().first()});
        alarm->show();
        if (!QTest::qWaitForWindowExposed(alarm))
            return fail("the alarm window did not show");
        QTest::qWait(300);
        if (!alarm->grab().save(out)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
            return 1;
        }
        alarm->close();
        return 0;
    }

    QMenu *tray = main->pop_menu_tray();
    // popup() returns at once, where exec() would block until the menu closes and the submenu
    // could not be opened beside it.
    tray->popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(tray))
        return fail("the tray menu did not show");
    // The alarm mode has returned by now, so what is not "titles" is "favourites".
    QMenu *sub = mode == QLatin1String("titles") ? main->dailyListening()->pop_menu_titles()
                                                 : main->dailyListening()->pop_menu_favourites();
    tray->setActiveAction(sub->menuAction());
    // actionGeometry() is in the menu's own coordinates, hence mapToGlobal: the submenu starts at
    // the top right corner of its entry.
    sub->popup(tray->mapToGlobal(tray->actionGeometry(sub->menuAction()).topRight()));
    if (!QTest::qWaitForWindowExposed(sub))
        return fail("the submenu did not show");
    QTest::qWait(300);

    // Both menus plus 8 pixels on each side: 200x300 at (40,40) and 150x120 at (240,100) unite to
    // 350x300, and the picture is 366x316 from (32,32).
    const QRect area = tray->geometry().united(sub->geometry()).adjusted(-8, -8, 8, 8);
    // The menus are two separate windows, so the screen's pixels are taken; grab() on one would
    // lack the other.
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(out)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
        return 1;
    }
    sub->close();
    tray->close();
    return 0;
}
