// RECORD in the player panel with real streams from the local media server:
// it may start only while on air, names its files safely in the recordings
// folder, shows "REC" as the tray hint's last line, and ends at STOP, a
// channel switch, exit and the stream's end, going on in a new file after a
// reconnect; every file it ends is one ffprobe reads.
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/panel_player.h"
#include "player/streamrecorder.h"
#include "support/failurerecorder.h"
#include "support/mediaprobe.h"
#include "support/mediaserver.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "support/testmedia.h"

#include <QDir>
#include <QTest>
#include <memory>

class TestPlayerRecording : public QObject
{
    Q_OBJECT

    TestMedia m_media;
    MediaServer *m_server = nullptr;
    std::unique_ptr<QTemporaryDir> m_music;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<TestHost> m_host;
    TPlayerPanel *m_panel = nullptr;
    FailureRecorder m_failures;

    QString folder() const { return m_music->path() + QStringLiteral("/ZIRKO!"); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    StreamRecorder *recorder() const { return m_panel->recorder(); }

    void play(const QString &path, const QString &station)
    {
        m_panel->PlayChannel({m_server->url(path), m_server->url("/info.html"),
                              QStringLiteral("Test Channel"), QStringLiteral("www.station.example"),
                              station});
    }
    bool onAir() const { return m_host->trayHint().startsWith(QLatin1String("ON-AIR: ")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_media.start());
        m_server = m_media.server();
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        m_failures.install();
    }

    void init()
    {
        m_server->setConfig(MediaServer::Config());
        m_work = std::make_unique<WorkFolder>();
        m_music = std::make_unique<QTemporaryDir>();
        qputenv("XDG_MUSIC_DIR", QFile::encodeName(m_music->path()));
        m_host = std::make_unique<TestHost>();
        m_panel = m_host->makeQuickRetryPanel();
        m_host->show();
        m_failures.clear();
    }

    void cleanup()
    {
        m_host.reset();
        m_panel = nullptr;
        m_music.reset();
        m_work.reset();
    }

    // Before on air nothing is recorded and no folder is made; on air the
    // file gets a safe name whatever the list holds, and "REC" follows the
    // hint's lines until the recording ends.
    void recordsWhileOnAir()
    {
        QCOMPARE(recorder()->folder(), folder());
        play("/radio/live.mp3", QStringLiteral("../-Radio/One\n\x01"));
        QVERIFY(!recorder()->canRecord());
        recorder()->start(QStringLiteral("x"));
        QVERIFY(!recorder()->isRecording());
        QVERIFY(!QFileInfo::exists(folder()));

        QTRY_VERIFY_WITH_TIMEOUT(onAir(), 15000);
        QVERIFY(recorder()->canRecord());
        recorder()->start(m_panel->channel().station);
        QVERIFY(recorder()->isRecording());
        const QStringList made = files();
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.first().startsWith(QLatin1String("Radio-One ")) && made.first().endsWith(".mp3"),
                 qPrintable(made.first()));
        QCOMPARE(recorder()->filePath(), folder() + QLatin1Char('/') + made.first());
        QCOMPARE(m_panel->trayHintStatusLine(), QStringLiteral("REC"));
        QVERIFY(m_host->trayHint().endsWith(QLatin1String("\nREC")));
        // A new title keeps the line after the hint's own lines.
        QTRY_VERIFY_WITH_TIMEOUT(m_host->trayHint().contains(QLatin1String("Second Title")), 10000);
        QVERIFY2(m_host->trayHint().endsWith(QLatin1String("\nSecond Title\nREC")),
                 qPrintable(m_host->trayHint()));
        QCOMPARE(m_failures.texts(), QStringList());
    }

    // Every ending leaves a file ffprobe reads, as long as the time recorded.
    void endings_data()
    {
        QTest::addColumn<QString>("ending");
        for (const char *ending : {"RECORD", "STOP", "channel switch", "exit"})
            QTest::newRow(ending) << ending;
    }
    void endings()
    {
        QFETCH(QString, ending);
        MediaServer::Config config;
        config.pacePercent = 100;
        m_server->setConfig(config);
        play("/radio/live.mp3", QStringLiteral("Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(onAir(), 15000);
        QElapsedTimer recorded;
        recorded.start();
        recorder()->start(QStringLiteral("Radio"));
        const QString file = recorder()->filePath();
        QVERIFY(!file.isEmpty());
        QTest::qWait(4000);
        if (ending == QLatin1String("RECORD"))
            recorder()->stop();
        else if (ending == QLatin1String("STOP"))
            QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        else if (ending == QLatin1String("channel switch"))
            play("/radio/live.mp3", QStringLiteral("Other"));
        else
            m_panel->releasePlayer();
        const double seconds = recorded.elapsed() / 1000.0;
        QVERIFY(!recorder()->isRecording());
        QVERIFY(!m_host->trayHint().contains(QLatin1String("REC")));
        MediaProbe probe;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         probe = MediaProbe::of(file);
                         return probe.readable && std::abs(probe.seconds - seconds) <= 2;
                     },
                     5000),
                 qPrintable(QStringLiteral("%1 s of %2").arg(probe.seconds).arg(seconds)));
        QCOMPARE(files().size(), 1);
    }

    // At a reconnect the recording ends with the stream and goes on in a new
    // file once it is on air again; the stream's end ends it for good.
    void reconnectGoesOnInANewFile()
    {
        MediaServer::Config config;
        config.cutAfterMs = 4000;
        m_server->setConfig(config);
        play("/radio/cut.mp3", QStringLiteral("Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(onAir(), 15000);
        recorder()->start(QStringLiteral("Radio"));
        const QString first = recorder()->filePath();
        QVERIFY(!first.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_host->hints.contains(QStringLiteral("ZIRKO! Reconnect")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording() && recorder()->filePath() != first, 15000);
        const QString second = recorder()->filePath();
        QVERIFY(m_host->trayHint().endsWith(QLatin1String("\nREC")));
        QCOMPARE(files().size(), 2);
        QVERIFY(MediaProbe::of(first).readable);
        QTest::qWait(1500);
        QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        QTRY_VERIFY(MediaProbe::of(second).readable);
        QCOMPARE(m_failures.texts(), QStringList());
    }

    // A station that stalls at a low bitrate: libmpv holds what it recorded
    // in its write buffer, the file still empty on disk, until it closes the
    // file, which it does only once its read returns. The recording ended
    // meanwhile is kept, with every byte, once closed; one the stream sent
    // nothing to is removed once closed.
    void stalledStream_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("empty"); // recording begins after the stall
        QTest::newRow("RECORD, partial") << "RECORD" << false;
        QTest::newRow("STOP, partial") << "STOP" << false;
        QTest::newRow("RECORD, nothing sent") << "RECORD" << true;
    }
    void stalledStream()
    {
        QFETCH(QString, ending);
        QFETCH(bool, empty);
        MediaServer::Config config;
        config.pacePercent = 100;
        config.stallAfterMs = empty ? 200 : 4000; // the first burst alone, or 2 s more
        m_server->setConfig(config);
        play("/radio/live.mp3", QStringLiteral("Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(onAir(), 15000);
        if (empty)
            QTest::qWait(300); // libmpv has read the first burst by now, and plays it
        recorder()->start(QStringLiteral("Radio"));
        const QString file = recorder()->filePath();
        QVERIFY(!file.isEmpty());
        QTest::qWait(empty ? 500 : 5000); // the stall began a second ago or more
        QCOMPARE(QFileInfo(file).size(), 0);
        if (ending == QLatin1String("RECORD"))
            recorder()->stop();
        else
            QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        QVERIFY(!recorder()->isRecording());
        if (empty) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 10000);
            QCOMPARE(files(), QStringList());
            return;
        }
        QTest::qWait(3500);
        QTest::mouseClick(m_panel->but_wmp_stop(), Qt::LeftButton);
        MediaProbe probe;
        QVERIFY2(QTest::qWaitFor([&] { return (probe = MediaProbe::of(file)).readable; }, 5000),
                 qPrintable(QStringLiteral("%1 bytes").arg(QFileInfo(file).size())));
        QVERIFY2(probe.seconds >= 1, qPrintable(QStringLiteral("%1 s").arg(probe.seconds)));
        QTest::qWait(1500);
        QCOMPARE(files().size(), 1);
    }

    // A folder that cannot be made is told in the error box; nothing records.
    void folderCannotBeMade()
    {
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        play("/radio/live.mp3", QStringLiteral("Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(onAir(), 15000);
        QVERIFY(!runGuarded([&] { recorder()->start(QStringLiteral("Radio")); }));
        QVERIFY(!recorder()->isRecording());
        QCOMPARE(m_failures.size(), 1);
    }
};

ZIRKO_TEST_MAIN(TestPlayerRecording)
#include "tst_player_recording.moc"
