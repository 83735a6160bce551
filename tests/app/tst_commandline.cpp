// The command line: --help and --version answer and end before anything else
// happens, even where no display could be opened; other arguments are ignored.

#include "support/testmain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // lines the answer holds
        const QStringList version{"ZIRKO! 4.1.8.4", "libmpv: mpv ", "Qt: " + QString::fromLatin1(qVersion())};
        const QStringList help{"Usage: zirko [options]", "-h, --help", "-v, --version",
                               "/etc/xdg/zirko/zirko.conf", "ZIRKO_IM_STATUS_DEFAULT"};
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-h") << QStringList{"-h"} << help;
        QTest::newRow("unknown arguments around")
            << QStringList{"--bogus", "x", "--version", "-q"} << version;
        QTest::newRow("help wins") << QStringList{"--version", "--help"} << help;
    }
    void answersWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // An empty working folder: the answer needs none of the program's folders and makes none.
        QTemporaryDir work;
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Starting the window system connection would fail (and end the process) here.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(work.path());
        proc.start(QStringLiteral(ZIRKO_EXECUTABLE), args);
        QVERIFY(proc.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(proc.readAllStandardOutput());
        QVERIFY2(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(proc.readAllStandardError())));
        for (const QString &line : expected)
            QVERIFY2(out.contains(line), qPrintable(out));
        QVERIFY(QDir(work.path()).isEmpty());
    }
};

ZIRKO_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
