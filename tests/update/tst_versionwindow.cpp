// The new-version window against a real HTTP server on 127.0.0.1: its version
// labels, the installer download through the save dialog with its states
// (Offer, Downloading, Done, Failed), what a failed download leaves on disk,
// and the percentages of its progress bar.

#include "core/httpget.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/showntext.h"
#include "support/testmain.h"
#include "update/downloadbar.h"
#include "update/win_version.h"
#include "widgets/artlabel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// Lets a Route be stored in the data table of failedDownload_data() and fetched back by type; the
// declaration has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(FaultServer::Route)

namespace {

const QString kInstallerPath = QStringLiteral("/ZIRKO.exe");
const QString kConfigPath = QStringLiteral("/cfg_net.ini");

// Gives a repeatable body whose bytes depend on their position: byte 1 is 131, and byte 7 is 917 +
// 1 = 918, of which the low eight bits are 150. The i / 7 term shifts the pattern from one
// 256-byte stretch to the next, so a lost or repeated 16 KiB piece makes the comparison with the
// saved file fail.
QByteArray installerBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 7) & 0xFF);
    return b;
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each
// data row, so a row starts with its own folder, cleared routes and zeroed counters. The tests set
// a route, show the window with shownWindow(), install an answer with answerSaveDialog(), click
// the button and then check the window, the folder and the requests the server saw.
class TestVersionWindow : public QObject
{
    Q_OBJECT

    FaultServer m_server;
    // Made anew by init() and removed by cleanup(). It holds the saved folder, and target() and
    // savedFolder() need it to exist.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    FailureRecorder m_failures;
    // Questions the save dialog asked (a box over it), answered "No".
    int m_questions = 0;
    // How often the window ran the save dialog through the installed runner; init() sets it back
    // to zero.
    int m_dialogs = 0;

    QString target() const { return m_dir->filePath(QStringLiteral("saved/ZIRKO.exe")); }
    // Hidden files are listed too, so a temporary file left beside the installer shows up even if
    // its name starts with a dot.
    QStringList savedFolder() const
    {
        return QDir(m_dir->filePath(QStringLiteral("saved"))).entryList(QDir::Files | QDir::Hidden);
    }

    // The user's answer to the save dialog: the file path, or cancel when
    // empty. Qt's own dialog is opened and answered through its slots.
    void answerSaveDialog(const QString &path)
    {
        // The runner is called later, when the button is clicked, so path is captured by value. It
        // stays installed until cleanup() takes it out.
        Tform_version::setSaveDialogRunner([this, path](QFileDialog &d) {
            ++m_dialogs;
            // The answer works on Qt's own dialog widgets, and an overwrite question must be a
            // QMessageBox that this program can find; a native dialog would offer neither.
            d.setOption(QFileDialog::DontUseNativeDialog, true);
            // d.exec() blocks, so the answer is queued before it and runs as soon as the dialog's
            // event loop turns. With d as the context object, the call is dropped if the dialog is
            // gone first.
            QTimer::singleShot(0, &d, [this, &d, path] {
                QTimer *questions = new QTimer(&d);
                // A question opened by accept() runs its own nested event loop, and accept()
                // doesn't return until it is closed. This timer keeps ticking inside that loop: it
                // counts the box, rejects it, and rejects the dialog as well so that exec() can
                // return. It must therefore be started before accept().
                connect(questions, &QTimer::timeout, this, [this, &d] {
                    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                        ++m_questions;
                        box->reject();
                        d.reject();
                    }
                });
                questions->start(20);
                if (path.isEmpty()) {
                    d.reject();
                } else {
                    d.selectFile(path);
                    // accept() is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so the file dialog's own checks still run.
                    static_cast<QDialog &>(d).accept();
                }
            });
            return d.exec();
        });
    }

    std::unique_ptr<Tform_version> shownWindow()
    {
        auto w = std::make_unique<Tform_version>();
        showAndWaitForConfig(w.get());
        return w;
    }

    // The spies are set up before show(), because showing the window starts the configuration
    // download. One of the two signals must arrive exactly once, so a failed download ends the
    // wait as well as a successful one. A failed check returns from this helper only, not from the
    // test that called it.
    static void showAndWaitForConfig(Tform_version *w)
    {
        QSignalSpy done(w->test_version(), &THTTPGet::OnDoneFile);
        QSignalSpy failed(w->test_version(), &THTTPGet::OnError);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(done.size() + failed.size() == 1, 20000);
    }

    // Waits for the installer transfer, which is a different THTTPGet from the configuration one.
    // The wait keeps the event loop running, so the window's slots are called meanwhile. Success
    // and failure both end it.
    static void waitForDownloadEnd(Tform_version *w)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->get_download()->isRunning(), 20000);
    }

    // The window must be on screen: isVisible() is false for any child of a hidden window.
    static void verifyOffer(Tform_version *w)
    {
        QVERIFY(w->but_download()->isEnabled());
        QCOMPARE(w->but_download()->text(), QStringLiteral("DOWNLOAD NEW VERSION"));
        QVERIFY(w->but_exit()->isEnabled());
        QVERIFY(w->progress()->isVisible());
        QCOMPARE(w->progress()->text(), QStringLiteral("DOWNLOAD 0%"));
    }

    // The final states: the button disabled with its caption, the bar hidden,
    // the exit glyph usable.
    static void verifyFinal(Tform_version *w, const QString &caption)
    {
        QCOMPARE(w->but_download()->text(), caption);
        QVERIFY(!w->but_download()->isEnabled());
        QVERIFY(!w->progress()->isVisible());
        QVERIFY(w->but_exit()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Set before the settings are asked for the host. The comparison below makes sure
        // downloads go to the local server before any test starts one.
        qputenv("ZIRKO_HOSTS", m_server.hostPort().toUtf8());
        QCOMPARE(Settings::instance().host(Settings::Role::Download), m_server.hostPort());
        m_oldCwd = QDir::currentPath();
        m_failures.install();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("saved")));
        // Relative paths used by the code under test now end up in the temporary folder, not in
        // the directory the tests were started from.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_server.clearRoutes();
        m_server.clearRequests();
        m_failures.clear();
        m_questions = 0;
        m_dialogs = 0;
        // A working configuration is the default, since each showing asks for it. It has to follow
        // clearRoutes(); tests that need another answer replace it before showing the window.
        m_server.setRoute(kConfigPath, FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.9.0\n"));
    }

    void cleanup()
    {
        // The runner holds a pointer to this object and the path of the finished test, so it must
        // not carry over into the next one.
        Tform_version::setSaveDialogRunner(nullptr);
        QVERIFY(m_failures.isEmpty());
        // The working directory is left before the folder is deleted, as some systems refuse to
        // remove a current directory.
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    void createdInOffer()
    {
        Tform_version w;
        QCOMPARE(w.header()->title()->text(), QStringLiteral("NEW VERSION"));
        QCOMPARE(w.clientSize(), QSize(485, 407));
        QCOMPARE(w.but_exit()->toolTip(), QStringLiteral("Exit"));
        const QStringList texts = {w.txt_1()->text(), w.txt_2()->text(), w.txt_3()->text(), w.txt_4()->text(),
                                   w.txt_5()->text()};
        QCOMPARE(texts,
                 (QStringList{"Now available new version of ZIRKO!", "We recomend to install new version.",
                              "Your version can work incorrectly.", "After download, turn off the ZIRKO!",
                              "and then run instalator of new version."}));
        QCOMPARE(w.txt_ver_you()->text(), QStringLiteral("Version:"));
        QCOMPARE(w.txt_ver_stabile_online()->text(), QStringLiteral("Stabile version on-line:"));
        // Before a configuration has arrived, even the running version is a placeholder.
        QCOMPARE(w.info_ver_you()->text(), QStringLiteral("X.X.X"));
        QCOMPARE(w.info_ver_stabile_online()->text(), QStringLiteral("X.X.X"));
        QCOMPARE(w.get_download()->URL(), m_server.url(kInstallerPath));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        verifyOffer(&w);
        // Nothing is downloaded before the user asks.
        QCOMPARE(m_server.requestCount(kInstallerPath), 0);
    }

    // "X.X.X" until this window's first successful configuration download,
    // then the latest successful one's values; a failed one changes nothing.
    void versionLabelsFollowTheWindowsOwnDownloads()
    {
        m_server.setRoute(kConfigPath, FaultServer::Route::error(404, "gone\n"));
        auto w = shownWindow();
        QCOMPARE(w->info_ver_you()->text(), QStringLiteral("X.X.X"));
        QCOMPARE(w->info_ver_stabile_online()->text(), QStringLiteral("X.X.X"));

        // show() does nothing on a visible window, so each round hides it first to get a new
        // download. The four rounds, failed ones included, add up to the four requests counted at
        // the end.
        w->hide();
        m_server.setRoute(kConfigPath, FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.10.2\n"));
        showAndWaitForConfig(w.get());
        QCOMPARE(w->info_ver_you()->text(), QStringLiteral(PROJECT_VERSION_TEXT));
        QCOMPARE(w->info_ver_stabile_online()->text(), QStringLiteral("4.1.10.2"));

        w->hide();
        m_server.setRoute(kConfigPath, FaultServer::Route::error(500, "down\n"));
        showAndWaitForConfig(w.get());
        QCOMPARE(w->info_ver_stabile_online()->text(), QStringLiteral("4.1.10.2"));

        w->hide();
        m_server.setRoute(kConfigPath, FaultServer::Route::ok("[SYSTEM]\nv_beta=4.2.0.0\n"));
        showAndWaitForConfig(w.get());
        QCOMPARE(w->info_ver_stabile_online()->text(), QStringLiteral("X.X.X"));
        QCOMPARE(m_server.requestCount(kConfigPath), 4);
    }

    // Confirming a file: Downloading (the window cannot be left), the bar
    // counting up to 100 %, then Done with the file replaced in place without
    // a question and never made executable; a later showing stays Done.
    // The online version comes from a downloaded file: markup in it is shown
    // as the text it is, on the label and in its tool tip.
    void downloadedVersionShownAsText_data()
    {
        QTest::addColumn<QString>("value");
        for (const QString &t : markupTexts())
            QTest::newRow(qPrintable(t)) << t;
    }
    void downloadedVersionShownAsText()
    {
        QFETCH(QString, value);
        m_server.setRoute(kConfigPath,
                          FaultServer::Route::ok("[SYSTEM]\nv_stabile=" + value.toUtf8() + "\n"));
        auto w = shownWindow();
        const QLabel *l = w->info_ver_stabile_online();
        // Spaces at the ends are ignored here, since reading the ini value may drop them; the two
        // checks below compare with the label's own text exactly.
        QCOMPARE(l->text().trimmed(), value.trimmed());
        QCOMPARE(labelShows(l), l->text());
        QCOMPARE(toolTipShows(l->toolTip()), l->text());
    }

    void confirmedDownloadReplacesTheFile()
    {
        const QByteArray body = installerBytes(300 * 1024);
        FaultServer::Route route = FaultServer::Route::ok(body);
        // 300 KiB in pieces of 16 KiB is 19 pieces, about 285 ms at 15 ms each. That leaves time
        // to check the Downloading state and gives several progress reports.
        route.dripBytes = 16 * 1024;
        route.dripIntervalMs = 15;
        m_server.setRoute(kInstallerPath, route);
        writeFile(target(), "an older installer");
        QVERIFY(QFile::setPermissions(target(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        auto w = shownWindow();
        QList<int> percents;
        // Queued, so the percentage is read after the window's own slot has handled the same
        // signal. Several calls may read the same value, which is why the list only has to be
        // non-decreasing.
        connect(
            w->get_download(), &THTTPGet::OnProgress, this, [&] { percents << w->progress()->percent(); },
            Qt::QueuedConnection);
        answerSaveDialog(target());
        // click() returns only after the dialog has been answered, so the counters and the
        // Downloading state can be checked at once.
        w->but_download()->click();

        QCOMPARE(m_dialogs, 1);
        QCOMPARE(m_questions, 0);
        QVERIFY(w->get_download()->isRunning());
        QCOMPARE(w->get_download()->FileName(), target());
        QCOMPARE(w->but_download()->text(), QStringLiteral("DOWNLOAD..."));
        QVERIFY(!w->but_download()->isEnabled());
        QVERIFY(!w->but_exit()->isEnabled());
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());

        waitForDownloadEnd(w.get());
        // Lets the queued progress calls that are still waiting arrive before the list is checked.
        QTest::qWait(20);
        verifyFinal(w.get(), QStringLiteral("DONE"));
        QVERIFY(percents.size() >= 2);
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(w->progress()->text(), QStringLiteral("DOWNLOAD 100%"));

        QCOMPARE(readAll(target()), body);
        QCOMPARE(savedFolder(), QStringList{QStringLiteral("ZIRKO.exe")});
        const QFileDevice::Permissions exec =
            QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser;
        // The old file had no execute permission, so any bit found here would have come from the
        // download.
        QCOMPARE(QFile::permissions(target()) & exec, QFileDevice::Permissions());

        const QList<FaultServer::Request> requests = m_server.requests();
        const auto installer =
            std::find_if(requests.begin(), requests.end(),
                         [](const FaultServer::Request &r) { return r.path == "/ZIRKO.exe"; });
        QVERIFY(installer != requests.end());
        QCOMPARE(installer->header("Accept"), QByteArray("ZIRKO.exe"));
        QCOMPARE(installer->header("User-Agent"), QByteArray("UtilMind HTTPGet"));

        // Closing works again; a second offer in the same run shows Done.
        QVERIFY(w->close());
        // The showing fetches the configuration again but not the installer, whose request count
        // stays at 1.
        showAndWaitForConfig(w.get());
        verifyFinal(w.get(), QStringLiteral("DONE"));
        QCOMPARE(m_server.requestCount(kInstallerPath), 1);
    }

    void cancelledDialogKeepsTheOffer()
    {
        m_server.setRoute(kInstallerPath, FaultServer::Route::ok(installerBytes(1000)));
        auto w = shownWindow();
        answerSaveDialog(QString());
        w->but_download()->click();
        QCOMPARE(m_dialogs, 1);
        QVERIFY(!w->get_download()->isRunning());
        verifyOffer(w.get());
        // Gives a request started by mistake time to reach the server before the count is taken.
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(kInstallerPath), 0);
        QVERIFY(savedFolder().isEmpty());
    }

    void failedDownload_data()
    {
        QTest::addColumn<FaultServer::Route>("route");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("percentAtMost");

        const QByteArray body = installerBytes(64 * 1024);
        FaultServer::Route shortBody = FaultServer::Route::ok(body);
        // The server announces 128 KiB and sends 64 KiB, so the bar can reach 50 % at most before
        // the transfer fails.
        shortBody.announcedLength = body.size() * 2;
        QTest::newRow("short body") << shortBody << false << 50;

        FaultServer::Route stall = FaultServer::Route::ok(body);
        stall.stallAfterHeaders = true;
        QTest::newRow("stall") << stall << false << 0;

        QTest::newRow("404") << FaultServer::Route::error(404, "not here\n") << false << 0;
        // The route is only a filler: the test points the download at a closed port, so this
        // server never gets the request.
        QTest::newRow("refused") << FaultServer::Route() << true << 0;

        // Without a length no share can be shown, and the body fails the
        // transfer as soon as it comes.
        FaultServer::Route noLength = FaultServer::Route::ok(body);
        noLength.omitLength = true;
        QTest::newRow("no length") << noLength << false << 0;
    }

    // Failed: ERROR SERVER, the file that was there untouched, no temporary
    // file left; a later showing stays Failed.
    void failedDownload()
    {
        QFETCH(FaultServer::Route, route);
        QFETCH(bool, refused);
        QFETCH(int, percentAtMost);
        m_server.setRoute(kInstallerPath, route);
        writeFile(target(), "the installer saved before");

        auto w = shownWindow();
        if (refused)
            w->get_download()->setURL(
                QStringLiteral("http://127.0.0.1:%1/ZIRKO.exe").arg(FaultServer::closedPort()));
        // Both limits lie below the 20 s of waitForDownloadEnd(), so the stalled row fails by
        // timeout and not by the test giving up.
        w->get_download()->setTimeouts(5000, 1500);
        answerSaveDialog(target());
        w->but_download()->click();
        QCOMPARE(w->but_download()->text(), QStringLiteral("DOWNLOAD..."));
        waitForDownloadEnd(w.get());
        QTest::qWait(20);

        verifyFinal(w.get(), QStringLiteral("ERROR SERVER"));
        QVERIFY(w->progress()->percent() <= percentAtMost);
        QCOMPARE(readAll(target()), QByteArray("the installer saved before"));
        QCOMPARE(savedFolder(), QStringList{QStringLiteral("ZIRKO.exe")});

        w->hide();
        showAndWaitForConfig(w.get());
        verifyFinal(w.get(), QStringLiteral("ERROR SERVER"));
    }

    void percent_data()
    {
        QTest::addColumn<QList<qint64>>("events"); // total, received, total, received, ...
        QTest::addColumn<QString>("text");

        QTest::newRow("start") << QList<qint64>{1000, 0} << "DOWNLOAD 0%";
        // 1 of 200 is 0.5 %, which rounds up to 1; in the next row 4 of 1000 is 0.4 % and rounds
        // down to 0.
        QTest::newRow("half a percent rounds up") << QList<qint64>{200, 1} << "DOWNLOAD 1%";
        QTest::newRow("below half rounds down") << QList<qint64>{1000, 4} << "DOWNLOAD 0%";
        QTest::newRow("two thirds") << QList<qint64>{3, 2} << "DOWNLOAD 67%";
        QTest::newRow("99.5 shows 100") << QList<qint64>{1000, 995} << "DOWNLOAD 100%";
        QTest::newRow("99.4 shows 99") << QList<qint64>{1000, 994} << "DOWNLOAD 99%";
        QTest::newRow("all") << QList<qint64>{4096, 4096} << "DOWNLOAD 100%";
        QTest::newRow("beyond the maximum not taken")
            << QList<qint64>{1000, 500, 1000, 1001} << "DOWNLOAD 50%";
        QTest::newRow("no length keeps the bar") << QList<qint64>{1000, 250, 0, 300} << "DOWNLOAD 25%";
        // 2.5 GiB of 5 GiB: both numbers are beyond the range of a 32-bit int, so narrowing either
        // of them would spoil the result.
        QTest::newRow("over 2 GiB") << QList<qint64>{5LL << 30, 5LL << 29} << "DOWNLOAD 50%";
    }

    void percent()
    {
        QFETCH(QList<qint64>, events);
        QFETCH(QString, text);
        Tform_version w;
        // Feeds the pairs straight to the progress slot, with no download. The row {1000, 500,
        // 1000, 1001} makes two calls: the first gives 50 %, and the second is ignored because
        // more was received than the total.
        for (int i = 0; i + 1 < events.size(); i += 2)
            w.get_downloadProgress(events[i], events[i + 1]);
        QCOMPARE(w.progress()->text(), text);
        // The drawn bar agrees with the text.
        QVERIFY(w.progress()->value() >= w.progress()->minimum() &&
                w.progress()->value() <= w.progress()->maximum());
        // Widened before multiplying so that a large bar value can't overflow. The division cuts
        // off where the text rounds: two thirds may come out as 66 here against 67 in the text,
        // hence the tolerance of 1.
        const int drawn = int(qint64(w.progress()->value()) * 100 / w.progress()->maximum());
        QVERIFY2(qAbs(drawn - w.progress()->percent()) <= 1, qPrintable(QString::number(drawn)));
    }
};

ZIRKO_TEST_MAIN(TestVersionWindow)
#include "tst_versionwindow.moc"
