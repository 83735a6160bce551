/*
 * Drives WaveVolume and MasterMute on one side and the server through pactl on the other, then
 * checks that both agree. Volume tests build a WaveVolume, attach a signal spy, wait for its first
 * reading and only then change something, so that the start value can't pass for a reaction.
 * MasterMute is called directly and its effect read back from the sink. The tests share the
 * server's default sink and the PULSE_SERVER variable, so one that unloads the sink or redirects
 * the variable must put it back for those that follow.
 */
#include "platform/failure.h"
#include "platform/sound.h"
#include "support/soundserver.h"
#include "support/testmain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <pulse/pulseaudio.h>

// The volume and mute adapters against a real sound server: the test
// environment's PulseAudio with its null sink "zirko_null" as the default sink.
// The sinks and volumes are changed with pactl, as another program would.

namespace {

using SoundServer::kTestSink;
using SoundServer::pactl;

QString defaultSink()
{
    return pactl({"get-default-sink"}).trimmed();
}

// The raw channel volumes of a sink, in channel order.
QList<quint32> sinkVolumes(const QString &sink = QStringLiteral("@DEFAULT_SINK@"))
{
    return SoundServer::sinkVolumes(sink);
}

bool sinkMuted()
{
    return SoundServer::sinkMuted(QStringLiteral("@DEFAULT_SINK@"));
}

// The level a percentage of the normal volume shows as, give or take pactl's rounding.
quint16 percentLevel(double percent)
{
    // Levels run from 0 to 65535, so one percent is 655.35: 40% gives 26214 and 100% gives 65535.
    // The cap keeps a percentage above 100 from wrapping in the cast to 16 bits.
    return quint16(std::min(65535, qRound(percent * 655.35)));
}

bool near(quint16 got, quint16 want)
{
    // Compares a signed difference, so it does not matter which side is larger. Against 26214, a
    // level of 26216 passes and 26217 does not.
    return qAbs(int(got) - int(want)) <= 2;
}

// Waits until the last volumeChanged carries left and right (within pactl's rounding).
bool waitForLevels(QSignalSpy &spy, quint16 left, quint16 right)
{
    // qWaitFor runs the event loop between checks, which lets the signals arrive. Only the latest
    // emission is judged, so intermediate readings on the way to the final one do no harm.
    return QTest::qWaitFor(
        [&] {
            // last() must not be called on an empty spy.
            if (spy.isEmpty())
                return false;
            const QList<QVariant> last = spy.last();
            return near(last.at(0).value<quint16>(), left) && near(last.at(1).value<quint16>(), right);
        },
        5000);
}

// Loads a null sink for the duration of a test and makes it the default.
class ExtraSink
{
public:
    ExtraSink(const QString &name, const QStringList &options)
    {
        bool ok = false;
        // load-module prints the index of the new module, which the destructor needs to unload
        // exactly this one.
        m_module = pactl(QStringList{"load-module", "module-null-sink", "sink_name=" + name} + options, &ok)
                       .trimmed();
        // The same flag is handed to the second command, so ok() reports success only if the sink
        // was both loaded and made the default.
        if (ok)
            pactl({"set-default-sink", name}, &ok);
        m_ok = ok;
    }
    ~ExtraSink()
    {
        // The default moves back by name before the module goes, so the server doesn't have to
        // pick a replacement for a vanished default sink.
        pactl({"set-default-sink", kTestSink});
        // No index means nothing was loaded, and there is nothing to unload.
        if (!m_module.isEmpty())
            pactl({"unload-module", m_module});
    }
    bool ok() const { return m_ok; }

private:
    QString m_module;
    bool m_ok = false;
};

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

    // Waits for the first reading of a new WaveVolume.
    static bool waitForFirst(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(5000); }

private slots:
    void initTestCase()
    {
        bool ok = false;
        pactl({"info"}, &ok);
        // The tests change volume and mute and even unload a sink, so they go on only if the
        // default sink is the test one. A skip here skips the whole test class.
        if (!ok || defaultSink() != kTestSink)
            QSKIP("needs the test environment's sound server with its null sink (scripts/with-test-env.sh)");
        // Makes the alias name known to the meta type system, so that QSignalSpy can record
        // arguments declared under it.
        qRegisterMetaType<quint16>("quint16");
    }

    // Runs before each test function and again before each data row. Several tests rely on this
    // 40% as their start value, which shows as level 26214.
    void init()
    {
        pactl({"set-default-sink", kTestSink});
        pactl({"set-sink-volume", kTestSink, "40%"});
        pactl({"set-sink-mute", kTestSink, "0"});
    }

    void conversions_data()
    {
        QTest::addColumn<quint32>("sinkVolume");
        QTest::addColumn<quint16>("level");
        QTest::newRow("silent") << quint32(0) << quint16(0);
        QTest::newRow("normal is full") << quint32(PA_VOLUME_NORM) << quint16(65535);
        // The rows fit scaling by 65535/65536 and rounding to nearest: 32768 gives 32767.5 and so
        // 32768, while 32767 gives just over 32766.5 and so 32767.
        QTest::newRow("half") << quint32(32768) << quint16(32768);
        QTest::newRow("just under half") << quint32(32767) << quint16(32767);
        QTest::newRow("above normal is capped") << quint32(PA_VOLUME_NORM * 3 / 2) << quint16(65535);
        QTest::newRow("smallest step") << quint32(1) << quint16(1);
    }

    void conversions()
    {
        QFETCH(quint32, sinkVolume);
        QFETCH(quint16, level);
        QCOMPARE(WaveVolume::toLevel(sinkVolume), level);
    }

    void everyLevelSurvivesTheRoundTrip()
    {
        // The counter is an int because a 16-bit one would wrap to 0 after 65535 and the loop
        // would never end. The opposite round trip is not exact: sink volume 32768 shows as level
        // 32768, which is written as 32769.
        for (int w = 0; w <= 65535; ++w)
            if (WaveVolume::toLevel(WaveVolume::fromLevel(quint16(w))) != w)
                QFAIL(qPrintable(QString::number(w)));
    }

    void followsChangesMadeElsewhere_data()
    {
        QTest::addColumn<QStringList>("volumes");
        QTest::addColumn<double>("leftPercent");
        QTest::addColumn<double>("rightPercent");
        QTest::newRow("half") << QStringList{"50%"} << 50.0 << 50.0;
        QTest::newRow("full") << QStringList{"100%"} << 100.0 << 100.0;
        QTest::newRow("silent") << QStringList{"0%"} << 0.0 << 0.0;
        // pactl takes either one volume for all channels or one for each channel, here left and
        // then right.
        QTest::newRow("balance") << QStringList{"30%", "70%"} << 30.0 << 70.0;
        // The sink really stands at 150%, but the level shown stops at full.
        QTest::newRow("above normal") << QStringList{"150%"} << 100.0 << 100.0;
    }

    void followsChangesMadeElsewhere()
    {
        QFETCH(QStringList, volumes);
        QFETCH(double, leftPercent);
        QFETCH(double, rightPercent);

        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));
        QVERIFY(wave.isAvailable());
        QVERIFY(near(spy.first().at(0).value<quint16>(), percentLevel(40)));
        QVERIFY(near(spy.first().at(1).value<quint16>(), percentLevel(40)));

        bool ok = false;
        pactl(QStringList{"set-sink-volume", "@DEFAULT_SINK@"} + volumes, &ok);
        QVERIFY(ok);
        // Taken before the adapter's reaction is awaited, as the baseline for the last check. If
        // the adapter wrote its capped level back, the 150% row would drop from 98304 to 65536 and
        // fail there.
        const QList<quint32> device = sinkVolumes();
        QVERIFY(waitForLevels(spy, percentLevel(leftPercent), percentLevel(rightPercent)));
        QCOMPARE(wave.left(), spy.last().at(0).value<quint16>());
        QCOMPARE(wave.right(), spy.last().at(1).value<quint16>());

        // Shown, never written back: balance and low bits set elsewhere stay.
        QTest::qWait(300);
        QCOMPARE(sinkVolumes(), device);
    }

    // The sink's mute switch, changed by another program, is read too.
    void followsTheMuteSwitch()
    {
        WaveVolume wave;
        QSignalSpy levels(&wave, &WaveVolume::volumeChanged);
        QSignalSpy muted(&wave, &WaveVolume::mutedChanged);
        // Waits on the volume signal, because an unmuted sink gives no mutedChanged at the first
        // reading. The counts 1 and 2 below therefore belong to the two switches alone.
        QVERIFY(waitForFirst(levels));
        QVERIFY(!wave.isMuted());
        QCOMPARE(muted.count(), 0);
        pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
        QTRY_COMPARE(muted.count(), 1);
        QVERIFY(wave.isMuted());
        QCOMPARE(muted.last().at(0).toBool(), true);
        pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
        QTRY_COMPARE(muted.count(), 2);
        QVERIFY(!wave.isMuted());
    }

    void setVolumeWritesEveryChannel_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<quint16>("level");
        QTest::addColumn<quint32>("sinkVolume");
        // Writing scales by 65536/65535: 32768 becomes just over 32768.5 and is rounded to 32769.
        // For 12345 the product is about 12345.19, so that value stays the same.
        QTest::newRow("half") << QStringList{"40%"} << quint16(32768) << quint32(32769);
        QTest::newRow("full") << QStringList{"40%"} << quint16(65535) << quint32(PA_VOLUME_NORM);
        QTest::newRow("off") << QStringList{"40%"} << quint16(0) << quint32(0);
        QTest::newRow("odd level") << QStringList{"40%"} << quint16(12345) << quint32(12345);
        QTest::newRow("flattens a balance") << QStringList{"10%", "90%"} << quint16(40000) << quint32(40001);
    }

    void setVolumeWritesEveryChannel()
    {
        QFETCH(QStringList, before);
        QFETCH(quint16, level);
        QFETCH(quint32, sinkVolume);
        pactl(QStringList{"set-sink-volume", "@DEFAULT_SINK@"} + before);

        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));
        wave.setVolume(level);
        // The comparison is exact, without the tolerance for pactl's percentages, since the
        // adapter's own conversion is under test here.
        QTRY_COMPARE_WITH_TIMEOUT(sinkVolumes(), QList<quint32>({sinkVolume, sinkVolume}), 5000);
        // The change comes back as the very level that was set.
        QTRY_COMPARE_WITH_TIMEOUT(spy.last().at(0).value<quint16>(), level, 5000);
        QCOMPARE(spy.last().at(1).value<quint16>(), level);
    }

    void channelLayouts_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("volumes");
        QTest::addColumn<double>("leftPercent");
        QTest::addColumn<double>("rightPercent");
        QTest::newRow("mono") << QStringList{"channels=1", "channel_map=mono"} << QStringList{"20%"} << 20.0
                              << 20.0;
        // Left must come from the fourth channel (40%) and right from the second (20%), so
        // channels have to be found by position in the map and not by index.
        QTest::newRow("front left is not the first channel")
            << QStringList{"channels=4", "channel_map=front-center,front-right,rear-left,front-left"}
            << QStringList{"10%", "20%", "30%", "40%"} << 40.0 << 20.0;
    }

    // A layout other than stereo, on a sink that becomes the default while the
    // volume is followed.
    void channelLayouts()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, volumes);
        QFETCH(double, leftPercent);
        QFETCH(double, rightPercent);

        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));

        const QString name = QStringLiteral("zirko_layout");
        // Declared after the WaveVolume, so it is destroyed first and the default returns to the
        // test sink while the volume is still being followed.
        ExtraSink sink(name, options);
        QVERIFY(sink.ok());
        bool ok = false;
        pactl(QStringList{"set-sink-volume", name} + volumes, &ok);
        QVERIFY(ok);
        QVERIFY(waitForLevels(spy, percentLevel(leftPercent), percentLevel(rightPercent)));

        wave.setVolume(32768);
        const int channels = sinkVolumes(name).size();
        // Proves that the requested layout took effect, and keeps an empty reading from matching
        // an empty expected list below.
        QCOMPARE(channels, volumes.size());
        QTRY_COMPARE_WITH_TIMEOUT(sinkVolumes(name), QList<quint32>(channels, 32769), 5000);
        // The test sink is untouched.
        QVERIFY(near(WaveVolume::toLevel(sinkVolumes(kTestSink).value(0)), percentLevel(40)));
    }

    void masterMute_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void masterMute()
    {
        QFETCH(bool, mute);
        // Starts from the opposite state, so a call that does nothing would fail. The sink is read
        // straight after each call without waiting, so the mute must be in force when the call
        // returns.
        pactl({"set-sink-mute", "@DEFAULT_SINK@", mute ? "0" : "1"});
        MasterMute::SetMasterMuteValue(mute);
        QCOMPARE(sinkMuted(), mute);
        // Set again on every call, whatever was set elsewhere in between.
        pactl({"set-sink-mute", "@DEFAULT_SINK@", mute ? "0" : "1"});
        MasterMute::SetMasterMuteValue(mute);
        QCOMPARE(sinkMuted(), mute);
        // A repeated call with the same value must leave the state alone and not toggle it.
        MasterMute::SetMasterMuteValue(mute);
        QCOMPARE(sinkMuted(), mute);
    }

    // The default sink goes away and comes back while the volume is followed.
    void noSink()
    {
        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));
        QVERIFY(wave.isAvailable());

        QString module;
        for (const QString &line : pactl({"list", "short", "modules"}).split('\n'))
            if (line.contains(QLatin1String("module-null-sink")) && line.contains("sink_name=" + kTestSink))
                module = line.section('\t', 0, 0);
        QVERIFY(!module.isEmpty());
        bool ok = false;
        pactl({"unload-module", module}, &ok);
        QVERIFY(ok);
        // A failed check returns from the function at once, and the tests after this one still
        // need the sink.
        auto restore = qScopeGuard([] {
            pactl({"load-module", "module-null-sink", "sink_name=" + kTestSink,
                   "sink_properties=device.description=ZirkoNull"});
            pactl({"set-default-sink", kTestSink});
            pactl({"set-sink-volume", kTestSink, "40%"});
        });

        QVERIFY(QTest::qWaitFor([&] { return !wave.isAvailable(); }, 5000));
        QCOMPARE(spy.last().at(0).value<quint16>(), quint16(0));
        QCOMPARE(spy.last().at(1).value<quint16>(), quint16(0));
        wave.setVolume(30000); // ignored
        QCOMPARE(wave.left(), quint16(0));

        try {
            MasterMute::SetMasterMuteValue(true);
            QFAIL("no failure without a sink");
        } catch (const Failure &f) {
            QCOMPARE(f.text(), QStringLiteral("SetMasterMuteValue failure, multimedia system error #%1")
                                   .arg(int(PA_ERR_NOENTITY)));
        }

        // From here the sink is reloaded by hand, and the guard would load a second one. The new
        // volume is 60% so that the reading can't be confused with the 40% from before; init()
        // sets 40% again for the next test.
        restore.dismiss();
        pactl({"load-module", "module-null-sink", "sink_name=" + kTestSink,
               "sink_properties=device.description=ZirkoNull"});
        pactl({"set-default-sink", kTestSink});
        pactl({"set-sink-volume", kTestSink, "60%"});
        QVERIFY(waitForLevels(spy, percentLevel(60), percentLevel(60)));
        QVERIFY(wave.isAvailable());
    }

    void noServer()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        auto restore = qScopeGuard([saved] { qputenv("PULSE_SERVER", saved); });
        // The client library takes its server address from this variable, so it has to be set
        // before the connection is made.
        qputenv("PULSE_SERVER", "unix:/nonexistent/zirko-no-sound-server");

        try {
            MasterMute::SetMasterMuteValue(true);
            QFAIL("no failure without a server");
        } catch (const Failure &f) {
            static const QRegularExpression re(
                QStringLiteral("^SetMasterMuteValue failure, multimedia system error #([0-9]+)$"));
            const auto m = re.match(f.text());
            QVERIFY2(m.hasMatch(), qPrintable(f.text()));
            QCOMPARE(m.captured(1).toInt(), int(PA_ERR_CONNECTIONREFUSED));
        }

        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));
        // Without a server there is still one reading, of zero on both sides. The ignored
        // setVolume must not add another, and the 200 ms leave time for a late one to show.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<quint16>(), quint16(0));
        QCOMPARE(spy.at(0).at(1).value<quint16>(), quint16(0));
        QVERIFY(!wave.isAvailable());
        wave.setVolume(65535);
        QTest::qWait(200);
        QCOMPARE(spy.size(), 1);
        restore.dismiss();
        // Restored before the last check, since pactl follows the same variable and has to reach
        // the real server again.
        qputenv("PULSE_SERVER", saved);
        // The real sink was not touched.
        QVERIFY(near(WaveVolume::toLevel(sinkVolumes(kTestSink).value(0)), percentLevel(40)));
    }

    // A server that starts after the object was made is found, and one that
    // goes away turns the volume off. A private server, so the shared one stays.
    void serverComesAndGoes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socket = dir.filePath("native");
        const QByteArray saved = qgetenv("PULSE_SERVER");
        auto restore = qScopeGuard([saved] { qputenv("PULSE_SERVER", saved); });
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());

        WaveVolume wave;
        QSignalSpy spy(&wave, &WaveVolume::volumeChanged);
        QVERIFY(waitForFirst(spy));
        QVERIFY(!wave.isAvailable());

        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps the private server's runtime and state files inside the temporary directory, away
        // from those of the shared server.
        env.insert("PULSE_RUNTIME_PATH", dir.path());
        env.insert("PULSE_STATE_PATH", dir.path());
        server.setProcessEnvironment(env);
        // With -n the default startup script is not read, so only the two modules given with -L
        // are loaded: the socket and one null sink.
        server.start("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                    "--system=no", "--disable-shm=yes", "-n", "-L",
                                    "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                                    "-L", "module-null-sink sink_name=zirko_late"});
        QVERIFY(server.waitForStarted());
        // Guards and locals are undone in reverse order, so the server is stopped before its
        // QProcess and the directory with its socket are destroyed.
        auto stop = qScopeGuard([&server] {
            server.terminate();
            server.waitForFinished(5000);
        });
        // The long limit covers both the server's startup and the time until the adapter finds it.
        QTRY_VERIFY_WITH_TIMEOUT(wave.isAvailable(), 15000);
        QCOMPARE(spy.last().at(0).value<quint16>(), quint16(65535)); // a new sink starts at full volume

        server.terminate();
        QVERIFY(server.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!wave.isAvailable(), 5000);
        QCOMPARE(spy.last().at(0).value<quint16>(), quint16(0));
        QCOMPARE(spy.last().at(1).value<quint16>(), quint16(0));
    }
};

ZIRKO_TEST_MAIN(TestSound)
#include "tst_sound.moc"
