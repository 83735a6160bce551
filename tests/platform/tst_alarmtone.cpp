// The alarm's tone on the test environment's sound server: its samples reach
// the default sink (read back from the sink's monitor, as a recorder would),
// stop ends them, the sink's volume and mute stay as they were, and without a
// server the tone reports that it failed.

#include "platform/alarmtone.h"
#include "support/soundserver.h"
#include "support/testmain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

using SoundServer::kTestSink;

class TestAlarmTone : public QObject
{
    Q_OBJECT

private slots:
    void pattern()
    {
        std::vector<int16_t> second(AlarmTone::kRate);
        AlarmTone::fill(second.data(), second.size(), AlarmTone::kRate * 7);
        auto peak = [&](int fromMs, int toMs) {
            int p = 0;
            for (int i = fromMs * 441 / 10; i < toMs * 441 / 10; ++i)
                p = std::max(p, std::abs(int(second[i])));
            return p;
        };
        for (int beep = 0; beep < 3; ++beep) {
            QVERIFY(peak(beep * 250 + 10, beep * 250 + 140) > 15000);
            QCOMPARE(peak(beep * 250 + 151, beep * 250 + 249), 0);
        }
        QCOMPARE(peak(751, 1000), 0);
        // Faded in: no click at a beep's start.
        QVERIFY(std::abs(int(second[1])) < 1000);
    }

    void reachesTheSinkAndStops()
    {
        bool ok = false;
        SoundServer::pactl({"set-default-sink", kTestSink}, &ok);
        QVERIFY2(ok, "no sound server");
        // The monitor reads after the sink's volume: at full volume the tone's
        // level is its own.
        SoundServer::pactl({"set-sink-volume", kTestSink, "100%"});
        SoundServer::pactl({"set-sink-mute", kTestSink, "0"});
        const auto volumes = SoundServer::sinkVolumes(kTestSink);
        const bool muted = SoundServer::sinkMuted(kTestSink);
        QVERIFY(SoundServer::monitorLevel() < 100);

        AlarmTone tone;
        QSignalSpy failed(&tone, &AlarmTone::failed);
        tone.start();
        QVERIFY(tone.isPlaying());
        QTest::qWait(300);
        const double level = SoundServer::monitorLevel();
        // Three beeps of 150 ms at half of full scale in a second.
        QVERIFY2(level > 5000, qPrintable(QString::number(level)));
        tone.stop();
        QVERIFY(!tone.isPlaying());
        QTest::qWait(300);
        QVERIFY(SoundServer::monitorLevel() < 100);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(SoundServer::sinkVolumes(kTestSink), volumes);
        QCOMPARE(SoundServer::sinkMuted(kTestSink), muted);
    }

    void noServer()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        AlarmTone tone;
        QSignalSpy failed(&tone, &AlarmTone::failed);
        tone.start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!tone.isPlaying());
        qputenv("PULSE_SERVER", server);
    }
};

ZIRKO_TEST_MAIN(TestAlarmTone)
#include "tst_alarmtone.moc"
