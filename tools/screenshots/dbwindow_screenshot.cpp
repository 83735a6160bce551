// Takes the screenshot of a loaded radio directory for the documentation: the
// list file is served by the test HTTP server, downloaded by the window as the
// user's click would, a row is clicked, and the window is saved as a PNG.
//   dbwindow_screenshot <list.db> <out.png> [initial|downloading|failed|filtered:WORDS]
// The optional state takes the picture earlier: before the download, in the
// middle of a slow one, or after a failed one; or later, after WORDS were
// typed into the list (and so into the filter box).
// (run under a display, e.g. scripts/with-test-env.sh)

#include "app/zirkoapplication.h"
#include "core/channellist.h"
#include "core/httpget.h"
#include "directories/channellistview.h"
#include "directories/win_db_radio.h"
#include "platform/failure.h"
#include "support/faultserver.h"
#include "widgets/flatbutton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    ZirkoApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(
            stderr,
            "usage: dbwindow_screenshot <list.db> <out.png> [initial|downloading|failed|filtered:WORDS]\n");
        return 2;
    }
    const QString list = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("db"));
    QDir::setCurrent(dir.path());

    FaultServer server;
    const QString state = argc == 4 ? QString::fromLatin1(argv[3]) : QString();
    FaultServer::Route route;
    route.file = list;
    if (state == QLatin1String("downloading")) {
        route.dripBytes = 663;
        route.dripIntervalMs = 100;
    } else if (state == QLatin1String("failed")) {
        route = FaultServer::Route::error(500, "failed\n");
    }
    server.setRoute(QStringLiteral("/db_radio_net.db"), route);

    Tform_db_radio w;
    w.get_db()->setURL(server.url(QStringLiteral("/db_radio_net.db")));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w); // a window manager may not be there
    if (state == QLatin1String("initial"))
        return w.grab().save(out) ? 0 : 1;
    QTest::mouseClick(w.info_download(), Qt::LeftButton);
    if (state == QLatin1String("downloading")) {
        QTest::qWait(1500);
        return w.grab().save(out) ? 0 : 1;
    }
    QElapsedTimer t;
    t.start();
    while (w.get_db()->isRunning() && t.elapsed() < 20000)
        QTest::qWait(20);
    if (state == QLatin1String("failed"))
        return w.grab().save(out) ? 0 : 1;
    if (w.model()->rowCount() == 0) {
        std::fprintf(stderr, "the list did not load\n");
        return 1;
    }
    const QString filteredPrefix = QStringLiteral("filtered:");
    if (state.startsWith(filteredPrefix)) {
        w.db()->setFocus();
        QTest::keyClicks(w.db(), state.mid(filteredPrefix.size()));
        if (w.model()->rowCount() == 0) {
            std::fprintf(stderr, "the filter left no row\n");
            return 1;
        }
    }
    const int row = qMin(3, w.model()->rowCount() - 1);
    const QRect r = w.db()->visualRect(w.model()->index(row, ChannelRecord::station_name));
    QTest::mouseClick(w.db()->viewport(), Qt::LeftButton, {}, r.center());
    w.db()->setFocus();
    QTest::qWait(200);
    if (!w.grab().save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %d channels\n", qPrintable(out), w.model()->rowCount());
    return 0;
}
