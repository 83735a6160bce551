// How the program ends when the request comes from outside it (the window
// system's close, SIGTERM, SIGINT, SIGHUP), with a stream on air or not and
// with a modal window open; and that the start-up wires every window before
// the first error box can open.
#include "app/win_main.h"
#include "app/windows.h"
#include "core/httpget.h"
#include "core/runtimelibrary.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "support/testmedia.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

const char *const kDownloaded[] = {"config/cfg_net.ini", "db/db_radio_net.db", "db/db_tv_net.db",
                                   "db/db_webcam_net.db"};

QByteArray config(const char *version)
{
    return QByteArray("[SYSTEM]\nv_stabile=") + version +
           "\n[WIN_MAIN]\nbut_radio=1\nbut_tv=1\nbut_webcam=1\nbut_q-deck=1\n[AD]\n";
}

} // namespace

class TestEndings : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;

private slots:
    void initTestCase()
    {
        QVERIFY(m_servers.start());
        m_servers.server()->setRoute("/info.html",
                                     FaultServer::Route::ok("<html><body>info</body></html>", "text/html"));
    }

    void init()
    {
        m_servers.server()->setRoute("/cfg_net.ini", FaultServer::Route::ok(config("4.1.8.4")));
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
        m_failures.clear();
        m_failures.install();
    }

    void cleanup()
    {
        setFailureSink({});
        m_work.reset();
    }

    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("modal");
        QTest::newRow("close request, on air") << "close" << true << "";
        QTest::newRow("close request, idle") << "close" << false << "";
        QTest::newRow("SIGTERM, on air") << "SIGTERM" << true << "";
        QTest::newRow("SIGINT, idle") << "SIGINT" << false << "";
        QTest::newRow("SIGHUP, on air, directory open") << "SIGHUP" << true << "directory";
        QTest::newRow("SIGTERM, idle, about window open") << "SIGTERM" << false << "about";
        QTest::newRow("close request, on air, about window open") << "close" << true << "about";
    }

    void endings()
    {
        QFETCH(QString, how);
        QFETCH(bool, playing);
        QFETCH(QString, modal);

        ZirkoWindows windows;
        windows.watchEndings();
        Tform_main *main = windows.form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTRY_VERIFY_WITH_TIMEOUT(main->but_radio()->isEnabled(), 15000);
        for (const char *p : kDownloaded)
            writeFile(QString::fromLatin1(p), "downloaded");

        if (playing) {
            main->PlayChannel(m_servers.media()->url("/radio/live.mp3"),
                              m_servers.server()->url("/info.html"), QStringLiteral("Road"),
                              QStringLiteral("www.road.example"), QStringLiteral("Road FM"));
            QTRY_COMPARE_WITH_TIMEOUT(WorkFolder::imBytes(), QByteArray("ON-AIR: Road FM"), 20000);
            QVERIFY(main->playerBusy());
        } else {
            // An idle ending leaves the IM status file as it is (exit "X").
            WorkFolder::setImBytes("left as it was");
            QVERIFY(!main->playerBusy());
        }
        QPointer<MediaPlayer> wmp = main->panel_palyer()->WMP();
        QSignalSpy ended(main, &Tform_main::ended);

        auto request = [&] {
            if (how == QLatin1String("close"))
                main->close();
            else
                ::raise(how == QLatin1String("SIGTERM")  ? SIGTERM
                        : how == QLatin1String("SIGINT") ? SIGINT
                                                         : SIGHUP);
        };
        if (modal.isEmpty()) {
            request();
        } else {
            QPointer<QWidget> seen;
            QTimer::singleShot(0, main, [&] {
                if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000))
                    seen = QApplication::activeModalWidget();
                request();
            });
            // Returns once the ending has closed the modal window.
            if (modal == QLatin1String("directory"))
                main->but_radioClick();
            else
                main->but_aboutClick();
            QVERIFY(seen);
            QVERIFY(!seen->isVisible());
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);

        QVERIFY(!main->isVisible());
        QVERIFY(wmp.isNull());
        for (const char *p : kDownloaded)
            QVERIFY2(!QFile::exists(QString::fromLatin1(p)), p);
        QCOMPARE(WorkFolder::imBytes(),
                 playing ? ImStatus::bytesFor(IMStatusDefaultText()) : QByteArray("left as it was"));
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
        // A second request while ending changes nothing.
        main->endSession();
        QCOMPARE(ended.size(), 1);
    }

    // A configuration download that finishes at exit is dropped: its file
    // does not come back after the exit steps deleted it.
    void exitDropsARunningDownload()
    {
        FaultServer::Route slow = FaultServer::Route::ok(config("4.1.8.4"));
        slow.dripIntervalMs = 200;
        m_servers.server()->setRoute("/cfg_net.ini", slow);
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        main->show();
        QTRY_VERIFY(main->test_version()->isRunning());
        QSignalSpy ended(main, &Tform_main::ended);
        main->endSession();
        QCOMPARE(ended.size(), 1);
        QVERIFY(!main->test_version()->isRunning());
        QTest::qWait(1500);
        QVERIFY(!QFile::exists(QStringLiteral("config/cfg_net.ini")));
        m_servers.server()->closeConnections();
    }

    // An ending before the window's first paint, while the configuration
    // download still waits for it to load libcurl, is as quick as any other.
    void endingBeforeFirstPaint()
    {
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        QVERIFY(main->test_version()->isRunning());
        QSignalSpy ended(main, &Tform_main::ended);
        QElapsedTimer ending;
        ending.start();
        main->endSession();
        QCOMPARE(ended.size(), 1);
        QVERIFY2(ending.elapsed() < RuntimeLibrary::kMaxHoldMs / 3,
                 qPrintable(QStringLiteral("%1 ms").arg(ending.elapsed())));
        QVERIFY(!main->test_version()->isRunning());
    }

    // The first handler's error (no plug-ins folder, so the IM status file
    // cannot be written) opens its box only once the event loop runs, after
    // every window exists: the new-version window still opens when the
    // configuration announces a newer release, and nothing is lost.
    void firstErrorBoxOpensAfterStartUp()
    {
        setFailureSink({});
        QVERIFY(QDir(QStringLiteral("plug-ins")).removeRecursively());
        m_servers.server()->setRoute("/cfg_net.ini", FaultServer::Route::ok(config("4.1.9.0")));

        QStringList seen;
        QTimer closer;
        closer.setInterval(50);
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                seen << QStringLiteral("box: ") + box->text();
            else
                seen << QStringLiteral("window: ") + modal->objectName();
            modal->close();
        });

        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        // Creation ran FormCreate; its failure opened nothing yet.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(seen.isEmpty());
        closer.start();
        main->show();
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("window: form_version")), 15000);
        QVERIFY(seen.contains(QStringLiteral("box: Cannot create file plug-ins/im_status.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(main->but_radio()->isEnabled(), 5000);
    }
};

ZIRKO_TEST_MAIN(TestEndings)
#include "tst_endings.moc"
