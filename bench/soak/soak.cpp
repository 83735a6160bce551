// Soak run of the whole program in one process: the real window set
// (ZirkoWindows) plays radio, TV and webcam streams from a local media server,
// switching channel every few seconds through the main window's PlayChannel,
// with the player panel's STOP, FULL SCREEN and ZEZ.ivaz pressed in between.
//
// It reports the resident memory after warm-up and at the end, the CPU time per minute of playing, how many
// switches went on air, and every error: an error box, a player "Error" or "Media Error". The aim: resident
// memory at the end at most 10 % above the warm-up figure, no crash, no error, and something went on air. The
// exit status is 0 when the aim is met, 1 when not, 2 when the run could not be set up.
//
//   zirko_soak [--switches N] [--seconds S] [--interval MS] [--warmup N] [--media DIR]
//
// --switches  channel switches (default 300)
// --warmup    switches before the warm-up figure is taken (default 40: the
//             program's caches, the web engine's and the video output's
//             pools fill over the first minutes); a run that ends sooner is
//             judged by its errors alone
// --seconds   stop after this many seconds instead, whichever comes first
// --interval  milliseconds between switches (default 4000)
// --media     a folder of streams: the demo streams made by
//             scripts/make-demo-media.sh (radio-N.mp3, tv-N/index.m3u8,
//             webcam-N.mjpg) and/or the test media of scripts/make-test-media.sh
//             (live.mp3 as an endless radio, hls/index.m3u8, webcam.mjpeg as an
//             endless webcam). Without it the test media are made in a
//             temporary folder (needs ffmpeg and ZIRKO_SOURCE_DIR or the
//             source folder this was built from).
//
// Resident memory that grew in steps of a few MiB after warm-up while the
// malloc heap stayed flat (heaptrack) was glibc's per-thread arenas: every
// stream brings new libmpv and download threads. The program limits them to
// two at its start, and so does this run.
//
// Run it in the test environment (a display and a sound server):
//   scripts/with-test-env.sh build/bench/soak/zirko_soak --switches 300

#include "app/win_main.h"
#include "app/windows.h"
#include "app/zirkoapplication.h"
#include "core/httpget.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/panel_player.h"
#include "support/faultserver.h"
#include "support/mediaserver.h"
#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

namespace {

struct SoakChannel
{
    QString kind; // "radio", "tv", "webcam"
    QString url;
    QString name;
};

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A figure of /proc/self/status in KiB: "VmRSS" (resident memory), "RssAnon"
// (its anonymous part: heaps, stacks), "RssFile" (mapped files, mostly the
// pages of the libraries touched so far).
qint64 statusKiB(const QByteArray &name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 residentKiB()
{
    return statusKiB("VmRSS");
}

QString memoryLine()
{
    return QStringLiteral("resident %1 MiB (anonymous %2 MiB, files %3 MiB)")
        .arg(statusKiB("VmRSS") / 1024)
        .arg(statusKiB("RssAnon") / 1024)
        .arg(statusKiB("RssFile") / 1024);
}

// User and system CPU time of this process (all threads) in seconds.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QList<SoakChannel> channelsIn(const QString &root, const MediaServer &server)
{
    QList<SoakChannel> radio, tv, webcam;
    const QDir dir(root);
    for (const QString &f : dir.entryList({QStringLiteral("radio-*.mp3")}, QDir::Files, QDir::Name))
        radio << SoakChannel{QStringLiteral("radio"), server.url(QLatin1Char('/') + f),
                             f.section(QLatin1Char('.'), 0, 0)};
    for (const QString &d : dir.entryList({QStringLiteral("tv-*")}, QDir::Dirs, QDir::Name)) {
        if (QFile::exists(dir.filePath(d + QStringLiteral("/index.m3u8"))))
            tv << SoakChannel{QStringLiteral("tv"),
                              server.url(QLatin1Char('/') + d + QStringLiteral("/index.m3u8")), d};
    }
    for (const QString &f : dir.entryList({QStringLiteral("webcam-*.mjpg")}, QDir::Files, QDir::Name))
        webcam << SoakChannel{QStringLiteral("webcam"), server.url(QLatin1Char('/') + f),
                              f.section(QLatin1Char('.'), 0, 0)};
    if (QFile::exists(dir.filePath(QStringLiteral("live.mp3"))))
        radio << SoakChannel{QStringLiteral("radio"), server.url(QStringLiteral("/radio/live.mp3")),
                             QStringLiteral("live")};
    if (QFile::exists(dir.filePath(QStringLiteral("hls/index.m3u8"))))
        tv << SoakChannel{QStringLiteral("tv"), server.url(QStringLiteral("/hls/index.m3u8")),
                          QStringLiteral("hls")};
    if (QFile::exists(dir.filePath(QStringLiteral("webcam.mjpeg"))))
        webcam << SoakChannel{QStringLiteral("webcam"), server.url(QStringLiteral("/cam/webcam.mjpg")),
                              QStringLiteral("cam")};
    // Interleave the kinds, so every switch changes what the player does.
    QList<SoakChannel> all;
    for (int i = 0; i < qMax(radio.size(), qMax(tv.size(), webcam.size())); ++i) {
        for (const QList<SoakChannel> *kind : {&radio, &tv, &webcam}) {
            if (i < kind->size())
                all << kind->at(i);
        }
    }
    return all;
}

bool makeTestMedia(const QString &dir)
{
    QString source = qEnvironmentVariable("ZIRKO_SOURCE_DIR");
    if (source.isEmpty())
        source = QStringLiteral(ZIRKO_SOURCE_DIR_DEFAULT);
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(source + QStringLiteral("/scripts/make-test-media.sh"), {dir});
    return make.waitForFinished(300000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at its start.
    mallopt(M_ARENA_MAX, 2);
    ZirkoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZIRKO!"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption switchesOpt(QStringLiteral("switches"), QStringLiteral("Channel switches."),
                                         QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Stop after this long."),
                                        QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"),
                                         QStringLiteral("Milliseconds per channel."), QStringLiteral("ms"),
                                         QStringLiteral("4000"));
    const QCommandLineOption mediaOpt(QStringLiteral("media"), QStringLiteral("Folder of streams."),
                                      QStringLiteral("dir"));
    const QCommandLineOption warmupOpt(QStringLiteral("warmup"), QStringLiteral("Switches of warm-up."),
                                       QStringLiteral("n"), QStringLiteral("40"));
    cli.addOptions({switchesOpt, secondsOpt, intervalOpt, warmupOpt, mediaOpt});
    cli.process(app);
    const int switches = cli.value(switchesOpt).toInt();
    const int seconds = cli.value(secondsOpt).toInt();
    const int interval = qMax(1000, cli.value(intervalOpt).toInt());

    QTemporaryDir made;
    QString mediaDir = cli.value(mediaOpt);
    if (mediaDir.isEmpty()) {
        mediaDir = made.path();
        if (!makeTestMedia(mediaDir)) {
            out() << "soak: could not make the test media\n";
            return 2;
        }
    }
    MediaServer media(mediaDir);
    if (!media.start()) {
        out() << "soak: the media server could not listen\n";
        return 2;
    }
    const QList<SoakChannel> channels = channelsIn(mediaDir, media);
    if (channels.isEmpty()) {
        out() << "soak: no streams in " << mediaDir << "\n";
        return 2;
    }

    // The program's own servers: the configuration file and a ZEZ.ivaz page;
    // the advert pages are missing (404), as on a bad day.
    FaultServer site;
    site.setRoute(QStringLiteral("/cfg_net.ini"),
                  FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\nbut_radio=1\nbut_tv=1\n"
                                         "but_webcam=1\n[AD]\nad_exe_main=1\n",
                                         "text/plain"));
    site.setRoute(QStringLiteral("/info.html"),
                  FaultServer::Route::ok(
                      "<html><body><h1>ZEZ.ivaz</h1><p>Channel information.</p></body></html>", "text/html"));
    qputenv("ZIRKO_HOSTS", site.hostPort().toUtf8());

    QTemporaryDir work;
    for (const char *d : {"config", "db", "plug-ins"})
        QDir(work.path()).mkdir(QString::fromLatin1(d));
    QDir::setCurrent(work.path());

    QStringList errors;
    setFailureSink([&](const QString &text) { errors << QStringLiteral("error box: ") + text; });

    auto windows = std::make_unique<ZirkoWindows>();
    Tform_main *main = windows->form_main;
    main->show();
    if (!QTest::qWaitForWindowExposed(main) ||
        !QTest::qWaitFor(
            [&] {
                return site.requestCount(QStringLiteral("/cfg_net.ini")) > 0 &&
                       !main->test_version()->isRunning();
            },
            30000)) {
        out() << "soak: the main window did not come up\n";
        return 2;
    }
    TPlayerPanel *panel = main->panel_palyer();

    out() << "soak: " << channels.size() << " channels, " << switches << " switches every " << interval
          << " ms" << (seconds > 0 ? QStringLiteral(", at most %1 s").arg(seconds) : QString()) << "\n";
    out().flush();

    QElapsedTimer clock;
    clock.start();
    qint64 rssWarm = -1;
    double cpuWarm = 0;
    qint64 msWarm = 0;
    int onAir = 0, done = 0, stops = 0, fullScreens = 0, netInfos = 0;
    // At least one round of every channel comes before the warm-up figure.
    const int warmUp = qMax(int(channels.size()), cli.value(warmupOpt).toInt());
    for (int i = 0; i < switches; ++i) {
        if (seconds > 0 && clock.elapsed() >= qint64(seconds) * 1000)
            break;
        if (i == warmUp) {
            rssWarm = residentKiB();
            cpuWarm = cpuSeconds();
            msWarm = clock.elapsed();
            out() << "soak: warm-up done after " << i << " switches, " << memoryLine() << "\n";
            out().flush();
        }
        const SoakChannel &c = channels[i % channels.size()];
        const QString station = QStringLiteral("Soak %1 %2").arg(c.kind, c.name);
        const QString onAirText = QStringLiteral("ON-AIR: ") + station;
        // As a directory window hands a channel over; the main window then
        // shows the player panel.
        main->PlayChannel(c.url, site.url(QStringLiteral("/info.html")), c.name,
                          QStringLiteral("www.soak.example"), station);
        main->panel_palyer()->show();
        main->panel_net_info()->hide();

        QElapsedTimer slot;
        slot.start();
        bool wentOnAir = false;
        QString lastStatus;
        auto watch = [&](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
                QTest::qWait(50);
                const QString s = panel->info_wmp()->text();
                if (s == onAirText)
                    wentOnAir = true;
                if (s != lastStatus && (s == QStringLiteral("Error") || s == QStringLiteral("Media Error")))
                    errors << QStringLiteral("switch %1 (%2): %3").arg(i).arg(c.url, s);
                lastStatus = s;
            }
        };
        watch(interval / 2);
        // Between switches, in turn: FULL SCREEN and back, ZEZ.ivaz and back, STOP.
        switch (i % 4) {
        case 1:
            if (panel->but_wmp_fullscreen()->isEnabled()) {
                panel->but_wmp_fullscreen()->click();
                ++fullScreens;
                watch(interval / 4);
                if (panel->WMP())
                    panel->WMP()->setFullScreen(false);
            }
            break;
        case 2:
            if (panel->but_net_info()->isEnabled()) {
                panel->but_net_info()->click();
                ++netInfos;
                watch(interval / 4);
                main->panel_net_info()->hide();
            }
            break;
        case 3:
            if (panel->but_wmp_stop()->isEnabled()) {
                panel->but_wmp_stop()->click();
                ++stops;
            }
            break;
        default:
            break;
        }
        watch(qMax(0, interval - int(slot.elapsed())));
        onAir += wentOnAir ? 1 : 0;
        ++done;
        if (done % 10 == 0) {
            out() << "soak: " << done << " switches, " << memoryLine() << "\n";
            out().flush();
        }
    }
    if (panel->but_wmp_stop()->isEnabled())
        panel->but_wmp_stop()->click();
    QTest::qWait(500);

    const qint64 rssEnd = residentKiB();
    out() << "soak: at the end " << memoryLine() << "\n";
    const double cpuEnd = cpuSeconds();
    const qint64 msEnd = clock.elapsed();
    const bool judged = rssWarm >= 0;
    if (!judged) {
        // Memory taken during warm-up says nothing about growth.
        rssWarm = rssEnd;
        msWarm = 0;
        cpuWarm = 0;
        out() << "soak: the run ended during warm-up (" << warmUp << " switches): memory not judged\n";
    }
    const double playMinutes = double(msEnd - msWarm) / 60000.0;
    const double cpuPerMinute = playMinutes > 0 ? (cpuEnd - cpuWarm) / playMinutes : 0;
    const double growth = rssWarm > 0 ? 100.0 * double(rssEnd - rssWarm) / double(rssWarm) : 0;

    out() << "soak: " << done << " switches in " << msEnd / 1000 << " s (" << onAir << " on air, " << stops
          << " STOP, " << fullScreens << " FULL SCREEN, " << netInfos << " ZEZ.ivaz)\n";
    out() << "soak: resident after warm-up " << rssWarm / 1024 << " MiB, at the end " << rssEnd / 1024
          << " MiB, growth " << QString::number(growth, 'f', 1) << " %\n";
    out() << "soak: CPU " << QString::number(cpuPerMinute, 'f', 1) << " s per minute of playing ("
          << QString::number(100.0 * cpuPerMinute / 60.0, 'f', 0) << " % of one core)\n";
    for (const QString &e : errors)
        out() << "soak: ERROR " << e << "\n";

    // A run in which nothing played measured nothing.
    const bool ok = errors.isEmpty() && growth <= 10.0 && onAir > 0;
    out() << (ok ? "soak: aim met\n" : "soak: AIM MISSED\n");
    out().flush();
    windows.reset();
    return ok ? 0 : 1;
}
