// The site builder: site descriptions and their faults, the built site (lists,
// short links, pages, configuration file) from files and URLs, hostile texts
// in the pages, failing sources that leave the served site as it was, the
// programme guide on the TV channels' built pages, and a reader served by
// nginx that never sees a half-built site while it is rebuilt again and again.

#include "core/channelrecord.h"
#include "guidepage.h"
#include "sitebuild.h"
#include "sitedescription.h"
#include "siteguide.h"
#include "support/faultserver.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace {

// Gives empty bytes both for a file that can't be opened and for one with nothing in it, so a
// check that must tell the two apart has to test for existence or for non-empty content itself.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first, so tests can name nested paths such as
// "every/pages/cfg_net.ini" outright. An existing file is replaced whole. The result is true only
// if the file opened and the write took every byte.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Walks the list file in steps of ChannelRecord::kBytes and decodes each whole record. A shorter
// piece at the end is ignored and an empty or missing file gives no records, so the size checks in
// the tests count complete rows.
QVector<ChannelRecord> records(const QByteArray &db)
{
    QVector<ChannelRecord> out;
    for (qsizetype i = 0; i + ChannelRecord::kBytes <= db.size(); i += ChannelRecord::kBytes)
        out << ChannelRecord::decode(db.constData() + i);
    return out;
}

// Every file and link under dir, by relative path: its bytes, or "-> target".
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    std::map<QString, QByteArray> out;
    // Subdirectories without FollowSymlinks means a link is listed but not entered: a snapshot of
    // an output folder holds "current" as one link and the version folders with their contents.
    // Given ".../current" itself as dir, it lists what the link leads to.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(dir).relativeFilePath(path);
        // The link test has to come first, because isFile() follows a link and would report a link
        // to a file as that file. Recording the target makes a snapshot differ when "current" is
        // moved to another version.
        if (info.isSymLink())
            out[relative] = "-> " + QFile::encodeName(info.symLinkTarget());
        else if (info.isFile())
            out[relative] = readFile(path);
        else
            out[relative] = "dir";
    }
    return out;
}

// The configuration file's key=value lines, comments and blank lines left out.
QStringList cfgLines(const QByteArray &cfg)
{
    QStringList out;
    // Only a ';' in the first column marks a comment. Section headers such as [WIN_MAIN] pass
    // through with the keys, so demoSite compares them and their order too. Trimming drops a
    // carriage return at the end of a line.
    for (const QString &line : QString::fromUtf8(cfg).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char(';')))
            out << line.trimmed();
    }
    return out;
}

// Returns the value of the first line that starts with the key and '=', whatever section it stands
// in. The '=' in the prefix stops a key from matching a longer one that begins the same way. For
// "ad_txt_search=find it" the key has 13 characters, so mid(14) gives "find it". An absent key
// gives "(missing)", which differs from a key with an empty value.
QString cfgValue(const QByteArray &cfg, const QString &key)
{
    for (const QString &line : cfgLines(cfg)) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("(missing)");
}

// One station for each case: Alpha has a stream but no page of its own, so one is built; Beta
// brings its own page address; the third has a local path instead of a network address and is
// dropped, which leaves two rows.
const QByteArray kStations = R"([
 {"name": "Alpha FM", "url_resolved": "http://streams.test/alpha.mp3", "tags": "pop", "country": "Malta",
  "bitrate": 128, "codec": "MP3", "homepage": "http://alpha.test/"},
 {"name": "Beta Radio", "url": "http://streams.test/beta.mp3", "url_net_info": "http://info.test/beta.html"},
 {"name": "Local file", "url": "/srv/local.mp3"}
])";

// The header names three guides through two attributes, one of them a comma-separated pair. The
// first stream address is long enough to be replaced by a short link, and its '&' signs test that
// the link still leads to the exact address. Two TV has no tvg-id.
const QByteArray kChannels = "#EXTM3U url-tvg=\"http://guide.test/a.xml.gz,http://guide.test/b.xml\" "
                             "x-tvg-url=\"http://guide.test/c.xml\"\n"
                             "#EXTINF:-1 tvg-id=\"One.test\" group-title=\"News\",One TV (720p)\n"
                             "http://streams.test/one/index.m3u8?with=a&long=query&that=needs&a=short-link\n"
                             "#EXTINF:-1 group-title=\"Kids\",Two TV\n"
                             "http://streams.test/two.m3u8\n";

// Repeats the stream of Two TV under another name and with a tvg-id, then adds one new channel.
// Merged after kChannels it contributes only Three TV: 2 + 2 - 1 = 3 channels. Its header names no
// guide.
const QByteArray kMoreChannels = "#EXTM3U\n"
                                 "#EXTINF:-1 tvg-id=\"Two.test\",Two TV again\n"
                                 "http://streams.test/two.m3u8\n"
                                 "#EXTINF:-1,Three TV\n"
                                 "http://streams.test/three.m3u8\n";

// Two entries. failingSource appends a File3 line for a moment, so that a freshly built list (3
// rows) can be told from this one (2 rows).
const QByteArray kWebcams = "[playlist]\nFile1=http://cams.test/one.mjpg\nTitle1=Harbour\n"
                            "File2=http://cams.test/two.mjpg\nTitle2=Summit\n";

// A well-formed playlist whose two entries are a local path and a multicast address. Both are
// dropped, so fetching succeeds and the build still has to fail for want of a playable entry.
const QByteArray kUnplayable = "#EXTM3U\n#EXTINF:-1,Recorded\n/media/rec.ts\n#EXTINF:-1,Multicast\n"
                               "udp://@239.0.0.2:1234\n";

// An XMLTV guide: for each (channel id, title as XML), that channel with a programme
// "title" from an hour before now to an hour after it, and "title, later" after it.
QByteArray xmltv(const QList<QPair<QByteArray, QByteArray>> &channels, qint64 now)
{
    // XMLTV times are written in UTC with an explicit offset, so the result doesn't depend on the
    // time zone of the machine. Second 0 becomes "19700101000000 +0000".
    const auto time = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString("yyyyMMddHHmmss").toUtf8() + " +0000";
    };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    // Ids and titles go into the XML as they are, so a caller passes them already escaped, as
    // guidePages does with "&lt;show&gt; &amp; more".
    for (const auto &[id, title] : channels) {
        xml += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>\n";
        xml += "<programme start=\"" + time(now - 3600) + "\" stop=\"" + time(now + 3600) + "\" channel=\"" +
               id + "\"><title>" + title + "</title></programme>\n";
        // Starts at the very second the first programme stops. The reader of the guide must
        // therefore treat the stop time as outside a programme, or both would be on at that
        // moment.
        xml += "<programme start=\"" + time(now + 3600) + "\" stop=\"" + time(now + 7200) + "\" channel=\"" +
               id + "\"><title>" + title + ", later</title></programme>\n";
    }
    return xml + "</tv>\n";
}

// The title of the programme on at now in a built page's guide data, or empty.
QString onNow(const QByteArray &page, qint64 now)
{
    // A programme runs from its start up to, but not including, its stop. With the times xmltv()
    // writes, now lies an hour inside the first programme. A page without guide data gives no
    // programmes and so an empty string, as does a gap in the schedule.
    for (const guide::Programme &p : guide::scheduleFromPage(page)) {
        if (p.start <= now && now < p.stop)
            return QString::fromStdString(p.title);
    }
    return QString();
}

} // namespace

// One object runs all the tests, so its fields are shared state: the temporary folder and the
// server's routes last from test to test, and m_beforePages, m_channelPage and m_guide are
// switches that build() reads on each call. A test that sets one puts it back afterwards, or the
// builds of later tests would use it too.
class TestZirkoSite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A route stays until it is set again. guidePages relies on this to turn /epg.xml from a good
    // answer into a 503 between two builds of one description.
    FaultServer m_server;
    // What the latest build() reported: the lines of the builder, or the faults of a description
    // that could not be read. Each call replaces it, so a test checks said() before it builds
    // again.
    QStringList m_said;
    // Empty by default. While set, build() hands it to the builder, which calls it with the build
    // in progress before the first page is written. A function that captures a test's local
    // variables must be cleared before that test returns.
    std::function<void(const SiteBuild &)> m_beforePages;
    ChannelPageWriter m_channelPage = plainChannelPage;
    bool m_guide = false; // the programme guide on, as zirko-site has it
    // Taken once, so the guides written by xmltv(), the builds and onNow() all use the same
    // instant however long the tests take. The demo guide is checked against it as well.
    qint64 m_now = QDateTime::currentSecsSinceEpoch();

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes a description into its own folder (relative sources are taken from there).
    QString description(const QString &name, const QByteArray &text)
    {
        // The file is named site.ini in a folder named after the test, one level below the
        // temporary folder. That is why "../src/cams.pls" in a description reaches the shared src
        // folder. A second call with the same name replaces the text.
        const QString file = path(name + QStringLiteral("/site.ini"));
        writeFile(file, text);
        return file;
    }

    // Reads the description, sets the options from the fixture's switches and runs one build. A
    // description with faults gives Failed before any builder exists, and *keep is then left
    // untouched, so callers start it at nullptr. Otherwise a caller that passes keep owns the
    // builder and must delete it; without keep it is deleted here.
    SiteBuildStatus build(const QString &file, const QString &out, bool keepGoing = false,
                          const QStringList &overrides = {}, SiteBuild **keep = nullptr)
    {
        SiteDescription site;
        QStringList errors;
        if (!readSiteDescription(file, overrides, &site, &errors)) {
            m_said = errors;
            return SiteBuildStatus::Failed;
        }
        SiteBuildOptions options;
        options.outDir = out;
        options.keepGoing = keepGoing;
        // Cleared before the run, because the function below only appends. Lines left from an
        // earlier build could otherwise satisfy a check on this one.
        m_said.clear();
        options.say = [this](const QString &line) { m_said << line; };
        options.beforePages = m_beforePages;
        options.channelPage = m_channelPage;
        // Comes after the hooks are assigned, since those assignments would overwrite whatever it
        // puts into the same options.
        if (m_guide)
            useProgrammeGuide(options, m_now);
        // On the heap, so that the builder can outlive this call: everyKind and demoSite read its
        // channels after the run.
        auto *b = new SiteBuild(site, options);
        const SiteBuildStatus status = b->run();
        if (keep)
            *keep = b;
        else
            delete b;
        return status;
    }

    QString said() const { return m_said.join(QLatin1Char('\n')); }

private slots:
    // QtTest runs this once, before the first test and its data function, so the data rows can
    // already use m_server.url(). The routes and the files in src are shared by the tests below.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.isListening());
        m_server.setRoute("/stations.json", FaultServer::Route::ok(kStations, "application/json"));
        m_server.setRoute("/channels.m3u", FaultServer::Route::ok(kChannels, "audio/x-mpegurl"));
        m_server.setRoute("/unplayable.m3u", FaultServer::Route::ok(kUnplayable));
        m_server.setRoute("/gone.m3u", FaultServer::Route::error(404, "not here\n"));
        QVERIFY(writeFile(path("src/more.m3u"), kMoreChannels));
        QVERIFY(writeFile(path("src/cams.pls"), kWebcams));
    }

    // Each fault of a description is reported with its file and line (or
    // the command line's value), and nothing is built.
    void descriptionErrors_data()
    {
        // "where" has three forms, told apart in descriptionErrors: ":4" is a line of the
        // description, "site.ini" stands for the file as a whole, and anything else is the start
        // of the message itself, as for a --set value.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("overrides");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        const QByteArray site = "[site]\naddress = 127.0.0.1:8080\n";
        QTest::newRow("unknown key") << site + "[tv]\nsorce = a.m3u\n"
                                     << QStringList() << ":4"
                                     << "unknown key \"sorce\" in [tv]";
        QTest::newRow("unknown section") << site + "\n[movies]\nsource = a.m3u\n"
                                         << QStringList() << ":4"
                                         << "unknown section [movies]";
        QTest::newRow("key before a section") << "address = x\n" + site << QStringList() << ":1"
                                              << "before any [section]";
        QTest::newRow("not key = value") << site + "[radio]\nsource\n"
                                         << QStringList() << ":4"
                                         << "not a \"key = value\" line";
        QTest::newRow("given twice") << site + "[config]\nv_beta = 1\nv_beta = 2\n"
                                     << QStringList() << ":5"
                                     << "v_beta given twice in [config] (first at ";
        QTest::newRow("other scheme") << site + "[tv]\nsource = ftp://x.test/a.m3u\n"
                                      << QStringList() << ":4"
                                      << "only http:// and https://";
        QTest::newRow("set without field") << site + "[webcam]\nset = colour=red\n"
                                           << QStringList() << ":4"
                                           << "set wants FIELD=VALUE";
        QTest::newRow("net_info") << site + "[radio]\nnet_info = mine\n"
                                  << QStringList() << ":4"
                                  << "net_info is source or built";
        QTest::newRow("on or off") << site + "[config]\nadverts = maybe\n"
                                   << QStringList() << ":4"
                                   << "\"maybe\" is not on or off";
        QTest::newRow("bad address") << QByteArray("[site]\naddress = http://x.test/\n") << QStringList()
                                     << ":2"
                                     << "is not host[:port]";
        // The largest port is 65535, so 70000 has the right form but not a possible value. The
        // empty line shows that such lines are counted.
        QTest::newRow("port out of range")
            << QByteArray("[site]\n\naddress = x.test:70000\n") << QStringList() << ":3"
            << "is not host[:port]";
        // The form is right, but the short links put this address in front of each path, and with
        // a host this long they would no longer be short enough.
        QTest::newRow("address too long")
            << QByteArray("[site]\naddress = a-very-long-host-name-for-links.example.org:47090\n")
            << QStringList() << ":2"
            << "too long for short links";
        // Something absent has no line to point at, so the message starts with the file alone.
        QTest::newRow("no address") << QByteArray("[tv]\nsource = a.m3u\n") << QStringList() << "site.ini"
                                    << "no address in [site]";
        // The same key is accepted in [tv], as guidePages shows; the keys a section knows depend
        // on the kind of list.
        QTest::newRow("guide of another kind") << site + "[radio]\nguide = epg.xml\n"
                                               << QStringList() << ":4"
                                               << "unknown key \"guide\" in [radio]";
        QTest::newRow("guide of another scheme") << site + "[tv]\nguide = ftp://x.test/epg.xml\n"
                                                 << QStringList() << ":4"
                                                 << "only http:// and https://";
        // The mapping has a guide id on the left and a channel on the right; with nothing after
        // the '=' there is no channel to map to.
        QTest::newRow("guide map without a channel") << site + "[guide-map]\nOne.guide =\n"
                                                     << QStringList() << ":4"
                                                     << "[guide-map] wants";
        // The description itself is good, so the fault can only come from the override, and the
        // message starts with the option as it was typed.
        QTest::newRow("command line") << site << QStringList{"tv.colour=red"} << "--set tv.colour=red"
                                      << "unknown key \"colour\" in [tv]";
        QTest::newRow("command line form") << site << QStringList{"address"} << "--set address"
                                           << "not SECTION.KEY=VALUE";
    }
    void descriptionErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, overrides);
        QFETCH(QString, where);
        QFETCH(QString, message);
        // A "%1" in a path is a text like any other.
        const QString file = description(QStringLiteral("errors %1"), text);
        SiteDescription site;
        QStringList errors;
        QVERIFY(!readSiteDescription(file, overrides, &site, &errors));
        QVERIFY(!errors.isEmpty());
        // Only the first message is checked, as one fault may bring others after it.
        const QString first = errors.first();
        QVERIFY2(first.contains(message), qPrintable(first));
        if (where.startsWith(QLatin1Char(':')))
            QVERIFY2(first.startsWith(file + where + QStringLiteral(": ")), qPrintable(first));
        else
            QVERIFY2(first.startsWith(where == QLatin1String("site.ini") ? file : where), qPrintable(first));
    }

    // The program reports them the same way, with status 2, and builds nothing.
    void descriptionErrorsFromTheCommand()
    {
        const QString file =
            description(QStringLiteral("cli"), "[site]\naddress = 127.0.0.1:8080\n[tv]\nsorce = x\n");
        QProcess p;
        // Runs the real program, so this covers what the tests through build() don't: the
        // arguments, the exit status and which output stream is used.
        p.start(QStringLiteral(ZIRKO_SITE_PATH), {"build", file, "-o", path("cli/out")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains((file + ":4: unknown key \"sorce\"").toUtf8()), err.constData());
        // The description is judged before the output folder is made, so not even an empty folder
        // may appear.
        QVERIFY(!QFileInfo::exists(path("cli/out")));
        // Leaves out -o. The description is faulty too, yet the answer is the usage text: the
        // arguments are checked as well and end in the same status 2. The process object can be
        // started again because the previous run has finished.
        p.start(QStringLiteral(ZIRKO_SITE_PATH), {"build", file});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("usage:"));
        // check prints the address a good description serves, as overridden.
        p.start(QStringLiteral(ZIRKO_SITE_PATH),
                {"check", description(QStringLiteral("cli"), "[site]\naddress = 127.0.0.1:8080\n"), "--set",
                 "site.address=[::1]:9090"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Compared byte for byte: the address and a newline on standard output and nothing else.
        // The IPv6 address keeps its brackets, without which its colons could not be told from the
        // one before the port.
        QCOMPARE(p.readAllStandardOutput(), QByteArray("[::1]:9090\n"));
    }

    // Downloads and files stop at the size cap, announced or not.
    void sizeCap_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("ok");
        QTest::newRow("under the cap") << "/fits" << true;
        QTest::newRow("announced over it") << "/announced" << false;
        QTest::newRow("unannounced over it") << "/unannounced" << false;
        QTest::newRow("a file over it") << "file" << false;
    }
    void sizeCap()
    {
        QFETCH(QString, route);
        QFETCH(bool, ok);
        // Half as large again as the cap of 1000 bytes set below. The good route serves exactly
        // 1000 of them, which shows that the cap itself is still allowed.
        const QByteArray body(1500, 'x');
        m_server.setRoute("/fits", FaultServer::Route::ok(body.left(1000)));
        FaultServer::Route announced = FaultServer::Route::ok(body.left(10));
        // Announces 2^40 bytes while the body has 10. The bytes received stay far below the cap,
        // so "larger than 1000 bytes" can only come from the announced length.
        announced.announcedLength = 1LL << 40;
        m_server.setRoute("/announced", announced);
        FaultServer::Route unannounced = FaultServer::Route::ok(body);
        // Without a length nothing can be refused up front; the fetch has to count the 1500 bytes
        // as they arrive and stop past 1000.
        unannounced.omitLength = true;
        m_server.setRoute("/unannounced", unannounced);
        QVERIFY(writeFile(path("cap.m3u"), body));
        FetchLimits limits;
        limits.maxBytes = 1000;
        // The row named "file" reads from disk through the same function and must give the same
        // message, so the cap holds for both kinds of source.
        const Fetched got = fetchSource(route == "file" ? path("cap.m3u") : m_server.url(route), limits);
        QCOMPARE(got.ok, ok);
        if (ok)
            QCOMPARE(got.bytes.size(), 1000);
        else
            QVERIFY2(got.error.contains("larger than 1000 bytes"), qPrintable(got.error));
    }

    // Every kind from files and URLs, merged in order: lists, short links,
    // pages built where a source gives none, the configuration file.
    void everyKind()
    {
        // These pages decide what the configuration switches on. The folder also holds a
        // cfg_net.ini with but_radio=0, which must lose to the generated one; the check for
        // but_radio=1 further down would catch it being copied over.
        QVERIFY(writeFile(path("every/pages/ad_exe_main.html"), "<p>advert</p>"));
        QVERIFY(writeFile(path("every/pages/q-deck_start.html"), "<p>start</p>"));
        QVERIFY(writeFile(path("every/pages/q-deck_news.html"), "<p>news</p>"));
        QVERIFY(writeFile(path("every/pages/cfg_net.ini"), "[WIN_MAIN]\nbut_radio=0\n"));
        // The "%1" in the channel address checks that addresses are never used as a format text:
        // it has to come back unchanged in the build's messages.
        const QString file = description(
            QStringLiteral("every"), "; all three kinds\n[site]\naddress = 127.0.0.1:47999\npages = pages\n"
                                     "[radio]\nsource = " +
                                         m_server.url("/stations.json").toUtf8() +
                                         "\n[tv]\nsource = " + m_server.url("/channels.m3u?x=%1").toUtf8() +
                                         "\nsource = ../src/more.m3u\n[webcam]\nsource = ../src/cams.pls\n"
                                         "set = stream_format=MJPEG\n[config]\nad_txt_search = find it\n");
        // The seam a programme guide uses: every channel and the pages folder
        // are there before the first built page, and the page writer is its.
        bool before = false;
        // Captures a local by reference and only notes what it sees; the verdict is checked after
        // the build. The folder "i", which holds the built pages, must not exist yet, and a first
        // build has no previous version.
        m_beforePages = [&](const SiteBuild &b) {
            before = b.channels(SiteKind::Tv).size() == 3 &&
                     QFileInfo::exists(b.versionDir() + "/q-deck_news.html") &&
                     !QFileInfo::exists(b.versionDir() + "/i") && b.previousDir().isEmpty();
        };
        // Replaces only the TV pages and leaves the other kinds to the plain writer, so the
        // content of a page shows which writer made it.
        m_channelPage = [](const ChannelFields &c) {
            return c.kind == SiteKind::Tv ? "guide page of " + c.tvgId.toUtf8() : plainChannelPage(c);
        };
        SiteBuild *b = nullptr;
        const SiteBuildStatus status = build(file, path("every/out"), false, {}, &b);
        // Both switches are put back before the first check. A failing QCOMPARE leaves the
        // function at once, and the hook would then refer to a variable that is gone.
        m_beforePages = nullptr;
        m_channelPage = plainChannelPage;
        QCOMPARE(status, SiteBuildStatus::Published);
        QVERIFY(before);
        std::unique_ptr<SiteBuild> builder(b);
        const QString site = path("every/out/current");
        // What is served is a link to a version folder, so a finished version can replace the old
        // one by moving the link.
        QVERIFY(QFileInfo(site).isSymLink());

        // Radio: the local file dropped, the source's own page kept, one built.
        const auto radio = records(readFile(site + "/db_radio_net.db"));
        QCOMPARE(radio.size(), 2);
        QCOMPARE(radio[1].text[ChannelRecord::url_net_info], QStringLiteral("http://info.test/beta.html"));
        const QString page = radio[0].text[ChannelRecord::url_net_info];
        QVERIFY2(page.startsWith("http://127.0.0.1:47999/i/"), qPrintable(page));
        const QByteArray alpha = readFile(site + page.mid(22));
        for (const char *text :
             {"Alpha FM", "pop", "Malta", "MP3", "128 kbps", "<td>http://alpha.test/</td>"})
            QVERIFY2(alpha.contains(text), text);
        QVERIFY2(said().contains("1 without a network stream address"), qPrintable(said()));

        // TV: two sources, the stream both give kept once; the long address a
        // short link whose file leads to it.
        const auto tv = records(readFile(site + "/db_tv_net.db"));
        // Three rows from four entries. The order is that of the sources, and for the repeated
        // stream the name from the first source wins: row 1 is "Two TV", not "Two TV again".
        QCOMPARE(tv.size(), 3);
        QCOMPARE(tv[1].text[ChannelRecord::station_name], QStringLiteral("Two TV"));
        QCOMPARE(tv[2].text[ChannelRecord::station_name], QStringLiteral("Three TV"));
        const QString link = tv[0].text[ChannelRecord::url_stream];
        QVERIFY2(link.startsWith("http://127.0.0.1:47999/l/"), qPrintable(link));
        QVERIFY(
            readFile(site + link.mid(22))
                .contains("http://streams.test/one/index.m3u8?with=a&long=query&that=needs&a=short-link"));
        QVERIFY2(said().contains(m_server.url("/channels.m3u?x=%1") + ": 2 playable"), qPrintable(said()));
        QVERIFY2(said().contains("more.m3u: 1 playable (dropped: 1 already given by an earlier source)"),
                 qPrintable(said()));
        QVERIFY2(said().contains("tv list db_tv_net.db: 3 channels from 2 source(s)"), qPrintable(said()));
        // What a programme guide needs: each channel's tvg-id, its source's guide addresses.
        const auto &channels = builder->channels(SiteKind::Tv);
        QCOMPARE(channels.size(), 3);
        QCOMPARE(channels[0].tvgId, QStringLiteral("One.test"));
        // The order is that of the header: the pair in url-tvg split at its comma, then x-tvg-url.
        QCOMPARE(channels[0].guideUrls, (QStringList{"http://guide.test/a.xml.gz", "http://guide.test/b.xml",
                                                     "http://guide.test/c.xml"}));
        // The later source gives the same stream a tvg-id, but a dropped duplicate is dropped
        // whole: nothing of it is merged into the entry that was kept.
        QCOMPARE(channels[1].tvgId, QString());
        QCOMPARE(channels[2].guideUrls, QStringList());
        // The builder's channels keep the full stream address, while the record read from the list
        // above holds the short link to it.
        QCOMPARE(
            channels[0].texts.text[ChannelRecord::url_stream],
            QStringLiteral("http://streams.test/one/index.m3u8?with=a&long=query&that=needs&a=short-link"));
        QCOMPARE(readFile(site + tv[0].text[ChannelRecord::url_net_info].mid(22)),
                 QByteArray("guide page of One.test"));

        // Webcams: the description's default, a page for each.
        const auto cams = records(readFile(site + "/db_webcam_net.db"));
        QCOMPARE(cams.size(), 2);
        QCOMPARE(cams[0].text[ChannelRecord::stream_format], QStringLiteral("MJPEG"));
        QVERIFY(QFileInfo::exists(site + cams[1].text[ChannelRecord::url_net_info].mid(22)));

        // The configuration: every button of a kind with a list, the portal
        // and the adverts as far as their pages are given; the pages
        // folder's own cfg_net.ini is not the one served.
        const QByteArray cfg = readFile(site + "/cfg_net.ini");
        // A button or advert is on only if there is something behind it: pop_but_news has its page
        // in the folder, pop_but_game has none. ad_exe_welcome is on although no such page was
        // given, because the builder writes one itself. ad_txt_search comes from [config] in the
        // description.
        const QList<QPair<QString, QString>> expected = {{"v_stabile", ZIRKO_SITE_RELEASE},
                                                         {"v_beta", ZIRKO_SITE_RELEASE},
                                                         {"but_radio", "1"},
                                                         {"but_tv", "1"},
                                                         {"but_webcam", "1"},
                                                         {"but_q-deck", "1"},
                                                         {"but_qdeck", "1"},
                                                         {"pop_but_news", "1"},
                                                         {"pop_but_game", "0"},
                                                         {"but_signin", "0"},
                                                         {"ad_exe_main", "1"},
                                                         {"ad_exe_welcome", "1"},
                                                         {"ad_exe_db_tv", "0"},
                                                         {"ad_txt_search", "find it"}};
        for (const auto &[key, value] : expected)
            QVERIFY2(cfgValue(cfg, key) == value, qPrintable(key + ": " + cfgValue(cfg, key)));
        QVERIFY(readFile(site + "/q-deck_news.html") == "<p>news</p>");
        QVERIFY(readFile(site + "/help_net_info.html").contains("ZEZ.ivaz"));
        QVERIFY(
            readFile(site + "/ad_exe_welcome.html").contains("2 radio stations, 3 TV channels, 2 webcams."));
    }

    // One kind only: its list and nothing else; the other buttons, the
    // portal and the adverts off; no installer unless one is given.
    void singleKind()
    {
        // Lies beside the description without being named in it, which must not be enough to
        // publish it.
        QVERIFY(writeFile(path("single/ZIRKO.exe"), "installer bytes"));
        const QString file =
            description(QStringLiteral("single"), "[site]\naddress = radio.test\n[radio]\nsource = " +
                                                      m_server.url("/stations.json").toUtf8() + "\n");
        QCOMPARE(build(file, path("single/out")), SiteBuildStatus::Published);
        const QString site = path("single/out/current");
        QVERIFY(QFileInfo::exists(site + "/db_radio_net.db"));
        QVERIFY(!QFileInfo::exists(site + "/db_tv_net.db"));
        QVERIFY(!QFileInfo::exists(site + "/db_webcam_net.db"));
        QVERIFY(!QFileInfo::exists(site + "/ZIRKO.exe"));
        const QByteArray cfg = readFile(site + "/cfg_net.ini");
        for (const char *key : {"but_tv", "but_webcam", "but_q-deck", "but_qdeck", "pop_but_news",
                                "but_signin", "ad_exe_main", "ad_exe_db_radio", "ad_exe_qdeck"})
            QVERIFY2(cfgValue(cfg, key) == "0", key);
        QCOMPARE(cfgValue(cfg, "but_radio"), QStringLiteral("1"));
        QVERIFY(records(readFile(site + "/db_radio_net.db"))[0].text[ChannelRecord::url_net_info].startsWith(
            "http://radio.test/i/"));
        QVERIFY(readFile(site + "/ad_exe_welcome.html").contains("2 radio stations."));

        // The installer and the address from the command line.
        QCOMPARE(build(file, path("single/out"), false,
                       {"config.installer=" + path("single/ZIRKO.exe"), "site.address=127.0.0.1:9"}),
                 SiteBuildStatus::Published);
        QCOMPARE(readFile(site + "/ZIRKO.exe"), QByteArray("installer bytes"));
        QVERIFY(records(readFile(site + "/db_radio_net.db"))[0].text[ChannelRecord::url_net_info].startsWith(
            "http://127.0.0.1:9/i/"));
    }

    // Texts from a source can hold markup, quotes and script addresses: the
    // page shows them as text.
    void hostileTexts()
    {
        // Each text tries another way out of its place in the page: a script element in the name,
        // a quote that would end an attribute in the tags, a script address as homepage and a
        // closing title tag in the codec. The second station puts the quote into the name and
        // markup into an otherwise ordinary address.
        const QByteArray stations =
            "[{\"name\": \"<script>alert('name')</script>\", \"url\": \"http://streams.test/h.mp3\",\n"
            "\"tags\": \"\\\"><img src=x onerror=alert(1)>\", \"country\": \"A & B\",\n"
            "\"homepage\": \"javascript:alert(document.cookie)\", \"bitrate\": 64,\n"
            "\"codec\": \"</title><iframe>\"},\n"
            "{\"name\": \"Quote \\\" FM\", \"url\": \"http://streams.test/q.mp3\",\n"
            "\"homepage\": \"http://q.test/?a=1&b=\\\"><script>x</script>\"}]\n";
        QVERIFY(writeFile(path("hostile/stations.json"), stations));
        const QString file = description(
            QStringLiteral("hostile"), "[site]\naddress = 127.0.0.1:47999\n[radio]\nsource = stations.json\n"
                                       "net_info = built\n");
        QCOMPARE(build(file, path("hostile/out")), SiteBuildStatus::Published);
        const QString site = path("hostile/out/current");
        const auto radio = records(readFile(site + "/db_radio_net.db"));
        QCOMPARE(radio.size(), 2);
        const QByteArray first = readFile(site + radio[0].text[ChannelRecord::url_net_info].mid(22));
        const QByteArray second = readFile(site + radio[1].text[ChannelRecord::url_net_info].mid(22));
        // readFile gives empty bytes for a missing page, and those would pass the zero counts
        // below without showing anything.
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        for (const QByteArray &page : {first, second}) {
            QCOMPARE(page.count("<script"), 0);
            QCOMPARE(page.count("<img"), 0);
            QCOMPARE(page.count("<iframe"), 0);
            // Exactly one: the page's own closing tag. A second would mean that the codec text had
            // ended the title early.
            QCOMPARE(page.count("</title>"), 1);
            // No links at all, not even for the ordinary homepage, so a javascript: address has
            // nothing it could be clicked through.
            QCOMPARE(page.count("href"), 0);
        }
        // The texts must still be there in escaped form. Without these checks a page that simply
        // left them out would pass the counts above.
        QVERIFY(first.contains("&lt;script&gt;alert(&#39;name&#39;)&lt;/script&gt;"));
        QVERIFY(first.contains("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"));
        QVERIFY(first.contains("A &amp; B"));
        QVERIFY(first.contains("<td>javascript:alert(document.cookie)</td>"));
        QVERIFY(second.contains("Quote &quot; FM"));
        QVERIFY(
            second.contains("<td>http://q.test/?a=1&amp;b=&quot;&gt;&lt;script&gt;x&lt;/script&gt;</td>"));
    }

    // A source that fails leaves the served site byte for byte as it was,
    // and leaves no version behind; the message names the source.
    void failingSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        // A port on which nothing listens, so the connection is refused. The message after the
        // address isn't fixed by the row, as its wording comes from the network code.
        const QString closed = QStringLiteral("http://127.0.0.1:%1/x.m3u").arg(FaultServer::closedPort());
        QTest::newRow("nothing answers") << closed << "cannot fetch " + closed + ": ";
        QTest::newRow("missing page")
            << m_server.url("/gone.m3u") << "cannot fetch " + m_server.url("/gone.m3u");
        QTest::newRow("missing file")
            << path("src/none.m3u") << "cannot read " + path("src/none.m3u") + ": no such file";
        QTest::newRow("a folder") << path("src") << "cannot read " + path("src") + ": not a file";
        // The only row where the source itself can be fetched; the fault appears after its entries
        // have been sorted out, hence the other form of message.
        QTest::newRow("no playable entry")
            << m_server.url("/unplayable.m3u")
            << "tv list " + m_server.url("/unplayable.m3u") + ": no playable entry";
    }
    void failingSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        // Each row gets a folder of its own, so it starts without a version from another row. "no
        // playable entry" becomes "fail-no-playable-entry".
        const QString dir = QStringLiteral("fail-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString file =
            description(dir, "[site]\naddress = 127.0.0.1:47999\n[radio]\nsource = ../src/cams.pls\n"
                             "[tv]\nsource = " +
                                 m_server.url("/channels.m3u").toUtf8() + "\n");
        const QString out = path(dir + "/out");
        QCOMPARE(build(file, out), SiteBuildStatus::Published);
        // Taken over the whole output folder, not just the served version, so a half-built version
        // folder left by the failed build would show as well.
        const auto before = snapshot(out);

        // A good source followed by the broken one: a single failure is enough to fail the list,
        // and the channels already read from the first must not be published on their own.
        const QStringList broken{"tv.source=" + m_server.url("/channels.m3u"), "tv.source=" + source};
        QCOMPARE(build(file, out, false, broken), SiteBuildStatus::Failed);
        QVERIFY2(said().contains(message), qPrintable(said()));
        QVERIFY2(said().contains("the site served stays as it was"), qPrintable(said()));
        QVERIFY(snapshot(out) == before);

        // With keepGoing the TV list (its short links and pages) stays, the
        // radio list is the new one.
        QVERIFY(writeFile(path("src/cams.pls"), kWebcams + "File3=http://cams.test/three.mjpg\n"));
        QCOMPARE(build(file, out, true, broken), SiteBuildStatus::PublishedKept);
        QVERIFY2(said().contains("kept from the version served until now (2 channels)"), qPrintable(said()));
        // The file is shared, so the two-entry version goes back for the other rows and for the
        // tests that build from it later.
        QVERIFY(writeFile(path("src/cams.pls"), kWebcams));
        const QString site = out + "/current";
        QCOMPARE(records(readFile(site + "/db_radio_net.db")).size(), 3);
        const auto tv = records(readFile(site + "/db_tv_net.db"));
        QCOMPARE(tv.size(), 2);
        // The kept list still names files of the site, so those files must have come along into
        // the new version. Addresses on other hosts are passed over; only links to this site can
        // be checked on disk.
        for (const ChannelRecord &r : tv) {
            for (int f : {ChannelRecord::url_stream, ChannelRecord::url_net_info}) {
                const QString url = r.text[f];
                if (url.startsWith("http://127.0.0.1:47999/"))
                    QVERIFY2(QFileInfo::exists(site + url.mid(22)), qPrintable(url));
            }
        }
        // The button follows the list that is served, kept or new, and not the success of this
        // build's source.
        QCOMPARE(cfgValue(readFile(site + "/cfg_net.ini"), "but_tv"), QStringLiteral("1"));
        // The previous version stays beside the new one; none older.
        QCOMPARE(QDir(out).entryList({"site-*"}, QDir::Dirs).size(), 2);
    }

    // With keepGoing and no list served before, the failing kind is left
    // out (its button off) and the rest published.
    void keepGoingWithoutAPreviousList()
    {
        const QString file = description(
            QStringLiteral("first"), "[site]\naddress = 127.0.0.1:47999\n[radio]\nsource = ../src/cams.pls\n"
                                     "[tv]\nsource = " +
                                         m_server.url("/gone.m3u").toUtf8() + "\n");
        // The status is PublishedKept although there was nothing to keep: it tells the caller that
        // the site was published with a kind that failed.
        QCOMPARE(build(file, path("first/out"), true), SiteBuildStatus::PublishedKept);
        QVERIFY2(said().contains("tv list: none served until now, so the site has no tv list"),
                 qPrintable(said()));
        const QString site = path("first/out/current");
        QVERIFY(QFileInfo::exists(site + "/db_radio_net.db"));
        QVERIFY(!QFileInfo::exists(site + "/db_tv_net.db"));
        QCOMPARE(cfgValue(readFile(site + "/cfg_net.ini"), "but_tv"), QStringLiteral("0"));
    }

    // The programme guide: a guide from the description (a URL), one the
    // playlist's header names on the site itself (read from the build's own
    // files: nothing answers at the site's address) and the mapping; the
    // matched channels' built pages carry their guide, the others stay
    // plain, a channel with a page of its own keeps it, and the report
    // counts them.
    void guidePages()
    {
        // One channel for each way a guide can reach a page: One by its tvg-id, Two through the
        // mapping, Three from the guide on the site itself, Four with no guide data anywhere, and
        // Own with a page address of its own, for which no page is built.
        const QByteArray m3u =
            "#EXTM3U x-tvg-url=\"http://127.0.0.1:47999/guides/own.xml?v=2\"\n"
            "#EXTINF:-1 tvg-id=\"One.test\",One TV\n"
            "http://streams.test/g1.m3u8\n"
            "#EXTINF:-1 tvg-id=\"Two.test\",Two TV (720p)\n"
            "http://streams.test/g2.m3u8\n"
            "#EXTINF:-1 tvg-id=\"Three.test\",Three TV\n"
            "http://streams.test/g3.m3u8\n"
            "#EXTINF:-1 tvg-id=\"Four.test\",Four TV\n"
            "http://streams.test/g4.m3u8\n"
            "#EXTINF:-1 tvg-id=\"Own.test\" url_net_info=\"http://info.test/own.html\",Own Page TV\n"
            "http://streams.test/g5.m3u8\n";
        QVERIFY(writeFile(path("guide/tv.m3u"), m3u));
        // This guide reaches the build only through the pages folder. The header asks for it with
        // "?v=2", so the query has to be set aside to find the file.
        QVERIFY(writeFile(path("guide/pages/guides/own.xml"), xmltv({{"Three.test", "Own news"}}, m_now)));
        // "Own.test" has guide data on purpose: the channel's own page address must win even then.
        // The titles are escaped here because xmltv() inserts them unchanged.
        m_server.setRoute("/epg.xml",
                          FaultServer::Route::ok(xmltv({{"One.test", "Morning &lt;show&gt; &amp; more"},
                                                        {"two-in-the-guide", "Second show"},
                                                        {"Own.test", "Not shown"}},
                                                       m_now)));
        // The mapping says "two tv" while the playlist says "Two TV (720p)", so the match has to
        // overlook case and the resolution in brackets. The channel's tvg-id alone finds nothing
        // in the guide.
        const QString file =
            description(QStringLiteral("guide"),
                        "[site]\naddress = 127.0.0.1:47999\npages = pages\n[tv]\nsource = tv.m3u\n"
                        "guide = " +
                            m_server.url("/epg.xml").toUtf8() + "\n[guide-map]\ntwo-in-the-guide = two tv\n");
        const QString out = path("guide/out");
        m_guide = true;
        QCOMPARE(build(file, out), SiteBuildStatus::Published);
        const QString site = out + "/current";
        const auto tv = records(readFile(site + "/db_tv_net.db"));
        QCOMPARE(tv.size(), 5);
        // Reads through "current", so after a rebuild the same call shows the new version. The
        // links come from the first build's list; this works only as long as an unchanged channel
        // keeps the name of its page from build to build.
        const auto page = [&](int row) {
            return readFile(site + tv[row].text[ChannelRecord::url_net_info].mid(22));
        };
        QCOMPARE(onNow(page(0), m_now), QStringLiteral("Morning <show> & more"));
        QVERIFY(page(0).contains("One TV"));
        QCOMPARE(onNow(page(1), m_now), QStringLiteral("Second show"));
        QCOMPARE(onNow(page(2), m_now), QStringLiteral("Own news"));
        // A channel without guide data gets exactly the plain page, byte for byte. The expected
        // one is made from the kind and the published record alone.
        QCOMPARE(page(3), plainChannelPage([&] {
                     ChannelFields c;
                     c.kind = SiteKind::Tv;
                     c.texts = tv[3];
                     return c;
                 }()));
        QCOMPARE(tv[4].text[ChannelRecord::url_net_info], QStringLiteral("http://info.test/own.html"));
        // Own Page TV isn't in the count, since no page is built for it: 5 channels give 4 built
        // pages, and 3 of them have a guide.
        QVERIFY2(said().contains("tv guide: 3 of 4 TV channels with a built page have guide data"),
                 qPrintable(said()));
        QVERIFY2(said().contains("tv guide: no guide data for Four TV"), qPrintable(said()));
        QVERIFY2(
            said().contains("reading http://127.0.0.1:47999/guides/own.xml?v=2 from the site's own files"),
            qPrintable(said()));
        QVERIFY2(!said().contains("failed"), qPrintable(said()));

        // The guide URL fails: the lists are published anyway, the channels it
        // gave keep the previous build's guide data, the others are as read.
        m_server.setRoute("/epg.xml", FaultServer::Route::error(503, "down\n"));
        // The other guide changes in the same step, so the check can tell data read anew ("Own
        // news, new") from data carried over for the channels of the failed one.
        QVERIFY(
            writeFile(path("guide/pages/guides/own.xml"), xmltv({{"Three.test", "Own news, new"}}, m_now)));
        // The target before the rebuild; a different one afterwards proves that a new version was
        // published and the old pages aren't simply still being served.
        const QString before = QFileInfo(site).symLinkTarget();
        QCOMPARE(build(file, out), SiteBuildStatus::Published);
        QVERIFY(QFileInfo(site).symLinkTarget() != before);
        QCOMPARE(records(readFile(site + "/db_tv_net.db")).size(), 5);
        QCOMPARE(onNow(page(0), m_now), QStringLiteral("Morning <show> & more"));
        QCOMPARE(onNow(page(1), m_now), QStringLiteral("Second show"));
        QCOMPARE(onNow(page(2), m_now), QStringLiteral("Own news, new"));
        QVERIFY(!page(3).contains("zirko-guide-data"));
        // The two channels are One and Two, the ones matched from /epg.xml. Four never had guide
        // data, so there is nothing to keep for it.
        QVERIFY2(said().contains("tv guide: 1 guide source(s) failed (" + m_server.url("/epg.xml") +
                                 "); the lists are published, and 2 channel(s) keep the previous build's "
                                 "guide data"),
                 qPrintable(said()));
        QVERIFY2(said().contains("503"), qPrintable(said()));

        // The site's own guide gone as well: no previous guide is lost, and the
        // build still publishes.
        QVERIFY(QFile::remove(path("guide/pages/guides/own.xml")));
        // Now both guides fail. Three keeps what the build just before read, not the title from
        // the first build, so each build hands its data on to the next.
        QCOMPARE(build(file, out), SiteBuildStatus::Published);
        QCOMPARE(onNow(page(2), m_now), QStringLiteral("Own news, new"));
        QVERIFY2(said().contains("2 guide source(s) failed"), qPrintable(said()));
        m_guide = false;
    }

    // A reader fetching every file through nginx, as the run command serves
    // the site, while the site is rebuilt 50 times from sources that change
    // between two contents: every answer is whole and is one of the two.
    void readerNeverSeesAHalfSite()
    {
        const QString dir = path("loop");
        const QByteArray a = kChannels;
        // The second content is the first plus one channel, so the TV list and the welcome page's
        // count differ between the two sites while the radio list has the same sources.
        const QByteArray b = kChannels + "#EXTINF:-1,Four TV\nhttp://streams.test/four.m3u8\n";
        const QString text = "[site]\naddress = 127.0.0.1:47999\npages = pages\n[tv]\nsource = tv.m3u\n"
                             "[radio]\nsource = " +
                             m_server.url("/stations.json") + "\n";
        QVERIFY(writeFile(dir + "/pages/ad_exe_main.html", "<p>advert</p>"));
        const QString file = description(QStringLiteral("loop"), text.toUtf8());

        // The two sites the served one may be, file by file.
        std::map<QString, std::set<QByteArray>> allowed;
        // Builds each content once into a folder of its own and collects, for each file name, the
        // bytes it may have. A file that is equal in both sites ends up with one allowed content,
        // others with two.
        for (const QByteArray &content : {a, b}) {
            QVERIFY(writeFile(dir + "/tv.m3u", content));
            const QString out = dir + (content == a ? "/a" : "/b");
            QCOMPARE(build(file, out), SiteBuildStatus::Published);
            for (const auto &[name, bytes] : snapshot(out + "/current"))
                allowed[name].insert(bytes);
        }
        QStringList files;
        // Folders drop out by their "dir" mark, as they can't be fetched as files.
        for (const auto &[name, contents] : allowed) {
            if (contents.size() <= 2 && !contents.count("dir") && name.contains(QLatin1Char('.')))
                files << name;
        }
        QVERIFY(files.contains("cfg_net.ini") && files.contains("db_tv_net.db") &&
                files.contains("db_radio_net.db"));
        // Files that only one of the two has are not fetched: they come and go.
        QStringList both;
        {
            // A page of Four TV, for example, exists in one site only and would rightly be
            // answered with an error half the time, which would look like a fault to the reader.
            const auto sa = snapshot(dir + "/a/current"), sb = snapshot(dir + "/b/current");
            for (const QString &f : files) {
                if (sa.count(f) && sb.count(f))
                    both << f;
            }
        }

        const QString out = dir + "/served";
        QVERIFY(writeFile(dir + "/tv.m3u", a));
        QCOMPARE(build(file, out), SiteBuildStatus::Published);

        // nginx from a prefix of its own, the site as a link there.
        const QString prefix = dir + "/nginx";
        // nginx doesn't create the folder for its error log, and the configuration points its
        // temporary folders there too.
        QVERIFY(QDir().mkpath(prefix + "/logs"));
        // A link to the link "current". nginx opens files by way of both, so a rebuild that moves
        // "current" takes effect without a restart or a reload.
        QVERIFY(QFile::link(out + "/current", prefix + "/site"));
        const quint16 port = FaultServer::closedPort();
        // The relative paths are taken from the prefix, so nginx needs no folder of the system.
        // "daemon off" and "master_process off" keep it a single process in the foreground, the
        // one that the QProcess object holds and can end.
        QVERIFY(writeFile(
            prefix + "/nginx.conf",
            QStringLiteral("daemon off; master_process off; worker_processes 1; pid nginx.pid;\n"
                           "error_log logs/error.log warn; events { worker_connections 64; }\n"
                           "http { access_log off; client_body_temp_path logs; proxy_temp_path logs;\n"
                           "fastcgi_temp_path logs; uwsgi_temp_path logs; scgi_temp_path logs;\n"
                           "server { listen 127.0.0.1:%1; root site; } }\n")
                .arg(port)
                .toUtf8()));
        QProcess nginx;
        nginx.setWorkingDirectory(prefix);
        nginx.setProcessChannelMode(QProcess::ForwardedChannels);
        // -e sets the error log for the time before the configuration is read, when nginx would
        // otherwise open its built-in path. The prefix "." is the working directory set above.
        nginx.start(QStringLiteral("nginx"), {"-e", "logs/error.log", "-c", "nginx.conf", "-p", "."});
        QVERIFY(nginx.waitForStarted(5000));
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        // A started process doesn't listen yet; fetching begins once it has answered, or the
        // reader would count refused connections as faults.
        QTRY_VERIFY_WITH_TIMEOUT(fetchSource(base + "cfg_net.ini", {}).ok, 10000);

        std::atomic<bool> stop{false};
        std::atomic<int> fetches{0};
        // Has no lock: only the reader thread adds to it, and the test reads it after join(). The
        // two values that both threads use at the same time are atomic.
        QStringList faults;
        std::thread reader([&] {
            while (!stop) {
                for (const QString &f : both) {
                    const Fetched got = fetchSource(base + f, {});
                    ++fetches;
                    if (!got.ok)
                        faults << f + ": " + got.error;
                    else if (!allowed.at(f).count(got.bytes))
                        faults << QStringLiteral("%1: %2 bytes, not a whole version")
                                      .arg(f)
                                      .arg(got.bytes.size());
                }
            }
        });
        int rebuilds = 0;
        for (int i = 0; i < 50; ++i) {
            // The served site starts with content a, so round 0 writes b, round 1 a, and so on to
            // a in round 49. Each rebuild therefore changes the site; with equal content a mixture
            // could not be seen.
            QVERIFY(writeFile(dir + "/tv.m3u", i % 2 ? a : b));
            if (build(file, out) == SiteBuildStatus::Published)
                ++rebuilds;
        }
        // The last rebuilds' answers are read too.
        const int seen = fetches;
        // Waits for one fetch more than a full pass over the files. The fetch under way when
        // "seen" was read may have begun before the last rebuild ended; the extra one makes up for
        // it, so each file is read at least once from the final site.
        QTRY_VERIFY_WITH_TIMEOUT(fetches > seen + both.size(), 10000);
        stop = true;
        // Has to come before "faults" is read and before the thread object goes out of scope, as
        // destroying a thread that is still joinable ends the program.
        reader.join();
        nginx.terminate();
        nginx.waitForFinished(5000);
        QCOMPARE(rebuilds, 50);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
        // With only a few fetches the reader would hardly have met a rebuild, and an empty list of
        // faults would say little.
        QVERIFY2(fetches > 100, qPrintable(QString::number(fetches)));
        qInfo("%d fetches of %lld files during 50 rebuilds", int(fetches), qlonglong(both.size()));
        // After 51 builds only the served version and the one before it remain, so old versions
        // are cleared away as new ones arrive.
        QCOMPARE(QDir(out).entryList({"site-*"}, QDir::Dirs).size(), 2);
    }

    // A second build of the same folder while one runs fails at once and
    // touches nothing.
    void oneBuildAtATime()
    {
        const QString file =
            description(QStringLiteral("lock"), "[site]\naddress = 127.0.0.1:47999\n[webcam]\n"
                                                "source = ../src/cams.pls\n");
        const QString out = path("lock/out");
        QCOMPARE(build(file, out), SiteBuildStatus::Published);
        const auto before = snapshot(out);
        bool nested = false;
        // The second build is started from inside the first one, which at this point is certain to
        // be running. That needs no second process and no timing.
        m_beforePages = [&](const SiteBuild &) {
            if (std::exchange(nested, true))
                return; // the second build got as far: the lock failed, as the check below says
            // A failing check here leaves only this function, and the outer build goes on. The
            // inner build() has just cleared m_said, so said() shows the refusal and not the outer
            // build's earlier lines.
            QCOMPARE(build(file, out), SiteBuildStatus::Failed);
            QVERIFY2(said().contains("another build of " + out + " is running"), qPrintable(said()));
        };
        const SiteBuildStatus status = build(file, out);
        m_beforePages = nullptr;
        QCOMPARE(status, SiteBuildStatus::Published);
        // The version from the first build and the one from the outer build. A refused build that
        // had already made a folder would bring the number to three.
        QCOMPARE(QDir(out).entryList({"site-*"}, QDir::Dirs).size(), 2);
        QVERIFY(snapshot(out) != before);
    }

    // The demo site builds for every address the run command can give it
    // (the longest port included) with no row skipped and every short link
    // it names on hand; its configuration files are the ones the demo pages
    // were written for, and the pages missing on purpose stay missing.
    void demoSite_data()
    {
        // "cfg" is the configuration the build must reproduce and "stable" the release it must
        // announce. The "newer" variant shares the file of "demo" and differs from it only in that
        // release.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QString>("stable");
        QTest::newRow("demo") << "site.ini"
                              << "site/cfg_net.ini"
                              << "4.1.8.4";
        QTest::newRow("plain") << "site-plain.ini"
                               << "site-plain/cfg_net.ini"
                               << "4.1.8.4";
        QTest::newRow("newer") << "site-newer.ini"
                               << "site/cfg_net.ini"
                               << "4.1.9.0";
    }
    void demoSite()
    {
        QFETCH(QString, variant);
        QFETCH(QString, cfg);
        QFETCH(QString, stable);
        const QString demo = QStringLiteral(DEMO_SOURCE_DIR "/demo/");
        const QString out = path("demo-" + variant);
        SiteBuild *b = nullptr;
        m_guide = true;
        // 65535 is the largest port and has the most digits a port can have, so the addresses
        // built from it are the longest this host can give. An address too long for its field
        // would show as a skipped row.
        QCOMPARE(build(demo + variant, out, false, {"site.address=127.0.0.1:65535"}, &b),
                 SiteBuildStatus::Published);
        m_guide = false;
        std::unique_ptr<SiteBuild> builder(b);
        QVERIFY2(!said().contains("skipped"), qPrintable(said()));
        QVERIFY2(said().contains("tv.m3u: line 6: player options not kept: #EXTVLCOPT:http-user-agent"),
                 qPrintable(said()));
        const QString site = out + "/current";
        QCOMPARE(cfgLines(readFile(site + "/cfg_net.ini")),
                 cfgLines(readFile(demo + cfg).replace("v_stabile=4.1.8.4", "v_stabile=" + stable.toUtf8())));
        int links = 0;
        QSet<QString> pages;
        for (const char *kind : {"radio", "tv", "webcam"}) {
            const auto list = records(readFile(site + QStringLiteral("/db_%1_net.db").arg(kind)));
            QVERIFY2(list.size() >= 20, kind);
            for (const ChannelRecord &r : list) {
                // All three addresses of every demo channel must lie on the site itself, so the
                // demo works without a network.
                for (int f :
                     {ChannelRecord::url_stream, ChannelRecord::url_net_info, ChannelRecord::url_www}) {
                    const QString url = r.text[f];
                    QVERIFY2(url.startsWith("http://127.0.0.1:65535/"), qPrintable(url));
                    // Only the files the builder makes, short links and built pages, must exist.
                    // Other addresses are left out, because some demo pages are meant to be
                    // missing.
                    if (url.startsWith("http://127.0.0.1:65535/l/") ||
                        url.startsWith("http://127.0.0.1:65535/i/")) {
                        QVERIFY2(QFileInfo::exists(site + url.mid(22)), qPrintable(url));
                        // Adds 1 for a short link and 0 for a built page. The check after the
                        // loops makes sure that short links were really met and the loop didn't
                        // pass for lack of them.
                        links += url.contains("/l/");
                    }
                }
                pages << r.text[ChannelRecord::url_net_info].section('/', 3, -1);
            }
        }
        QVERIFY(links > 20);
        // Two conditions together: the list names the page, and the file isn't there. If only the
        // second were checked, a page that the lists had stopped naming would pass unnoticed.
        for (const char *missing : {"net_info/R03.html", "net_info/CAM05.html"}) {
            QVERIFY2(pages.contains(missing), missing);
            QVERIFY2(!QFileInfo::exists(site + "/" + missing), missing);
        }
        QVERIFY(QFileInfo::exists(site + "/net_info/R01.html"));
        // The webcams of the PLS sample and every TV channel, each of these
        // with the demo guide (written into the site, which the playlist
        // names) and a programme on now.
        QCOMPARE(QDir(site + "/i").entryList(QDir::Files).size(), 19 + 24);
        for (const ChannelRecord &r : records(readFile(site + "/db_tv_net.db"))) {
            const QString page = r.text[ChannelRecord::url_net_info];
            QVERIFY2(page.startsWith("http://127.0.0.1:65535/i/"), qPrintable(page));
            QVERIFY2(!onNow(readFile(site + page.mid(22)), m_now).isEmpty(), qPrintable(page));
        }
        QVERIFY(readFile(site + "/epg.xml").contains("<channel id=\"AuroraTV.demo\">"));
        QVERIFY2(said().contains("tv guide: 24 of 24 TV channels with a built page have guide data"),
                 qPrintable(said()));
        const auto &tv = builder->channels(SiteKind::Tv);
        QCOMPARE(tv.first().tvgId, QStringLiteral("AuroraTV.demo"));
        // The guide address carries the port from the override, so the demo playlist's own address
        // was rewritten to the site's before it was read.
        QCOMPARE(tv.first().guideUrls, QStringList{"http://127.0.0.1:65535/epg.xml"});
    }
};

// The .moc include has to follow the class: Q_OBJECT is used in a .cpp file here, and the code moc
// generates for it needs the full class declaration.
ZIRKO_TEST_MAIN(TestZirkoSite)
#include "tst_zirkosite.moc"
