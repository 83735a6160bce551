// The player display of the real main window: every player event and STOP
// sets each item of it (the panel's controls, the tray hint and menu items,
// the exit glyph and the IM status file's bytes) to the look of its row, from
// an earlier look that differs in every item. Also what the main window adds
// around the panel: PlayChannel through the window, the tray items, the
// ZEZ.ivaz button and the exit sequences releasing the player.
#include "app/win_main.h"
#include "browser/webbrowser.h"
#include "core/isconnected.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

// A look of the player display, as the tests read it; tables name every field
// (designated initializers), in this order.
struct PlayerLook
{
    bool cover;
    bool waitSign;
    bool netInfo;
    QString status;
    QString channel;
    QString trayHint;
    QString stopCaption;
    bool stop;
    bool fullScreen;
    QByteArray im;
    bool exit;
};

} // namespace

Q_DECLARE_METATYPE(PlayerLook)

class TestPlayerDisplay : public QObject
{
    Q_OBJECT

    std::unique_ptr<FaultServer> m_server;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<Tform_main> m_main;
    TPlayerPanel *m_panel = nullptr;
    FailureRecorder m_failures;

    QString trayHint() const { return m_main->tray_icon()->Hint(); }

    PlayerLook display() const
    {
        return {.cover = !m_panel->panel_hide_wmp()->isHidden(),
                .waitSign = !m_panel->info_status_panel_hide_wmp()->isHidden(),
                .netInfo = m_panel->but_net_info()->isEnabled(),
                .status = m_panel->info_wmp()->text(),
                .channel = m_panel->info_channel()->text(),
                .trayHint = trayHint(),
                .stopCaption = m_main->pop_but_wmp_stop()->text(),
                .stop = m_panel->but_wmp_stop()->isEnabled(),
                .fullScreen = m_panel->but_wmp_fullscreen()->isEnabled(),
                .im = WorkFolder::imBytes(),
                .exit = m_main->but_exit()->isEnabled()};
    }

    // Sets every item of the display; the tray items follow their buttons and
    // the tray close item follows the exit glyph.
    void setDisplay(const PlayerLook &d)
    {
        m_panel->panel_hide_wmp()->setVisible(d.cover);
        m_panel->info_status_panel_hide_wmp()->setVisible(d.waitSign);
        m_panel->but_net_info()->setEnabled(d.netInfo);
        m_panel->info_wmp()->setText(d.status);
        m_panel->info_channel()->setText(d.channel);
        m_main->setTrayHint(d.trayHint);
        m_main->pop_but_wmp_stop()->setText(d.stopCaption);
        m_panel->but_wmp_stop()->setEnabled(d.stop);
        m_main->pop_but_wmp_stop()->setEnabled(d.stop);
        m_panel->but_wmp_fullscreen()->setEnabled(d.fullScreen);
        m_main->pop_but_wmp_fullscreen()->setEnabled(d.fullScreen);
        WorkFolder::setImBytes(d.im);
        m_main->but_exit()->setEnabled(d.exit);
        m_main->txt_pop_close()->setEnabled(d.exit);
    }

    void compareDisplay(const PlayerLook &want)
    {
        const PlayerLook got = display();
        QCOMPARE(got.cover, want.cover);
        QCOMPARE(got.waitSign, want.waitSign);
        QCOMPARE(got.netInfo, want.netInfo);
        QCOMPARE(got.status, want.status);
        QCOMPARE(got.channel, want.channel);
        QCOMPARE(got.trayHint, want.trayHint);
        QCOMPARE(got.stopCaption, want.stopCaption);
        QCOMPARE(got.stop, want.stop);
        QCOMPARE(m_main->pop_but_wmp_stop()->isEnabled(), want.stop);
        QCOMPARE(got.fullScreen, want.fullScreen);
        QCOMPARE(m_main->pop_but_wmp_fullscreen()->isEnabled(), want.fullScreen);
        QCOMPARE(got.im, want.im);
        QCOMPARE(got.exit, want.exit);
        QCOMPARE(m_main->txt_pop_close()->isEnabled(), want.exit);
    }

    void deliver(const QString &event)
    {
        QVERIFY2(deliverPlayerEvent(m_panel, m_main->pop_but_wmp_stop(), event), qPrintable(event));
    }

private slots:
    void initTestCase()
    {
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        m_server = std::make_unique<FaultServer>();
        m_server->setRoute("/info.html",
                           FaultServer::Route::ok("<html><body>info</body></html>", "text/html"));
        // Every server role on the local test server; it has no configuration file.
        qputenv("ZIRKO_HOSTS", m_server->hostPort().toUtf8());
        m_failures.install();
    }

    void init()
    {
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
        m_main = std::make_unique<Tform_main>();
        // As the entry does once the window set is built.
        runGuarded([this] { m_main->FormCreate(); });
        m_panel = m_main->panel_palyer();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // As after a directory window was closed.
        m_main->panel_palyer()->show();
        m_main->panel_ad_exe_welcome()->hide();
        m_failures.clear();
    }

    void cleanup()
    {
        m_main.reset();
        m_panel = nullptr;
        m_work.reset();
    }

    // The window's player display at start.
    void displayAtStart()
    {
        QCOMPARE(trayHint(), QStringLiteral("ZIRKO!"));
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
        QCOMPARE(m_main->pop_but_wmp_stop()->text(), QStringLiteral("STOP"));
        QVERIFY(!m_main->pop_but_wmp_stop()->isEnabled());
        QVERIFY(!m_main->pop_but_wmp_fullscreen()->isEnabled());
        QVERIFY(m_main->but_exit()->isEnabled());
        QVERIFY(m_main->txt_pop_close()->isEnabled());
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("< --- >"));
        QCOMPARE(m_panel->parentWidget(), m_main->panel_all());
        QCOMPARE(m_panel->geometry(), QRect(8, 10, 400, 450));
        // The window's channel line is the panel's own.
        QCOMPARE(m_main->info_channel(), m_panel->info_channel());
    }

    // Every event and STOP over a display that differs from the result in
    // every item, so an item left unset shows. Items the row keeps as they
    // were ("keep" columns) are tested from both earlier states.
    void events_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("keepWaitSign"); // -1: the event sets it
        QTest::addColumn<int>("keepNetInfo");  // -1: the event sets it
        QTest::addColumn<PlayerLook>("want");

        const QString caption = QStringLiteral("STOP: Earlier FM");
        const QByteArray earlier = "earlier text";
        const QByteArray deflt = ImStatus::bytesFor(IMStatusDefaultText());
        const QString chan = QStringLiteral("Chan 1");
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        // connecting, buffering, reconnecting: cover with the wait sign, only STOP.
        auto waiting = [&](const QString &status, const QByteArray &im) {
            return PlayerLook{.cover = true,
                              .waitSign = true,
                              .netInfo = false,
                              .status = status,
                              .channel = chan,
                              .trayHint = "ZIRKO! " + status,
                              .stopCaption = caption,
                              .stop = true,
                              .fullScreen = false,
                              .im = im,
                              .exit = false};
        };
        // on air: uncovered, STOP, FULL SCREEN and ZEZ.ivaz; the wait sign stays as it was.
        auto onAir = [&](const QString &station, const QByteArray &im, bool waitSign) {
            return PlayerLook{.cover = false,
                              .waitSign = waitSign,
                              .netInfo = true,
                              .status = "ON-AIR: " + station,
                              .channel = chan,
                              .trayHint = "ON-AIR: " + station,
                              .stopCaption = "STOP: " + station,
                              .stop = true,
                              .fullScreen = true,
                              .im = im,
                              .exit = false};
        };
        // disconnected, error, media error: cover without the wait sign, exit available.
        auto ended = [&](const QString &status, bool netInfo) {
            return PlayerLook{.cover = true,
                              .waitSign = false,
                              .netInfo = netInfo,
                              .status = status,
                              .channel = chan,
                              .trayHint = "ZIRKO! " + status,
                              .stopCaption = caption,
                              .stop = false,
                              .fullScreen = false,
                              .im = deflt,
                              .exit = true};
        };

        row("open state: opened") << "open"
                                  << "Radio X" << -1 << -1 << waiting("Connection", earlier);
        row("open state: opening") << "opening"
                                   << "Radio X" << -1 << -1 << waiting("Connection", earlier);
        row("buffering start") << "buffering start"
                               << "Radio X" << -1 << -1 << waiting("Buffering", "ZIRKO! Buffering");
        row("buffering end still buffering")
            << "buffering end"
            << "Radio X" << -1 << -1 << waiting("Buffering", "ZIRKO! Buffering");
        row("reconnect") << "reconnect"
                         << "Radio X" << -1 << -1 << waiting("Reconnect", deflt);
        for (int wait : {0, 1}) {
            row(wait ? "media change, wait sign was shown" : "media change, wait sign was hidden")
                << "media change"
                << "Radio X" << wait << -1 << onAir("Radio X", "ON-AIR: Radio X", wait);
        }
        row("media change, empty station") << "media change"
                                           << "" << 0 << -1 << onAir("", "ON-AIR: ", false);
        const QString fifty = QString(50, QLatin1Char('S'));
        row("media change, station of 50 characters")
            << "media change" << fifty << 0 << -1 << onAir(fifty, "ON-AIR: " + fifty.toLatin1(), false);
        row("media change, station in the channel list's code page")
            << "media change" << QStringLiteral("Caf\u00e9 \u20ac") << 0 << -1
            << onAir(QStringLiteral("Caf\u00e9 \u20ac"), "ON-AIR: Caf\xe9 \x80", false);
        for (int zez : {0, 1}) {
            row(zez ? "disconnect, ZEZ.ivaz was enabled" : "disconnect, ZEZ.ivaz was disabled")
                << "disconnect"
                << "Radio X" << -1 << zez << ended("Disconnect", bool(zez));
        }
        row("error") << "error"
                     << "Radio X" << -1 << -1 << ended("Error", false);
        row("media error") << "media error"
                           << "Radio X" << -1 << -1 << ended("Media Error", false);
        // STOP: the idle look, the channel line emptied, the caption back.
        for (const char *stop : {"STOP button", "STOP tray item"}) {
            for (int zez : {0, 1}) {
                const QByteArray name =
                    QByteArray(stop) + (zez ? ", ZEZ.ivaz was enabled" : ", ZEZ.ivaz was disabled");
                row(name.constData()) << stop << "Radio X" << -1 << zez
                                      << PlayerLook{.cover = true,
                                                    .waitSign = false,
                                                    .netInfo = bool(zez),
                                                    .status = "<...>",
                                                    .channel = "",
                                                    .trayHint = "ZIRKO!",
                                                    .stopCaption = "STOP",
                                                    .stop = false,
                                                    .fullScreen = false,
                                                    .im = deflt,
                                                    .exit = true};
            }
        }
    }

    void events()
    {
        QFETCH(QString, event);
        QFETCH(QString, station);
        QFETCH(int, keepWaitSign);
        QFETCH(int, keepNetInfo);
        QFETCH(PlayerLook, want);

        Channel channel = m_panel->channel();
        channel.station = station;
        m_panel->setChannel(channel);
        PlayerLook before{.cover = !want.cover,
                          .waitSign = keepWaitSign < 0 ? !want.waitSign : bool(keepWaitSign),
                          .netInfo = keepNetInfo < 0 ? !want.netInfo : bool(keepNetInfo),
                          .status = QStringLiteral("earlier"),
                          .channel = QStringLiteral("Chan 1"),
                          .trayHint = QStringLiteral("earlier hint"),
                          .stopCaption = QStringLiteral("STOP: Earlier FM"),
                          .stop = !want.stop,
                          .fullScreen = !want.fullScreen,
                          .im = "earlier text",
                          .exit = !want.exit};
        setDisplay(before);
        deliver(event);
        compareDisplay(want);
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
        // Station and web site holders are not the events' business.
        QCOMPARE(m_panel->channel().station, station);
    }

    // A media change after STOP shows the last station again; the tray STOP
    // caption names the station through every later event until STOP.
    void sequences()
    {
        m_panel->PlayChannel({"http://127.0.0.1:9/a.mp3", "http://127.0.0.1:9/info.html", "Chan A",
                              "www.a.example", "Station A"});
        for (const char *e : {"opening", "open", "buffering start", "buffering end", "media change"})
            deliver(e);
        QCOMPARE(m_main->pop_but_wmp_stop()->text(), QStringLiteral("STOP: Station A"));
        for (const char *e : {"buffering start", "reconnect", "open", "disconnect", "error", "media error"}) {
            deliver(e);
            QCOMPARE(m_main->pop_but_wmp_stop()->text(), QStringLiteral("STOP: Station A"));
        }
        deliver("STOP tray item"); // disabled after the media error: nothing happens
        QCOMPARE(m_main->pop_but_wmp_stop()->text(), QStringLiteral("STOP: Station A"));
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("Media Error"));

        deliver("media change");
        deliver("STOP button");
        QCOMPARE(m_main->pop_but_wmp_stop()->text(), QStringLiteral("STOP"));
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("<...>"));
        QCOMPARE(m_panel->info_channel()->text(), QString());
        // STOP leaves the holders and the ZEZ.ivaz button as they were.
        QCOMPARE(m_panel->channel().station, QStringLiteral("Station A"));
        QCOMPARE(m_panel->channel().website, QStringLiteral("www.a.example"));
        QVERIFY(m_panel->but_net_info()->isEnabled());
        deliver("media change");
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("ON-AIR: Station A"));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: Station A"));
        QVERIFY(m_failures.isEmpty());
    }

    // PlayChannel through the window: the ZEZ.ivaz browser loads the
    // channel's page, the player gets the stream, the holders the texts.
    void playChannelThroughTheWindow()
    {
        m_main->PlayChannel(QStringLiteral("http://127.0.0.1:9/stream.mp3"), m_server->url("/info.html"),
                            QStringLiteral("Chan Z"), QStringLiteral("www.z.example"),
                            QStringLiteral("Z FM"));
        QCOMPARE(m_main->panel_net_info()->pageUrl(), m_server->url("/info.html"));
        QCOMPARE(m_panel->WMP()->URL(), QStringLiteral("http://127.0.0.1:9/stream.mp3"));
        QCOMPARE(m_main->info_channel()->text(), QStringLiteral("Chan Z"));
        QCOMPARE(m_panel->channel().station, QStringLiteral("Z FM"));
        QCOMPARE(m_panel->channel().website, QStringLiteral("www.z.example"));
        QVERIFY(m_main->panel_net_info()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(m_main->web_net_info()->url(), QUrl(m_server->url("/info.html")), 20000);
    }

    // The tray items act on the player; ZEZ.ivaz shows its panel.
    void trayItemsAndNetInfo()
    {
        deliver("media change");
        m_main->pop_but_wmp_fullscreen()->trigger();
        QVERIFY(m_panel->WMP()->fullScreen());
        m_panel->WMP()->setFullScreen(false);
        QTest::mouseClick(m_panel->but_net_info(), Qt::LeftButton);
        QVERIFY(!m_main->panel_net_info()->isHidden());
        m_main->pop_but_wmp_stop()->trigger();
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("<...>"));
        QCOMPARE(trayHint(), QStringLiteral("ZIRKO!"));
    }

    // Both exit sequences release the player.
    void exitReleasesThePlayer_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("exit.ZIRKO!") << true;
        QTest::newRow("X") << false;
    }

    void exitReleasesThePlayer()
    {
        QFETCH(bool, fromTray);
        QPointer<MediaPlayer> wmp = m_panel->WMP();
        QVERIFY(wmp);
        if (fromTray)
            m_main->txt_pop_close()->trigger();
        else
            QTest::mouseClick(m_main->but_exit(), Qt::LeftButton);
        QVERIFY(wmp.isNull());
        QVERIFY(!m_main->isVisible());
        QVERIFY(m_failures.isEmpty());
    }
};

ZIRKO_TEST_MAIN(TestPlayerDisplay)
#include "tst_player_display.moc"
