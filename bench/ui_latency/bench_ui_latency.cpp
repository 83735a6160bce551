// How late the user-interface thread answers while video plays: a thread of
// the benchmark posts an event to the user-interface thread every 4 ms, each
// carrying the time it was posted, and the delay until the event is handled
// is recorded (what a click, a key or an accessibility query waits before the
// program sees it). Three scenes, each measured over the same span:
//   no video     the window with the player, nothing playing
//   window       a live HLS stream (320 x 240, 25 fps) in the player area
//   full screen  the same stream filling the screen
// For each: the delays' median, 99th percentile and maximum, and how many
// frames libmpv dropped (frame-drop-count) and showed late
// (vo-delayed-frame-count) over the span, and how often the picture was
// painted (25 a second when each frame is shown once).
//
//   scripts/with-test-env.sh build/bench/ui_latency/bench_ui_latency [--seconds N]
// --seconds sets the span of each scene (default 30; 5 for a quick look).
// The picture is drawn as the player chooses for this machine;
// ZIRKO_VIDEO_RENDERER=opengl or software picks one.
#include "mpv/mediaplayer.h"
#include "support/mediaserver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kProbe = QEvent::Type(QEvent::User + 1);

struct ProbeEvent : QEvent
{
    explicit ProbeEvent(Clock::time_point at) : QEvent(kProbe), posted(at) {}
    Clock::time_point posted;
};

// Lives on the user-interface thread; records each probe's delay while
// recording is on.
class Receiver : public QObject
{
public:
    bool recording = false;
    Clock::time_point from; // probes posted before are not counted
    std::vector<double> delaysMs;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != kProbe)
            return QObject::event(e);
        const Clock::time_point posted = static_cast<ProbeEvent *>(e)->posted;
        if (recording && posted >= from) {
            const auto late = Clock::now() - posted;
            delaysMs.push_back(std::chrono::duration<double, std::milli>(late).count());
        }
        return true;
    }
};

// Counts the paints of the picture (either renderer's widget).
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint &&
            (watched->inherits("MpvRasterWidget") || watched->inherits("MpvVideoWidget")))
            ++paints;
        return false;
    }
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t at = size_t(std::max(0.0, std::ceil(p * double(sorted.size())) - 1));
    return sorted[std::min(at, sorted.size() - 1)];
}

qint64 counter(const MediaPlayer &player, const char *name)
{
    const QVariant v = player.mpvProperty(QString::fromLatin1(name));
    return v.isValid() ? v.toLongLong() : -1;
}

void measure(const char *scene, Receiver &receiver, PaintCounter &painted, const MediaPlayer &player,
             int seconds)
{
    const qint64 drops = counter(player, "frame-drop-count"),
                 delayed = counter(player, "vo-delayed-frame-count");
    receiver.delaysMs.clear();
    receiver.from = Clock::now();
    receiver.recording = true;
    painted.paints = 0;
    wait(seconds * 1000);
    receiver.recording = false;
    const double paintsPerSecond = double(painted.paints) / seconds;
    const qint64 drops2 = counter(player, "frame-drop-count"),
                 delayed2 = counter(player, "vo-delayed-frame-count");
    std::vector<double> d = receiver.delaysMs;
    std::sort(d.begin(), d.end());
    auto diff = [](qint64 a, qint64 b) {
        return a < 0 || b < 0 ? QStringLiteral("-") : QString::number(b - a);
    };
    std::printf("%-12s %8zu %9.2f %9.2f %9.2f %11s %14s %9.1f\n", scene, d.size(), percentile(d, 0.5),
                percentile(d, 0.99), d.empty() ? 0.0 : d.back(), qPrintable(diff(drops, drops2)),
                qPrintable(diff(delayed, delayed2)), paintsPerSecond);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seconds", "Span of each scene in seconds (default 30)", "s", "30"});
    parser.process(app);
    const int seconds = qMax(1, parser.value("seconds").toInt());
    if (qEnvironmentVariableIsEmpty("ZIRKO_AUDIO_OUTPUT"))
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");

    QTemporaryDir media;
    const QString script = qEnvironmentVariable("ZIRKO_SOURCE_DIR", ZIRKO_SOURCE_DIR_DEFAULT) +
                           QStringLiteral("/scripts/make-test-media.sh");
    if (!media.isValid() || QProcess::execute(script, {media.path()}) != 0) {
        std::fprintf(stderr, "could not make the test media\n");
        return 1;
    }
    MediaServer server(media.path());
    if (!server.start())
        return 1;

    QWidget window;
    window.resize(335, 281);
    auto *player = new MediaPlayer(&window);
    player->setGeometry(0, 0, 335, 281);
    window.show();

    Receiver receiver;
    std::atomic<bool> running{true};
    std::thread prober([&] {
        while (running) {
            QCoreApplication::postEvent(&receiver, new ProbeEvent(Clock::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });

    std::printf("%d s a scene, an event posted every 4 ms; delays in ms\n", seconds);
    std::printf("%-12s %8s %9s %9s %9s %11s %14s %9s\n", "scene", "events", "p50", "p99", "max",
                "frame-drops", "delayed-frames", "paints/s");
    PaintCounter painted;
    app.installEventFilter(&painted);
    wait(1000);
    measure("no video", receiver, painted, *player, seconds);

    bool onAir = false;
    QObject::connect(player->playerState(), &PlayerState::OnMediaChange, [&] { onAir = true; });
    player->setURL(server.url("/hls/live.m3u8"));
    for (int i = 0; i < 150 && !onAir; ++i)
        wait(100);
    int status = 0;
    if (!onAir) {
        std::fprintf(stderr, "the stream did not start\n");
        status = 1;
    } else {
        wait(2000); // past the start-up: the first frames, the picture made
        measure("window", receiver, painted, *player, seconds);
        player->setFullScreen(true);
        wait(2000);
        measure("full screen", receiver, painted, *player, seconds);
        player->setFullScreen(false);
    }
    running = false;
    prober.join();
    player->stop();
    return status;
}
