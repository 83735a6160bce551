// Takes the documentation screenshots of the new-version window in the middle
// of an installer download and of the about window after its configuration
// download, both against the test HTTP server:
//   update_screenshot <out-dir>
// writes <out-dir>/version-downloading.png and <out-dir>/about.png.
// (run under a display, e.g. scripts/with-test-env.sh)

#include "core/httpget.h"
#include "support/faultserver.h"
#include "update/downloadbar.h"
#include "update/win_about.h"
#include "update/win_version.h"
#include "widgets/flatbutton.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Keeps events running while it polls, and returns as soon as the condition holds; false means
// that 20 seconds went by without it.
bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 20000);
}

// grab() renders the widget itself, so windows lying over it do not show in the picture.
bool shoot(QWidget *w, const QString &path)
{
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: update_screenshot <out-dir>\n");
        return 2;
    }
    // Resolved against the caller's folder, before setCurrent() moves to the temporary one.
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir::setCurrent(dir.path());

    FaultServer server;
    qputenv("ZIRKO_HOSTS", server.hostPort().toUtf8());
    server.setRoute(QStringLiteral("/cfg_net.ini"),
                    FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.9.0\nv_beta=4.2.0.1\n", "text/plain"));
    // 4 MiB in pieces of 64 KiB makes 64 pieces; at one every 50 ms the download lasts about 3.2
    // seconds, long enough to be caught halfway.
    FaultServer::Route installer = FaultServer::Route::ok(QByteArray(4 << 20, 'Z'));
    installer.dripBytes = 64 * 1024;
    installer.dripIntervalMs = 50;
    server.setRoute(QStringLiteral("/ZIRKO.exe"), installer);

    Tform_version version;
    version.show();
    if (!QTest::qWaitForWindowExposed(&version) ||
        !waitFor([&] { return !version.test_version()->isRunning(); }))
        return 1;
    const QString file = dir.filePath(QStringLiteral("ZIRKO.exe"));
    // Answers the save dialog without a user. The zero timer fires only once exec() runs its event
    // loop, so the file is chosen while the dialog is open. Qt's own dialog is used because a
    // native one may not follow selectFile(). The cast is needed because accept() is protected in
    // QFileDialog but public in QDialog.
    Tform_version::setSaveDialogRunner([&](QFileDialog &d) {
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        QTimer::singleShot(0, &d, [&] {
            d.selectFile(file);
            static_cast<QDialog &>(d).accept();
        });
        return d.exec();
    });
    version.but_download()->click();
    // A download that stops early ends the wait too, instead of using up the full 20 seconds. At
    // the rate above, 40 percent is reached after 26 pieces, about 1.3 seconds.
    if (!waitFor([&] { return version.progress()->percent() >= 40 || !version.get_download()->isRunning(); }))
        return 1;
    if (!shoot(&version, out.filePath(QStringLiteral("version-downloading.png"))))
        return 1;
    // The picture is taken, so the rest of the installer is not waited for.
    version.get_download()->abort();
    version.hide();

    Tform_about about;
    about.show();
    if (!QTest::qWaitForWindowExposed(&about) || !waitFor([&] { return !about.test_version()->isRunning(); }))
        return 1;
    QTest::qWait(100);
    return shoot(&about, out.filePath(QStringLiteral("about.png"))) ? 0 : 1;
}
