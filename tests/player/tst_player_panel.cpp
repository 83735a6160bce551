// The player panel over a small host window: its controls at start, disabled
// controls, a failing IM status file, PlayChannel, WEBSITE, ZEZ.ivaz, the
// picture cover over the MUTE box and releasing the player. (The event table
// runs over the real main window in tst_player_display.) The player's events
// are the media player's own signals, emitted here as the player would.
#include "core/settings.h"
#include "platform/failure.h"
#include "platform/mediaplayer.h"
#include "platform/shell.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/openedurls.h"
#include "support/testmain.h"
#include "testhost.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"
#include "widgets/flatcheckbox.h"
#include "widgets/gradientground.h"

#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>

class TestPlayerPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<TestHost> m_host;
    TPlayerPanel *m_panel = nullptr;
    FailureRecorder m_failures;
    OpenedUrls m_opened;

    void deliver(const QString &event)
    {
        QVERIFY2(deliverPlayerEvent(m_panel, m_host->trayStopItem(), event), qPrintable(event));
    }

private slots:
    void initTestCase()
    {
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        m_failures.install();
        m_opened.install();
    }

    void init()
    {
        m_work = std::make_unique<WorkFolder>();
        m_host = std::make_unique<TestHost>();
        m_panel = m_host->makePanel();
        m_host->resize(420, 470);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_failures.clear();
        m_opened.clear();
    }

    void cleanup()
    {
        m_host.reset();
        m_panel = nullptr;
        m_work.reset();
    }

    void controlsAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");

        QTest::newRow("ZEZ.ivaz") << "but_net_info" << QRect(10, 12, 185, 25) << "panel_palyer" << true
                                  << false << "ZEZ.ivaz";
        QTest::newRow("WEBSITE") << "but_url_www" << QRect(205, 12, 185, 25) << "panel_palyer" << true << true
                                 << "WEBSITE";
        QTest::newRow("frame") << "pod_playera" << QRect(25, 87, 350, 300) << "panel_palyer" << true << true
                               << "";
        QTest::newRow("CHANNEL:") << "txt_channel" << QRect(7, -1, 51, 13) << "pod_playera" << true << true
                                  << "CHANNEL:";
        QTest::newRow("channel line")
            << "info_channel" << QRect(58, -1, 43, 13) << "pod_playera" << true << true << "<...>";
        QTest::newRow("black panel") << "panel_black_wmp" << QRect(8, 10, 335, 281) << "pod_playera" << true
                                     << true << "";
        QTest::newRow("player") << "WMP" << QRect(0, 0, 335, 281) << "panel_black_wmp" << true << true << "";
        QTest::newRow("MUTE") << "check_box_mute" << QRect(1, 264, 54, 17) << "panel_black_wmp" << true
                              << true << "MUTE";
        QTest::newRow("cover") << "panel_hide_wmp" << QRect(0, 0, 335, 281) << "panel_black_wmp" << true
                               << true << "";
        QTest::newRow("wait sign") << "info_status_panel_hide_wmp" << QRect(75, 128, 176, 27)
                                   << "panel_hide_wmp" << false << true << "PLEASE WAIT";
        QTest::newRow("status line") << "info_wmp" << QRect(8, 289, 335, 14) << "pod_playera" << true << true
                                     << "< --- >";
        QTest::newRow("volume") << "track_volume" << QRect(27, 391, 348, 19) << "panel_palyer" << true << true
                                << "";
        QTest::newRow("STOP") << "but_wmp_stop" << QRect(25, 414, 165, 25) << "panel_palyer" << true << false
                              << "STOP";
        QTest::newRow("FULL SCREEN") << "but_wmp_fullscreen" << QRect(210, 414, 165, 25) << "panel_palyer"
                                     << true << false << "FULL SCREEN";
    }

    void controlsAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, parentName);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(QString, text);

        QCOMPARE(m_panel->objectName(), QStringLiteral("panel_palyer"));
        QCOMPARE(m_panel->size(), QSize(400, 450));
        QCOMPARE(m_panel->color(), QColor(253, 244, 201));
        auto *w = m_panel->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->parentWidget()->objectName(), parentName);
        QCOMPARE(!w->isHidden(), shown);
        QCOMPARE(w->isEnabled(), enabled);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), text);
        else if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
    }

    // What the rest of the display and the holders hold at start.
    void displayAtStart()
    {
        QCOMPARE(m_panel->channel().station, QStringLiteral("< --- >"));
        QCOMPARE(m_panel->channel().website, Settings::instance().url(Settings::Role::Website, "/"));
        QCOMPARE(m_host->trayStopItem()->text(), QStringLiteral("STOP"));
        QVERIFY(!m_host->trayStopItem()->isEnabled());
        QVERIFY(!m_host->trayFullScreenItem()->isEnabled());
        QVERIFY(m_host->hints.isEmpty());
        QVERIFY(!m_panel->check_box_mute()->isChecked());
        QCOMPARE(m_panel->track_volume()->minimum(), 0);
        QCOMPARE(m_panel->track_volume()->maximum(), 255);
        QCOMPARE(m_panel->track_volume()->cursor().shape(), Qt::PointingHandCursor);
        // The cover lies over the player and the MUTE box.
        const QObjectList &layers = m_panel->panel_black_wmp()->children();
        QVERIFY(layers.indexOf(m_panel->panel_hide_wmp()) > layers.indexOf(m_panel->check_box_mute()));
        QVERIFY(layers.indexOf(m_panel->check_box_mute()) > layers.indexOf(m_panel->WMP()));
        // The looks the buttons and labels are drawn with.
        auto *stop = m_panel->but_wmp_stop();
        QCOMPARE(stop->fontColor(), QColor(255, 199, 0));
        QCOMPARE(stop->borderColor(), QColor(255, 199, 0));
        QCOMPARE(stop->focusedColor(), QColor(140, 223, 0));
        QCOMPARE(stop->downColor(), QColor(253, 244, 201));
        QCOMPARE(stop->font().pixelSize(), 19);
        QVERIFY(stop->font().bold());
        QCOMPARE(stop->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(m_panel->info_channel()->font().bold());
        QVERIFY(!m_panel->info_wmp()->font().bold());
        QCOMPARE(m_panel->info_wmp()->shadowColor(), QColor(255, 212, 0));
        QCOMPARE(m_panel->info_wmp()->outlineColor(), QColor(252, 237, 181));
        QCOMPARE(m_panel->info_wmp()->shadowLength(), 3);
        auto *wait = m_panel->info_status_panel_hide_wmp();
        QCOMPARE(wait->interval(), 300);
        QCOMPARE(wait->firstColor(), QColor(140, 223, 0));
        QCOMPARE(wait->secondColor(), QColor(252, 237, 181));
        auto *mute = m_panel->check_box_mute();
        QCOMPARE(mute->textColor(), QColor(253, 244, 201));
        QCOMPARE(mute->checkColor(), QColor(140, 223, 0));
        QCOMPARE(mute->borderColor(), QColor(255, 199, 0));
        QVERIFY(mute->boxOnRight());
        QVERIFY(mute->focusPolicy() & Qt::TabFocus);
    }

    // The volume thumb is 15 pixels long across the groove, whatever the
    // desktop's style.
    void volumeThumb_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("fusion") << "Fusion";
        QTest::newRow("windows") << "Windows";
    }

    void volumeThumb()
    {
        QFETCH(QString, style);
        const QString before = QApplication::style()->name();
        auto restore = qScopeGuard([before] { QApplication::setStyle(before); });
        QApplication::setStyle(style);
        TestHost host;
        auto *panel = host.makePanel();
        QSlider *s = panel->track_volume();
        QStyleOptionSlider opt;
        opt.initFrom(s);
        opt.orientation = s->orientation();
        opt.minimum = s->minimum();
        opt.maximum = s->maximum();
        opt.sliderPosition = opt.sliderValue = s->value();
        const QRect thumb = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
        QCOMPARE(thumb.height(), 15);
    }

    // STOP and FULL SCREEN can be used only while enabled, as buttons and as tray items.
    void disabledControlsDoNothing()
    {
        WorkFolder::setImBytes("kept");
        deliver("STOP button");
        deliver("STOP tray item");
        QTest::mouseClick(m_panel->but_wmp_fullscreen(), Qt::LeftButton);
        m_host->trayFullScreenItem()->trigger();
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("< --- >"));
        QCOMPARE(m_panel->info_channel()->text(), QStringLiteral("<...>"));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("kept"));
        QVERIFY(!m_panel->WMP()->fullScreen());
        QVERIFY(m_host->hints.isEmpty());
    }

    // A failed write of the IM status file ends the handler there: the exit
    // pair keeps its state and the error text goes to the standard error box.
    void imStatusWriteFails_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("exitBefore"); // the opposite of what the event would set
        QTest::newRow("buffering") << "buffering start"
                                   << "Buffering" << true;
        QTest::newRow("media change") << "media change"
                                      << "ON-AIR: Radio X" << true;
        QTest::newRow("disconnect") << "disconnect"
                                    << "Disconnect" << false;
        QTest::newRow("STOP") << "STOP button"
                              << "<...>" << false;
    }

    void imStatusWriteFails()
    {
        QFETCH(QString, event);
        QFETCH(QString, status);
        QFETCH(bool, exitBefore);
        Channel channel = m_panel->channel();
        channel.station = QStringLiteral("Radio X");
        m_panel->setChannel(channel);
        m_panel->but_wmp_stop()->setEnabled(true);
        m_host->exitGlyph()->setEnabled(exitBefore);
        m_host->trayCloseItem()->setEnabled(exitBefore);
        QVERIFY(QDir(QStringLiteral("plug-ins")).removeRecursively());

        deliver(event);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY2(m_failures.first().startsWith(QStringLiteral("Cannot create file ")),
                 qPrintable(m_failures.first()));
        QVERIFY(m_failures.first().contains(QStringLiteral("im_status.txt")));
        // The steps before the file went through; the exit pair after it did not
        // (STOP enables the glyph before it writes, the tray item after).
        QCOMPARE(m_panel->info_wmp()->text(), status);
        QCOMPARE(m_host->exitGlyph()->isEnabled(), event == QLatin1String("STOP button") ? true : exitBefore);
        QCOMPARE(m_host->trayCloseItem()->isEnabled(), exitBefore);
        QVERIFY(!QFile::exists(WorkFolder::imPath()));
    }

    // PlayChannel loads the ZEZ.ivaz page, fills the holders and the channel
    // line and starts the player; the rest of the display waits for the
    // player's events. The texts pass unchanged, empty ones too.
    void playChannel_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("www");
        QTest::addColumn<QString>("station");
        QTest::newRow("plain") << "Chan B"
                               << "http://www.b.example/"
                               << "Station B";
        QTest::newRow("blanks kept") << "  Chan C "
                                     << " www.c.example"
                                     << " Station C  ";
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << "";
    }

    void playChannel()
    {
        QFETCH(QString, channel);
        QFETCH(QString, www);
        QFETCH(QString, station);
        FaultServer server;
        server.setRoute("/info.html", FaultServer::Route::ok("<html><body>info</body></html>", "text/html"));
        WorkFolder::setImBytes("earlier text");
        m_host->hints.clear();
        // The player is busy with another stream: nothing of the display moves.
        m_panel->info_wmp()->setText(QStringLiteral("ON-AIR: Old"));

        const QString stream = QStringLiteral("http://127.0.0.1:9/stream.mp3");
        m_panel->PlayChannel({stream, server.url("/info.html"), channel, www, station});

        QCOMPARE(m_host->infoPage, server.url("/info.html"));
        QCOMPARE(m_panel->WMP()->URL(), stream);
        QCOMPARE(m_panel->info_channel()->text(), channel);
        QCOMPARE(m_panel->channel().station, station);
        QCOMPARE(m_panel->channel().website, www);
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("ON-AIR: Old"));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("earlier text"));
        QVERIFY(m_host->hints.isEmpty());
        QVERIFY(!m_panel->but_wmp_stop()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount("/info.html"), 1, 20000);
    }

    // WEBSITE opens the channel's web site, or the product's before any
    // channel; only web sites are opened.
    void website_data()
    {
        QTest::addColumn<bool>("play");
        QTest::addColumn<QString>("www");
        QTest::addColumn<QString>("opened");
        QTest::newRow("before any channel")
            << false << "" << Settings::instance().url(Settings::Role::Website, "/");
        QTest::newRow("channel's site") << true << "http://www.radio.example/home"
                                        << "http://www.radio.example/home";
        QTest::newRow("without a scheme") << true << "www.radio.example"
                                          << "http://www.radio.example";
        QTest::newRow("not a web site") << true << "file:///etc/passwd"
                                        << "";
        QTest::newRow("empty") << true << ""
                               << "";
    }

    void website()
    {
        QFETCH(bool, play);
        QFETCH(QString, www);
        QFETCH(QString, opened);
        if (play)
            m_panel->PlayChannel({"http://127.0.0.1:9/s.mp3", "http://127.0.0.1:9/i.html", "C", www, "S"});
        QTest::mouseClick(m_panel->but_url_www(), Qt::LeftButton);
        if (opened.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first(), QUrl(opened));
        }
        QVERIFY(m_failures.isEmpty());
    }

    // ZEZ.ivaz shows its panel only once it is enabled (on air).
    void netInfoButton()
    {
        QTest::mouseClick(m_panel->but_net_info(), Qt::LeftButton);
        QCOMPARE(m_host->netInfoShown, 0);
        deliver("media change");
        QTest::mouseClick(m_panel->but_net_info(), Qt::LeftButton);
        QCOMPARE(m_host->netInfoShown, 1);
    }

    // While the picture is covered the MUTE box cannot be reached with the
    // mouse; once uncovered it is the control under the pointer.
    void coverKeepsMuteOutOfReach()
    {
        auto *mute = m_panel->check_box_mute();
        const QPoint inWindow = mute->mapTo(m_host.get(), mute->rect().center());
        QCOMPARE(m_host->childAt(inWindow), m_panel->panel_hide_wmp());
        QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, inWindow);
        QVERIFY(!mute->isChecked());
        QVERIFY(m_failures.isEmpty());
        deliver("media change");
        QCOMPARE(m_host->childAt(inWindow), mute);
    }

    // The exit sequences release the player before anything else; the panel
    // then ignores what would have gone to it.
    // When libmpv cannot be set up, the display keeps its start look until a
    // channel is played; the error comes then, as the player's error event.
    void playerNotSetUp()
    {
        const QByteArray saved = qgetenv("ZIRKO_AUDIO_OUTPUT");
        auto restore = qScopeGuard([saved] { qputenv("ZIRKO_AUDIO_OUTPUT", saved); });
        qputenv("ZIRKO_AUDIO_OUTPUT", "null["); // refused by libmpv
        TestHost host;
        auto *panel = host.makePanel();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(200);
        QCOMPARE(panel->info_wmp()->text(), QStringLiteral("< --- >"));
        QVERIFY(host.hints.isEmpty());
        QVERIFY(host.exitGlyph()->isEnabled());

        panel->PlayChannel({"http://127.0.0.1:9/s.mp3", "http://127.0.0.1:9/i.html", "C", "w", "S"});
        QTRY_COMPARE(panel->info_wmp()->text(), QStringLiteral("Error"));
        QCOMPARE(host.trayHint(), QStringLiteral("ZIRKO! Error"));
        QVERIFY(host.exitGlyph()->isEnabled());
    }

    void releasePlayer()
    {
        QPointer<MediaPlayer> wmp = m_panel->WMP();
        m_panel->releasePlayer();
        QVERIFY(wmp.isNull());
        QVERIFY(!m_panel->WMP());
        m_panel->PlayChannel({"http://127.0.0.1:9/s.mp3", "http://127.0.0.1:9/i.html", "C", "w", "S"});
        m_panel->but_wmp_stop()->setEnabled(true);
        deliver("STOP button");
        QCOMPARE(m_panel->info_wmp()->text(), QStringLiteral("<...>"));
        m_panel->releasePlayer();
    }
};

ZIRKO_TEST_MAIN(TestPlayerPanel)
#include "tst_player_panel.moc"
