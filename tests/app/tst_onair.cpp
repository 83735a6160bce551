// What is on air, told to the desktop and kept, with the whole program and a
// real stream: desktop notifications to a real notification server on the
// test's own session bus (one, replaced in place; none while the main window
// is active), and the title history behind the tray's TITLES submenu.

#include "app/dailylistening.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "core/titlehistory.h"
#include "platform/trayicon.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/mediaserver.h"
#include "support/notificationserver.h"
#include "support/programfixture.h"
#include "support/testmain.h"
#include "support/workfolder.h"
#include "widgets/artlabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <memory>

class TestOnAir : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;

    Channel busFm()
    {
        return Channel{m_servers.media()->url("/radio/live.mp3"),
                       QString(),
                       QStringLiteral("Bus"),
                       QString(),
                       QStringLiteral("Bus FM"),
                       ChannelKind::Radio};
    }

private slots:
    void initTestCase()
    {
        // The test environment switches notifications off for every other test.
        qputenv("ZIRKO_NOTIFICATIONS", "on");
        TCoolTrayIcon::overrideAvailable(1);
        QVERIFY(m_servers.start());
        MediaServer::Config quick;
        quick.titleChangeMs = 1500;
        m_servers.media()->setConfig(quick);
        m_failures.install();
    }

    void init()
    {
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
        m_failures.clear();
    }

    void cleanup()
    {
        m_work.reset();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }

    // In the tray: the station when it goes on air, then each new title, all
    // in one notification; the titles land in the history and its submenu,
    // and a choice there copies the title.
    void toldAndKeptWhileInTheTray()
    {
        NotificationServer server;
        QVERIFY(server.start());
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->but_minimizeClick();
        QVERIFY(main->isHidden());

        main->PlayChannel(busFm());
        QTRY_COMPARE_WITH_TIMEOUT(main->panel_palyer()->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(server.received().size() >= 3, 30000);
        const QList<NotificationServer::Received> got = server.received();
        QCOMPARE(got[0].summary, QStringLiteral("Bus FM"));
        QCOMPARE(got[0].body, QString());
        QCOMPARE(got[0].icon, QStringLiteral("zirko"));
        QCOMPARE(got[1].summary, QStringLiteral("Bus FM"));
        QCOMPARE(got[1].body, QStringLiteral("First Title"));
        QCOMPARE(got[2].body, QStringLiteral("Second Title"));
        for (const auto &r : got)
            QCOMPARE(r.id, got[0].id);
        // The stream says its titles again and again: nothing new is shown.
        QTest::qWait(2000);
        const int shown = server.received().size();
        QVERIFY2(shown <= 4, qPrintable(QString::number(shown))); // at most one more title change

        DailyListening *daily = main->dailyListening();
        const QList<TitleHistory::Entry> titles = daily->titleHistory()->entries();
        QVERIFY(titles.size() >= 2);
        QCOMPARE(titles.last().title, QStringLiteral("First Title"));
        QCOMPARE(titles.last().station, QStringLiteral("Bus FM"));
        QVERIFY(QFileInfo::exists(QStringLiteral("titles.json")));
        QCOMPARE(TitleHistory().entries(), titles);

        emit main->pop_menu_tray()->aboutToShow();
        QMenu *menu = daily->pop_menu_titles();
        QVERIFY(menu->menuAction()->isEnabled());
        QCOMPARE(menu->actions().size(), titles.size());
        QCOMPARE(menu->actions().last()->text(), TitleHistory::menuText(titles.last()));
        QVERIFY(menu->actions().last()->text().endsWith(QLatin1String(" First Title - Bus FM")));
        menu->actions().last()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("First Title"));
        main->pop_but_wmp_stop()->trigger();
    }

    // The window in front shows what is on air itself: no notification.
    void noneWhileTheWindowIsActive()
    {
        NotificationServer server;
        QVERIFY(server.start());
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        main->PlayChannel(busFm());
        QTRY_COMPARE_WITH_TIMEOUT(main->panel_palyer()->info_wmp()->text(), QStringLiteral("ON-AIR: Bus FM"),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(main->dailyListening()->titleHistory()->entries().size() >= 2, 10000);
        QCOMPARE(server.received().size(), 0);
        main->pop_but_wmp_stop()->trigger();
    }
};

ZIRKO_TEST_MAIN(TestOnAir)
#include "tst_onair.moc"
