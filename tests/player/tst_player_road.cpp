// The road of one request through the whole program, with its real windows:
// RADIO, "DOWNLOAD LIST ?", a double click on the station, the stream from the
// local media server on air (status line, tray hint, IM status file), STOP,
// and the exit glyph working again.
#include "app/win_main.h"
#include "app/windows.h"
#include "core/channellist.h"
#include "core/channelrecord.h"
#include "directories/channellistview.h"
#include "directories/win_db.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "support/testmedia.h"
#include "widgets/artlabel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <memory>

// Runs as one long test, since each step needs the state the step before it left: the served list
// gives the station, picking it starts the stream, and STOP is what makes the exit button usable
// again.
class TestPlayerRoad : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    // Filled through the whole run and read once, as the last check, so a failure reported at any
    // step still fails the test after the steps themselves have passed.
    FailureRecorder m_failures;

private slots:
    void initTestCase()
    {
        QVERIFY(m_servers.start());
        m_servers.server()->setRoute("/cfg_net.ini",
                                     FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\n"
                                                            "but_radio=1\n[AD]\n"));
        m_servers.server()->setRoute(
            "/info.html", FaultServer::Route::ok("<html><body>Road FM</body></html>", "text/html"));
        // The list holds this one record. Its stream comes from the media server and its info page
        // from the fault server, and encode() builds the served bytes, so the test holds no copy
        // of the list format.
        ChannelRecord station;
        station.text[ChannelRecord::url_stream] = m_servers.media()->url("/radio/live.mp3");
        station.text[ChannelRecord::url_net_info] = m_servers.server()->url("/info.html");
        station.text[ChannelRecord::channel] = QStringLiteral("Road");
        station.text[ChannelRecord::url_www] = QStringLiteral("www.road.example");
        station.text[ChannelRecord::station_name] = QStringLiteral("Road FM");
        station.text[ChannelRecord::genre] = QStringLiteral("Test");
        QVERIFY(ChannelRecord::check(station.text[ChannelRecord::url_stream]).isEmpty());
        m_servers.server()->setRoute("/db_radio_net.db", FaultServer::Route::ok(station.encode()));
        // Installed before the test function builds the windows, so failures during their start
        // are recorded too.
        m_failures.install();

        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
    }

    void cleanupTestCase() { m_work.reset(); }

    void radioToOnAirToStopToExit()
    {
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        // The cast gives null when the window is of another class, so it is checked before use.
        auto *radio = qobject_cast<Tform_db *>(windows.form_db_radio);
        QVERIFY(radio);
        QVERIFY(ProgramFixture::showUntilRadioOn(main));

        // Stays false unless the helper sets it through the pointer.
        bool handedOver = false;
        ProgramFixture::pickOnlyRadioChannel(main, radio, &handedOver);
        QVERIFY(handedOver);
        QVERIFY(main->panel_palyer()->isVisible());
        QVERIFY(!main->panel_ad_exe_welcome()->isVisible());
        QCOMPARE(main->info_channel()->text(), QStringLiteral("Road"));
        QVERIFY(!QFile::exists(QStringLiteral("db/db_radio_net.db")));

        TPlayerPanel *panel = main->panel_palyer();
        // Connecting takes time, so this line waits up to 20 s. The checks after it read at once
        // and rely on the on-air state being complete when the status line changes.
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Road FM"), 20000);
        QVERIFY(main->tray_icon()->Hint().startsWith(QStringLiteral("ON-AIR: Road FM")));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: Road FM"));
        QVERIFY(panel->but_wmp_stop()->isEnabled());
        QVERIFY(panel->but_wmp_fullscreen()->isEnabled());
        QVERIFY(panel->but_net_info()->isEnabled());
        QVERIFY(!main->but_exit()->isEnabled());
        QVERIFY(!main->txt_pop_close()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(main->web_net_info()->url(), QUrl(m_servers.server()->url("/info.html")),
                                  20000);

        // The click is delivered before mouseClick returns and nothing waits afterwards, so STOP
        // has to reset the status line, hint, status file and exit button within the click.
        QTest::mouseClick(panel->but_wmp_stop(), Qt::LeftButton);
        QCOMPARE(panel->info_wmp()->text(), QStringLiteral("<...>"));
        QCOMPARE(main->tray_icon()->Hint(), QStringLiteral("ZIRKO!"));
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
        QVERIFY(main->but_exit()->isEnabled());

        // A QPointer turns null when its object is destroyed. It is taken before the exit click
        // and checked straight after, so the player has to be deleted during the click, not later
        // from the event loop.
        QPointer<MediaPlayer> wmp = panel->WMP();
        QTest::mouseClick(main->but_exit(), Qt::LeftButton);
        QVERIFY(wmp.isNull());
        QVERIFY(!main->isVisible());
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }
};

ZIRKO_TEST_MAIN(TestPlayerRoad)
#include "tst_player_road.moc"
