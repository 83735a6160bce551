// The CPU time the player core spends on a minute of a stereo 128 kbit/s MP3
// station (pink noise, made with ffmpeg), decoded as fast as it can into a
// WAV file, with and without its loudness levelling (MpvSession's
// evenLoudness). The process's CPU time counts libmpv's threads; the
// difference of the two rows is what the filter costs. Prints the cost per
// second of sound at the end.
//
// Run under scripts/with-test-env.sh, or with QT_QPA_PLATFORM=offscreen.
#include "mpv/mpvsession.h"
#include "support/mediaserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kSeconds = 60;
MediaServer *g_server = nullptr;
QString g_wav;
double g_cpu[2] = {0, 0};
int g_runs[2] = {0, 0};

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void BM_DecodeStation(benchmark::State &state)
{
    const bool even = state.range(0) != 0;
    MpvSession::Options options;
    options.videoOutput = "null";
    options.audioOutput = "pcm:" + g_wav.toUtf8();
    options.evenLoudness = even;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        MpvSession session(options);
        QEventLoop loop;
        bool ended = false;
        QObject::connect(&session, &MpvSession::events, &loop, [&](const QList<MpvEvent> &batch) {
            for (const MpvEvent &e : batch)
                if (e.type == MpvEvent::Type::EndFile) {
                    ended = e.reason == MpvEvent::EndReason::Eof;
                    loop.quit();
                }
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!session.isValid() || session.load(g_server->url(QStringLiteral("/station.mp3"))) < 0) {
            state.SkipWithError("the player core did not start");
            break;
        }
        loop.exec();
        if (!ended) {
            state.SkipWithError("the station did not play to its end");
            break;
        }
        g_cpu[even] += processCpuSeconds() - before;
        ++g_runs[even];
    }
}

BENCHMARK(BM_DecodeStation)
    ->ArgName("even")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const int made = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         QStringLiteral("anoisesrc=color=pink:seed=7:sample_rate=44100:amplitude=0.5:duration=%1")
             .arg(kSeconds),
         "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", dir.filePath(QStringLiteral("station.mp3"))});
    if (!dir.isValid() || made != 0) {
        std::fprintf(stderr, "could not make the station\n");
        return 1;
    }
    g_wav = dir.filePath(QStringLiteral("out.wav"));
    MediaServer server(dir.path());
    if (!server.start())
        return 1;
    g_server = &server;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_runs[0] && g_runs[1]) {
        const double plain = g_cpu[0] / g_runs[0] / kSeconds, even = g_cpu[1] / g_runs[1] / kSeconds;
        std::printf(
            "CPU per second of sound: %.2f ms plain, %.2f ms levelled, the filter %.2f ms (%.2f%% of one "
            "core while playing)\n",
            plain * 1000, even * 1000, (even - plain) * 1000, (even - plain) * 100);
    }
    return 0;
}
