// The player panel playing real streams with libmpv (no picture, sound into a
// WAV file) from the local media server: a live station reaches "ON-AIR", its
// now-playing title follows, STOP returns the idle look; a cut stream
// reconnects or gives up; a missing stream is a media error.
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/mediaserver.h"
#include "support/showntext.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/flatbutton.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <memory>

class TestPlayerPlayback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mediaDir;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<TestHost> m_host;
    TPlayerPanel *m_panel = nullptr;
    FailureRecorder m_failures;

    QString status() const { return m_panel->info_wmp()->text(); }
    QString wavPath() const { return m_work->path() + QStringLiteral("/sound.wav"); }

    // Whether the tray hints went through each of milestones, in this order.
    bool hintsPassed(const QStringList &milestones) const
    {
        qsizetype from = 0;
        for (const QString &m : milestones) {
            from = m_host->hints.indexOf(m, from);
            if (from < 0)
                return false;
            ++from;
        }
        return true;
    }

    void play(const QString &path, const QString &station)
    {
        m_panel->PlayChannel({m_server->url(path), m_server->url("/info.html"),
                              QStringLiteral("Test Channel"), QStringLiteral("www.station.example"),
                              station});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_mediaDir.isValid());
        const QString source =
            qEnvironmentVariable("ZIRKO_SOURCE_DIR", QStringLiteral(ZIRKO_SOURCE_DIR_DEFAULT));
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(source + QStringLiteral("/scripts/make-test-media.sh"), {m_mediaDir.path()});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        m_server = std::make_unique<MediaServer>(m_mediaDir.path());
        QVERIFY(m_server->start());
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        m_failures.install();
    }

    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        m_server->setConfig(MediaServer::Config());
        m_work = std::make_unique<WorkFolder>();
        // Live streams play in real time, as the null output paces them; the
        // sound test writes its sound into a file.
        qputenv("ZIRKO_AUDIO_OUTPUT",
                QTest::currentTestFunction() == QByteArrayLiteral("soundReachesTheOutput")
                    ? "pcm:" + wavPath().toLocal8Bit()
                    : QByteArray("null"));
        m_host = std::make_unique<TestHost>();
        m_panel = m_host->makeQuickRetryPanel();
        m_host->show();
        m_failures.clear();
    }

    void cleanup()
    {
        m_host.reset();
        m_panel = nullptr;
        m_work.reset();
    }

    // Names from the list and the title from the stream are shown as the
    // texts they are, markup and all: on the labels and in the picture's tool
    // tip.
    void markupFromListAndStreamShownAsText()
    {
        MediaServer::Config config;
        config.firstTitle = QStringLiteral("<img src=\"/etc/zirko-test.png\"> <b>Song</b>");
        m_server->setConfig(config);
        const QString station = QStringLiteral("<b>Test</b> FM");
        m_panel->PlayChannel({m_server->url("/radio/live.mp3"), m_server->url("/info.html"),
                              QStringLiteral("<i>7</i>"), QStringLiteral("www.station.example"), station});
        QTRY_COMPARE_WITH_TIMEOUT(status(), "ON-AIR: " + station, 20000);
        QCOMPARE(labelShows(m_panel->info_wmp()), "ON-AIR: " + station);
        QCOMPARE(labelShows(m_panel->info_channel()), QStringLiteral("<i>7</i>"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->WMP()->toolTip().isEmpty(), 10000);
        QCOMPARE(toolTipShows(m_panel->WMP()->toolTip()), config.firstTitle);
        QCOMPARE(m_host->trayHint(), "ON-AIR: " + station + "\n" + config.firstTitle);
    }

    // A live station: connecting, buffering, on air with the station in every
    // place, the now-playing title beside it; STOP brings back the idle look.
    void liveStationOnAirAndStop()
    {
        play("/radio/live.mp3", "Test FM");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("ON-AIR: Test FM"), 20000);
        QVERIFY2(hintsPassed({"ZIRKO! Connection", "ZIRKO! Buffering", "ON-AIR: Test FM"}),
                 qPrintable(m_host->hints.join(" | ")));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: Test FM"));
        QVERIFY(m_panel->panel_hide_wmp()->isHidden());
        QVERIFY(m_panel->but_wmp_stop()->isEnabled());
        QVERIFY(m_panel->but_wmp_fullscreen()->isEnabled());
        QVERIFY(m_panel->but_net_info()->isEnabled());
        QVERIFY(!m_host->exitGlyph()->isEnabled());
        QVERIFY(!m_host->trayCloseItem()->isEnabled());
        QCOMPARE(m_host->trayStopItem()->text(), QStringLiteral("STOP: Test FM"));

        // The title is a second line of the tray hint and the picture's tool
        // tip; the fixed texts stay as they are.
        QTRY_COMPARE_WITH_TIMEOUT(m_host->trayHint(), QStringLiteral("ON-AIR: Test FM\nFirst Title"), 10000);
        QCOMPARE(m_panel->WMP()->toolTip(), QStringLiteral("First Title"));
        QTRY_COMPARE_WITH_TIMEOUT(m_host->trayHint(), QStringLiteral("ON-AIR: Test FM\nSecond Title"), 10000);
        QCOMPARE(m_panel->WMP()->toolTip(), QStringLiteral("Second Title"));
        QCOMPARE(status(), QStringLiteral("ON-AIR: Test FM"));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: Test FM"));

        QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("<...>"));
        QCOMPARE(m_panel->info_channel()->text(), QString());
        QCOMPARE(m_host->trayHint(), QStringLiteral("ZIRKO!"));
        QCOMPARE(m_host->trayStopItem()->text(), QStringLiteral("STOP"));
        QCOMPARE(WorkFolder::imBytes(), ImStatus::bytesFor(IMStatusDefaultText()));
        QVERIFY(!m_panel->panel_hide_wmp()->isHidden());
        QVERIFY(m_panel->info_status_panel_hide_wmp()->isHidden());
        QVERIFY(m_host->exitGlyph()->isEnabled());
        QVERIFY(m_host->trayCloseItem()->isEnabled());
        QVERIFY(m_panel->WMP()->toolTip().isEmpty());
        // No late event of the stopped stream changes the look.
        QTest::qWait(1000);
        QCOMPARE(status(), QStringLiteral("<...>"));
        QCOMPARE(m_host->trayHint(), QStringLiteral("ZIRKO!"));
        QVERIFY(m_failures.isEmpty());
    }

    // The sound of a station on air reaches the audio output (here a WAV
    // file, written faster than real time) and stops with STOP.
    void soundReachesTheOutput()
    {
        play("/radio/live.mp3", "Sound FM");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("ON-AIR: Sound FM"), 20000);
        // Two seconds of 44.1 kHz sound, whatever the sample format.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wavPath()).size() > 2 * 44100 * 2, 10000);
        QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("<...>"));
        QTest::qWait(300);
        const qint64 size = QFileInfo(wavPath()).size();
        QTest::qWait(1000);
        QCOMPARE(QFileInfo(wavPath()).size(), size);
        QVERIFY(m_failures.isEmpty());
    }

    // How streams that go wrong end up on the display.
    void troubledStreams_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refuseReconnect");
        QTest::addColumn<QStringList>("milestones");
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<bool>("exitAtEnd");
        QTest::addColumn<QByteArray>("imAtEnd");

        QTest::newRow("cut, back on air")
            << "/radio/cut.mp3" << false
            << QStringList{"ON-AIR: Cut FM", "ZIRKO! Reconnect", "ZIRKO! Connection", "ON-AIR: Cut FM"}
            << "ON-AIR: Cut FM" << false << QByteArray("ON-AIR: Cut FM");
        QTest::newRow("cut, off the air")
            << "/radio/cut.mp3" << true
            << QStringList{"ON-AIR: Cut FM", "ZIRKO! Reconnect", "ZIRKO! Disconnect"} << "Disconnect" << true
            << ImStatus::bytesFor(IMStatusDefaultText());
        QTest::newRow("finite file ends")
            << "/speech.mp3" << false
            << QStringList{"ZIRKO! Buffering", "ON-AIR: Cut FM", "ZIRKO! Disconnect"} << "Disconnect" << true
            << ImStatus::bytesFor(IMStatusDefaultText());
        QTest::newRow("not found") << "/missing.mp3" << false
                                   << QStringList{"ZIRKO! Connection", "ZIRKO! Media Error"} << "Media Error"
                                   << true << ImStatus::bytesFor(IMStatusDefaultText());
    }

    void troubledStreams()
    {
        QFETCH(QString, path);
        QFETCH(bool, refuseReconnect);
        QFETCH(QStringList, milestones);
        QFETCH(QString, finalStatus);
        QFETCH(bool, exitAtEnd);
        QFETCH(QByteArray, imAtEnd);
        MediaServer::Config config;
        config.cutAfterMs = 1500;
        config.cutReconnect =
            refuseReconnect ? MediaServer::CutReconnect::Refuse : MediaServer::CutReconnect::Accept;
        m_server->setConfig(config);

        play(path, "Cut FM");
        QTRY_VERIFY2_WITH_TIMEOUT(hintsPassed(milestones), qPrintable(m_host->hints.join(" | ")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(status(), finalStatus, 5000);
        QCOMPARE(m_host->exitGlyph()->isEnabled(), exitAtEnd);
        QCOMPARE(m_host->trayCloseItem()->isEnabled(), exitAtEnd);
        QCOMPARE(m_panel->but_wmp_stop()->isEnabled(), !exitAtEnd);
        QCOMPARE(m_panel->panel_hide_wmp()->isHidden(), !exitAtEnd);
        QCOMPARE(WorkFolder::imBytes(), imAtEnd);
        QVERIFY(m_failures.isEmpty());
    }

    // A new channel while another plays: the stream, the channel line and the
    // holders change at once; the status line, the tray hint and the IM status
    // file keep the old station until the new stream's events come; so does
    // the old now-playing title.
    void switchChannels()
    {
        play("/radio/live.mp3", "First FM");
        QTRY_COMPARE_WITH_TIMEOUT(m_host->trayHint(), QStringLiteral("ON-AIR: First FM\nFirst Title"), 20000);
        m_host->hints.clear();
        m_panel->PlayChannel({m_server->url("/speech.mp3"), m_server->url("/info2.html"),
                              QStringLiteral("Second Channel"), QStringLiteral("www.second.example"),
                              QStringLiteral("Second FM")});
        QCOMPARE(m_panel->info_channel()->text(), QStringLiteral("Second Channel"));
        QCOMPARE(status(), QStringLiteral("ON-AIR: First FM"));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: First FM"));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("ON-AIR: Second FM"), 20000);
        // The first hint after the switch is the new stream's first event.
        QCOMPARE(m_host->hints.value(0), QStringLiteral("ZIRKO! Connection"));
        QVERIFY2(hintsPassed({"ZIRKO! Connection", "ON-AIR: Second FM"}),
                 qPrintable(m_host->hints.join(" | ")));
        QCOMPARE(WorkFolder::imBytes(), QByteArray("ON-AIR: Second FM"));
    }
};

ZIRKO_TEST_MAIN(TestPlayerPlayback)
#include "tst_player_playback.moc"
