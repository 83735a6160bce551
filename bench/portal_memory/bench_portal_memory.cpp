// Memory of the portal window: the proportional set size of this process and
// its web engine helpers (Pss from /proc/<pid>/smaps_rollup, see
// ProcessMemory) after each of a number of open/close cycles of a portal
// window, as the main window's Q-DECK button makes them: a new window owned by
// a host window, shown until its start page and advert have loaded and been
// painted, then closed with its "X".
//
// Printed per cycle: the tree's Pss once the closed window has had time to go,
// the growth over the cycle before, the portal windows still alive and the
// processes in the tree; at the end the mean growth per cycle after the first
// (the first cycle starts the web engine). Aim: at most 2 MiB per cycle.
//
// The demo site is served by the tests' page server on 127.0.0.1; the browser
// profile and the working folder are private and temporary. Needs an X display
// (run it through scripts/with-test-env.sh).
//   bench_portal_memory [cycles]        (default 20)

#include "app/zirkoapplication.h"
#include "browser/webbrowser.h"
#include "support/faultserver.h"
#include "support/processmemory.h"
#include "web/win_qdeck.h"
#include "widgets/glowglyph.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

// The time a shown window is left to paint its pages, and the time a closed
// one is left for its pages and helper processes to end.
constexpr int kShownMs = 1000;
constexpr int kSettleMs = 2000;

double mib(qint64 kib)
{
    return kib / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program's main() does: the allocator's arenas decide what freed
    // memory is kept.
    mallopt(M_ARENA_MAX, 2);
    if (getuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral("work/config"))) {
        fprintf(stderr, "bench_portal_memory: no temporary folder\n");
        return 1;
    }
    // A private browser profile, as a first run of the program has.
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());

    ZirkoApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const int cycles = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    QTextStream out(stdout);

    FaultServer server;
    if (!server.isListening()) {
        fprintf(stderr, "bench_portal_memory: no page server\n");
        return 1;
    }
    server.serveDirectory(QStringLiteral(DEMO_SITE));
    qputenv("ZIRKO_HOSTS", server.hostPort().toUtf8());
    // The demo configuration: every portal button and menu item and the advert on.
    QDir::setCurrent(QDir(home.path()).filePath(QStringLiteral("work")));
    QFile::copy(QStringLiteral(DEMO_SITE "/cfg_net.ini"), QStringLiteral("config/cfg_net.ini"));

    // Stands in for the main window, which owns every portal window.
    QWidget host;
    const qint64 self = QCoreApplication::applicationPid();
    out << QStringLiteral("Portal window open/close cycles, Pss of the process tree (%1; %2):\n")
               .arg(WebBrowser::drawsInSoftware() ? QStringLiteral("pages drawn in software")
                                                  : QStringLiteral("pages drawn through OpenGL"))
               .arg(QStringLiteral("%1 cycles").arg(cycles));
    out << QStringLiteral("  before       %1 MiB\n").arg(mib(ProcessMemory::treePss(self)), 7, 'f', 1);
    out.flush();

    QList<qint64> pss;
    for (int i = 0; i < cycles; ++i) {
        QPointer<Tform_qdeck> portal = new Tform_qdeck(&host);
        QSignalSpy page(portal->web_qdeck(), &WebBrowser::OnDocumentComplete);
        QSignalSpy advert(portal->ad_exe_qdeck(), &WebBrowser::OnDocumentComplete);
        portal->show();
        if (!QTest::qWaitFor([&] { return !page.isEmpty() && !advert.isEmpty(); }, 60000)) {
            fprintf(stderr, "bench_portal_memory: cycle %d: the portal's pages did not load\n", i + 1);
            return 1;
        }
        QTest::qWait(kShownMs);
        QTest::mouseClick(portal->exitGlyph(), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return portal.isNull(); }, 5000);
        QTest::qWait(kSettleMs);

        pss << ProcessMemory::treePss(self);
        const qint64 growth = i > 0 ? pss.at(i) - pss.at(i - 1) : 0;
        out << QStringLiteral("  cycle %1  %2 MiB  %3 MiB  portal windows alive %4  processes %5\n")
                   .arg(i + 1, 3)
                   .arg(mib(pss.at(i)), 7, 'f', 1)
                   .arg(i > 0 ? QStringLiteral("%1").arg(mib(growth), 6, 'f', 2, QLatin1Char(' '))
                              : QStringLiteral("     -"))
                   .arg(host.findChildren<Tform_qdeck *>().size())
                   .arg(ProcessMemory::processTree(self).size());
        out.flush();
    }

    QList<qint64> steps;
    for (int i = 1; i < pss.size(); ++i)
        steps << pss.at(i) - pss.at(i - 1);
    std::sort(steps.begin(), steps.end());
    out << QStringLiteral("Growth per cycle after the first: mean %1 MiB, median %2 MiB, largest %3 MiB "
                          "(aim: at most 2.0 MiB)\n")
               .arg(mib(pss.last() - pss.first()) / (pss.size() - 1), 0, 'f', 2)
               .arg(mib(steps.at(steps.size() / 2)), 0, 'f', 2)
               .arg(mib(steps.last()), 0, 'f', 2);
    return 0;
}
