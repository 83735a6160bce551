// The IM status file: its exact bytes, what a failed write leaves behind, and
// that a write never waits for the disk.

#include "core/ansi.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "player/imstatus.h"
#include "support/failurerecorder.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Syncs to disk made anywhere in this process. The definitions below take the
// place of the C library's for the Qt libraries too (the executable's symbols
// come first), then forward to the real calls.
std::atomic<int> g_syncs{0};

} // namespace

// C linkage gives this the library's exact symbol name, which lets it stand in for the library's
// own function. The call still reaches the disk, so counting changes nothing for the caller.
extern "C" int fsync(int fd)
{
    // RTLD_NEXT looks past the executable to the next definition; calling fsync by name here would
    // recurse without end. The static resolves it once, on the first call.
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++g_syncs;
    return real(fd);
}

// Counted together with fsync, so a sync shows whichever of the two calls the writer uses.
extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    ++g_syncs;
    return real(fd);
}

namespace {

// Limits the size of any file this process writes, so a write fails even for
// root, for whom permissions never do.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the limit drops, because its default action ends the process. Once
    // ignored, a write past the limit returns an error that the code under test can handle.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_old;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one again without privileges.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undoes the constructor in reverse: the limit goes back first, so the low limit is never in
    // force with the signal's old action.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// The tests use paths relative to the current folder, so each depends on init() having entered a
// fresh work folder.
class TestImStatus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    FailureRecorder m_failures;

private slots:
    void initTestCase()
    {
        qputenv("ZIRKO_TAGLINE", "Internet radio, TV and webcams");
        qputenv("ZIRKO_WEBSITE_HOST", "www.zirko.example");
        qunsetenv("ZIRKO_IM_STATUS_DEFAULT");
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        m_failures.install();
    }

    // Runs before every test, since tests delete plug-ins or leave files behind. The whole folder
    // is removed, including the one the process stands in, so it is made again by absolute path
    // and must be entered again.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/plug-ins")));
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_failures.clear();
    }

    // Leaves the temporary folder before m_dir's destructor removes it.
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    void defaultText()
    {
        QCOMPARE(IMStatusDefaultText(), QStringLiteral("Internet radio, TV and webcams / www.zirko.example"));
        WriteIMStatus(IMStatusDefaultText());
        QCOMPARE(readAll(QStringLiteral("plug-ins/im_status.txt")),
                 QByteArray("Internet radio, TV and webcams / www.zirko.example"));
    }

    void exactBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("buffering") << QStringLiteral("ZIRKO! Buffering") << QByteArray("ZIRKO! Buffering");
        QTest::newRow("empty station") << QStringLiteral("ON-AIR: ") << QByteArray("ON-AIR: ");
        QTest::newRow("empty") << QString() << QByteArray();
        // A station name of the channel list's full width (50 bytes), every
        // byte above 0x7F, read from the list as Windows-1252.
        QByteArray name;
        // Gives 0x80, 0x82 and so on up to 0xE2 (0x80 + 49 * 2).
        for (int i = 0; i < 50; ++i)
            name += char(0x80 + i * 2);
        QTest::newRow("50 high bytes")
            << QStringLiteral("ON-AIR: ") + Ansi::decode(name) << QByteArray("ON-AIR: ") + name;
        // A lone LF and a lone CR each become CR LF, while an existing CR LF pair is not doubled.
        QTest::newRow("line break inside")
            << QStringLiteral("ON-AIR: A\nB\r\nC\rD") << QByteArray("ON-AIR: A\r\nB\r\nC\r\nD");
        QTest::newRow("no byte for it") << QStringLiteral("ON-AIR: \u4E2D") << QByteArray("ON-AIR: ?");
    }

    void exactBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Longer than most rows' bytes, so a write that only overlaid the start would leave a
        // visible tail. For the empty row the file must end up with no bytes.
        writeFile(QStringLiteral("plug-ins/im_status.txt"), "a longer old text that must go entirely");
        QString buffer = QStringLiteral("old");
        WriteIMStatus(text, &buffer);
        // The buffer keeps the text as passed: line breaks and characters outside the code page
        // are converted only in the file.
        QCOMPARE(buffer, text);
        const QByteArray got = readAll(QStringLiteral("plug-ins/im_status.txt"));
        QCOMPARE(got, bytes);
        // One byte per character, so UTF-8 output would fail here. The row with line breaks is
        // left out because it grows, from 16 characters to 18 bytes.
        if (text.startsWith(QLatin1String("ON-AIR: ")) && !text.contains(QLatin1Char('\n')))
            QCOMPARE(got.size(), text.size());
        // Nothing left beside it.
        QCOMPARE(QDir(QStringLiteral("plug-ins")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("im_status.txt")});
    }

    void noSyncToDisk()
    {
        // The count sees a sync that Qt makes: a saved file syncs on commit.
        const int before = g_syncs;
        // Without this probe, a count of zero below could just mean that the replaced functions
        // are never reached.
        QSaveFile probe(QStringLiteral("probe.txt"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("x");
        QVERIFY(probe.commit());
        QVERIFY(g_syncs > before);

        writeFile(QStringLiteral("plug-ins/im_status.txt"), "ON-AIR: Old Station");
        const int start = g_syncs;
        WriteIMStatus(QStringLiteral("ZIRKO! Buffering"));
        WriteIMStatus(QStringLiteral("ON-AIR: New Station"));
        QCOMPARE(g_syncs - start, 0);
        QCOMPARE(readAll(QStringLiteral("plug-ins/im_status.txt")), QByteArray("ON-AIR: New Station"));
    }

    void permissions_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: no file yet
        // 0604 differs from both 0600, usual for temporary files, and 0644, usual for new files,
        // so a replaced file that lost its mode shows.
        QTest::newRow("existing file keeps its own") << 0604;
        QTest::newRow("new file as any new file") << -1;
    }

    void permissions()
    {
        QFETCH(int, oldMode);
        const QByteArray path = "plug-ins/im_status.txt";
        if (oldMode >= 0) {
            writeFile(QString::fromLatin1(path), "ON-AIR: Old Station");
            QCOMPARE(::chmod(path.constData(), mode_t(oldMode)), 0);
        }
        // The mask can only be read by setting it, so it is set and put straight back.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        WriteIMStatus(QStringLiteral("ON-AIR: New Station"));
        struct stat st;
        QCOMPARE(::stat(path.constData(), &st), 0);
        // With a mask of 022 a new file must come out as 0644.
        QCOMPARE(int(st.st_mode & 07777), oldMode >= 0 ? oldMode : int(0666 & ~mask));
    }

    void missingFolderRaises()
    {
        QVERIFY(QDir(QStringLiteral("plug-ins")).removeRecursively());
        QString buffer;
        try {
            WriteIMStatus(QStringLiteral("ZIRKO! Buffering"), &buffer);
            QFAIL("no Failure raised");
        } catch (const Failure &f) {
            QCOMPARE(f.text(), QStringLiteral("Cannot create file plug-ins/im_status.txt"));
        }
        // The buffer took the text before the file was tried; no folder was made.
        QCOMPARE(buffer, QStringLiteral("ZIRKO! Buffering"));
        QVERIFY(!QFileInfo::exists(QStringLiteral("plug-ins")));
    }

    void failedWriteKeepsOldContent()
    {
        const QByteArray old = "ON-AIR: Old Station";
        writeFile(QStringLiteral("plug-ins/im_status.txt"), old);
        bool raised = false;
        {
            // Four bytes is less than the old text and the new one, so a write straight into the
            // file would leave at most "ON-A". The inner block lifts the limit before the checks,
            // whose own output may go to a file.
            FileSizeLimit limit(4);
            try {
                WriteIMStatus(QStringLiteral("ON-AIR: A station name too long for the limit"));
            } catch (const Failure &f) {
                raised = f.text() == QStringLiteral("Cannot create file plug-ins/im_status.txt");
            }
        }
        QVERIFY(raised);
        QCOMPARE(readAll(QStringLiteral("plug-ins/im_status.txt")), old);
        QCOMPARE(QDir(QStringLiteral("plug-ins")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("im_status.txt")});
    }

    void failureInsideAHandlerReachesTheErrorBox()
    {
        QVERIFY(QDir(QStringLiteral("plug-ins")).removeRecursively());
        bool after = false;
        // The exception leaves the lambda at the write, so "after" stays false, and runGuarded
        // passes the text on to the recorder instead of letting it escape.
        runGuarded([&] {
            WriteIMStatus(IMStatusDefaultText());
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(m_failures.texts(),
                 QStringList{QStringLiteral("Cannot create file plug-ins/im_status.txt")});
    }
};

ZIRKO_TEST_MAIN(TestImStatus)
#include "tst_imstatus.moc"
