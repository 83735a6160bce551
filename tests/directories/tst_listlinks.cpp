// Short links from end to end: an IPTV-style playlist whose stream and
// ZEZ.ivaz addresses are too long for a record goes through zirko-db with
// --links; the test server serves the list and the link folder; the radio
// directory loads the list, a double click plays the stream behind the link
// (ON-AIR) and the ZEZ.ivaz browser lands on the page behind the other link.
#include "app/win_main.h"
#include "app/windows.h"
#include "browser/webbrowser.h"
#include "core/channellist.h"
#include "core/channelrecord.h"
#include "directories/channellistview.h"
#include "directories/win_db.h"
#include "platform/failure.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testhost.h"
#include "support/testmain.h"
#include "widgets/artlabel.h"

#include <QAbstractItemView>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <memory>

// Chains the list tool, two local servers and the radio directory into one run. The set-up makes
// the media, builds a one-station list whose two long addresses are replaced by links, and sets
// the server's routes; the test then opens the windows and follows both links from the picked
// station. The members carry the servers and the two full addresses from the set-up to the test.
class TestListLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_media;
    std::unique_ptr<FaultServer> m_server;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;
    QString m_stream;
    QString m_info;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(QStringLiteral(ZIRKO_SOURCE_DIR_DEFAULT "/scripts/make-test-media.sh"),
                   {m_dir.filePath(QStringLiteral("media"))});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        m_media = std::make_unique<MediaServer>(m_dir.filePath(QStringLiteral("media")));
        QVERIFY(m_media->start());
        m_server = std::make_unique<FaultServer>();

        // Addresses of the shapes public lists carry: a port, a query string,
        // "@" and ":" in the path.
        m_stream =
            m_media->url(QStringLiteral("/radio/live.mp3?sid=@station:42&token=a1b2c3d4e5f6&exp=1700000000"));
        m_info = m_server->url(QStringLiteral("/pages/info.html?station=linked-fm&lang=en&from=directory"));
        // The parts after host and port alone take 65 and 57 characters, so both addresses exceed
        // the 50-byte limit whatever ports the servers get. An address that fitted would need no
        // link, and the test would prove nothing.
        QVERIFY(m_stream.size() > ChannelRecord::kMaxTextBytes);
        QVERIFY(m_info.size() > ChannelRecord::kMaxTextBytes);
        const QByteArray source =
            "#EXTM3U\n#EXTINF:-1 tvg-id=\"Linked.fm\" group-title=\"Test\" url_net_info=\"" +
            m_info.toUtf8() + "\",\tLinked FM (720p)\n" + m_stream.toUtf8() + "\n";
        QFile f(m_dir.filePath(QStringLiteral("source.m3u")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(source) == source.size());
        // Closing writes out what is still buffered; the tool is another process and could
        // otherwise read a short or empty playlist.
        f.close();

        QProcess tool;
        // The link base has to be the address under which the server offers the link folder, here
        // /l/ in both places, or the links in the list lead nowhere.
        tool.start(QStringLiteral(ZIRKO_DB_PATH),
                   {"build", f.fileName(), "--links", m_dir.filePath(QStringLiteral("l")), "--link-base",
                    m_server->url(QStringLiteral("/l/")), "-o",
                    m_dir.filePath(QStringLiteral("db_radio_net.db"))});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

        m_server->serveDirectory(m_dir.filePath(QStringLiteral("l")), QStringLiteral("/l/"));
        FaultServer::Route list;
        list.file = m_dir.filePath(QStringLiteral("db_radio_net.db"));
        m_server->setRoute("/db_radio_net.db", list);
        m_server->setRoute(
            "/pages/info.html",
            FaultServer::Route::ok("<html><body>Linked FM information</body></html>", "text/html"));
        m_server->setRoute("/cfg_net.ini", FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\n"
                                                                  "but_radio=1\n[AD]\n"));
        ProgramFixture::useServer(*m_server);
        m_failures.install();
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
    }

    void cleanupTestCase()
    {
        // The media server reads from m_dir, so it has to go first; m_dir is declared before the
        // other members and is therefore destroyed last.
        m_work.reset();
        m_media.reset();
    }

    void linkedStationPlaysAndItsPageOpens()
    {
        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        auto *radio = qobject_cast<Tform_db *>(windows.form_db_radio);
        QVERIFY(radio);
        QVERIFY(ProgramFixture::showUntilRadioOn(main));

        const QString shownStream = ProgramFixture::pickOnlyRadioChannel(main, radio);
        // The directory must give out the short link, not the stream's own address, or the checks
        // below would pass without any link being followed.
        QVERIFY2(shownStream.startsWith(m_server->url(QStringLiteral("/l/"))), qPrintable(shownStream));

        TPlayerPanel *panel = main->panel_palyer();
        // The playlist's title starts with a tab and ends in "(720p)"; neither may reach the
        // player's text.
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Linked FM"), 20000);
        QVERIFY(m_media->hits(QStringLiteral("/radio/live.mp3")) >= 1);
        // The whole address is compared, query string included, so a link that lost part of it
        // fails here.
        QTRY_COMPARE_WITH_TIMEOUT(main->web_net_info()->url(), QUrl(m_info), 20000);

        QTest::mouseClick(panel->but_wmp_stop(), Qt::LeftButton);
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }
};

ZIRKO_TEST_MAIN(TestListLinks)
#include "tst_listlinks.moc"
