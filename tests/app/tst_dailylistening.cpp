// Daily listening from the tray menu with the whole program: the favourite
// item, the FAVOURITES and RECENT submenus and the sleep timer, against a real
// stream from the local media server, and the channel store they leave in the
// working folder.

#include "app/dailylistening.h"
#include "app/win_main.h"
#include "app/windows.h"
#include "core/channelstore.h"
#include "core/sleeptimer.h"
#include "mpv/mediaplayer.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "support/workfolder.h"
#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/glowglyph.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>

namespace {

QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction *sleepItem(Tform_main *main, const QString &caption)
{
    for (QAction *a : main->dailyListening()->pop_but_sleep()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

} // namespace

class TestDailyListening : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;

    Channel busFm()
    {
        return Channel{m_servers.media()->url("/radio/live.mp3"),
                       m_servers.server()->url("/info.html"),
                       QStringLiteral("Bus & Co"),
                       QStringLiteral("www.bus.example"),
                       QStringLiteral("Bus FM"),
                       ChannelKind::Radio};
    }

    static bool waitOnAir(Tform_main *main)
    {
        return QTest::qWaitFor(
            [main] { return main->panel_palyer()->info_wmp()->text() == QLatin1String("ON-AIR: Bus FM"); },
            30000);
    }

private slots:
    void initTestCase()
    {
        TCoolTrayIcon::overrideAvailable(1);
        QVERIFY(m_servers.start());
        m_servers.server()->setRoute("/info.html",
                                     FaultServer::Route::ok("<html><body>Bus FM</body></html>", "text/html"));
        m_failures.install();
    }

    void init()
    {
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
        m_failures.clear();
        m_servers.media()->setConfig(MediaServer::Config{});
    }

    void cleanup()
    {
        m_work.reset();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }

    // After the menu's own items and a separator, in this order and state
    // before anything was played.
    void trayItemsAfterTheirOwn()
    {
        auto windows = ProgramFixture::startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        emit main->pop_menu_tray()->aboutToShow();
        QCOMPARE(captions(main->pop_menu_tray()).mid(6),
                 (QStringList{"-", "ADD TO FAVOURITES", "FAVOURITES", "RECENT", "SLEEP", "RECORD", "TITLES",
                              "ALARM"}));
        QVERIFY(!main->dailyListening()->pop_but_record()->isEnabled());
        QVERIFY(!main->dailyListening()->pop_but_favourite()->isEnabled());
        QVERIFY(!main->dailyListening()->pop_menu_favourites()->menuAction()->isEnabled());
        QVERIFY(!main->dailyListening()->pop_menu_recent()->menuAction()->isEnabled());
        QVERIFY(main->dailyListening()->pop_menu_sleep()->menuAction()->isEnabled());
        QCOMPARE(captions(main->dailyListening()->pop_menu_sleep()),
                 (QStringList{"OFF", "15 MIN", "30 MIN", "60 MIN", "90 MIN"}));
        QVERIFY(sleepItem(main, "OFF")->isChecked());
        QCOMPARE(main->tray_icon()->Hint(), QStringLiteral("ZIRKO!"));
    }

    // A channel on air lands in RECENT and in the file; the favourite item
    // adds and removes it; choosing it in a submenu plays it again with the
    // window left in the tray; a new store on the folder finds both lists.
    void onAirChannelsInTheTray()
    {
        auto windows = ProgramFixture::startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        TPlayerPanel *panel = main->panel_palyer();
        const Channel bus = busFm();
        main->PlayChannel(bus);
        QVERIFY(waitOnAir(main));
        QCOMPARE(main->dailyListening()->channelStore()->recent(), QList<Channel>{bus});
        QVERIFY(main->dailyListening()->pop_menu_recent()->menuAction()->isEnabled());
        // The texts as they are ("&" is no mnemonic).
        QCOMPARE(main->dailyListening()->pop_menu_recent()->actions().size(), 1);
        QCOMPARE(main->dailyListening()->pop_menu_recent()->actions().front()->iconText(),
                 QStringLiteral("Bus FM - Bus & Co"));

        QVERIFY(main->dailyListening()->pop_but_favourite()->isEnabled());
        QCOMPARE(main->dailyListening()->pop_but_favourite()->text(), QStringLiteral("ADD TO FAVOURITES"));
        main->dailyListening()->pop_but_favourite()->trigger();
        QCOMPARE(main->dailyListening()->channelStore()->favourites(), QList<Channel>{bus});
        QCOMPARE(main->dailyListening()->pop_but_favourite()->text(),
                 QStringLiteral("REMOVE FROM FAVOURITES"));
        QVERIFY(main->dailyListening()->pop_menu_favourites()->menuAction()->isEnabled());

        // Stopped: nothing on air to add or remove.
        main->pop_but_wmp_stop()->trigger();
        QVERIFY(!main->dailyListening()->pop_but_favourite()->isEnabled());

        // From RECENT, as a directory window hands it over; the window stays in the tray.
        panel->hide();
        main->dailyListening()->pop_menu_recent()->actions().front()->trigger();
        QCOMPARE(panel->WMP()->URL(), bus.stream);
        QCOMPARE(panel->channel(), bus);
        QVERIFY(!panel->isHidden());
        QVERIFY(main->panel_ad_exe_welcome()->isHidden());
        QVERIFY(main->isHidden());
        QVERIFY(waitOnAir(main));
        main->pop_but_wmp_stop()->trigger();

        // And from FAVOURITES.
        main->dailyListening()->pop_menu_favourites()->actions().front()->trigger();
        QCOMPARE(panel->WMP()->URL(), bus.stream);
        QVERIFY(waitOnAir(main));

        // What another run finds in the working folder.
        {
            const ChannelStore again;
            QCOMPARE(again.recent(), QList<Channel>{bus});
            QCOMPARE(again.favourites(), QList<Channel>{bus});
        }
        main->dailyListening()->pop_but_favourite()->trigger();
        QVERIFY(main->dailyListening()->channelStore()->favourites().isEmpty());
        QVERIFY(!main->dailyListening()->pop_menu_favourites()->menuAction()->isEnabled());
        QVERIFY(ChannelStore().favourites().isEmpty());
        main->pop_but_wmp_stop()->trigger();
    }

    // SLEEP: the hint's own line counts down through the player's events
    // (a new now-playing title rewrites the hint), and when the time is up
    // the STOP steps run and the line goes.
    void sleepTimerStopsThePlayer()
    {
        MediaServer::Config config;
        config.titleChangeMs = 2500;
        m_servers.media()->setConfig(config);
        auto windows = ProgramFixture::startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        TPlayerPanel *panel = main->panel_palyer();
        main->dailyListening()->setSleepMinuteLength(500);
        main->PlayChannel(busFm());
        QVERIFY(waitOnAir(main));

        sleepItem(main, "15 MIN")->trigger();
        QVERIFY(sleepItem(main, "15 MIN")->isChecked());
        QVERIFY(main->dailyListening()->sleepTimer()->isActive());
        QVERIFY(main->tray_icon()->Hint().startsWith(QStringLiteral("ON-AIR: Bus FM\n")));
        QVERIFY(main->tray_icon()->Hint().endsWith(QStringLiteral("\nSLEEP 15 MIN")));
        // A player event rewrites the hint: the line comes back with it at once.
        QVERIFY(deliverPlayerEvent(panel, main->pop_but_wmp_stop(), "media change"));
        QVERIFY2(QRegularExpression("^ON-AIR: Bus FM\n(.*\n)?SLEEP \\d+ MIN$")
                     .match(main->tray_icon()->Hint())
                     .hasMatch(),
                 qPrintable(main->tray_icon()->Hint()));
        // The second title arrives after the line was added: the line stays last.
        QTRY_VERIFY_WITH_TIMEOUT(main->tray_icon()->Hint().contains(QStringLiteral("Second Title\nSLEEP ")),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(main->tray_icon()->Hint().endsWith(QStringLiteral("\nSLEEP 1 MIN")), 20000);

        QTRY_VERIFY_WITH_TIMEOUT(!panel->but_wmp_stop()->isEnabled(), 20000);
        QCOMPARE(panel->info_wmp()->text(), QStringLiteral("<...>"));
        QVERIFY(!main->pop_but_wmp_stop()->isEnabled());
        QCOMPARE(main->tray_icon()->Hint(), QStringLiteral("ZIRKO!"));
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
        QVERIFY(main->but_exit()->isEnabled());
        QVERIFY(!main->dailyListening()->sleepTimer()->isActive());
        QVERIFY(sleepItem(main, "OFF")->isChecked());
    }

    // STOP, however it comes, and OFF switch the timer off and take the line away.
    // RECORD follows the recorder: enabled on air, checked while it records,
    // "REC" on the hint's own line beside the sleep timer's minutes; a file
    // in the music folder that ffprobe reads; STOP ends it.
    void recordFromTheTray()
    {
        QTemporaryDir music;
        QVERIFY(music.isValid());
        qputenv("XDG_MUSIC_DIR", QFile::encodeName(music.path()));
        const auto restore = qScopeGuard([] { qunsetenv("XDG_MUSIC_DIR"); });
        auto windows = ProgramFixture::startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        QAction *record = main->dailyListening()->pop_but_record();
        QVERIFY(!record->isEnabled());
        main->PlayChannel(busFm());
        QVERIFY(waitOnAir(main));
        QVERIFY(record->isEnabled());
        QVERIFY(!record->isChecked());

        sleepItem(main, "30 MIN")->trigger();
        record->trigger();
        QVERIFY(record->isChecked());
        QVERIFY2(main->tray_icon()->Hint().endsWith(QStringLiteral("\nSLEEP 30 MIN REC")),
                 qPrintable(main->tray_icon()->Hint()));
        const QString folder = music.path() + QStringLiteral("/ZIRKO!");
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size() == 1, 5000);
        QVERIFY(QDir(folder).entryList(QDir::Files).front().startsWith(QStringLiteral("Bus FM ")));
        QTest::qWait(2000);

        record->trigger();
        QVERIFY(!record->isChecked());
        QVERIFY(record->isEnabled());
        QVERIFY(main->tray_icon()->Hint().endsWith(QStringLiteral("\nSLEEP 30 MIN")));
        const QString file = folder + QLatin1Char('/') + QDir(folder).entryList(QDir::Files).front();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 5000);

        record->trigger();
        QVERIFY(record->isChecked());
        QTest::qWait(2000);
        main->pop_but_wmp_stop()->trigger();
        QVERIFY(!record->isChecked());
        QVERIFY(!record->isEnabled());
        QCOMPARE(main->tray_icon()->Hint(), QStringLiteral("ZIRKO!"));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size(), 2, 5000);
    }

    void stopAndOffCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("STOP tray item") << "STOP tray item";
        QTest::newRow("STOP button") << "STOP button";
        QTest::newRow("OFF") << "OFF";
    }
    void stopAndOffCancel()
    {
        QFETCH(QString, how);
        auto windows = ProgramFixture::startInTray();
        QVERIFY(windows);
        Tform_main *main = windows->form_main;
        main->PlayChannel(busFm());
        QVERIFY(waitOnAir(main));
        sleepItem(main, "90 MIN")->trigger();
        QVERIFY(main->tray_icon()->Hint().endsWith(QStringLiteral("\nSLEEP 90 MIN")));
        if (how == "OFF")
            sleepItem(main, "OFF")->trigger();
        else
            QVERIFY(deliverPlayerEvent(main->panel_palyer(), main->pop_but_wmp_stop(), how));
        QVERIFY(!main->dailyListening()->sleepTimer()->isActive());
        QVERIFY(sleepItem(main, "OFF")->isChecked());
        QVERIFY(!main->tray_icon()->Hint().contains(QStringLiteral("SLEEP")));
        QCOMPARE(main->panel_palyer()->but_wmp_stop()->isEnabled(), how == "OFF");
        if (how == "OFF")
            main->pop_but_wmp_stop()->trigger();
    }

    void statusLine_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("line");
        QTest::newRow("neither") << 0 << false << "";
        QTest::newRow("sleep") << 25 << false << "SLEEP 25 MIN";
        QTest::newRow("recording") << 0 << true << "REC";
        QTest::newRow("both") << 1 << true << "SLEEP 1 MIN REC";
    }
    void statusLine()
    {
        QFETCH(int, minutes);
        QFETCH(bool, recording);
        QFETCH(QString, line);
        QCOMPARE(TPlayerPanel::trayStatusLine(minutes, recording), line);
    }
};

ZIRKO_TEST_MAIN(TestDailyListening)
#include "tst_dailylistening.moc"
