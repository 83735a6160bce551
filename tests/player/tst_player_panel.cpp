// The player panel over a small host window: its look at start and on air
// (reference pictures), disabled controls, a failing IM status file,
// PlayChannel, WEBSITE, ZEZ.ivaz, the picture cover over the MUTE box and
// releasing the player, the display state. (The event table
// runs over the real main window in tst_player_display.) The player's events
// are its state machine's signals, emitted here as the player would.
#include "core/settings.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/looks.h"
#include "support/openedurls.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"
#include "widgets/flatcheckbox.h"
#include "widgets/gradientground.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <algorithm>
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

    // The panel's look, idle and on air, against reference pictures (in
    // tests/player/reference): where each control sits, its colours and
    // fonts. Pixels may differ a little (antialiasing); a control moved or
    // recoloured changes many. The volume slider is the desktop style's and
    // follows the sound server, so its place is left out. To refresh the
    // references after a change of the look that is meant, run
    //   ZIRKO_UPDATE_REFERENCES=1 scripts/with-test-env.sh build/tests/player/tst_player_panel
    //   lookMatchesReference
    // and look at the pictures before committing them.
    void lookMatchesReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onAir");
        QTest::newRow("idle") << "panel-idle" << false;
        QTest::newRow("on air") << "panel-on-air" << true;
    }

    void lookMatchesReference()
    {
        QFETCH(QString, name);
        QFETCH(bool, onAir);
        if (onAir) {
            m_panel->PlayChannel(
                {"http://127.0.0.1:9/s.mp3", "http://127.0.0.1:9/i.html", "Chan 1", "w", "Radio X"});
            deliver("media change");
        }
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QImage shot = m_panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect slider = m_panel->track_volume()->geometry();
        QPainter(&shot).fillRect(slider, Qt::magenta);

        const QString path = QStringLiteral(ZIRKO_PANEL_REFERENCES "/") + name + QStringLiteral(".png");
        if (qEnvironmentVariableIsSet("ZIRKO_UPDATE_REFERENCES")) {
            QVERIFY(shot.save(path));
            QSKIP(qPrintable("reference written: " + path));
        }
        const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!reference.isNull(), qPrintable(path));
        QCOMPARE(shot.size(), reference.size());
        int differing = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                const int d =
                    std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x]))});
                differing += d > 8;
            }
        }
        const QString kept = QDir::temp().filePath(name + QStringLiteral("-actual.png"));
        if (differing > 20)
            shot.save(kept);
        QVERIFY2(
            differing <= 20,
            qPrintable(
                QStringLiteral("%1 pixels differ from %2; this look: %3").arg(differing).arg(path, kept)));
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
        // The wait sign blinks (its look is the reference pictures'); the
        // buttons show the hand, MUTE takes the keyboard.
        QCOMPARE(m_panel->info_status_panel_hide_wmp()->interval(), 300);
        QCOMPARE(m_panel->but_wmp_stop()->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(m_panel->check_box_mute()->focusPolicy() & Qt::TabFocus);
        // Every control shown whole, none lying in part over another.
        const QStringList layout = layoutProblems(m_panel);
        QVERIFY2(layout.isEmpty(), qPrintable(layout.join('\n')));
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

    // The display state is the look each player event and STOP set, from an
    // earlier look (the same one too), announced once per event; what it says
    // of a busy stream agrees with the look's STOP and exit controls.
    void displayStateFollowsEvents_data()
    {
        using S = TPlayerPanel::DisplayState;
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("event");
        QTest::addColumn<TPlayerPanel::DisplayState>("state");
        QTest::newRow("opening") << "media change"
                                 << "opening" << S::Connecting;
        QTest::newRow("open") << "error"
                              << "open" << S::Connecting;
        QTest::newRow("buffering start") << "media error"
                                         << "buffering start" << S::Buffering;
        QTest::newRow("buffering end") << "buffering start"
                                       << "buffering end" << S::Buffering;
        QTest::newRow("media change") << "reconnect"
                                      << "media change" << S::OnAir;
        QTest::newRow("media change again") << "media change"
                                            << "media change" << S::OnAir;
        QTest::newRow("reconnect") << "media change"
                                   << "reconnect" << S::Reconnecting;
        QTest::newRow("disconnect") << "buffering start"
                                    << "disconnect" << S::Disconnected;
        QTest::newRow("error") << "media change"
                               << "error" << S::Error;
        QTest::newRow("media error") << "opening"
                                     << "media error" << S::MediaError;
        QTest::newRow("STOP button") << "media change"
                                     << "STOP button" << S::Stopped;
        QTest::newRow("STOP tray item") << "reconnect"
                                        << "STOP tray item" << S::Stopped;
    }

    void displayStateFollowsEvents()
    {
        QFETCH(QString, before);
        QFETCH(QString, event);
        QFETCH(TPlayerPanel::DisplayState, state);
        QCOMPARE(m_panel->displayState(), TPlayerPanel::DisplayState::Idle);
        QSignalSpy changed(m_panel, &TPlayerPanel::displayStateChanged);
        deliver(before);
        QCOMPARE(changed.size(), 1);
        deliver(event);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).value<TPlayerPanel::DisplayState>(), state);
        QCOMPARE(m_panel->displayState(), state);
        const bool busy = TPlayerPanel::isBusy(state);
        QCOMPARE(m_panel->but_wmp_stop()->isEnabled(), busy);
        QCOMPARE(m_host->exitGlyph()->isEnabled(), !busy);
        QVERIFY(m_failures.isEmpty());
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
