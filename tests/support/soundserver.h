#pragma once

// The test environment's sound server (PulseAudio with the null sink
// "zirko_null" as its default sink), read and changed with pactl as another
// program would.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>

namespace SoundServer {

inline const QString kTestSink = QStringLiteral("zirko_null");

// pactl's output; ok tells whether it ran and succeeded.
inline QString pactl(const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool finished = p.waitForFinished(10000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The raw channel volumes of a sink, in channel order.
inline QList<quint32> sinkVolumes(const QString &sink)
{
    QList<quint32> values;
    static const QRegularExpression re(QStringLiteral("[\\w-]+: (\\d+) /"));
    auto it = re.globalMatch(pactl({"get-sink-volume", sink}));
    while (it.hasNext())
        values << it.next().captured(1).toUInt();
    return values;
}

inline bool sinkMuted(const QString &sink)
{
    return pactl({"get-sink-mute", sink}).contains(QLatin1String("yes"));
}

// One second of what the test sink plays, read from its monitor as a
// recorder would, as its root mean square in 16-bit units (the first half
// second the recorder lets through is passed over); -1 when nothing could be
// read. What the sink plays is after its own volume: a test that measures
// sets the volume it needs.
inline double monitorLevel()
{
    QProcess rec;
    rec.start(QStringLiteral("parec"), {"--device=" + kTestSink + ".monitor", "--raw", "--format=s16le",
                                        "--rate=44100", "--channels=1", "--latency-msec=50"});
    if (!rec.waitForStarted())
        return -1;
    QByteArray bytes;
    while (bytes.size() < 2 * 44100 * 3 / 2 && rec.waitForReadyRead(5000))
        bytes += rec.readAllStandardOutput();
    rec.kill();
    rec.waitForFinished();
    if (bytes.size() < 2 * 44100 * 3 / 2)
        return -1;
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData()) + 44100 / 2;
    double sum = 0;
    for (int i = 0; i < 44100; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / 44100);
}

} // namespace SoundServer
