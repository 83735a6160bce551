// Settings: where each one comes from (the environment, the user's file, the
// drop-in folder, the system's file, the built-in default), and what is
// passed over and reported.
#include "core/settings.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Builds Settings from the process environment and from files in temporary folders, then compares
// what each getter returns and which problems were noted. The bigger tests are table driven: a
// _data slot fills the rows, and the slot of the same name puts one row into the environment and
// files, loads the settings and checks the result. The environment is shared by the whole process,
// so tests clear it through clearEnv(), and cleanup() clears it again after each run.
// writeSettingsFile() and checkProblem() carry the two conventions the tables lean on: a null text
// means no file, and an empty problem means none may be reported.
class TestSettings : public QObject
{
    Q_OBJECT

    static void clearEnv()
    {
        // A variable that a test sets has to be in this list, or its value stays for the tests
        // that run later in the same process. XDG_CONFIG_HOME is not here; the test that changes
        // it puts it back itself.
        for (const char *v :
             {"ZIRKO_HOSTS", "ZIRKO_CONFIG_HOST", "ZIRKO_LIST_HOST", "ZIRKO_DOWNLOAD_HOST", "ZIRKO_AD_HOST",
              "ZIRKO_PORTAL_HOST", "ZIRKO_WEBSITE_HOST", "ZIRKO_SEARCH_HOST", "ZIRKO_TAGLINE",
              "ZIRKO_IM_STATUS_DEFAULT", "ZIRKO_LOUDNESS", "ZIRKO_NOTIFICATIONS"})
            qunsetenv(v);
    }

    // Returns the path in either case, so a caller can pass a missing file to Settings::load()
    // just as it passes a real one.
    static QString writeSettingsFile(const QTemporaryDir &dir, const char *name, const QString &text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Null and empty differ here: a null text makes no file, while "" would make an empty one.
        if (text.isNull())
            return path; // not there: no file is no problem
        // The file is closed when f goes out of scope at the return, so the text is on disk before
        // the caller loads it.
        QFile f(path);
        // QVERIFY cannot be used here, as it returns without a value and this function returns a
        // string; a failed open ends the whole run instead.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toUtf8());
        return path;
    }

    // Expects exactly one problem that contains the given part, or none at all if the part is
    // empty. A second, unexpected report therefore fails the test too. The check macros return
    // from this helper only, so the calling test goes on to its next line after a failure.
    static void checkProblem(const Settings &s, const QString &problem)
    {
        const QStringList problems = s.problems();
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
        }
    }

private slots:
    // Qt Test calls this slot after each test function, and after each row of a table, even when
    // the check before it failed. Clearing at the end of a test body would be skipped by a failing
    // macro, which returns early.
    void cleanup() { clearEnv(); }

    void settingsHosts()
    {
        clearEnv();
        // Taken while no variable is set, so these are the defaults. They are compared with each
        // other and not with fixed names, so a changed default host does not break the test.
        const Settings builtIn = Settings::fromEnvironment();
        QCOMPARE(builtIn.url(Settings::Role::Config, "/cfg_net.ini"),
                 "http://" + builtIn.host(Settings::Role::Config) + "/cfg_net.ini");
        QCOMPARE(builtIn.imStatusDefaultText(), builtIn.tagline() + " / " + builtIn.websiteName());

        qputenv("ZIRKO_HOSTS", "127.0.0.1:8080");
        qputenv("ZIRKO_LIST_HOST", "lists.local");
        const Settings s = Settings::fromEnvironment();
        QCOMPARE(s.host(Settings::Role::Config), QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(s.host(Settings::Role::Search), QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(s.host(Settings::Role::List), QStringLiteral("lists.local"));
        QCOMPARE(s.url(Settings::Role::Ad, "/ad_exe_main.html"),
                 QStringLiteral("http://127.0.0.1:8080/ad_exe_main.html"));
        QCOMPARE(s.websiteName(), QStringLiteral("127.0.0.1"));
    }

    // The default IM status is put together from the tagline and the web site's name only as long
    // as no text of its own is given.
    void settingsTexts()
    {
        qputenv("ZIRKO_TAGLINE", "Tune in");
        qputenv("ZIRKO_WEBSITE_HOST", "www.example.org");
        QCOMPARE(Settings::fromEnvironment().imStatusDefaultText(),
                 QStringLiteral("Tune in / www.example.org"));
        // The tagline and web site are still set at this point, so this shows that the explicit
        // text replaces the whole derived one and is not joined to it.
        qputenv("ZIRKO_IM_STATUS_DEFAULT", "Listening elsewhere");
        QCOMPARE(Settings::fromEnvironment().imStatusDefaultText(), QStringLiteral("Listening elsewhere"));
    }

    // Each value breaks one rule for "host" or "host:port". A port has to be a number from 1 to
    // 65535, so 0 and 70000 are both out, and a colon with nothing after it is no port either.
    // Blanks, a scheme, a path and a user name are refused, not cut off.
    void invalidHostsFallBack_data()
    {
        QTest::addColumn<QByteArray>("value");
        // A variable set to nothing is not the same as an unset one: it is a value, and a bad one.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("port zero") << QByteArray("host:0");
        QTest::newRow("port too large") << QByteArray("host:70000");
        QTest::newRow("port not a number") << QByteArray("host:http");
        QTest::newRow("empty port") << QByteArray("host:");
        QTest::newRow("blank inside") << QByteArray("my host");
        QTest::newRow("URL") << QByteArray("http://host/");
        QTest::newRow("path") << QByteArray("host/x");
        QTest::newRow("user info") << QByteArray("user@host");
    }
    void invalidHostsFallBack()
    {
        QFETCH(QByteArray, value);
        clearEnv();
        // Read before the bad value is set, so there is a true default to compare with.
        const QString builtIn = Settings::fromEnvironment().host(Settings::Role::Config);
        qputenv("ZIRKO_CONFIG_HOST", value);
        QCOMPARE(Settings::fromEnvironment().host(Settings::Role::Config), builtIn);
        qputenv("ZIRKO_HOSTS", value);
        QCOMPARE(Settings::fromEnvironment().host(Settings::Role::List),
                 Settings::fromEnvironment().host(Settings::Role::List));
        // Checks the rule directly as well: the test above shows only that the default came back,
        // this one that the value itself was refused.
        QVERIFY(!Settings::isValidHost(QString::fromLatin1(value)));
    }

    // Which source gives a setting: the environment over the user's file over
    // the system's file over the built-in default; a bad value is passed over.
    void settingsPrecedence_data()
    {
        // The rows below must give their values in the order of these columns and with these
        // types; Qt Test stops the run on a mismatch. A plain string literal in a row is stored as
        // a QString.
        QTest::addColumn<QStringList>("env");  // NAME=value
        QTest::addColumn<QString>("user");     // file text; null: no file
        QTest::addColumn<QString>("system");   // file text; null: no file
        QTest::addColumn<QString>("setting");  // config, list, tagline, im, loudness or notifications
        QTest::addColumn<QString>("expected"); // "default": the built-in default
        QTest::addColumn<QString>("problem");  // part of the one problem reported; empty: none

        // Has to stay null: writeSettingsFile() makes no file for it, whereas "" in its place
        // would test an empty file.
        const QString none;
        QTest::newRow("nothing") << QStringList() << none << none << "config"
                                 << "default"
                                 << "";
        QTest::newRow("system file") << QStringList() << none << "zirko_config_host = sys.example"
                                     << "config"
                                     << "sys.example"
                                     << "";
        QTest::newRow("user over system") << QStringList() << "zirko_config_host=user.example"
                                          << "zirko_config_host=sys.example"
                                          << "config"
                                          << "user.example"
                                          << "";
        QTest::newRow("environment over user")
            << QStringList{"ZIRKO_CONFIG_HOST=env.example"} << "zirko_config_host=user.example"
            << "zirko_config_host=sys.example"
            << "config"
            << "env.example"
            << "";
        // The first source that names a setting decides it, even with a bad value. The good hosts
        // in the user's and the system's file are not tried; the result is the built-in default,
        // and the report names the variable.
        QTest::newRow("bad environment: the default")
            << QStringList{"ZIRKO_CONFIG_HOST=http://env.example/"} << "zirko_config_host=user.example"
            << "zirko_config_host=sys.example"
            << "config"
            << "default"
            << "environment: ZIRKO_CONFIG_HOST=";
        // Being set is enough to count as naming the setting, so an empty variable hides
        // sys.example.
        QTest::newRow("empty environment: the default")
            << QStringList{"ZIRKO_CONFIG_HOST="} << none << "zirko_config_host=sys.example"
            << "config"
            << "default"
            << "ZIRKO_CONFIG_HOST=\"\" ignored";
        // A problem in a file is reported with the file's name, the line number and the value in
        // quotes, so the user can find it.
        QTest::newRow("bad user file: the default") << QStringList() << "zirko_config_host=user host"
                                                    << "zirko_config_host=sys.example"
                                                    << "config"
                                                    << "default"
                                                    << "user.conf:1: zirko_config_host=\"user host\" ignored";
        QTest::newRow("bad system falls to default") << QStringList() << none << "zirko_config_host=sys:0"
                                                     << "config"
                                                     << "default"
                                                     << "system.conf:1";
        // The order of the sources comes before how exact a name is: ZIRKO_HOSTS in the
        // environment beats zirko_config_host in the user's file, although the latter names the
        // very role.
        QTest::newRow("environment hosts over user role")
            << QStringList{"ZIRKO_HOSTS=127.0.0.1:8080"} << "zirko_config_host=user.example" << none
            << "config"
            << "127.0.0.1:8080"
            << "";
        // Within one source the exact name wins: List gets lists.example, not all.example. The
        // next row reads the same file for Config, which has no line of its own, and gets
        // all.example.
        QTest::newRow("role over hosts in one file") << QStringList()
                                                     << "zirko_hosts=all.example\n"
                                                        "zirko_list_host=lists.example"
                                                     << none << "list"
                                                     << "lists.example"
                                                     << "";
        QTest::newRow("hosts of a file for the other roles")
            << QStringList() << "zirko_hosts=all.example\nzirko_list_host=lists.example" << none << "config"
            << "all.example"
            << "";
        // Quotes keep the blanks at both ends of a value; without them the blanks around it are
        // dropped.
        QTest::newRow("tagline from system") << QStringList() << none << "zirko_tagline = \" Tune in \""
                                             << "tagline"
                                             << " Tune in "
                                             << "";
        // The default tagline is written out because "default" in this table stands for the host
        // of the Config role, whatever the row's setting is.
        QTest::newRow("blank tagline in environment: the default")
            << QStringList{"ZIRKO_TAGLINE=  "} << "zirko_tagline=Tune in" << none << "tagline"
            << "Internet radio, TV and webcams"
            << "ZIRKO_TAGLINE=\"  \" ignored: empty";
        // Each part is looked up by itself, the tagline in the environment and the web site in the
        // user's file, and the text is joined afterwards. The port 8080 is left out, as in
        // websiteName().
        QTest::newRow("IM text follows the chosen tagline and web site")
            << QStringList{"ZIRKO_TAGLINE=Tune in"} << "zirko_website_host=www.example.org:8080" << none
            << "im"
            << "Tune in / www.example.org"
            << "";
        // An explicit text in the lowest file still beats one derived from a tagline in the
        // highest source. Deriving is the last resort, used when no source names the text.
        QTest::newRow("IM text of a lower source over a derived one")
            << QStringList{"ZIRKO_TAGLINE=Tune in"} << none << "zirko_im_status_default=Listening elsewhere"
            << "im"
            << "Listening elsewhere"
            << "";
        QTest::newRow("loudness off by default") << QStringList() << none << none << "loudness"
                                                 << "off"
                                                 << "";
        QTest::newRow("loudness from system, any case") << QStringList() << none << "zirko_loudness = Even"
                                                        << "loudness"
                                                        << "even"
                                                        << "";
        // Also shows that blanks around the value are dropped: " off " is read as off and is not
        // reported.
        QTest::newRow("loudness off in environment over user")
            << QStringList{"ZIRKO_LOUDNESS= off "} << "zirko_loudness=even" << none << "loudness"
            << "off"
            << "";
        // "on" is a good value for notifications but not for loudness, which knows only even and
        // off. As with hosts, the bad value ends the search, so the system's "even" is not used.
        QTest::newRow("bad loudness in user file: off, not the system's")
            << QStringList() << "zirko_loudness=on"
            << "zirko_loudness=even"
            << "loudness"
            << "off"
            << "user.conf:1: zirko_loudness=\"on\" ignored: neither even nor off";
        QTest::newRow("notifications on by default") << QStringList() << none << none << "notifications"
                                                     << "on"
                                                     << "";
        QTest::newRow("notifications off from system") << QStringList() << none << "zirko_notifications = OFF"
                                                       << "notifications"
                                                       << "off"
                                                       << "";
        QTest::newRow("notifications on in environment over user")
            << QStringList{"ZIRKO_NOTIFICATIONS=on"} << "zirko_notifications=off" << none << "notifications"
            << "on"
            << "";
        // Here the default is on, the opposite of loudness. The system's file says off, so a
        // search that went on past the bad value would show.
        QTest::newRow("bad notifications in user file: on, not the system's")
            << QStringList() << "zirko_notifications=no"
            << "zirko_notifications=off"
            << "notifications"
            << "on"
            << "user.conf:1: zirko_notifications=\"no\" ignored: neither on nor off";
    }
    void settingsPrecedence()
    {
        QFETCH(QStringList, env);
        QFETCH(QString, user);
        QFETCH(QString, system);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(QString, problem);
        clearEnv();
        for (const QString &e : env) {
            // Splits at the first "=", so a value may hold more of them. "ZIRKO_CONFIG_HOST="
            // gives an empty value, which is set as such and not left out.
            const int eq = e.indexOf('=');
            qputenv(e.left(eq).toLatin1().constData(), e.mid(eq + 1).toUtf8());
        }
        QTemporaryDir dir;
        const QString userPath = writeSettingsFile(dir, "user.conf", user);
        const QString systemPath = writeSettingsFile(dir, "system.conf", system);

        const Settings s = Settings::load(userPath, systemPath);
        // Loading without files still reads the environment. A row may therefore expect "default"
        // only if its environment gives no good host for Config; otherwise this would hold that
        // host and not the default.
        const Settings builtIn = Settings::load(QString(), QString());
        // A setting name that is not listed falls through to the IM text, so a new kind of setting
        // needs its own branch here.
        const QString actual =
            setting == "config"    ? s.host(Settings::Role::Config)
            : setting == "list"    ? s.host(Settings::Role::List)
            : setting == "tagline" ? s.tagline()
            : setting == "loudness"
                ? QString::fromLatin1(s.loudness() == Settings::Loudness::Even ? "even" : "off")
            : setting == "notifications" ? QString::fromLatin1(s.notifications() ? "on" : "off")
                                         : s.imStatusDefaultText();
        QCOMPARE(actual, expected == "default" ? builtIn.host(Settings::Role::Config) : expected);
        checkProblem(s, problem);
    }

    // The drop-in folder: its *.conf files are sources between the user's file
    // and the system's, the last by name first; a file that cannot be read
    // hides none of the others.
    void settingsDropIns_data()
    {
        // Entries "name|text", made in this order; a name ending in "/" is a
        // folder, one ending in "@" a link to nothing, "!" before it a file
        // nobody may read. The text is written in Latin-1 (to make bad UTF-8).
        QTest::addColumn<QStringList>("entries");
        // Null and empty have the same meaning as in settingsPrecedence_data(): null makes no
        // file.
        QTest::addColumn<QString>("user");         // file text; null: no file
        QTest::addColumn<QString>("system");       // file text; null: no file
        QTest::addColumn<QString>("setting");      // config, list or tagline
        QTest::addColumn<QString>("expected");     // "default": the built-in default
        QTest::addColumn<QStringList>("problems"); // a part of each problem reported, in order

        const QString none;
        const QString sys = QStringLiteral("zirko_config_host=sys.example");
        // Names are compared as text: "9" sorts after "1", so 9-x.conf is the last file although 9
        // is less than 10. It is also made first, so an order by creation would give y.example.
        QTest::newRow("the last by name wins, not by number or creation")
            << QStringList{"9-x.conf|zirko_config_host=x.example", "10-y.conf|zirko_config_host=y.example"}
            << none << sys << "config"
            << "x.example" << QStringList();
        QTest::newRow("over the system file")
            << QStringList{"50-site.conf|zirko_config_host=site.example"} << none << sys << "config"
            << "site.example" << QStringList();
        // A source is passed by only for the settings it does not name. The drop-in gives a
        // tagline and no host, so the search for the host goes on to the system's file.
        QTest::newRow("the system file for what no drop-in gives")
            << QStringList{"50-site.conf|zirko_tagline=Site"} << none << sys << "config"
            << "sys.example" << QStringList();
        QTest::newRow("an earlier file for what a later one does not give")
            << QStringList{"10-a.conf|zirko_tagline=From a", "20-b.conf|zirko_config_host=b.example"} << none
            << none << "tagline"
            << "From a" << QStringList();
        // Each drop-in is a source of its own, so the later file's zirko_hosts beats the earlier
        // file's zirko_list_host. If the two files were merged into one, the role would win and
        // give a.example.
        QTest::newRow("hosts of a later file over a role of an earlier one")
            << QStringList{"10-a.conf|zirko_list_host=a.example", "20-b.conf|zirko_hosts=all.example"} << none
            << none << "list"
            << "all.example" << QStringList();
        QTest::newRow("the user's file over the drop-ins")
            << QStringList{"50-site.conf|zirko_config_host=site.example"} << "zirko_config_host=user.example"
            << sys << "config"
            << "user.example" << QStringList();
        // The ending is compared with case, so ZZ.CONF is left out, and so is a name with
        // something after .conf. None of the names passed over is reported as a problem.
        QTest::newRow("only names ending in .conf, not hidden")
            << QStringList{"10-a.conf|zirko_config_host=a.example", "zz.conf.dpkg-old|zirko_config_host=old",
                           "zz.txt|zirko_config_host=txt", ".zz.conf|zirko_config_host=hidden",
                           "ZZ.CONF|zirko_config_host=upper"}
            << none << sys << "config"
            << "a.example" << QStringList();
        // The á is written as the single byte E1, which is not valid UTF-8 here. The whole file is
        // dropped, its good first line too, so the host is a.example and not b.example.
        QTest::newRow("a damaged file hides no other")
            << QStringList{"10-a.conf|zirko_config_host=a.example",
                           "20-b.conf|zirko_config_host=b.example\nzirko_tagline=R\u00e1dio",
                           "30-c.conf|zirko_tagline=From c"}
            << none << sys << "config"
            << "a.example" << QStringList{"20-b.conf: not UTF-8 text; ignored"};
        // Two problems are expected, in the order of the names. The good file before them still
        // counts.
        QTest::newRow("a folder and a link to nothing are reported and passed over")
            << QStringList{"10-a.conf|zirko_config_host=a.example", "20-b.conf/|", "30-c.conf@|"} << none
            << sys << "config"
            << "a.example"
            << QStringList{"20-b.conf: cannot be read; ignored", "30-c.conf: cannot be read; ignored"};
        QTest::newRow("a file nobody may read")
            << QStringList{"10-a.conf|zirko_config_host=a.example", "!20-b.conf|zirko_config_host=b.example"}
            << none << sys << "config"
            << "a.example" << QStringList{"20-b.conf: cannot be read; ignored"};
        // A bad value in a drop-in ends the search as it does elsewhere: a.example in the earlier
        // file is not used.
        QTest::newRow("a bad value in a later file: the default")
            << QStringList{"10-a.conf|zirko_config_host=a.example", "20-b.conf|zirko_config_host=b host"}
            << none << sys << "config"
            << "default" << QStringList{"20-b.conf:1: zirko_config_host=\"b host\" ignored"};
    }
    void settingsDropIns()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, user);
        QFETCH(QString, system);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(QStringList, problems);
        clearEnv();
        QTemporaryDir dir;
        const QString userPath = writeSettingsFile(dir, "user.conf", user);
        const QString systemPath = writeSettingsFile(dir, "zirko.conf", system);
        // The drop-in folder is the system file's path with ".d" added, the same pattern as the
        // installed paths checked in settingsUserFilePath().
        const QString folder = systemPath + ".d";
        QVERIFY(QDir().mkpath(folder));
        for (const QString &entry : entries) {
            // The first bar ends the name; what follows is the file's text and may hold line
            // breaks.
            const int bar = entry.indexOf('|');
            QString name = entry.left(bar);
            const bool unreadable = name.startsWith('!');
            if (unreadable)
                name.remove(0, 1);
            const QString path = folder + '/' + name;
            if (name.endsWith('/')) {
                QVERIFY(QDir().mkpath(path));
            } else if (name.endsWith('@')) {
                // The mark is not part of the link's name, so the path is built again from the
                // shortened name. Nothing makes "missing", so the link leads nowhere.
                name.chop(1);
                QVERIFY(QFile::link(folder + "/missing", folder + '/' + name));
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(entry.mid(bar + 1).toLatin1());
                f.close();
                // The permissions can go only after the text is written. A user such as root can
                // read the file all the same; the row would then fail for no fault of the program,
                // so it is skipped.
                if (unreadable) {
                    QVERIFY(f.setPermissions(QFileDevice::Permissions()));
                    if (f.open(QIODevice::ReadOnly))
                        QSKIP("this user reads files without read permission");
                }
            }
        }

        const Settings s = Settings::load(userPath, systemPath, folder);
        const Settings builtIn = Settings::load(QString(), QString());
        const QString actual = setting == "config" ? s.host(Settings::Role::Config)
                               : setting == "list" ? s.host(Settings::Role::List)
                                                   : s.tagline();
        QCOMPARE(actual, expected == "default" ? builtIn.host(Settings::Role::Config) : expected);
        // The count is compared first: it catches extra reports and keeps at(i) in the loop below
        // within the list.
        QCOMPARE(s.problems().size(), problems.size());
        for (int i = 0; i < problems.size(); ++i)
            QVERIFY2(s.problems().at(i).contains(problems.at(i)), qPrintable(s.problems().at(i)));
    }

    void settingsDropInFolderThatCannotBeRead()
    {
        clearEnv();
        QTemporaryDir dir;
        // A file in place of the folder, and a missing folder (no problem).
        const QString file = writeSettingsFile(dir, "zirko.conf.d", "zirko_config_host=a.example");
        // Exactly one problem is expected, for the folder's path itself. Both file paths are null,
        // so nothing else can add one.
        checkProblem(Settings::load(QString(), QString(), file), file + ": cannot be read; ignored");
        checkProblem(Settings::load(QString(), QString(), dir.filePath("missing.d")), QString());
    }

    // The file's form: what is read, what is passed over and reported.
    void settingsFileForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("tagline"); // "default": the built-in one
        QTest::addColumn<QString>("problem");
        // Both "#" and ";" start a comment line. Blanks before the name, around "=" and at the end
        // are dropped, and so is the CR, which would otherwise end up in the tagline.
        QTest::newRow("comments, blanks, CR LF")
            << QByteArray("# hosts\r\n; texts\r\n\r\n  zirko_tagline =  On air  \r\n") << "On air"
            << "";
        QTest::newRow("General section") << QByteArray("[General]\nzirko_tagline=On air\n") << "On air"
                                         << "";
        QTest::newRow("names in any case") << QByteArray("ZIRKO_Tagline=On air") << "On air"
                                           << "";
        // The literal is split after \xA1 because a hex escape takes in all hex digits that
        // follow, and the "d" of "dio" is one. The byte order mark must not become part of the
        // first name.
        QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBFzirko_tagline=R\xC3\xA1"
                                                                  "dio")
                                                    << QString::fromUtf8("R\xC3\xA1"
                                                                         "dio")
                                                    << "";
        // The lines below such a heading are passed over with it: one report for the section, none
        // for the tagline line.
        QTest::newRow("other section not read") << QByteArray("[Other]\nzirko_tagline=On air\n") << "default"
                                                << "section [Other] is not read";
        QTest::newRow("unknown name") << QByteArray("zirko_tag_line=On air\nzirko_tagline=Yes") << "Yes"
                                      << "unknown setting \"zirko_tag_line\"";
        // Within a file the first line wins, the reverse of the drop-in files, where the last one
        // by name does. The report names both lines.
        QTest::newRow("first of a repeated name")
            << QByteArray("zirko_tagline=One\nzirko_tagline=Two") << "One"
            << ":2: zirko_tagline given again; line 1 is used";
        QTest::newRow("line without a value") << QByteArray("zirko_tagline\n") << "default"
                                              << ":1: not a \"name = value\" line";
        QTest::newRow("not UTF-8") << QByteArray("zirko_tagline=R\xE1"
                                                 "dio")
                                   << "default"
                                   << "not UTF-8 text";
        // The quoted value is empty, which is reported, but only that line is lost: the tagline on
        // the next line is still read.
        QTest::newRow("line break in IM text")
            << QByteArray("zirko_im_status_default=\"\"\nzirko_tagline=x") << "x"
            << "empty or holds a line break";
        // The good tagline comes before the long comment line and is not used either: a file over
        // the size limit is refused as a whole, not read up to the limit.
        QTest::newRow("too large") << QByteArray("zirko_tagline=x\n" + QByteArray(70000, '#')) << "default"
                                   << "larger than";
    }
    void settingsFileForm()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, tagline);
        QFETCH(QString, problem);
        clearEnv();
        QTemporaryDir dir;
        QFile f(dir.filePath("zirko.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The file is loaded as the user's file, with no system file, so the tagline can come only
        // from it or from the default.
        const Settings s = Settings::load(f.fileName(), QString());
        QCOMPARE(s.tagline(), tagline == "default" ? Settings::fromEnvironment().tagline() : tagline);
        checkProblem(s, problem);
    }

    void settingsFileThatCannotBeRead()
    {
        clearEnv();
        QTemporaryDir dir;
        // A folder in place of the file, and a missing file (no problem).
        const Settings s = Settings::load(dir.path(), dir.filePath("missing.conf"));
        // The folder gives the one problem; a report for the missing system file would make it two
        // and fail. The host then falls back to the default.
        checkProblem(s, dir.path() + ": cannot be read");
        QCOMPARE(s.host(Settings::Role::Config), Settings::fromEnvironment().host(Settings::Role::Config));
    }

    void settingsUserFilePath()
    {
        // The path of the user's file depends on this variable, so its value is kept to be put
        // back at the end.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/xdg/conf");
        QCOMPARE(Settings::userFilePath(), QStringLiteral("/xdg/conf/zirko/zirko.conf"));
        // Relative or empty: not used, the home folder's .config is.
        for (const char *v : {"relative/conf", ""}) {
            // A relative path would depend on the folder the program was started in.
            qputenv("XDG_CONFIG_HOME", v);
            QCOMPARE(Settings::userFilePath(), QDir::homePath() + "/.config/zirko/zirko.conf");
        }
        qputenv("XDG_CONFIG_HOME", saved);
        // The system's paths are fixed and do not follow XDG_CONFIG_HOME.
        QCOMPARE(Settings::systemFilePath(), QStringLiteral("/etc/xdg/zirko/zirko.conf"));
        QCOMPARE(Settings::dropInFolderPath(), QStringLiteral("/etc/xdg/zirko/zirko.conf.d"));
    }
};

// The .moc file included below holds the code that Q_OBJECT needs. As the class is declared in a
// .cpp file, the test does not link without that include.
ZIRKO_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
