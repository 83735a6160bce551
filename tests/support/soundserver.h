#pragma once

// The test environment's sound server (PulseAudio with the null sink
// "zirko_null" as its default sink), read and changed with pactl as another
// program would.

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

} // namespace SoundServer
