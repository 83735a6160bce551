// Time from starting the player to first audio ("playback-restart") on a live
// MP3 stream from 127.0.0.1: the media player adapter (created anew each time,
// until OnMediaChange) beside the mpv command-line player started the same way
// (until it logs that playback restarted). Both play without a video or audio
// device, configuration or scripts. Prints the ratio of the two means at the end,
// and the adapter's time on the same stream sent without a first burst.
// ZIRKO_LOUDNESS=even times the adapter with its loudness levelling.
//
// Run under scripts/with-test-env.sh, or with QT_QPA_PLATFORM=offscreen.
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "support/mediaserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

MediaServer *g_server = nullptr;
double g_adapterSeconds = 0, g_cliSeconds = 0, g_noBurstSeconds = 0;
int g_adapterRuns = 0, g_cliRuns = 0, g_noBurstRuns = 0;

// Times the adapter from its creation to OnMediaChange on the live stream.
void adapterFirstAudio(benchmark::State &state, double *total, int *runs)
{
    const QString url = g_server->url("/radio/live.mp3");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto player = std::make_unique<MediaPlayer>();
        QEventLoop loop;
        bool ok = false;
        QObject::connect(player->playerState(), &PlayerState::OnMediaChange, &loop, [&] {
            ok = true;
            loop.quit();
        });
        QObject::connect(player->playerState(), &PlayerState::OnMediaError, &loop, &QEventLoop::quit);
        QObject::connect(player->playerState(), &PlayerState::OnError, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        player->setURL(url);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError("the adapter did not start playing");
            break;
        }
        state.SetIterationTime(seconds);
        *total += seconds;
        ++*runs;
    }
}

void BM_AdapterFirstAudio(benchmark::State &state)
{
    adapterFirstAudio(state, &g_adapterSeconds, &g_adapterRuns);
}

// The same stream without the first burst, at the pace of real time: as a
// server without a burst on connecting sends it. Whatever the player holds
// back before it sounds (its probing, an audio filter's look-ahead) shows
// here in full.
void BM_AdapterFirstAudioNoBurst(benchmark::State &state)
{
    const MediaServer::Config usual = g_server->config();
    MediaServer::Config config = usual;
    config.burstMs = 0;
    config.pacePercent = 100;
    g_server->setConfig(config);
    adapterFirstAudio(state, &g_noBurstSeconds, &g_noBurstRuns);
    g_server->setConfig(usual);
}

void BM_MpvCliFirstAudio(benchmark::State &state)
{
    const QString mpv = QStandardPaths::findExecutable("mpv");
    if (mpv.isEmpty()) {
        state.SkipWithError("mpv is not installed");
        return;
    }
    const QString url = g_server->url("/radio/live.mp3");
    for (auto _ : state) {
        QProcess p;
        // The awaited line is found whether mpv writes it to standard output or standard error.
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        // Silences every log module but cplayer, whose verbose messages include the awaited line.
        p.start(mpv, {"--no-config", "--ao=null", "--vo=null", "--ytdl=no", "--load-scripts=no",
                      "--msg-level=all=no,cplayer=v", "--", url});
        QByteArray out;
        bool ok = false;
        while (clock.elapsed() < 15000 && p.waitForReadyRead(15000)) {
            // Output is gathered because a read may end mid-phrase: "playback rest" and then "art
            // complete" still match.
            out += p.readAll();
            if (out.contains("playback restart complete")) {
                ok = true;
                break;
            }
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        p.kill();
        // The old process is gone before the next run starts, so two players do not compete.
        p.waitForFinished();
        if (!ok) {
            state.SkipWithError("mpv did not start playing");
            break;
        }
        state.SetIterationTime(seconds);
        g_cliSeconds += seconds;
        ++g_cliRuns;
    }
}

BENCHMARK(BM_AdapterFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_AdapterFirstAudioNoBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MpvCliFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    qputenv("ZIRKO_VIDEO_OUTPUT", "null");
    qputenv("ZIRKO_AUDIO_OUTPUT", "null");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString script = qEnvironmentVariable("ZIRKO_SOURCE_DIR", ZIRKO_SOURCE_DIR_DEFAULT) +
                           QStringLiteral("/scripts/make-test-media.sh");
    if (!dir.isValid() || QProcess::execute(script, {dir.path()}) != 0) {
        std::fprintf(stderr, "could not make the test media\n");
        return 1;
    }
    MediaServer server(dir.path());
    if (!server.start())
        return 1;
    g_server = &server;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_adapterRuns && g_cliRuns) {
        const double adapter = g_adapterSeconds / g_adapterRuns, cli = g_cliSeconds / g_cliRuns;
        std::printf("time to first audio: adapter %.1f ms, mpv command line %.1f ms, ratio %.2f\n",
                    adapter * 1000, cli * 1000, adapter / cli);
    }
    if (g_noBurstRuns)
        std::printf("time to first audio without a burst: adapter %.1f ms\n",
                    g_noBurstSeconds / g_noBurstRuns * 1000);
    return 0;
}
