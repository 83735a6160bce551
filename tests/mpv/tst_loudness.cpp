// Even loudness: a quiet and a loud station, played by the player core into
// WAV files with the levelling on and off, and measured with FFmpeg's EBU
// R 128 meter.
#include "mpv/mpvsession.h"
#include "support/mediaserver.h"
#include "support/testmain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

QString runFfmpeg(const QStringList &args, bool *ok)
{
    QProcess ff;
    ff.setProcessChannelMode(QProcess::MergedChannels);
    ff.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostdin", "-y"} + args);
    *ok = ff.waitForFinished(60000) && ff.exitStatus() == QProcess::NormalExit && ff.exitCode() == 0;
    return QString::fromUtf8(ff.readAll());
}

struct Loudness
{
    double lufs = 0;    // integrated loudness from 10 s to 40 s
    double seconds = 0; // how much of that span the file holds
};

// FFmpeg's ebur128 filter over 10 s to 40 s of a WAV file.
bool measure(const QString &wav, Loudness *out)
{
    bool ok = false;
    const QString log = runFfmpeg({"-i", wav, "-af", "atrim=10:40,ebur128", "-f", "null", "-"}, &ok);
    const auto lufs =
        QRegularExpression(QStringLiteral("Integrated loudness:\\s*I:\\s*(-?[0-9.]+) LUFS")).match(log);
    // The progress line's last time is the length of what was measured.
    QRegularExpressionMatch time;
    for (const auto &m : QRegularExpression(QStringLiteral("time=(\\d+):(\\d+):([0-9.]+)")).globalMatch(log))
        time = m;
    if (!ok || !lufs.hasMatch() || !time.hasMatch()) {
        qWarning("%s", qPrintable(log.right(2000)));
        return false;
    }
    out->lufs = lufs.captured(1).toDouble();
    out->seconds =
        time.captured(1).toInt() * 3600 + time.captured(2).toInt() * 60 + time.captured(3).toDouble();
    return true;
}

} // namespace

class TestLoudness : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;

    // Plays a station to its end into a WAV file through a player core of
    // its own, as the program sets one up, with or without the levelling.
    bool play(const QString &station, bool even, const QString &wav)
    {
        MpvSession::Options options = MpvSession::Options::fromEnvironment();
        options.videoOutput = "null";
        options.audioOutput = "pcm:" + wav.toUtf8();
        options.evenLoudness = even;
        MpvSession session(options);
        if (!session.isValid())
            return false;
        bool ended = false, eof = false;
        connect(&session, &MpvSession::events, this, [&](const QList<MpvEvent> &batch) {
            for (const MpvEvent &e : batch) {
                if (e.type == MpvEvent::Type::EndFile) {
                    ended = true;
                    eof = e.reason == MpvEvent::EndReason::Eof;
                }
            }
        });
        if (session.load(m_server->url(QLatin1Char('/') + station)) < 0)
            return false;
        // The PCM output writes as fast as libmpv decodes.
        return QTest::qWaitFor([&] { return ended; }, 30000) && eof;
    }

private slots:
    void initTestCase()
    {
        // The installation setting, as a user would give it.
        qputenv("ZIRKO_LOUDNESS", "even");
        QVERIFY(MpvSession::Options::fromEnvironment().evenLoudness);

        // 45 s of pink noise as MP3 stations at about -30 and -12 LUFS (the
        // same noise on both channels; 1.0 at its peak for the loud one).
        QVERIFY(m_dir.isValid());
        for (const auto &[name, amplitude] : {std::pair{"quiet.mp3", "0.126"}, std::pair{"loud.mp3", "1"}}) {
            bool ok = false;
            const QString log = runFfmpeg(
                {"-f", "lavfi", "-i",
                 QStringLiteral("anoisesrc=color=pink:seed=7:sample_rate=44100:duration=45:amplitude=%1,"
                                "pan=stereo|c0=c0|c1=c0")
                     .arg(QLatin1String(amplitude)),
                 "-c:a", "libmp3lame", "-b:a", "96k", m_dir.filePath(QLatin1String(name))},
                &ok);
            QVERIFY2(ok, qPrintable(log));
        }
        m_server = std::make_unique<MediaServer>(m_dir.path());
        QVERIFY(m_server->start());
    }

    // Played as they come the two stations are about 18 LU apart; levelled,
    // within 2 LU of each other.
    void levelling_data()
    {
        QTest::addColumn<bool>("even");
        QTest::addColumn<double>("minApart"); // LU the loud station is above the quiet one
        QTest::addColumn<double>("maxApart");
        QTest::newRow("off") << false << 15.0 << 21.0;
        QTest::newRow("even") << true << -2.0 << 2.0;
    }
    void levelling()
    {
        QFETCH(bool, even);
        QFETCH(double, minApart);
        QFETCH(double, maxApart);
        Loudness quiet, loud;
        for (const auto &[station, level] : {std::pair{"quiet", &quiet}, std::pair{"loud", &loud}}) {
            const QString wav =
                m_dir.filePath(QStringLiteral("%1-%2.wav").arg(station, even ? "even" : "off"));
            QVERIFY2(play(station + QStringLiteral(".mp3"), even, wav), station);
            QVERIFY(measure(wav, level));
            // All of the measured span is there, and it is not silence (the
            // meter gives -70 LUFS for that).
            QVERIFY2(level->seconds > 29.5, qPrintable(QString::number(level->seconds)));
            QVERIFY2(level->lufs > -60, qPrintable(QString::number(level->lufs)));
        }
        const double apart = loud.lufs - quiet.lufs;
        qInfo("quiet %.1f LUFS, loud %.1f LUFS, %.1f LU apart", quiet.lufs, loud.lufs, apart);
        QVERIFY2(apart >= minApart && apart <= maxApart, qPrintable(QString::number(apart)));
    }
};

ZIRKO_TEST_MAIN(TestLoudness)
#include "tst_loudness.moc"
