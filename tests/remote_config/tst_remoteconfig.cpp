/*
 * Writes small settings files byte by byte and checks what IniFile reads from them and what CfgNet
 * concludes: whether a switch is on, an advert is off, or a newer stable version is announced. The
 * tests run in a temporary folder made the current directory, and writeCfg puts the bytes at
 * CfgNet::path(), where the readers then look. The file is removed after each test function and
 * data row, so no case sees the settings of another. Rows of the _data functions feed the function
 * of the same name.
 */
#include "core/inifile.h"
#include "remote_config/cfgnet.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestRemoteConfig : public QObject
{
    Q_OBJECT

private:
    // Deleted from disk when the test object is destroyed, which comes after cleanupTestCase has
    // left the folder.
    QTemporaryDir m_dir;
    QString m_oldCwd;

    // Truncate drops the content of an earlier call in the same test. Without the Text flag the
    // line breaks reach the disk exactly as given, which the CR and CRLF rows need. The file is
    // flushed and closed when f goes out of scope, so a reader called next sees all bytes.
    void writeCfg(const QByteArray &bytes)
    {
        QFile f(CfgNet::path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        // Opening a file for writing creates the file but no missing folder, so config has to
        // exist before the first writeCfg.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }
    // Also runs after tests that wrote no file, where remove() just returns false.
    // missingFileGivesDefaults depends on it.
    void cleanup() { QFile::remove(CfgNet::path()); }

    void readerRules_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<none>" for an absent value

        // Marks an absent value, which has to stay distinct from a present but empty one: the row
        // "empty value" expects "" and not this.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("plain") << QByteArray("[WIN_MAIN]\nbut_tv=1\n") << "WIN_MAIN"
                               << "but_tv"
                               << "1";
        QTest::newRow("blanks around key and value")
            << QByteArray("[WIN_MAIN]\n  but_tv  =  1  \n") << "WIN_MAIN"
            << "but_tv"
            << "1";
        QTest::newRow("tabs") << QByteArray("[WIN_MAIN]\n\tbut_tv\t=\t1\t\n") << "WIN_MAIN"
                              << "but_tv"
                              << "1";
        QTest::newRow("case of names") << QByteArray("[win_main]\nBUT_TV=1\n") << "WIN_MAIN"
                                       << "but_tv"
                                       << "1";
        QTest::newRow("blanks inside section brackets")
            << QByteArray("[ WIN_MAIN ]\nbut_tv=1\n") << "WIN_MAIN"
            << "but_tv"
            << "1";
        QTest::newRow("value case kept") << QByteArray("[AD]\nad_txt_search=Hello World\n") << "AD"
                                         << "ad_txt_search"
                                         << "Hello World";
        // Quotes protect blanks: the blanks outside would be trimmed, as in the rows above, while
        // those between the quotes stay. The next rows show that a quote is dropped just when the
        // same kind stands at both ends.
        QTest::newRow("double quotes dropped") << QByteArray("[AD]\nk=\" a b \"\n") << "AD"
                                               << "k"
                                               << " a b ";
        QTest::newRow("single quotes dropped") << QByteArray("[AD]\nk='x'\n") << "AD"
                                               << "k"
                                               << "x";
        QTest::newRow("unpaired quote kept") << QByteArray("[AD]\nk=\"x\n") << "AD"
                                             << "k"
                                             << "\"x";
        QTest::newRow("mixed quotes kept") << QByteArray("[AD]\nk=\"x'\n") << "AD"
                                           << "k"
                                           << "\"x'";
        QTest::newRow("empty value") << QByteArray("[AD]\nk=\n") << "AD"
                                     << "k"
                                     << "";
        // The line is split at its first =, so the rest, a=b, is the value.
        QTest::newRow("value holding =") << QByteArray("[AD]\nk=a=b\n") << "AD"
                                         << "k"
                                         << "a=b";
        QTest::newRow("first key wins") << QByteArray("[AD]\nk=1\nk=2\n") << "AD"
                                        << "k"
                                        << "1";
        // The search ends with the first [AD]. The second one is not merged into it, so j counts
        // as absent although it stands in the file.
        QTest::newRow("first section wins") << QByteArray("[AD]\nk=1\n[AD]\nk=2\nj=3\n") << "AD"
                                            << "j" << none;
        QTest::newRow("key in other section") << QByteArray("[SYSTEM]\nk=1\n[AD]\nj=2\n") << "AD"
                                              << "k" << none;
        QTest::newRow("key before any section") << QByteArray("k=1\n[AD]\n") << "AD"
                                                << "k" << none;
        // A line without = is no key, so it does not use up the "first key wins" rule and k=2 is
        // found.
        QTest::newRow("line without =") << QByteArray("[AD]\nk\nk=2\n") << "AD"
                                        << "k"
                                        << "2";
        QTest::newRow("comment line") << QByteArray("[AD]\n;k=1\nk=2\n") << "AD"
                                      << "k"
                                      << "2";
        // An unclosed bracket opens no section, so k=1 belongs to none.
        QTest::newRow("section without ]") << QByteArray("[AD\nk=1\n") << "AD"
                                           << "k" << none;
        QTest::newRow("CRLF") << QByteArray("[AD]\r\nk=1\r\n") << "AD"
                              << "k"
                              << "1";
        // A lone CR ends a line too. If it did not, the whole file would be one line and j would
        // not be found.
        QTest::newRow("CR only") << QByteArray("[AD]\rk=1\rj=2") << "AD"
                                 << "j"
                                 << "2";
        QTest::newRow("no line break at all") << QByteArray("[AD]") << "AD"
                                              << "k" << none;
        QTest::newRow("no final line break") << QByteArray("[AD]\nk=1") << "AD"
                                             << "k"
                                             << "1";
        // The three BOM bytes have to be skipped, or the first line would not start with [ and the
        // section would be missed.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[AD]\nk=\xC3\xA9\n") << "AD"
                                   << "k" << QString::fromUtf8("\xC3\xA9");
        // 80 E9 is not valid UTF-8, so the text is read as Windows-1252 instead, giving the euro
        // sign and é. The row above has the same é as valid UTF-8.
        QTest::newRow("Windows-1252 text") << QByteArray("[AD]\nk=\x80\xE9\n") << "AD"
                                           << "k" << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9");
        // The length is passed because QByteArray would otherwise stop at the NUL: 5 bytes for the
        // section line, then k=ab, the NUL, cd and the line break make 13. Adjust it when the text
        // changes.
        QTest::newRow("NUL ends the value") << QByteArray("[AD]\nk=ab\0cd\n", 13) << "AD"
                                            << "k"
                                            << "ab";
        QTest::newRow("NUL elsewhere") << QByteArray("\0\n[AD]\nk=1\n", 11) << "AD"
                                       << "k"
                                       << "1";
        QTest::newRow("empty file") << QByteArray() << "AD"
                                    << "k" << none;
        QTest::newRow("HTML page") << QByteArray("<html><body>Not found</body></html>") << "SYSTEM"
                                   << "v_stabile" << none;
    }

    void readerRules()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeCfg(ini);
        const auto v = IniFile::value(CfgNet::path(), section, key);
        // For an absent value both ways of reading are checked: value() returns nothing and
        // readString() hands back the caller's default.
        if (expected == QLatin1String("<none>")) {
            QVERIFY2(!v, qPrintable(v.value_or(QString())));
            QCOMPARE(IniFile::readString(CfgNet::path(), section, key, QStringLiteral("dflt")),
                     QStringLiteral("dflt"));
        } else {
            QVERIFY(v.has_value());
            QCOMPARE(*v, expected);
        }
    }

    void longValuesAndLines()
    {
        // A value of 3 MiB is cut to kMaxValueLength, yet the rest of its line is still skipped
        // properly, so j on the next line is found.
        QByteArray big = "[AD]\nk=" + QByteArray(3 * 1024 * 1024, 'x') + "\nj=ok\n";
        writeCfg(big);
        QCOMPARE(IniFile::value(CfgNet::path(), "AD", "k")->size(), IniFile::kMaxValueLength);
        QCOMPARE(*IniFile::value(CfgNet::path(), "AD", "j"), QStringLiteral("ok"));
    }

    void missingFileGivesDefaults()
    {
        QVERIFY(!QFile::exists(CfgNet::path()));
        QCOMPARE(IniFile::readString(CfgNet::path(), "SYSTEM", "v_stabile", "X.X.X"),
                 QStringLiteral("X.X.X"));
        // Without a file the answers all lean to the quiet side: the button is off, the advert is
        // off and no update is announced.
        QVERIFY(!CfgNet::switchOn("WIN_MAIN", "but_radio"));
        QVERIFY(CfgNet::advertOff("ad_exe_main"));
        QCOMPARE(CfgNet::text("AD", "ad_txt_search", QString()), QString());
        QVERIFY(!CfgNet::stableVersionIsNewer());
    }

    // A switch is on just for the value 1, compared as text after blanks and quotes are gone. That
    // is why "1" in quotes passes while 01, equal as a number, does not.
    void switchOn_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << QByteArray("but_tv=1") << true;
        QTest::newRow("blanks") << QByteArray("but_tv = 1") << true;
        QTest::newRow("upper-case key") << QByteArray("BUT_TV=1") << true;
        QTest::newRow("quoted") << QByteArray("but_tv=\"1\"") << true;
        QTest::newRow("yes") << QByteArray("but_tv=yes") << false;
        QTest::newRow("true") << QByteArray("but_tv=true") << false;
        QTest::newRow("2") << QByteArray("but_tv=2") << false;
        QTest::newRow("01") << QByteArray("but_tv=01") << false;
        QTest::newRow("0") << QByteArray("but_tv=0") << false;
        QTest::newRow("empty") << QByteArray("but_tv=") << false;
        QTest::newRow("missing") << QByteArray("but_radio=1") << false;
    }
    void switchOn()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, on);
        // The section is written in lower case and asked for in upper case, so each row also
        // relies on names being matched without regard to case.
        writeCfg("[win_main]\n" + line + "\n");
        QCOMPARE(CfgNet::switchOn("WIN_MAIN", "but_tv"), on);
    }

    // The reverse of switchOn: an advert is off for exactly 0 or a missing key, and other text
    // leaves it on. So 00 and even an empty value count as not off.
    void advertOff_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("off");
        QTest::newRow("0") << QByteArray("ad_exe_main=0") << true;
        QTest::newRow("missing key") << QByteArray("other=1") << true;
        QTest::newRow("1") << QByteArray("ad_exe_main=1") << false;
        QTest::newRow("2") << QByteArray("ad_exe_main=2") << false;
        QTest::newRow("on") << QByteArray("ad_exe_main=on") << false;
        QTest::newRow("00") << QByteArray("ad_exe_main=00") << false;
        QTest::newRow("no") << QByteArray("ad_exe_main=no") << false;
        QTest::newRow("empty") << QByteArray("ad_exe_main=") << false;
    }
    void advertOff()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, off);
        writeCfg("[AD]\n" + line + "\n");
        QCOMPARE(CfgNet::advertOff("ad_exe_main"), off);
    }

    void versionRule_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("newer");
        QTest::newRow("equal") << "4.1.8.4" << false;
        QTest::newRow("last part up") << "4.1.8.5" << true;
        QTest::newRow("shorter, higher") << "4.1.9" << true;
        // Parts compare as numbers: 10 is above 8, though as text "10" would sort before "8".
        QTest::newRow("two-digit part") << "4.1.10.0" << true;
        QTest::newRow("longer, same start") << "4.1.8.4.1" << true;
        QTest::newRow("shorter, same start") << "4.1.8" << false;
        QTest::newRow("major") << "5" << true;
        QTest::newRow("empty") << "" << false;
        // The first differing part decides: 7 is below 8, so the 99 after it no longer matters.
        QTest::newRow("older") << "4.1.7.99" << false;
        QTest::newRow("leading zeros") << "4.1.08.4" << false;
        // Twenty nines do not fit in 64 bits, so a plain integer conversion would fail here; the
        // part still has to rank above 8.
        QTest::newRow("huge number") << "4.1.99999999999999999999" << true;
        QTest::newRow("letters, byte order") << "4.1.8.4a" << true;
        // X sorts after the digit 4, so this text counts as newer when it really stands in the
        // file. A missing key has to be told apart from it, as stableVersionFromFile checks.
        QTest::newRow("X.X.X in the file") << "X.X.X" << true;
    }
    void versionRule()
    {
        QFETCH(QString, candidate);
        QFETCH(bool, newer);
        QCOMPARE(CfgNet::isNewerVersion(candidate), newer);
    }

    void stableVersionFromFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same version") << QByteArray("[SYSTEM]\nv_stabile=4.1.8.4\n") << false;
        QTest::newRow("newer") << QByteArray("[SYSTEM]\nv_stabile=4.1.9\n") << true;
        QTest::newRow("4.1.10.0") << QByteArray("[SYSTEM]\nv_stabile=4.1.10.0\n") << true;
        // 9 would be newer than the program, so this row fails if the wrong key is read.
        QTest::newRow("key missing") << QByteArray("[SYSTEM]\nv_beta=9\n") << false;
        QTest::newRow("section missing") << QByteArray("[WIN_MAIN]\nbut_radio=1\n") << false;
        QTest::newRow("not an ini file") << QByteArray("<html>error</html>") << false;
    }
    void stableVersionFromFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, newer);
        writeCfg(ini);
        QCOMPARE(CfgNet::stableVersionIsNewer(), newer);
    }

    // Both files have the same length and are written back to back, so a cache that went by size
    // or a coarse time stamp would still answer 0 the second time.
    void fileChangesAreSeenAtOnce()
    {
        writeCfg("[WIN_MAIN]\nbut_radio=0\n");
        QVERIFY(!CfgNet::switchOn("WIN_MAIN", "but_radio"));
        writeCfg("[WIN_MAIN]\nbut_radio=1\n");
        QVERIFY(CfgNet::switchOn("WIN_MAIN", "but_radio"));
    }
};

ZIRKO_TEST_MAIN(TestRemoteConfig)
#include "tst_remoteconfig.moc"
