// Started from a terminal, the program prints nothing to standard error on
// its way through a start, a channel played through MPRIS and MPRIS Quit, also
// where XDG_RUNTIME_DIR is unset; QT_LOGGING_RULES still turns Qt's messages on.

#include "core/channelstore.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/testmain.h"
#include "support/testmedia.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The name serves as both the address of the calls and the sign of life: the test waits for it to
// appear before Play and to vanish after Quit.
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.zirko");

// Blocks until the program answers. An error reply, such as one for an unknown method, counts as
// failure; the reply's content is ignored.
bool callMpris(const char *interface, const char *method)
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        kMpris, QStringLiteral("/org/mpris/MediaPlayer2"), QLatin1String(interface), QLatin1String(method)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestQuietTerminal : public QObject
{
    Q_OBJECT

    TestMedia m_media;
    FaultServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_media.start());
        // The program runs as a process of its own and reaches this route through ZIRKO_HOSTS, so
        // the route has to be set before any row starts it.
        m_server.setRoute(
            "/cfg_net.ini",
            FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\nbut_radio=1\n[AD]\n"));
    }

    void startPlayQuit_data()
    {
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<QString>("loggingRules");
        QTest::addColumn<QString>("expected"); // what standard error holds (empty: nothing)
        QTest::newRow("desktop session") << true << QString() << QString();
        QTest::newRow("no XDG_RUNTIME_DIR") << false << QString() << QString();
        QTest::newRow("QT_LOGGING_RULES") << false << QStringLiteral("qt.webenginecontext.info=true")
                                          << QStringLiteral("XDG_RUNTIME_DIR not set");
    }
    void startPlayQuit()
    {
        QFETCH(bool, runtimeDir);
        QFETCH(QString, loggingRules);
        QFETCH(QString, expected);

        QTemporaryDir work;
        for (const char *d : {"config", "db", "plug-ins"})
            QVERIFY(QDir(work.path()).mkdir(QLatin1String(d)));
        // Play carries no argument, so the station expected on air later has to be in the store
        // before the program starts.
        ChannelStore store(work.filePath(ChannelStore::defaultPath()));
        QVERIFY(store.noteOnAir(Channel{m_media.server()->url(QStringLiteral("/radio/live.mp3")), QString(),
                                        QStringLiteral("Bus"), QString(), QStringLiteral("Bus FM"),
                                        ChannelKind::Radio}));

        // Changes go into a copy, so one row's variables reach neither the test process nor the
        // next row.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZIRKO_HOSTS"), m_server.hostPort());
        env.insert(QStringLiteral("ZIRKO_VIDEO_OUTPUT"), QStringLiteral("null"));
        // Values inherited from the developer's shell would change what is printed;
        // QT_LOGGING_RULES comes back below only for the row that sets it.
        env.remove(QStringLiteral("ZIRKO_AUDIO_OUTPUT"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("ZIRKO_MPV_LOG"));
        // A runtime folder of its own, so no other copy of the program that a
        // test runs beside this one is taken for a first instance.
        QTemporaryDir runtime;
        // Qt warns about a runtime folder that others can access, and that warning would itself
        // break the silence being tested.
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (runtimeDir) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        } else {
            // Qt then makes its own under the temporary folder: this one.
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), runtime.path());
        }
        if (!loggingRules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        QProcess zirko;
        zirko.setProcessEnvironment(env);
        // The folders made above are found relative to the working directory, and im_status.txt is
        // read back from there.
        zirko.setWorkingDirectory(work.path());
        zirko.start(QStringLiteral(ZIRKO_EXECUTABLE), QStringList());
        QVERIFY(zirko.waitForStarted());
        auto *bus = QDBusConnection::sessionBus().interface();
        // A started process is not yet on the bus; a call sent before the name is registered would
        // fail.
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(kMpris), 30000);

        QVERIFY(callMpris("org.mpris.MediaPlayer2.Player", "Play"));
        const QString im = work.filePath(QStringLiteral("plug-ins/im_status.txt"));
        // The status file is read anew on each try until it holds exactly this text, so a missing
        // or older content just means another try.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(im), QByteArray("ON-AIR: Bus FM"), 30000);
        QVERIFY(callMpris("org.mpris.MediaPlayer2", "Quit"));
        QVERIFY(zirko.waitForFinished(30000));
        QCOMPARE(zirko.exitCode(), 0);
        QTRY_VERIFY(!bus->isServiceRegistered(kMpris));

        // Read after the process has ended, so the text covers the whole run, shutdown included.
        const QString err = QString::fromLocal8Bit(zirko.readAllStandardError());
        // The silent rows print the output itself on failure. The logging row needs both texts,
        // which shows that a warning and the enabled info category get through.
        if (expected.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(expected) && err.contains(QLatin1String("Init Parameters")),
                     qPrintable(err));
    }
};

ZIRKO_TEST_MAIN(TestQuietTerminal)
#include "tst_quietterminal.moc"
