// One copy per session: a second copy, started as a real process while the
// first runs, raises the first and ends without a window, a download or a
// file touched; the lock is taken over from a copy that died.

#include "app/win_main.h"
#include "app/windows.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "platform/failure.h"
#include "platform/singleinstance.h"
#include "platform/trayicon.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/routes.h"
#include "support/testmain.h"
#include "widgets/glowglyph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Pairs the content with the modification time, so a file rewritten with the very same bytes still
// compares as changed.
struct FileState
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState &o) const { return bytes == o.bytes && modified == o.modified; }
};

FileState fileState(const QString &path)
{
    QFile f(path);
    FileState s;
    // A file that cannot be opened leaves the bytes empty, and a missing one has an invalid time,
    // so two snapshots of a missing file are equal. A caller that wants proof that a file was left
    // alone has to check first that it had content.
    if (f.open(QIODevice::ReadOnly))
        s.bytes = f.readAll();
    s.modified = QFileInfo(path).lastModified();
    return s;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FaultServer> m_server;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_work;
    // The folder the test program was started in. cleanup() goes back to it, because init() moves
    // the whole process into the temporary work folder.
    QString m_oldCwd;

    // Runs the program as a second copy in the working folder; returns its
    // exit code, or -1 when it did not end normally within the time.
    int runSecondCopy(const QString &token)
    {
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The SingleInstance objects in the tests are given this same folder, so the child process
        // meets their lock and socket instead of those of a real session.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("ZIRKO_HOSTS"), m_server->hostPort());
        // The child starts from a copy of this process's environment, which may carry a token of
        // its own. An empty token therefore means removing the variable, not just leaving it
        // unset.
        if (token.isEmpty())
            env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        else
            env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(m_work->path());
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral(ZIRKO_EXECUTABLE), QStringList());
        if (!proc.waitForStarted(5000))
            return -1;
        // The first copy keeps running its event loop meanwhile.
        if (!QTest::qWaitFor([&] { return proc.state() == QProcess::NotRunning; }, 15000)) {
            // The process is ended and waited for here, so that the QProcess is not destroyed
            // while its child still runs.
            proc.kill();
            proc.waitForFinished();
            return -1;
        }
        // The exit code means something after a normal exit only. A crash is turned into -1, so it
        // cannot pass for the 0 the tests expect.
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<FaultServer>();
        QVERIFY(m_server->isListening());
        // For the windows made inside this process. The child gets the same value through its own
        // environment in runSecondCopy().
        qputenv("ZIRKO_HOSTS", m_server->hostPort().toUtf8());
        m_oldCwd = QDir::currentPath();
        setFailureSink([](const QString &text) { qWarning("error box: %s", qPrintable(text)); });
        TestRoutes::setOnline(true);
        TCoolTrayIcon::overrideAvailable(1);
        m_server->setRoute(
            QStringLiteral("/cfg_net.ini"),
            FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\nbut_radio=1\n", "text/plain"));
    }

    void init()
    {
        // Assigning new folders deletes those of the previous test, so no lock, socket or
        // downloaded file carries over. cleanup() has already left the old work folder by then.
        m_runtime = std::make_unique<QTemporaryDir>();
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid() && m_work->isValid());
        // The folders start out empty, and secondCopyWithNobodyListening() relies on that when it
        // checks that they are still empty at the end.
        for (const char *d : {"config", "db", "plug-ins"})
            QVERIFY(QDir(m_work->path()).mkdir(QString::fromLatin1(d)));
        QVERIFY(QDir::setCurrent(m_work->path()));
        m_server->clearRequests();
    }

    void cleanup() { QDir::setCurrent(m_oldCwd); }

    void secondCopyRaisesTheFirst_data()
    {
        QTest::addColumn<QString>("firstState");
        QTest::addColumn<QString>("token");
        QTest::newRow("first shown") << "shown"
                                     << "token-123";
        QTest::newRow("first minimised from the taskbar") << "minimised"
                                                          << "";
        QTest::newRow("first hidden in the tray") << "tray"
                                                  << "token-456";
    }

    void secondCopyRaisesTheFirst()
    {
        QFETCH(QString, firstState);
        QFETCH(QString, token);

        SingleInstance first(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(first.tryRunAsFirst());
        QSignalSpy activations(&first, &SingleInstance::activateRequested);
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        // Connected after the spy. Slots run in the order of connection, so the spy has recorded
        // the request before the window reacts to it.
        connect(&first, &SingleInstance::activateRequested, main, &Tform_main::activateFromOtherCopy);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The first copy's own start-up check has to be over and its file written before the
        // snapshots below. Otherwise its late download would look like the work of the second
        // copy.
        QTRY_VERIFY(!main->test_version()->isRunning());
        QTRY_VERIFY(QFile::exists(QStringLiteral("config/cfg_net.ini")));

        if (firstState == QLatin1String("minimised")) {
            main->showMinimized();
            QTRY_VERIFY(main->isMinimized());
        } else if (firstState == QLatin1String("tray")) {
            QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
            QVERIFY(main->isHidden());
            // Leaves a file without the [SYSTEM] section that the server's answer has. The
            // snapshot taken below is not compared in this case, because showing the window from
            // the tray downloads the file again.
            writeFile(QStringLiteral("config/cfg_net.ini"), "[WIN_MAIN]\nbut_radio=1\n");
        }
        const FileState cfg = fileState(QStringLiteral("config/cfg_net.ini"));
        const FileState im = fileState(QStringLiteral("plug-ins/im_status.txt"));
        // Without content here the comparison at the end would also hold for a file that never
        // existed.
        QVERIFY(!im.bytes.isEmpty());
        // The configuration file's requests (the web panels ask the same server for their pages).
        const QString cfgPath = QStringLiteral("/cfg_net.ini");
        const int requests = m_server->requestCount(cfgPath);
        QTest::qWait(1100); // so that a rewrite would show in the modification time

        QCOMPARE(runSecondCopy(token), 0);
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(activations.first().first().toString(), token);
        QTRY_VERIFY(main->isVisible() && !main->isMinimized());
        QVERIFY(!main->tray_icon()->Enabled());
        // The token that came with the request has to end up in the first copy's own environment,
        // which is this process.
        if (!token.isEmpty())
            QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), token);
        // Cleared so that the next row does not inherit the token of this one.
        qunsetenv("XDG_ACTIVATION_TOKEN");

        if (firstState == QLatin1String("tray")) {
            // Shown as a tray click shows it: the first copy downloads its file again.
            QTRY_VERIFY(!main->test_version()->isRunning());
            QCOMPARE(m_server->requestCount(cfgPath), requests + 1);
        } else {
            // The second copy touched nothing and fetched nothing.
            QCOMPARE(m_server->requestCount(cfgPath), requests);
            QVERIFY(fileState(QStringLiteral("config/cfg_net.ini")) == cfg);
        }
        QVERIFY(fileState(QStringLiteral("plug-ins/im_status.txt")) == im);
    }

    void secondCopyWithNobodyListening()
    {
        // A lock held by a copy that cannot be reached: the second copy ends
        // all the same, touching nothing.
        QLockFile held(QDir(m_runtime->path()).filePath(QStringLiteral("ZIRKO!.lock")));
        // The lock is taken directly, without a SingleInstance, so its owner is alive but no
        // server listens for the request.
        QVERIFY(held.tryLock(0));
        QCOMPARE(runSecondCopy(QString()), 0);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(QDir(QStringLiteral("plug-ins")).isEmpty());
        QVERIFY(QDir(QStringLiteral("config")).isEmpty());
    }

    void lockAndRequestInOneProcess()
    {
        // Held by pointer, because the test destroys the first instance halfway to see its lock
        // released.
        auto first = std::make_unique<SingleInstance>(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(first->tryRunAsFirst());
        QSignalSpy activations(first.get(), &SingleInstance::activateRequested);
        SingleInstance second(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(!second.tryRunAsFirst());
        QVERIFY(second.activateFirst(QStringLiteral("abc")));
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(activations.first().first().toString(), QStringLiteral("abc"));

        // A request that is not "activate" is ignored.
        QLocalSocket junk;
        junk.connectToServer(first->serverPath());
        QVERIFY(junk.waitForConnected(2000));
        junk.write("shutdown now\n");
        junk.flush();
        // Gives the event loop time to read the line. The count then has to be still the 1 from
        // the proper request above.
        QTest::qWait(100);
        QCOMPARE(activations.size(), 1);

        // Destroying the first instance has to give up the lock, or the third one below could not
        // become the first.
        first.reset();
        SingleInstance third(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(third.tryRunAsFirst());
    }

    void lockOfADeadCopyIsTakenOver()
    {
        // A copy that was killed leaves its lock file and socket behind.
        QProcess dead;
        dead.start(QStringLiteral("true"), QStringList());
        QVERIFY(dead.waitForFinished());
        // QProcess reports 0 when no process is running, and in that case 999999 is written as the
        // owner's process id.
        const qint64 deadPid = dead.processId() ? dead.processId() : 999999;
        // This is the layout QLockFile reads: process id, program name, host name, one to a line.
        // The host name has to be this machine's, since QLockFile can tell whether an owner is
        // dead on its own host only.
        writeFile(QDir(m_runtime->path()).filePath(QStringLiteral("ZIRKO!.lock")),
                  QByteArray::number(deadPid) + "\nzirko\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // An ordinary file sits where the server's socket belongs. Taking the lock is not enough
        // then: the request sent further down arrives only if the first copy can listen in spite
        // of it.
        writeFile(QDir(m_runtime->path()).filePath(QStringLiteral("ZIRKO!.socket")), "stale");

        SingleInstance first(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(first.tryRunAsFirst());
        QSignalSpy activations(&first, &SingleInstance::activateRequested);
        SingleInstance second(QStringLiteral("ZIRKO!"), m_runtime->path());
        QVERIFY(!second.tryRunAsFirst());
        QVERIFY(second.activateFirst(QString()));
        QTRY_COMPARE(activations.size(), 1);
    }
};

ZIRKO_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
