// zirko-demo-player: the media player in a small window.
//
//   zirko-demo-player URL
//   zirko-demo-player --media DIR [--play hls|radio|webcam|mp3|asx]
//   options: --grab FILE.png --after MS   save the window's picture, then quit
//            --fullscreen-after MS         go full screen after MS
//            --quit-after MS
//            --separate-contexts           GL contexts not shared between windows
//            --show-after MS               start playing with the window hidden
// DIR is filled by scripts/make-test-media.sh when it has no media yet, and
// served from 127.0.0.1 (needs the tests to be built). When the stream comes
// on the air, "player at X,Y WxH" tells where the picture lies in the window.
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#ifdef ZIRKO_DEMO_SERVER
#include "support/mediaserver.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

// The order of the steps matters: the GL attribute comes before the application object, the test
// server before the URL is chosen, and the signal connections before playback starts. The delayed
// actions are then queued as single-shot timers, which begin to fire once exec() runs.
int main(int argc, char **argv)
{
    // Lets the picture move into its full-screen window without a new GL
    // context. --separate-contexts leaves it off, as a program may.
    bool separate = false;
    // The arguments are searched by hand because Qt wants AA_ShareOpenGLContexts set before the
    // application object exists, while the parser below needs that object. The parser still
    // declares the option, or process() would reject it as unknown.
    for (int i = 1; i < argc; ++i)
        separate = separate || qstrcmp(argv[i], "--separate-contexts") == 0;
    if (!separate)
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zirko-demo-player"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Stream to play"));
    // Only "play" and "after" have defaults, so their values can be read without isSet(); the
    // other options do nothing unless given.
    parser.addOptions({{"media", "Serve the test media in <dir>", "dir"},
                       {"play", "hls, radio, webcam, mp3 or asx (with --media)", "name", "hls"},
                       {"grab", "Save the window's picture to <file>", "file"},
                       {"after", "Milliseconds before --grab", "ms", "4000"},
                       {"fullscreen-after", "Go full screen after <ms>", "ms"},
                       {"quit-after", "Quit after <ms>", "ms"},
                       {"separate-contexts", "Don't share GL contexts between windows"},
                       {"show-after", "Show the window only after <ms> (playback starts hidden)", "ms"}});
    // Ends the program itself on --help or an unknown option, so nothing below has to handle
    // either.
    parser.process(app);

    // Empty when no address was given. With --media, the block below replaces whatever was given
    // here.
    QString url = parser.positionalArguments().value(0);
#ifdef ZIRKO_DEMO_SERVER
    // Declared outside the block so that it keeps serving until exec() returns, and before the
    // window so that the player is destroyed first.
    std::unique_ptr<MediaServer> server;
    if (parser.isSet("media")) {
        const QString dir = QFileInfo(parser.value("media")).absoluteFilePath();
        // The playlist stands for the whole media set: when it exists the script is not run,
        // whatever else the folder holds.
        if (!QFileInfo::exists(dir + "/hls/index.m3u8")) {
            const QString script = qEnvironmentVariable("ZIRKO_SOURCE_DIR", ZIRKO_SOURCE_DIR_DEFAULT) +
                                   QStringLiteral("/scripts/make-test-media.sh");
            // Blocks until the script ends. A script that cannot be started or crashes gives a
            // negative result, so the test against 0 covers those cases too.
            if (QProcess::execute(script, {dir}) != 0) {
                std::fprintf(stderr, "could not make the test media in %s\n", qPrintable(dir));
                return 1;
            }
        }
        server = std::make_unique<MediaServer>(dir);
        if (!server->start())
            return 1;
        const QString live = server->url("/radio/live.mp3");
        // Written after start() because it contains the server's own address, and on each run
        // because an older copy could name another one. The file is closed at the end of this
        // block, before the player is given the URL.
        QFile asx(dir + "/demo.asx");
        if (asx.open(QIODevice::WriteOnly))
            asx.write("<asx version=\"3.0\"><entry><ref href=\"" + live.toUtf8() + "\"/></entry></asx>\n");
        const QString name = parser.value("play");
        // An unknown name falls through to the HLS stream.
        url = name == "radio"    ? live
              : name == "webcam" ? server->url("/cam/webcam.mjpg")
              : name == "mp3"    ? server->url("/speech.mp3")
              : name == "asx"    ? server->url("/demo.asx")
                                 : server->url("/hls/index.m3u8");
        std::printf("serving %s on %s\n", qPrintable(dir), qPrintable(server->url("/")));
    }
#endif
    // showHelp() exits with status 1 and does not return. A build without the demo server also
    // ends here when only --media is given, since the option is parsed but sets no URL.
    if (url.isEmpty()) {
        parser.showHelp(1);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("ZIRKO! demo player"));
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new QWidget;
    // The panel has no layout, so the player's geometry is set by hand to the same 335 by 281 and
    // must change with it.
    panel->setFixedSize(335, 281);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    panel->setPalette(pal);
    auto *player = new MediaPlayer(panel);
    player->setGeometry(0, 0, 335, 281);
    auto *status = new QLabel(QStringLiteral("< --- >"));
    auto *title = new QLabel;
    layout->addWidget(panel);
    layout->addWidget(status);
    layout->addWidget(title);

    // The flush lets a program reading through a pipe see each event at once. It also pushes out
    // the position line printed just before "ON-AIR".
    auto show = [status](const QString &text) {
        status->setText(text);
        std::printf("event: %s\n", qPrintable(text));
        std::fflush(stdout);
    };
    // Connected before setURL(), so that even the first events of the stream are shown.
    PlayerState *events = player->playerState();
    QObject::connect(events, &PlayerState::OnOpenStateChange,
                     [=](int s) { show(QStringLiteral("Connection (%1)").arg(s)); });
    QObject::connect(events, &PlayerState::OnBuffering,
                     [=](bool start) { show(start ? "Buffering" : "Buffering (end)"); });
    QObject::connect(events, &PlayerState::OnMediaChange, [=] {
        // Where the picture lies in the window, for screenshots taken from outside.
        const QPoint at = player->mapTo(player->window(), QPoint(0, 0));
        std::printf("player at %d,%d %dx%d\n", at.x(), at.y(), player->width(), player->height());
        show("ON-AIR");
    });
    QObject::connect(events, &PlayerState::OnPlayerReconnect, [=] { show("Reconnect"); });
    QObject::connect(events, &PlayerState::OnDisconnect,
                     [=](int r) { show(QStringLiteral("Disconnect (%1)").arg(r)); });
    QObject::connect(events, &PlayerState::OnError, [=] { show("Error"); });
    QObject::connect(events, &PlayerState::OnMediaError, [=] { show("Media Error"); });
    QObject::connect(events, &PlayerState::titleChanged, title, &QLabel::setText);

    // Playback starts below in either case; only the showing of the window waits.
    if (parser.isSet("show-after"))
        QTimer::singleShot(parser.value("show-after").toInt(), &window, &QWidget::show);
    else
        window.show();
    std::printf("%s playing %s\n", qPrintable(player->versionInfo()), qPrintable(url));
    player->setURL(url);

    if (parser.isSet("fullscreen-after"))
        QTimer::singleShot(parser.value("fullscreen-after").toInt(), player,
                           [player] { player->setFullScreen(true); });
    if (parser.isSet("grab")) {
        const QString file = parser.value("grab");
        // The delay counts from here, not from the moment the stream comes on the air. The window
        // is chosen when the timer fires: with --fullscreen-after 2000 and the default 4000, the
        // full-screen window is taken. The program quits even if saving fails, so the printed line
        // is what tells the result.
        QTimer::singleShot(parser.value("after").toInt(), &window, [&window, player, file] {
            QWidget *w = player->fullScreen() ? player->fullScreenWindow() : &window;
            const bool ok = w->grab().save(file);
            std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(file));
            QApplication::quit();
        });
    }
    // Runs independently of --grab: with --quit-after 3000 and the default 4000, the program ends
    // before a picture is saved.
    if (parser.isSet("quit-after"))
        QTimer::singleShot(parser.value("quit-after").toInt(), &app, &QApplication::quit);
    return app.exec();
}
