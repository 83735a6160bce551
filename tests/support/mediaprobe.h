#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What ffprobe (from FFmpeg) reads in a media file: its container and its
// length. A file ffprobe cannot read has readable false.
struct MediaProbe
{
    bool readable = false;
    QString format;      // ffprobe's format name, e.g. "mp3", "mpegts"
    double seconds = -1; // -1 when ffprobe gives no duration
    QStringList codecs;  // the streams' codecs, each once, e.g. "mp3", "h264"

    static MediaProbe of(const QString &path)
    {
        MediaProbe probe;
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("format=format_name,duration:stream=codec_name"), QStringLiteral("-of"),
                       QStringLiteral("default=noprint_wrappers=1"), path});
        if (!ffprobe.waitForFinished(30000) || ffprobe.exitStatus() != QProcess::NormalExit ||
            ffprobe.exitCode() != 0)
            return probe;
        for (const QString &line :
             QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("format_name=")))
                probe.format = value;
            else if (line.startsWith(QLatin1String("duration=")) && value != QLatin1String("N/A"))
                probe.seconds = value.toDouble();
            else if (line.startsWith(QLatin1String("codec_name=")) && !probe.codecs.contains(value))
                probe.codecs << value;
        }
        probe.readable = !probe.format.isEmpty() && !probe.codecs.isEmpty();
        return probe;
    }
};
