// Recording file names: whatever a channel list calls a station, the name
// stays one plain file in the recordings folder, and an existing file is
// never taken.

#include "core/recording.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Checks how a station name, a time and an extension become a path, from cleaning the name to
// picking a free one, then where the recordings folder lies and whether a file is still open in
// this process. The table slots compare exact strings, which pins the cleaning rules character by
// character. Slots that write files use a temporary folder of their own, so a name taken in one
// cannot affect another.
class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    void safeName_data();
    void safeName();
    void longNamesCutAtACharacter();
    void filePath_data();
    void filePath();
    void uniqueWithinTheMinute();
    void folder();
    void isOpenHere();
};

void TestRecording::safeName_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QString::fromUtf8("Radio Café 1") << QString::fromUtf8("Radio Café 1");
    QTest::newRow("slashes") << "AC/DC \\ Rock"
                             << "AC-DC - Rock";
    // Slashes become dashes and the leading run of dots and dashes goes, so "..-..-etc-passwd"
    // ends as "etc-passwd".
    QTest::newRow("climbing out") << "../../etc/passwd"
                                  << "etc-passwd";
    QTest::newRow("dots alone") << ".."
                                << "Recording";
    QTest::newRow("hidden") << ".config"
                            << "config";
    QTest::newRow("an option") << "-rf --all"
                               << "rf --all";
    QTest::newRow("blank then option") << " \t- x"
                                       << "x";
    // The literal is split because a hex escape takes in every hex digit that follows, and C is
    // one. The run \r, \x01, \x7f must shrink to a single blank.
    QTest::newRow("control characters") << QString::fromUtf8("A\nB\r\x01\x7f"
                                                             "C\tD")
                                        << "A B C D";
    QTest::newRow("direction override") << QString::fromUtf8("evil\u202Egnp.exe") << "evil gnp.exe";
    QTest::newRow("blanks of every kind") << QString::fromUtf8("  A\u00a0\u2003 B\u2028C  ") << "A B C";
    QTest::newRow("names other systems refuse") << "Jazz: \"Best\" <of> *?|"
                                                << "Jazz Best of";
    QTest::newRow("empty") << ""
                           << "Recording";
    QTest::newRow("nothing usable") << QString::fromUtf8("\n\u200b.-") << "Recording";
}

void TestRecording::safeName()
{
    QFETCH(QString, station);
    QFETCH(QString, name);
    QCOMPARE(Recording::safeName(station), name);
}

void TestRecording::longNamesCutAtACharacter()
{
    // The units take 1, 2, 4 and 5 bytes in UTF-8, so the byte limit can fall at different points
    // within a character.
    for (const QString &unit :
         {QStringLiteral("a"), QString::fromUtf8("é"), QString::fromUtf8("😀"), QString::fromUtf8("a😀")}) {
        const QString name = Recording::safeName(unit.repeated(200));
        QVERIFY2(name.toUtf8().size() <= Recording::kMaxNameBytes, qPrintable(name));
        // At most three bytes may stay unused, as the longest UTF-8 character has four. The
        // one-byte unit gives only 200 bytes in all, so this also needs a limit of at most 203.
        QVERIFY(name.toUtf8().size() > Recording::kMaxNameBytes - 4);
        // A cut between the two UTF-16 halves of the emoji would leave a lone surrogate, which
        // this catches.
        QVERIFY2(QStringView(name).isValidUtf16(), qPrintable(unit));
    }
}

void TestRecording::filePath_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "Jazz FM"
                           << "mp3"
                           << "Jazz FM 2024-03-05 07-09.mp3";
    QTest::newRow("climbing out") << "../x"
                                  << "aac"
                                  << "x 2024-03-05 07-09.aac";
    QTest::newRow("extension with a path") << "A"
                                           << "../m/p3"
                                           << "A 2024-03-05 07-09.mp3";
    QTest::newRow("extension too long") << "A"
                                        << "abcdefghijklmn"
                                        << "A 2024-03-05 07-09.abcdefghij";
    QTest::newRow("no extension") << "A"
                                  << ""
                                  << "A 2024-03-05 07-09";
}

void TestRecording::filePath()
{
    QFETCH(QString, station);
    QFETCH(QString, ext);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The 59 seconds must not round the minute up: the name says 07-09.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 9, 59));
    const QString path = Recording::filePath(dir.path(), station, when, ext);
    QCOMPARE(path, dir.filePath(name));
    QCOMPARE(QFileInfo(path).dir(), QDir(dir.path()));
}

// Recording twice in a minute never takes an existing file, nor a dangling
// link's target.
void TestRecording::uniqueWithinTheMinute()
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2024, 12, 31), QTime(23, 59));
    // The arguments stay the same, so only the folder's contents can change the answer. Asking
    // does not take a name; creating the file does.
    const auto next = [&] {
        return Recording::filePath(dir.path(), QStringLiteral("R"), when, QStringLiteral("ts"));
    };
    QCOMPARE(next(), dir.filePath(QStringLiteral("R 2024-12-31 23-59.ts")));
    writeFile(next(), "1");
    QCOMPARE(next(), dir.filePath(QStringLiteral("R 2024-12-31 23-59 (2).ts")));
    // Puts a link to a missing file at the "(2)" name. An existence test that follows links would
    // call that name free, and writing there would create the link's target.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), next()));
    QCOMPARE(next(), dir.filePath(QStringLiteral("R 2024-12-31 23-59 (3).ts")));
    // Takes every number left up to the limit, after which the answer is an empty path rather than
    // an existing file.
    for (int copy = 3; copy <= Recording::kMaxCopies; ++copy)
        writeFile(dir.filePath(QStringLiteral("R 2024-12-31 23-59 (%1).ts").arg(copy)), "");
    QCOMPARE(next(), QString());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("R 2024-12-31 23-59.ts"))), QByteArray("1"));
}

void TestRecording::folder()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // Keeps the user's own user-dirs.dirs out of the test. The config folder is not created until
    // later, so the relative value below falls through to Music.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_MUSIC_DIR", "/srv/music");
    QCOMPARE(Recording::folder(), QStringLiteral("/srv/music/ZIRKO!"));

    // A relative one is no answer: the user dirs file, else ~/Music.
    qputenv("XDG_MUSIC_DIR", "music");
    QCOMPARE(Recording::folder(), home.filePath(QStringLiteral("Music/ZIRKO!")));
    qunsetenv("XDG_MUSIC_DIR");
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    writeFile(home.filePath(QStringLiteral("config/user-dirs.dirs")), "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    QCOMPARE(Recording::folder(), home.filePath(QStringLiteral("Tunes/ZIRKO!")));
}

// Open through any name of the file, by any descriptor of the process;
// closed, or no file at all, is not.
void TestRecording::isOpenHere()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.mp3"));
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    QVERIFY(!Recording::isOpenHere(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(path, link));
    QVERIFY(Recording::isOpenHere(path));
    QVERIFY(Recording::isOpenHere(link));
    // This second file stays open after the first is closed, so the answer must depend on the file
    // asked about, not on the process having some file open.
    QFile other(dir.filePath(QStringLiteral("other.mp3")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!Recording::isOpenHere(path));
    QVERIFY(!Recording::isOpenHere(link));
}

ZIRKO_TEST_MAIN(TestRecording)
#include "tst_recording.moc"
