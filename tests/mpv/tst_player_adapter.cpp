// The media player on libmpv against real streams from a local server: the
// events each kind of stream gives, reconnecting, refused URLs, the sound and
// pictures it decodes and shows, full screen, and a real Icecast station.
#include "core/asxplaylist.h"
#include "mpv/mediaplayer.h"
#include "mpv/mpvrasterwidget.h"
#include "mpv/mpvsession.h"
#include "support/faultserver.h"
#include "support/mediaprobe.h"
#include "support/mediaserver.h"
#include "support/playerevents.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kOpening = QStringLiteral("opening");
const QString kOpen = QStringLiteral("open");
const QString kBufStart = QStringLiteral("buffering start");
const QString kBufEnd = QStringLiteral("buffering end");
const QString kMedia = QStringLiteral("media change");
const QString kMediaError = QStringLiteral("media error");
const QString kError = QStringLiteral("error");
const QString kDisconnect = QStringLiteral("disconnect");
const QString kReconnect = QStringLiteral("reconnect");
const QStringList kGood = {kOpening, kOpen, kBufStart, kBufEnd, kMedia};

// The events of a player, which are its state machine's signals.
struct Recorder : PlayerEvents<PlayerState>
{
    explicit Recorder(MediaPlayer *player, Detail detail = Detail::Names)
        : PlayerEvents(player->playerState(), detail)
    {}
};

// Reads a WAV file as written by libmpv's pcm output: duration in seconds and
// the RMS level of the samples (full scale 1.0).
bool readWav(const QString &path, double *seconds, double *rms)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray d = f.readAll();
    if (d.size() < 44 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE")
        return false;
    auto u16 = [&](qsizetype at) { return quint16(uchar(d[at]) | uchar(d[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    int format = 0, channels = 0, rate = 0, bits = 0;
    qsizetype pos = 12;
    while (pos + 8 <= d.size()) {
        const QByteArray id = d.mid(pos, 4);
        const qsizetype size = u32(pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            format = u16(body);
            channels = u16(body + 2);
            rate = int(u32(body + 4));
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 26)
                format = u16(body + 24); // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
        } else if (id == "data") {
            // The size in the header may not be final; the file's length is.
            const qsizetype bytes = d.size() - body;
            const int frameBytes = channels * bits / 8;
            if (!frameBytes || !rate)
                return false;
            const qsizetype samples = bytes / (bits / 8);
            double sum = 0;
            for (qsizetype i = 0; i < samples; ++i) {
                double v = 0;
                const char *p = d.constData() + body + i * (bits / 8);
                if (format == 3 && bits == 32) {
                    float x;
                    memcpy(&x, p, 4);
                    v = x;
                } else if (format == 1 && bits == 16) {
                    qint16 x;
                    memcpy(&x, p, 2);
                    v = x / 32768.0;
                } else if (format == 1 && bits == 32) {
                    qint32 x;
                    memcpy(&x, p, 4);
                    v = x / 2147483648.0;
                } else {
                    return false;
                }
                sum += v * v;
            }
            *seconds = double(bytes / frameBytes) / rate;
            *rms = samples ? std::sqrt(sum / samples) : 0;
            return true;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

// Measures how late the user-interface thread handles events posted to it
// (Stamped, from any thread), and counts the paints of the picture (either
// renderer's widget) as an application event filter.
class DelayProbe : public QObject
{
public:
    using Clock = std::chrono::steady_clock;
    struct Stamped : QEvent
    {
        Stamped() : QEvent(QEvent::User) {}
        Clock::time_point posted = Clock::now();
    };
    QList<double> delaysMs;
    int paints = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        const auto late = Clock::now() - static_cast<Stamped *>(e)->posted;
        delaysMs << std::chrono::duration<double, std::milli>(late).count();
        return true;
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint &&
            (watched->inherits("MpvRasterWidget") || watched->inherits("MpvVideoWidget")))
            ++paints;
        return false;
    }
};

} // namespace

class TestPlayerAdapter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_media;
    std::unique_ptr<MediaServer> m_server;

    std::unique_ptr<MediaPlayer> makePlayer(const QByteArray &audio = "null")
    {
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", audio);
        auto player = std::make_unique<MediaPlayer>();
        MediaPlayer::ReconnectPolicy policy;
        policy.attempts = 3;
        policy.firstDelayMs = 150;
        policy.maxDelayMs = 1000;
        player->setReconnectPolicy(policy);
        return player;
    }

    void writeFile(const QString &name, const QByteArray &text)
    {
        QFile f(m_media + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_media = m_dir.path() + QStringLiteral("/media");
        QString source = qEnvironmentVariable("ZIRKO_SOURCE_DIR", QStringLiteral(ZIRKO_SOURCE_DIR_DEFAULT));
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(source + QStringLiteral("/scripts/make-test-media.sh"), {m_media});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);

        m_server = std::make_unique<MediaServer>(m_media);
        QVERIFY(m_server->start());
        const QByteArray live = m_server->url("/radio/live.mp3").toUtf8();
        // Unplayable entries come first: the first playable one is what plays.
        writeFile("station.asx", "<ASX version=\"3.0\">\r\n <Title>Test</Title>\r\n"
                                 " <Entry><Ref HREF=\"file:///etc/passwd\"/></Entry>\r\n"
                                 " <Entry><REF href='ytdl://127.0.0.1/x' /></Entry>\r\n"
                                 " <Entry><Ref href=\"" +
                                     live + "\"/></Entry>\r\n</ASX>\r\n");
        writeFile("playlist", "<?xml version=\"1.0\"?>\n<asx version=\"3.0\"><entry><ref href=\"" + live +
                                  "\"/></entry></asx>\n");
        writeFile("unsafe.asx",
                  "<asx version=\"3.0\"><entry><ref href=\"file:///etc/passwd\"/></entry>"
                  "<entry><ref href=\"edl://x\"/></entry><entry><ref href=\"http://a&#10;b/\"/></entry>"
                  "</asx>");
        // An HLS playlist from the network naming a segment on the local disk.
        writeFile("local-segment.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n"
                                        "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:1.0,\nfile://" +
                                            m_media.toUtf8() + "/hls/seg000.ts\n#EXT-X-ENDLIST\n");
        writeFile("station.pls", "[playlist]\nNumberOfEntries=1\nFile1=" + live +
                                     "\nTitle1=Test\nLength1=-1\n"
                                     "Version=2\n");
        QVERIFY(QFile::copy(m_media + "/speech.mp3", m_media + "/speech copy 100% {1}|a.mp3"));
        writeFile("local.pls",
                  "[playlist]\nNumberOfEntries=1\nFile1=" + m_media.toUtf8() + "/speech.mp3\nVersion=2\n");
    }

    void cleanupTestCase() { m_server.reset(); }

    void init() { m_server->setConfig(MediaServer::Config()); }

    // The events of each kind of stream, in order.
    void events_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refuseReconnect");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("mp3 file") << "/speech.mp3" << false << (kGood + QStringList{kDisconnect});
        QTest::newRow("live radio") << "/radio/live.mp3" << false << kGood;
        QTest::newRow("hls test pattern") << "/hls/index.m3u8" << false << (kGood + QStringList{kDisconnect});
        QTest::newRow("mjpeg webcam") << "/cam/webcam.mjpg" << false << kGood;
        // The opening state shows while the program fetches the playlist.
        QTest::newRow("asx playlist") << "/station.asx" << false << (QStringList{kOpening} + kGood);
        QTest::newRow("asx under another name") << "/playlist" << false << (QStringList{kOpening} + kGood);
        QTest::newRow("pls playlist") << "/station.pls" << false << (QStringList{kOpening} + kGood);
        QTest::newRow("pls naming a local file")
            << "/local.pls" << false << QStringList{kOpening, kOpening, kMediaError};
        QTest::newRow("hls naming a local segment")
            << "/local-segment.m3u8" << false << QStringList{kOpening, kOpening, kMediaError};
        QTest::newRow("not found") << "/missing.mp3" << false << QStringList{kOpening, kMediaError};
        QTest::newRow("refused port") << "" << false << QStringList{kOpening, kMediaError};
        QTest::newRow("text file") << "/text.txt" << false << QStringList{kOpening, kMediaError};
        QTest::newRow("asx without a playable entry")
            << "/unsafe.asx" << false << QStringList{kOpening, kMediaError};
        // Written as channel lists write it, escaped on the way to the server.
        QTest::newRow("path with blanks and signs")
            << "/speech copy 100% {1}|a.mp3" << false << (kGood + QStringList{kDisconnect});
        QTest::newRow("cut, back on air")
            << "/radio/cut.mp3" << false << (kGood + QStringList{kReconnect} + kGood);
        QTest::newRow("cut, off the air") << "/radio/cut.mp3" << true
                                          << (kGood + QStringList{kReconnect, kOpening, kReconnect, kOpening,
                                                                  kReconnect, kOpening, kDisconnect});
    }
    void events()
    {
        QFETCH(QString, path);
        QFETCH(bool, refuseReconnect);
        QFETCH(QStringList, expected);
        MediaServer::Config config;
        config.cutReconnect =
            refuseReconnect ? MediaServer::CutReconnect::Refuse : MediaServer::CutReconnect::Accept;
        m_server->setConfig(config);
        const QString url =
            path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(FaultServer::closedPort())
                           : m_server->url(path);

        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(url);
        QVERIFY2(rec.waitForCount(expected.size(), 25000), qPrintable(rec.events.join(", ")));
        // A little longer, for events that should not come.
        QTest::qWait(300);
        QCOMPARE(rec.events.mid(0, expected.size()), expected);
        const QString last = expected.last();
        if (last == kDisconnect || last == kMediaError)
            QCOMPARE(rec.events.size(), expected.size());
    }

    // Reopening waits longer each time.
    void reconnectDelaysGrow()
    {
        MediaServer::Config config;
        config.cutReconnect = MediaServer::CutReconnect::Refuse;
        config.cutAfterMs = 500;
        m_server->setConfig(config);
        auto player = makePlayer();
        MediaPlayer::ReconnectPolicy policy;
        policy.attempts = 3;
        policy.firstDelayMs = 300;
        policy.maxDelayMs = 5000;
        player->setReconnectPolicy(policy);
        Recorder rec(player.get());
        const int before = m_server->hits("/radio/cut.mp3");
        player->setURL(m_server->url("/radio/cut.mp3"));
        QVERIFY2(rec.waitFor(kDisconnect, 30000), qPrintable(rec.events.join(", ")));
        QList<qint64> reconnects;
        for (int i = 0; i < rec.events.size(); ++i)
            if (rec.events[i] == kReconnect)
                reconnects << rec.times[i];
        QCOMPARE(reconnects.size(), 3);
        // Each gap holds the previous attempt's delay: 300 ms, then 600 ms.
        QVERIFY2(reconnects[1] - reconnects[0] >= 300,
                 qPrintable(QString::number(reconnects[1] - reconnects[0])));
        QVERIFY2(reconnects[2] - reconnects[1] >= 600,
                 qPrintable(QString::number(reconnects[2] - reconnects[1])));
        QCOMPARE(m_server->hits("/radio/cut.mp3") - before, 4);
    }

    // A dead station after a dead station: each one gives its media error,
    // however quickly it fails (libmpv goes from idle back to idle).
    void failuresInARow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("not found") << "/missing.mp3";
        QTest::newRow("refused port") << "";
    }
    void failuresInARow()
    {
        QFETCH(QString, path);
        const QString url =
            path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(FaultServer::closedPort())
                           : m_server->url(path);
        auto player = makePlayer();
        Recorder rec(player.get());
        for (int i = 0; i < 3; ++i) {
            rec.events.clear();
            player->setURL(url);
            QVERIFY2(rec.waitFor(kMediaError),
                     qPrintable(QStringLiteral("attempt %1: %2").arg(i + 1).arg(rec.events.join(", "))));
            QCOMPARE(rec.events, (QStringList{kOpening, kMediaError}));
        }
    }

    // Only network streams reach libmpv; anything else is a media error,
    // delivered after setURL returned, and stops what was playing.
    void refusedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file:") << "file:///etc/passwd";
        QTest::newRow("bare path") << "/etc/passwd";
        QTest::newRow("relative path") << "speech.mp3";
        QTest::newRow("av:") << "av://lavfi:sine";
        QTest::newRow("edl:") << "edl://%0%/etc/passwd";
        QTest::newRow("memory:") << "memory://hello";
        QTest::newRow("fd:") << "fd://0";
        QTest::newRow("ytdl:") << "ytdl://example.com/watch";
        QTest::newRow("concat:") << "concat:http://127.0.0.1/a|http://127.0.0.1/b";
        QTest::newRow("leading dash") << "--ao=null";
        QTest::newRow("embedded newline") << "http://127.0.0.1/a\nloadfile file:///etc/passwd";
        QTest::newRow("embedded NUL") << QString::fromUtf8("http://127.0.0.1/a\0b", 20);
        QTest::newRow("empty") << "";
    }
    void refusedUrls()
    {
        QFETCH(QString, url);
        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(m_server->url("/radio/live.mp3"));
        QVERIFY(rec.waitFor(kMedia));
        rec.events.clear();

        player->setURL(url);
        QVERIFY(rec.events.isEmpty()); // nothing from inside the call
        QVERIFY(rec.waitForCount(1));
        QTest::qWait(300);
        QCOMPARE(rec.events, QStringList{kMediaError});
        QCOMPARE(player->mpvProperty("idle-active").toBool(), true);
        QCOMPARE(player->mpvProperty("playlist-count").toInt(), 0);
        QCOMPARE(player->URL(), url);
    }

    // stop() ends playback without events, and drops the ones not yet delivered.
    void stopAndReplaceDropPendingEvents()
    {
        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(m_server->url("/radio/live.mp3"));
        player->stop();
        QTest::qWait(1500);
        QCOMPARE(rec.events, QStringList());

        player->setURL("file:///etc/passwd");
        player->setURL(m_server->url("/radio/live.mp3"));
        QVERIFY(rec.waitForCount(kGood.size()));
        QCOMPARE(rec.events.mid(0, kGood.size()), kGood);
        player->stop();
        QTest::qWait(500);
        QCOMPARE(rec.events.mid(kGood.size()), QStringList());
        QCOMPARE(player->mpvProperty("idle-active").toBool(), true);
    }

    // The now-playing title follows the stream's ICY metadata; a change while
    // playing is a media change.
    void titleChanges()
    {
        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(m_server->url("/radio/live.mp3"));
        QVERIFY(rec.waitFor(kMedia));
        QVERIFY2(QTest::qWaitFor([&] { return rec.titles.contains("Second Title"); }, 10000),
                 qPrintable(rec.titles.join(", ")));
        QCOMPARE(rec.titles.mid(0, 2), (QStringList{"First Title", "Second Title"}));
        QCOMPARE(player->title(), QStringLiteral("Second Title"));
        QTest::qWait(200);
        QCOMPARE(rec.events, kGood + QStringList{kMedia});
        player->stop();
        QVERIFY(QTest::qWaitFor([&] { return rec.titles.last().isEmpty(); }, 10000));
    }

    // With the pcm output the decoded sound lands in a WAV file: as long as
    // the file and not silent.
    void soundIsDecoded()
    {
        const QString wav = m_dir.path() + QStringLiteral("/speech.wav");
        {
            auto player = makePlayer("pcm:" + wav.toUtf8());
            Recorder rec(player.get());
            player->setURL(m_server->url("/speech.mp3"));
            QVERIFY2(rec.waitFor(kDisconnect), qPrintable(rec.events.join(", ")));
        }
        double seconds = 0, rms = 0;
        QVERIFY(readWav(wav, &seconds, &rms));
        QVERIFY2(seconds > 3.5 && seconds < 4.6, qPrintable(QString::number(seconds)));
        // Volume 50 is far below full scale; silence would be exactly 0.
        QVERIFY2(rms > 0.001, qPrintable(QString::number(rms)));
    }

    // A finite file written faster than real time (the pcm output) ends
    // before libmpv's events about it are read: still on air, then
    // disconnect, and never played a second time. Every other time the
    // user-interface thread is held up meanwhile (as on a busy machine), so
    // libmpv has closed the file by the time its first events are read.
    void shortFileAtOnce()
    {
        const QString wav = m_dir.path() + QStringLiteral("/at-once.wav");
        for (int i = 0; i < 4; ++i) {
            auto player = makePlayer("pcm:" + wav.toUtf8());
            Recorder rec(player.get());
            player->setURL(m_server->url("/speech.mp3"));
            if (i % 2)
                QThread::msleep(1500);
            QVERIFY2(rec.waitFor(kDisconnect) || rec.waitFor(kMediaError, 0),
                     qPrintable(rec.events.join(", ")));
            QTest::qWait(300);
            QVERIFY2(rec.events == kGood + QStringList{kDisconnect}, qPrintable(rec.events.join(", ")));
        }
    }

    // STOP while an ASX playlist is being fetched returns at once, however
    // long the fetch is held up (here before it begins, as a hung name lookup
    // would hold it; joining it would wait for ever). Its late answer changes
    // nothing.
    void stopDuringPlaylistFetch()
    {
        QSemaphore hold;
        AsxPlaylist::Fetch::setWorkerStartHook([&hold] { hold.acquire(); });
        auto release = qScopeGuard([&] {
            AsxPlaylist::Fetch::setWorkerStartHook(nullptr);
            hold.release(100);
        });
        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(m_server->url("/station.asx"));
        QVERIFY(rec.waitFor(kOpening));
        player->stop();
        hold.release();
        QVERIFY(QTest::qWaitFor([] { return AsxPlaylist::Fetch::runningWorkers() == 0; }, 15000));
        QTest::qWait(300);
        QCOMPARE(rec.events, QStringList{kOpening});
        QCOMPARE(player->mpvProperty("idle-active").toBool(), true);
    }

    // Pictures of the video streams are decoded (with no video output).
    void picturesAreDecoded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("timed"); // whether the stream has timestamps (a frame count)
        QTest::newRow("hls") << "/hls/live.m3u8" << true;
        QTest::newRow("mjpeg") << "/cam/webcam.mjpg" << false;
    }
    void picturesAreDecoded()
    {
        QFETCH(QString, path);
        QFETCH(bool, timed);
        auto player = makePlayer();
        Recorder rec(player.get());
        player->setURL(m_server->url(path));
        QVERIFY(rec.waitFor(kMedia));
        if (timed)
            QVERIFY(QTest::qWaitFor(
                [&] { return player->mpvProperty("estimated-frame-number").toInt() >= 10; }, 15000));
        // Playback time moves with the decoded pictures (a webcam stream has
        // no timestamps of its own; each picture counts one frame).
        const double start = player->mpvProperty("time-pos").toDouble();
        QVERIFY(QTest::qWaitFor([&] { return player->mpvProperty("time-pos").toDouble() >= start + 0.3; },
                                15000));
        const QVariantMap params = player->mpvProperty("video-params").toMap();
        QCOMPARE(params.value("w").toInt(), 320);
        QCOMPARE(params.value("h").toInt(), 240);
    }

    // The player itself failing (no usable audio output) is an error, not a
    // media error.
    void outputFailure_data()
    {
        QTest::addColumn<QByteArray>("audio");
        QTest::newRow("pcm file that cannot be written")
            << QByteArray("pcm:/nonexistent-folder/zirko/out.wav");
        QTest::newRow("no such audio output") << QByteArray("no-such-output");
    }
    void outputFailure()
    {
        QFETCH(QByteArray, audio);
        auto player = makePlayer(audio);
        Recorder rec(player.get());
        player->setURL(m_server->url("/speech.mp3"));
        QVERIFY2(rec.waitFor(kError), qPrintable(rec.events.join(", ")));
        QTest::qWait(300);
        QVERIFY2(!rec.events.contains(kMediaError) && !rec.events.contains(kMedia),
                 qPrintable(rec.events.join(", ")));
        QCOMPARE(rec.events.count(kError), 1);
    }

    // libmpv runs without the user's config, scripts or the downloader hook,
    // and the player checks that it does.
    void safeSettings()
    {
        auto player = makePlayer();
        QVariantMap readBack;
        for (const char *name : {"ytdl", "load-scripts", "config"})
            readBack.insert(name, player->mpvProperty(name));
        QCOMPARE(readBack.value("ytdl"), QVariant(false));
        QCOMPARE(readBack.value("load-scripts"), QVariant(false));
        QCOMPARE(readBack.value("config"), QVariant(false));
        QVERIFY(MpvSession::safeSettings(readBack));
        QCOMPARE(player->mpvProperty("input-default-bindings"), QVariant(false));
        QCOMPARE(player->mpvProperty("load-unsafe-playlists"), QVariant(false));
        QCOMPARE(player->mpvProperty("volume").toDouble(), 50.0);
        QCOMPARE(player->mpvProperty("mute"), QVariant(false));

        for (const char *name : {"ytdl", "load-scripts", "config"}) {
            QVariantMap bad = readBack;
            bad.insert(name, true);
            QVERIFY2(!MpvSession::safeSettings(bad), name);
            bad.insert(name, QStringLiteral("yes"));
            QVERIFY2(!MpvSession::safeSettings(bad), name);
            bad.remove(name);
            QVERIFY2(!MpvSession::safeSettings(bad), name);
        }
        QSignalSpy errors(player->playerState(), &PlayerState::OnError);
        QTest::qWait(100);
        QCOMPARE(errors.size(), 0);
        QVERIFY(player->versionInfo().startsWith("mpv "));
    }

    // A player of the main window's size in panel, shown; no sound output.
    static MediaPlayer *showPlayer(QWidget &panel)
    {
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        panel.resize(335, 281);
        auto *player = new MediaPlayer(&panel);
        player->resize(335, 281);
        panel.show();
        return player;
    }

    // Full screen moves the picture into a full-screen window of its own; Esc
    // or a double click brings it back.
    void fullScreen_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("escape") << false;
        QTest::newRow("double click") << true;
    }
    void fullScreen()
    {
        QFETCH(bool, byDoubleClick);
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        QWidget panel;
        MediaPlayer *player = showPlayer(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget *picture = player->findChild<QWidget *>();
        QVERIFY(picture);
        // In the player area a small picture keeps its size and a large one
        // shrinks to fit; full screen fills the screen. The aspect is kept.
        QVERIFY(player->mpvProperty("keepaspect").toBool());
        QCOMPARE(player->mpvProperty("video-unscaled").toString(), QStringLiteral("downscale-big"));

        player->setFullScreen(true);
        QVERIFY(player->fullScreen());
        QCOMPARE(player->mpvProperty("video-unscaled"), QVariant(false)); // "no"
        QWidget *window = player->fullScreenWindow();
        QVERIFY(window && window->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowState() & Qt::WindowFullScreen);
        QCOMPARE(picture->window(), window);

        if (byDoubleClick)
            QTest::mouseDClick(picture, Qt::LeftButton);
        else
            QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!player->fullScreen());
        QCOMPARE(picture->parentWidget(), player);
        QVERIFY(picture->isVisible());
        QCOMPARE(player->mpvProperty("video-unscaled").toString(), QStringLiteral("downscale-big"));
        QPointer<QWidget> gone(window);
        QVERIFY(QTest::qWaitFor([&] { return gone.isNull(); }, 10000));
    }

    // The picture is made for the first stream, not at start (so OpenGL is
    // not set up before it is used): the stream brings it, in the window or
    // in the full-screen window, drawn by either renderer, and it shows the
    // test pattern. A picture smaller than the area keeps its size.
    void pictureComesWithFirstStream_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("fullScreen");
        for (const char *renderer : {"opengl", "software"}) {
            QTest::addRow("%s, in the window", renderer) << QByteArray(renderer) << false;
            QTest::addRow("%s, full screen", renderer) << QByteArray(renderer) << true;
        }
    }
    void pictureComesWithFirstStream()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, fullScreen);
        qunsetenv("ZIRKO_VIDEO_OUTPUT");
        qputenv("ZIRKO_VIDEO_RENDERER", renderer);
        auto restore = qScopeGuard([] { qunsetenv("ZIRKO_VIDEO_RENDERER"); });
        const char *kind = renderer == "opengl" ? "MpvVideoWidget" : "MpvRasterWidget";
        auto pictureIn = [kind](QObject *holder) -> QWidget * {
            for (QWidget *w : holder->findChildren<QWidget *>())
                if (w->inherits(kind))
                    return w;
            return nullptr;
        };
        QWidget panel;
        MediaPlayer *player = showPlayer(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (fullScreen)
            player->setFullScreen(true);
        QVERIFY(!player->findChild<QOpenGLWidget *>());
        QVERIFY(!pictureIn(player));

        player->setURL(m_server->url("/hls/index.m3u8"));
        QWidget *picture = nullptr;
        // While full screen the picture lies in the full-screen window.
        QObject *holder = fullScreen ? static_cast<QObject *>(player->fullScreenWindow()) : player;
        QVERIFY(QTest::qWaitFor([&] { return (picture = pictureIn(holder)) != nullptr; }, 15000));
        QCOMPARE(picture->window(), fullScreen ? player->fullScreenWindow() : &panel);
        QVERIFY(picture->isVisible());
        QCOMPARE(holder->findChild<QOpenGLWidget *>() != nullptr, renderer == "opengl");
        // The test pattern has many colours; an empty picture has one. In
        // the window the 320 x 240 pattern lies unscaled in the middle, black
        // around it.
        auto colours = [picture](const QRect &area) {
            const QImage image = picture->grab().toImage();
            QSet<QRgb> seen;
            for (int y = area.top(); y <= area.bottom(); y += 7)
                for (int x = area.left(); x <= area.right(); x += 7)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        const QRect all = picture->rect();
        QVERIFY(QTest::qWaitFor([&] { return colours(all) > 8; }, 15000));
        if (!fullScreen) {
            const QRect pattern((all.width() - 320) / 2, (all.height() - 240) / 2, 320, 240);
            QCOMPARE(colours(QRect(0, 0, pattern.left() - 1, all.height())), 1);
            QVERIFY(colours(pattern) > 8);
            // Colours in the right order: the fourth bar is blue.
            const QColor bar = picture->grab().toImage().pixelColor(pattern.topLeft() + QPoint(140, 60));
            QVERIFY2(bar.blue() > 200 && bar.red() < 60 && bar.green() < 60, qPrintable(bar.name()));
            // STOP: the picture goes black; so does a radio after TV.
            player->stop();
            QVERIFY(QTest::qWaitFor([&] { return colours(all) == 1; }, 10000));
            QCOMPARE(picture->grab().toImage().pixelColor(all.center()), QColor(Qt::black));
            player->setURL(m_server->url("/hls/index.m3u8"));
            QVERIFY(QTest::qWaitFor([&] { return colours(all) > 8; }, 15000));
            Recorder rec(player);
            player->setURL(m_server->url("/radio/live.mp3"));
            QVERIFY(rec.waitFor(kMedia));
            QTest::qWait(300);
            QCOMPARE(colours(all), 1);
            if (renderer == "software") {
                // Full screen from the window, and back: the widget enlarges
                // the frame only while it fills the screen.
                player->setURL(m_server->url("/hls/index.m3u8"));
                QVERIFY(QTest::qWaitFor([&] { return colours(all) > 8; }, 15000));
                auto *raster = qobject_cast<MpvRasterWidget *>(picture);
                QVERIFY(raster);
                QVERIFY(raster->enlargedRect().isEmpty());
                player->setFullScreen(true);
                QVERIFY(QTest::qWaitFor([&] { return raster->enlargedRect().width() > 320; }, 10000));
                player->setFullScreen(false);
                QVERIFY(raster->enlargedRect().isEmpty());
            }
        }
        if (fullScreen && renderer == "software") {
            // What reaches the screen is the picture itself: in software it
            // is drawn straight into the window's image, opaque, with the
            // colours in their places. One row across the bars is compared
            // with a grab of all but the widget's first column, which is
            // drawn the other road (into an image of the widget's own).
            QWidget *window = player->fullScreenWindow();
            const int row = picture->height() * 3 / 10;
            auto onScreen = [&] {
                return window->screen()
                    ->grabWindow(window->winId())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            };
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const QImage screen = onScreen();
                    const QImage grabbed = picture->grab(picture->rect().adjusted(1, 0, 0, 0))
                                               .toImage()
                                               .convertToFormat(QImage::Format_RGB32);
                    const QPoint at = picture->mapTo(window, QPoint(0, 0));
                    for (int x = 4; x < picture->width(); x += 16) {
                        const QColor a = screen.pixelColor(at + QPoint(x, row));
                        const QColor b = grabbed.pixelColor(x - 1, row);
                        if (qAbs(a.red() - b.red()) > 8 || qAbs(a.green() - b.green()) > 8 ||
                            qAbs(a.blue() - b.blue()) > 8)
                            return false;
                    }
                    return true;
                },
                15000));
            QSet<QRgb> seen;
            const QImage screen = onScreen();
            for (int x = 0; x < screen.width(); x += 7)
                seen.insert(screen.pixel(x, picture->mapTo(window, QPoint(0, row)).y()));
            QVERIFY(seen.size() > 6);

            // libmpv converts only the frame's own 320 x 240 pixels and the
            // widget enlarges them: as wide as the screen (4:3 on 5:4 here),
            // centred, black bars above and below; bar for bar the picture
            // libmpv draws when it scales the frame itself.
            auto *raster = qobject_cast<MpvRasterWidget *>(picture);
            QVERIFY(raster);
            const QSize area = picture->size() * picture->devicePixelRatio();
            const int tall = area.width() * 3 / 4;
            QCOMPARE(raster->enlargedRect(), QRect(0, (area.height() - tall) / 2, area.width(), tall));
            // Rows across the bars and the circle, near the top and the
            // bottom of the picture; not the counter or the colour band,
            // which change from frame to frame.
            const QRect enlarged = raster->enlargedRect();
            const QList<int> rows = {
                enlarged.top() + enlarged.height() / 40, enlarged.top() + enlarged.height() * 3 / 10,
                enlarged.top() + enlarged.height() * 9 / 10, enlarged.bottom() - enlarged.height() / 40};
            auto grabRows = [&] { return picture->grab().toImage().convertToFormat(QImage::Format_RGB32); };
            const QImage ours = grabRows();
            raster->setFillsArea(false); // video-unscaled stays no: libmpv scales
            QVERIFY(raster->enlargedRect().isEmpty());
            const QImage theirs = grabRows();
            raster->setFillsArea(true);
            for (int y : rows) {
                int near = 0, samples = 0;
                for (int x = 2; x < area.width(); x += 5, ++samples) {
                    const QColor a = ours.pixelColor(x, y), b = theirs.pixelColor(x, y);
                    near += qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 &&
                            qAbs(a.blue() - b.blue()) <= 12;
                }
                // Only pixels on an edge between two colours may differ
                // more: libmpv scales the colour planes before converting.
                QVERIFY2(near * 100 >= samples * 95,
                         qPrintable(QStringLiteral("row %1: %2 of %3 alike").arg(y).arg(near).arg(samples)));
            }
            const QImage top = picture->grab().toImage();
            QCOMPARE(top.pixelColor(area.width() / 2, 2), QColor(Qt::black));
            QCOMPARE(top.pixelColor(area.width() / 2, area.height() - 3), QColor(Qt::black));
        }
        if (fullScreen) {
            QTest::mouseDClick(picture, Qt::LeftButton);
            QVERIFY(!player->fullScreen());
            QCOMPARE(picture->parentWidget(), player);
            // Back in the window, the picture is drawn at the window's size.
            QVERIFY(QTest::qWaitFor([&] { return colours(picture->rect()) > 8; }, 15000));
        }
    }

    // While a 25 fps stream plays, the user-interface thread stays free: the
    // picture never waits there for a frame's display time (a frame lasts
    // 40 ms; a render call waiting for it held every event of the window up
    // to that long, half of it in the median). Events posted from another
    // thread every 5 ms are handled within a few milliseconds, while the
    // frames keep coming.
    void eventsWaitForNoFrame_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("opengl") << QByteArray("opengl") << false;
        QTest::newRow("software") << QByteArray("software") << false;
        QTest::newRow("software, full screen") << QByteArray("software") << true;
    }
    void eventsWaitForNoFrame()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, fullScreen);
        qunsetenv("ZIRKO_VIDEO_OUTPUT");
        qputenv("ZIRKO_VIDEO_RENDERER", renderer);
        auto restore = qScopeGuard([] { qunsetenv("ZIRKO_VIDEO_RENDERER"); });

        QWidget panel;
        MediaPlayer *player = showPlayer(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (fullScreen)
            player->setFullScreen(true);
        Recorder rec(player);
        player->setURL(m_server->url("/hls/live.m3u8"));
        QVERIFY(rec.waitFor(kMedia));
        DelayProbe probe;
        qApp->installEventFilter(&probe);
        QVERIFY(QTest::qWaitFor([&] { return probe.paints >= 10; }, 15000));

        probe.paints = 0;
        std::atomic<bool> posting{true};
        std::thread poster([&] {
            while (posting) {
                QCoreApplication::postEvent(&probe, new DelayProbe::Stamped);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QTest::qWait(1500);
        posting = false;
        poster.join();
        QList<double> delays = probe.delaysMs;
        std::sort(delays.begin(), delays.end());
        QVERIFY2(delays.size() >= 50, qPrintable(QString::number(delays.size())));
        const double median = delays[delays.size() / 2], p95 = delays[delays.size() * 95 / 100];
        QVERIFY2(median < 10,
                 qPrintable(QStringLiteral("median %1 ms, 95th percentile %2 ms").arg(median).arg(p95)));
        QVERIFY2(probe.paints >= 10, qPrintable(QStringLiteral("%1 frames in 1.5 s").arg(probe.paints)));
    }

    // Hardware decoding only where the GPU draws the picture: ZIRKO_HWDEC
    // reaches libmpv on the OpenGL picture (auto-safe unless set, an unknown
    // value falls back to it); the software picture and no picture keep it
    // off. Here is no hardware decoder: the stream decodes on the CPU all
    // the same and its frames reach the output.
    void hardwareDecoding_data()
    {
        QTest::addColumn<QByteArray>("setting"); // empty: unset
        QTest::addColumn<QByteArray>("picture"); // a renderer, or "none" (vo=null)
        QTest::addColumn<QString>("hwdec");
        QTest::newRow("OpenGL, default") << QByteArray() << QByteArray("opengl") << "auto-safe";
        QTest::newRow("OpenGL, off") << QByteArray("no") << QByteArray("opengl") << "no";
        QTest::newRow("OpenGL, a named decoder")
            << QByteArray("VAAPI-copy") << QByteArray("opengl") << "vaapi-copy";
        QTest::newRow("OpenGL, unknown value")
            << QByteArray("auto;rm") << QByteArray("opengl") << "auto-safe";
        QTest::newRow("software, default") << QByteArray() << QByteArray("software") << "no";
        QTest::newRow("software, asked for") << QByteArray("auto-safe") << QByteArray("software") << "no";
        QTest::newRow("no picture, asked for") << QByteArray("auto") << QByteArray("none") << "no";
    }
    void hardwareDecoding()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, picture);
        QFETCH(QString, hwdec);
        auto restore = qScopeGuard([] {
            qunsetenv("ZIRKO_HWDEC");
            qunsetenv("ZIRKO_VIDEO_RENDERER");
        });
        if (setting.isEmpty())
            qunsetenv("ZIRKO_HWDEC");
        else
            qputenv("ZIRKO_HWDEC", setting);
        if (picture == "none") {
            qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        } else {
            qunsetenv("ZIRKO_VIDEO_OUTPUT");
            qputenv("ZIRKO_VIDEO_RENDERER", picture);
        }
        QWidget panel;
        MediaPlayer *player = showPlayer(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(player->mpvProperty("hwdec").toString(), QStringLiteral("no"));
        Recorder rec(player);
        player->setURL(m_server->url("/hls/index.m3u8"));
        QVERIFY(rec.waitFor(kMedia));
        QCOMPARE(player->mpvProperty("hwdec").toString(), hwdec);
        QVERIFY(QTest::qWaitFor([&] { return player->mpvProperty("video-out-params").isValid(); }, 15000));
        QCOMPARE(player->mpvProperty("hwdec-current").toString(), QStringLiteral("no"));
        QVERIFY(!rec.events.contains(kError) && !rec.events.contains(kMediaError));
    }

    // A recording of each kind of stream is the stream as received, in a
    // file of the extension's container that ffprobe reads; webcam pictures
    // carry no timestamps and are not recorded.
    void recordsStream_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("radio") << "/radio/live.mp3"
                               << "mp3"
                               << "mp3" << QStringList{"mp3"};
        QTest::newRow("hls") << "/hls/live.m3u8"
                             << "ts"
                             << "mpegts" << QStringList{"h264", "aac"};
        QTest::newRow("webcam") << "/cam/webcam.mjpg"
                                << ""
                                << "" << QStringList();
    }
    void recordsStream()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, format);
        QFETCH(QStringList, codecs);
        auto player = makePlayer();
        Recorder rec(player.get());
        QCOMPARE(player->recordingExtension(), QString());
        QVERIFY(!player->startRecording(m_dir.filePath("nothing.mp3")));
        player->setURL(m_server->url(path));
        QVERIFY(rec.waitFor(kMedia));
        QCOMPARE(player->recordingExtension(), extension);
        const QString file =
            m_dir.filePath(QStringLiteral("stream-%1.%2").arg(QTest::currentDataTag(), extension));
        QCOMPARE(player->startRecording(file), !extension.isEmpty());
        if (extension.isEmpty()) {
            QCOMPARE(player->recordingPath(), QString());
            return;
        }
        QCOMPARE(player->recordingPath(), file);
        QTest::qWait(1500);
        player->stopRecording();
        QCOMPARE(player->recordingPath(), QString());
        MediaProbe probe;
        QVERIFY(QTest::qWaitFor([&] { return (probe = MediaProbe::of(file)).readable; }, 5000));
        QCOMPARE(probe.format, format);
        QCOMPARE(probe.codecs, codecs);
    }

    // However a recording ends by the caller's hand, libmpv closes a file
    // ffprobe reads, as long as the stream time it was recording.
    void recordingEndings_data()
    {
        QTest::addColumn<QString>("ending");
        for (const char *ending : {"stopRecording", "stop", "setURL", "destroyed"})
            QTest::newRow(ending) << ending;
    }
    void recordingEndings()
    {
        QFETCH(QString, ending);
        MediaServer::Config config;
        config.pacePercent = 100; // the stream time received is the time recorded
        m_server->setConfig(config);
        auto player = makePlayer();
        Recorder rec(player.get());
        QSignalSpy ended(player.get(), &MediaPlayer::recordingEnded);
        player->setURL(m_server->url("/radio/live.mp3"));
        QVERIFY(rec.waitFor(kMedia));
        const QString file = m_dir.filePath(QStringLiteral("ending-%1.mp3").arg(ending));
        QElapsedTimer recorded;
        recorded.start();
        QVERIFY(player->startRecording(file));
        QTest::qWait(5000);
        if (ending == QLatin1String("stopRecording"))
            player->stopRecording();
        else if (ending == QLatin1String("stop"))
            player->stop();
        else if (ending == QLatin1String("setURL"))
            player->setURL(m_server->url("/hls/index.m3u8"));
        else
            player.reset();
        const double seconds = recorded.elapsed() / 1000.0;
        if (player)
            QCOMPARE(player->recordingPath(), QString());
        MediaProbe probe;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         probe = MediaProbe::of(file);
                         return probe.readable && std::abs(probe.seconds - seconds) <= 2;
                     },
                     5000),
                 qPrintable(QStringLiteral("%1 s of %2 recorded (%3)")
                                .arg(probe.seconds)
                                .arg(seconds)
                                .arg(probe.format)));
        QCOMPARE(probe.format, QStringLiteral("mp3"));
        QTest::qWait(200);
        QCOMPARE(ended.count(), 0);
    }

    // A recording that ends by itself says why, through the event loop, and
    // keeps what it wrote; playback goes on (or reconnects) without it.
    void recordingEndsByItself()
    {
        MediaServer::Config config;
        config.cutAfterMs = 5000;
        m_server->setConfig(config);
        auto player = makePlayer();
        Recorder rec(player.get());
        QSignalSpy ended(player.get(), &MediaPlayer::recordingEnded);
        player->setURL(m_server->url("/radio/cut.mp3"));
        QVERIFY(rec.waitFor(kMedia));
        const QString file = m_dir.filePath("cut.mp3");
        QVERIFY(player->startRecording(file));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 15000));
        QCOMPARE(ended.first().value(0).toString(), file);
        QCOMPARE(ended.first().value(1).value<MediaPlayer::RecordingEnd>(),
                 MediaPlayer::RecordingEnd::StreamEnded);
        QCOMPARE(player->recordingPath(), QString());
        QVERIFY(MediaProbe::of(file).readable);
        // The stream reopened is not written over the file just closed.
        QVERIFY(rec.waitFor(kReconnect));
        const qint64 size = QFileInfo(file).size();
        QVERIFY(QTest::qWaitFor([&] { return rec.events.count(kMedia) >= 2; }, 15000));
        QTest::qWait(1500);
        QCOMPARE(QFileInfo(file).size(), size);

        // A file libmpv cannot open.
        ended.clear();
        QVERIFY(player->startRecording(m_dir.filePath("no such folder/x.mp3")));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 10000));
        QCOMPARE(ended.first().value(1).value<MediaPlayer::RecordingEnd>(),
                 MediaPlayer::RecordingEnd::WriteError);
        QCOMPARE(player->recordingPath(), QString());
        QTest::qWait(500);
        QCOMPARE(rec.events.count(kReconnect), 1);
        QVERIFY(!rec.events.contains(kDisconnect) && !rec.events.contains(kError));
        QCOMPARE(player->mpvProperty("idle-active").toBool(), false);
    }

    // On a disk that fills up, the recording ends while some room is left,
    // also when the stream comes faster than a fixed room could take between
    // two looks at the disk: the file is readable, playback goes on.
    void recordingOnFullDisk_data()
    {
        QTest::addColumn<int>("pacePercent"); // of the live MP3's 64 kbit/s
        QTest::addColumn<int>("diskKiB");
        QTest::newRow("64 kbit/s") << 125 << int(MediaPlayer::kRecordingReserveBytes / 1024 + 48);
        QTest::newRow("20 Mbit/s") << 32000 << 6144;
    }
    void recordingOnFullDisk()
    {
        QFETCH(int, pacePercent);
        QFETCH(int, diskKiB);
        MediaServer::Config config;
        config.pacePercent = pacePercent;
        m_server->setConfig(config);
        const QString disk = m_dir.filePath("small-disk");
        QVERIFY(QDir().mkpath(disk));
        const QByteArray options = "size=" + QByteArray::number(diskKiB) + "k";
        if (mount("zirko-test", QFile::encodeName(disk).constData(), "tmpfs", 0, options.constData()) != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        auto player = makePlayer();
        Recorder rec(player.get());
        QSignalSpy ended(player.get(), &MediaPlayer::recordingEnded);
        player->setURL(m_server->url("/radio/live.mp3"));
        QVERIFY(rec.waitFor(kMedia));
        const QString file = disk + "/full.mp3";
        QVERIFY(player->startRecording(file));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 30000));
        QCOMPARE(ended.first().value(1).value<MediaPlayer::RecordingEnd>(),
                 MediaPlayer::RecordingEnd::DiskFull);
        MediaProbe probe;
        QVERIFY(QTest::qWaitFor([&] { return (probe = MediaProbe::of(file)).readable; }, 5000));
        QCOMPARE(probe.format, QStringLiteral("mp3"));
        QVERIFY(QFileInfo(file).size() > 16000);
        // The disk never filled: libmpv's last blocks found room.
        QVERIFY2(QStorageInfo(disk).bytesAvailable() > 0,
                 qPrintable(QStringLiteral("%1 bytes recorded").arg(QFileInfo(file).size())));
        QTest::qWait(1000);
        QCOMPARE(rec.events.mid(0, kGood.size()), kGood);
        QCOMPARE(QSet<QString>(rec.events.begin(), rec.events.end()),
                 QSet<QString>(kGood.begin(), kGood.end()));
        QCOMPARE(player->mpvProperty("idle-active").toBool(), false);
    }

    // What real radio stations serve: an Icecast server fed by ffmpeg.
    void icecastStation()
    {
        const QString icecast = QStandardPaths::findExecutable("icecast2");
        if (icecast.isEmpty())
            QSKIP("icecast2 is not installed (apt-get install icecast2)");
        const QString dir = m_dir.path() + QStringLiteral("/icecast");
        QVERIFY(QDir().mkpath(dir + "/log"));
        const quint16 port = FaultServer::closedPort();
        const bool root = geteuid() == 0;
        if (root) { // icecast drops root rights; its log folder must stay reachable and writable
            QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7711));
            QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
            QFile::setPermissions(dir + "/log", QFileDevice::Permissions(0x7777));
        }
        QByteArray conf =
            "<icecast><location>test</location><admin>test@localhost</admin>"
            "<limits><clients>10</clients><sources>2</sources><burst-size>65536</burst-size></limits>"
            "<authentication><source-password>zirkosrc</source-password>"
            "<admin-user>admin</admin-user><admin-password>zirkoadm</admin-password></authentication>"
            "<hostname>127.0.0.1</hostname><listen-socket><port>" +
            QByteArray::number(port) +
            "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
            "<fileserve>0</fileserve><paths><basedir>/usr/share/icecast2</basedir>"
            "<logdir>" +
            dir.toUtf8() +
            "/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>2</loglevel></logging><security><chroot>0</chroot>";
        if (root)
            conf += "<changeowner><user>nobody</user><group>nogroup</group></changeowner>";
        conf += "</security></icecast>\n";
        {
            QFile f(dir + "/icecast.xml");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conf);
        }
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(icecast, {"-c", dir + "/icecast.xml"});
        QVERIFY(server.waitForStarted());
        auto stopServer = qScopeGuard([&] {
            server.terminate();
            if (!server.waitForFinished(3000))
                server.kill();
        });
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QTcpSocket s;
                         s.connectToHost(QHostAddress::LocalHost, port);
                         return s.waitForConnected(200);
                     },
                     10000),
                 server.readAll().constData());

        QProcess feed;
        feed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        feed.setProgram("ffmpeg");
        feed.setArguments({"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-stream_loop", "-1",
                           "-i", m_media + "/live.mp3", "-c:a", "copy", "-content_type", "audio/mpeg",
                           "-ice_name", "ZIRKO Icecast Test", "-f", "mp3",
                           QStringLiteral("icecast://source:zirkosrc@127.0.0.1:%1/live.mp3").arg(port)});
        auto stopFeed = qScopeGuard([&] {
            feed.kill();
            feed.waitForFinished(3000);
        });
        // The mount exists once the source is connected. The server may
        // still turn a source away while it starts: the feed is retried. On a
        // busy machine ffmpeg alone can take seconds to start.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (feed.state() == QProcess::NotRunning) {
                    feed.start();
                    feed.waitForStarted();
                    QTest::qWait(300);
                }
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                if (!s.waitForConnected(200))
                    return false;
                s.write("GET /live.mp3 HTTP/1.0\r\n\r\n");
                if (!s.waitForReadyRead(500))
                    return false;
                return s.readAll().contains(" 200 ");
            },
            30000));

        const QString wav = m_dir.path() + QStringLiteral("/icecast.wav");
        {
            auto player = makePlayer("pcm:" + wav.toUtf8());
            Recorder rec(player.get());
            player->setURL(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(port));
            QVERIFY2(rec.waitForCount(kGood.size()), qPrintable(rec.events.join(", ")));
            QCOMPARE(rec.events.mid(0, kGood.size()), kGood);
            QTest::qWait(1500);
            QCOMPARE(rec.events.mid(kGood.size()).count(kError) + rec.events.count(kMediaError), 0);
        }
        double seconds = 0, rms = 0;
        QVERIFY(readWav(wav, &seconds, &rms));
        QVERIFY2(seconds > 0.5, qPrintable(QString::number(seconds)));
        QVERIFY2(rms > 0.001, qPrintable(QString::number(rms)));
    }
};

ZIRKO_TEST_MAIN(TestPlayerAdapter)
#include "tst_player_adapter.moc"
