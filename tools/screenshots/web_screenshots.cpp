// Not a test: the documentation screenshots of the web panels. Serves the demo
// site with the test HTTP server, starts the window set as the program does
// and saves what the screen shows of each window:
//   web_screenshots <demo-site-dir> <out-dir> [plain | guide <page>]
// main-welcome.png (welcome page and advert strip), main-zezivaz.png (the
// ZEZ.ivaz panel with a channel's page), qdeck.png (a Q-DECK window with a
// menu page); with "plain" (every advert off) main-search.png instead; with
// "guide" and a built site (zirko-site's current version) main-guide.png
// instead: the ZEZ.ivaz panel with <page>, a TV channel's guide page
// ("i/<id>.html").
// (run under a display, e.g. scripts/with-test-env.sh)

#include "app/win_main.h"
#include "app/windows.h"
#include "app/zirkoapplication.h"
#include "browser/webbrowser.h"
#include "core/httpget.h"
#include "platform/failure.h"
#include "support/faultserver.h"
#include "web/win_qdeck.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

bool save(QWidget *w, const QString &path)
{
    // The screen's pixels: the web views draw outside the widgets' own grab().
    QTest::qWait(600);
    const QRect r = w->frameGeometry();
    const QPixmap shot = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    std::printf("%s\n", qPrintable(path));
    return shot.save(path);
}

bool waitComplete(WebBrowser *b, const std::function<void()> &start)
{
    QSignalSpy done(b, &WebBrowser::OnDocumentComplete);
    start();
    return done.wait(30000);
}

} // namespace

int main(int argc, char **argv)
{
    ZirkoApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: web_screenshots <demo-site-dir> <out-dir> [plain]\n");
        return 2;
    }
    const QString site = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const bool plain = argc > 3 && QByteArray(argv[3]) == "plain";
    const bool guide = argc > 4 && QByteArray(argv[3]) == "guide";

    QTemporaryDir dir;
    for (const char *d : {"config", "db", "plug-ins", "data", "cache"})
        QDir(dir.path()).mkpath(QString::fromLatin1(d));
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(dir.path()).filePath(QStringLiteral("cache")).toUtf8());
    QDir::setCurrent(dir.path());

    FaultServer server;
    server.serveDirectory(site);
    if (plain) {
        FaultServer::Route cfg;
        cfg.file = QFileInfo(site + QStringLiteral("/../site-plain/cfg_net.ini")).absoluteFilePath();
        cfg.contentType = "text/plain";
        server.setRoute(QStringLiteral("/cfg_net.ini"), cfg);
    }
    qputenv("ZIRKO_HOSTS", server.hostPort().toUtf8());

    ZirkoWindows windows;
    Tform_main *main = windows.form_main;
    QSignalSpy welcome(main->ad_exe_welcome(), &WebBrowser::OnDocumentComplete);
    QSignalSpy strip(main->ad_exe_main(), &WebBrowser::OnDocumentComplete);
    main->show();
    main->move(40, 40);
    if (!QTest::qWaitFor(
            [&] { return !welcome.isEmpty() && !strip.isEmpty() && !main->test_version()->isRunning(); },
            30000))
        return 1;
    // One more round once the file is surely on disk, as a later page would do.
    if (!waitComplete(main->ad_exe_main(), [&] { main->FormShow(); }))
        return 1;
    if (plain)
        return save(main, out + QStringLiteral("/main-search.png")) ? 0 : 1;
    if (!guide && !save(main, out + QStringLiteral("/main-welcome.png")))
        return 1;

    const QString info = server.url(guide ? QLatin1Char('/') + QString::fromLocal8Bit(argv[4])
                                          : QStringLiteral("/net_info/R02.html"));
    main->panel_palyer()->show();
    main->panel_ad_exe_welcome()->hide();
    main->panel_net_info()->show();
    main->panel_net_info()->setPageUrl(info);
    if (!waitComplete(main->web_net_info(), [&] { main->web_net_info()->Navigate(info); }))
        return 1;
    if (guide) {
        // The page's script fills the guide once the document is complete.
        QTest::qWait(1000);
        return save(main, out + QStringLiteral("/main-guide.png")) ? 0 : 1;
    }
    if (!save(main, out + QStringLiteral("/main-zezivaz.png")))
        return 1;

    main->but_qdeckClick();
    auto *portal = main->findChild<Tform_qdeck *>();
    if (!portal || !QTest::qWaitFor([&] { return !portal->panel_hide_qdeck()->isVisible(); }, 30000))
        return 1;
    portal->move(500, 40);
    if (!waitComplete(portal->web_qdeck(), [&] { portal->menuItemClick(portal->pop_but_news()); }))
        return 1;
    // The adverts may not come; the picture is taken either way.
    (void)QTest::qWaitFor([&] { return !portal->panel_hide_ad_exe_qdeck()->isVisible(); }, 10000);
    return save(portal, out + QStringLiteral("/qdeck.png")) ? 0 : 1;
}
