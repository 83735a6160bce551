// Every download of the program against a hostile server: the configuration
// file (main window), the three channel lists (directory windows), the
// installer (new-version window) and ASX playlists (player). One table: each user meets each fault of the
// local fault server, and a good answer for comparison. For each the outcome the user sees, that nothing is
// left half-written, and that the file the user already had is still there byte for byte.

#include "app/win_main.h"
#include "app/windows.h"
#include "core/channellist.h"
#include "core/channelrecord.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "directories/channellistview.h"
#include "directories/win_db_radio.h"
#include "directories/win_db_tv.h"
#include "directories/win_db_webcam.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/files.h"
#include "support/mediaserver.h"
#include "support/routes.h"
#include "support/testmain.h"
#include "update/downloadbar.h"
#include "update/win_version.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/percentbar.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// The download users. For the installer the file the user chose in the save
// dialog is the one that must stay untouched.
enum class User { Config, RadioList, TvList, WebcamList, Installer, Playlist };

enum class Fault {
    None,           // a good answer
    NoLength,       // no Content-Length; the body ends when the connection closes
    ShortBody,      // fewer bytes than announced, then the connection closes
    Stall,          // the head, then nothing
    Reset,          // a TCP reset halfway through the body
    NotFound,       // 404 with the good body as its page
    ServerError,    // 500 with the good body as its page
    RedirectLoop,   // a redirect to itself
    RedirectToFile, // a redirect to a file: URL naming a good local file
    HugeLength,     // a terabyte announced
    Crawl,          // a large body, one byte every 100 ms: never silent, never done
};

const char *userName(User u)
{
    switch (u) {
    case User::Config:
        return "configuration";
    case User::RadioList:
        return "radio list";
    case User::TvList:
        return "TV list";
    case User::WebcamList:
        return "webcam list";
    case User::Installer:
        return "installer";
    case User::Playlist:
        return "ASX playlist";
    }
    return "?";
}

const char *faultName(Fault f)
{
    switch (f) {
    case Fault::None:
        return "good answer";
    case Fault::NoLength:
        return "no length";
    case Fault::ShortBody:
        return "short body";
    case Fault::Stall:
        return "stall";
    case Fault::Reset:
        return "reset";
    case Fault::NotFound:
        return "404";
    case Fault::ServerError:
        return "500";
    case Fault::RedirectLoop:
        return "redirect loop";
    case Fault::RedirectToFile:
        return "redirect to file:";
    case Fault::HugeLength:
        return "huge length";
    case Fault::Crawl:
        return "crawl";
    }
    return "?";
}

// Whether the user gets its content despite the fault. A playlist that ends
// with the connection is a good playlist (HTTP/1.0 servers send them so).
bool contentArrives(User u, Fault f)
{
    return f == Fault::None || (u == User::Playlist && f == Fault::NoLength);
}

const QString kCfg = QStringLiteral("config/cfg_net.ini");
const QByteArray kPreviousCfg = "[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\n; left by an earlier run\n";
const QByteArray kGoodCfg = "[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\nbut_radio=1\nbut_tv=1\nbut_webcam=1\n"
                            "but_q-deck=1\n[AD]\n";

QByteArray twoChannels()
{
    QByteArray out;
    for (const char *tag : {"a", "b"}) {
        ChannelRecord r;
        r.text[ChannelRecord::url_stream] =
            QStringLiteral("http://streams.test/%1.mp3").arg(QLatin1String(tag));
        r.text[ChannelRecord::channel] = QStringLiteral("ch-%1").arg(QLatin1String(tag));
        r.text[ChannelRecord::station_name] = QStringLiteral("Station %1").arg(QLatin1String(tag));
        out += r.encode();
    }
    return out;
}

// The files in dir, but for the channel store: a channel that went on air is
// noted there, as it should be.
QStringList filesIn(const QString &dir)
{
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral("channels.json"));
    return files;
}

int enabledMask(Tform_main *m)
{
    return (m->but_radio()->isEnabled() ? 8 : 0) | (m->but_tv()->isEnabled() ? 4 : 0) |
           (m->but_webcam()->isEnabled() ? 2 : 0) | (m->but_qdeck()->isEnabled() ? 1 : 0);
}

// Closes any modal window that opens (the new-version window, if a hostile
// answer were taken for a configuration file) and remembers its name.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << modal->objectName();
                modal->close();
            }
        });
        m_timer.start(50);
    }
    QStringList opened;

private:
    QTimer m_timer;
};

} // namespace

Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(Fault)

class TestHostileServers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mediaDir;
    std::unique_ptr<MediaServer> m_media;
    std::unique_ptr<FaultServer> m_server;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_oldCwd;
    FailureRecorder m_failures;

    // The route for path: the good body, spoilt by fault.
    FaultServer::Route route(Fault fault, const QString &path, const QByteArray &body)
    {
        FaultServer::Route r = FaultServer::Route::ok(body);
        switch (fault) {
        case Fault::None:
            break;
        case Fault::NoLength:
            r.omitLength = true;
            break;
        case Fault::ShortBody:
            r.announcedLength = body.size() + 1000;
            break;
        case Fault::Stall:
            r.stallAfterHeaders = true;
            break;
        case Fault::Reset:
            r.resetAfter = body.size() / 2;
            break;
        case Fault::NotFound:
            r.status = 404;
            break;
        case Fault::ServerError:
            r.status = 500;
            break;
        case Fault::RedirectLoop:
            r = FaultServer::Route::redirect(path.toUtf8());
            break;
        case Fault::RedirectToFile: {
            // A good file, so following the redirect would show as success.
            const QString local = m_work->filePath(QStringLiteral("elsewhere.bin"));
            writeFile(local, body);
            r = FaultServer::Route::redirect(QUrl::fromLocalFile(local).toEncoded());
            break;
        }
        case Fault::HugeLength:
            r.announcedLength = 1LL << 40;
            break;
        case Fault::Crawl:
            r = FaultServer::Route::ok(body.leftJustified(qMax(body.size(), 20000), '\n'));
            r.dripBytes = 1;
            r.dripIntervalMs = 100;
            break;
        }
        return r;
    }

    // Short limits for a stalled or crawling transfer, so the row takes
    // seconds, not the half minute or minute a real user waits.
    static void shortenLimits(THTTPGet *get)
    {
        get->setTimeouts(5000, 1500);
        get->setLowSpeedLimit(1000, 2000);
    }

    static bool slowFault(Fault fault) { return fault == Fault::Stall || fault == Fault::Crawl; }

    void checkConfig(Fault fault, bool arrives)
    {
        const QString path = QStringLiteral("/cfg_net.ini");
        m_server->setRoute(path, route(fault, path, kGoodCfg));
        QVERIFY(writeFile(kCfg, kPreviousCfg));

        ModalCloser closer;
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        if (slowFault(fault)) {
            QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) > 0 && main->test_version()->isRunning(),
                                     10000);
            main->test_version()->abort();
            shortenLimits(main->test_version());
            main->test_version()->start();
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) > 0 && !main->test_version()->isRunning(),
                                 20000);
        // The end handler may report after the event that ended the transfer.
        QTest::qWait(100);

        if (arrives) {
            QVERIFY(!main->info_status()->isVisible());
            QCOMPARE(enabledMask(main), 15);
            QCOMPARE(readAll(kCfg), kGoodCfg);
        } else {
            QVERIFY(main->info_status()->isVisible());
            QCOMPARE(main->info_status()->text(), QStringLiteral("NOT CONNECT SERVER"));
            QCOMPARE(enabledMask(main), 0);
            QCOMPARE(readAll(kCfg), kPreviousCfg);
        }
        QCOMPARE(filesIn(QStringLiteral("config")), QStringList{QStringLiteral("cfg_net.ini")});
        QCOMPARE(closer.opened, QStringList());
    }

    void checkList(User user, Fault fault, bool arrives)
    {
        std::unique_ptr<Tform_db> window;
        if (user == User::RadioList)
            window = std::make_unique<Tform_db_radio>();
        else if (user == User::TvList)
            window = std::make_unique<Tform_db_tv>();
        else
            window = std::make_unique<Tform_db_webcam>();
        const QString path = QString::fromLatin1(window->params().serverPath);
        const QByteArray body = twoChannels();
        m_server->setRoute(path, route(fault, path, body));
        if (slowFault(fault))
            shortenLimits(window->get_db());

        window->info_downloadClick();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) > 0 && !window->get_db()->isRunning(), 20000);
        QTest::qWait(100);

        QVERIFY(!window->progress()->isVisibleTo(window.get()));
        if (arrives) {
            QCOMPARE(window->model()->rowCount(), 2);
            QVERIFY(window->db()->isEnabled());
            QVERIFY(!window->panel_hide_db()->isVisibleTo(window.get()));
        } else {
            QCOMPARE(window->model()->rowCount(), 0);
            QVERIFY(!window->db()->isEnabled());
            QVERIFY(window->panel_hide_db()->isVisibleTo(window.get()));
            QCOMPARE(window->info_download()->text(), QStringLiteral("ERROR SERVER"));
            QVERIFY(window->info_download()->isEnabled());
        }
        // The window deletes its list file before each download and after
        // reading it; a failed one leaves no part of the answer behind.
        QCOMPARE(filesIn(QStringLiteral("db")), QStringList());
    }

    // The new-version window's installer download, into a file chosen in the
    // save dialog where an earlier installer lies.
    void checkInstaller(Fault fault, bool arrives)
    {
        const QString path = QStringLiteral("/ZIRKO.exe");
        QByteArray body(64 * 1024, Qt::Uninitialized);
        for (int i = 0; i < body.size(); ++i)
            body[i] = char((i * 131 + i / 7) & 0xFF);
        m_server->setRoute(path, route(fault, path, body));
        m_server->setRoute(QStringLiteral("/cfg_net.ini"), FaultServer::Route::ok(kGoodCfg));
        QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("saved")));
        const QString saved = m_work->filePath(QStringLiteral("saved"));
        const QString target = saved + QStringLiteral("/ZIRKO.exe");
        const QByteArray previous = "the installer saved before";
        QVERIFY(writeFile(target, previous));
        Tform_version::setSaveDialogRunner([target](QFileDialog &d) {
            d.setOption(QFileDialog::DontUseNativeDialog, true);
            QTimer::singleShot(0, &d, [&d, target] {
                d.selectFile(target);
                static_cast<QDialog &>(d).accept();
            });
            return d.exec();
        });

        Tform_version w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (slowFault(fault))
            shortenLimits(w.get_download());
        w.but_download()->click();
        QCOMPARE(w.get_download()->FileName(), target);
        QCOMPARE(w.but_download()->text(), QStringLiteral("DOWNLOAD..."));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) > 0 && !w.get_download()->isRunning(), 20000);
        QTest::qWait(100);

        QCOMPARE(w.but_download()->text(), arrives ? QStringLiteral("DONE") : QStringLiteral("ERROR SERVER"));
        QVERIFY(!w.but_download()->isEnabled());
        QVERIFY(!w.progress()->isVisible());
        QVERIFY(w.but_exit()->isEnabled());
        QCOMPARE(readAll(target), arrives ? body : previous);
        QCOMPARE(filesIn(saved), QStringList{QStringLiteral("ZIRKO.exe")});
        // The window can be left again.
        QVERIFY(w.close());
    }

    void checkPlaylist(Fault fault, bool arrives)
    {
        const QString path = QStringLiteral("/station.asx");
        const QByteArray body =
            "<ASX version=\"3.0\">\r\n <Title>Hostile FM</Title>\r\n <Entry><Ref href=\"" +
            m_media->url(QStringLiteral("/radio/live.mp3")).toUtf8() + "\"/></Entry>\r\n</ASX>\r\n";
        m_server->setRoute(path, route(fault, path, body));
        m_server->setRoute(QStringLiteral("/cfg_net.ini"), FaultServer::Route::ok(kGoodCfg));

        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        TPlayerPanel *panel = main->panel_palyer();
        main->PlayChannel(m_server->url(path), m_server->url(QStringLiteral("/info.html")),
                          QStringLiteral("HF"), QStringLiteral("www.hostile.example"),
                          QStringLiteral("Hostile FM"));
        main->panel_palyer()->show();

        // The playlist fetch gives up after 20 s at most; an answer that
        // stalls after its body (a terabyte announced) then keeps libmpv
        // waiting for its own network time-out too, which on a busy machine
        // has taken longer than 40 s.
        const QString outcome =
            arrives ? QStringLiteral("ON-AIR: Hostile FM") : QStringLiteral("Media Error");
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), outcome, 90000);
        QTest::qWait(100);
        QVERIFY(m_server->requestCount(path) > 0);
        if (arrives) {
            QVERIFY(panel->but_wmp_stop()->isEnabled());
            panel->but_wmp_stopClick();
        } else {
            QVERIFY(!panel->but_wmp_stop()->isEnabled());
            QVERIFY(main->but_exit()->isEnabled());
        }
        QCOMPARE(readAll(ImStatus::path()), ImStatus::bytesFor(IMStatusDefaultText()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_mediaDir.isValid());
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(qEnvironmentVariable("ZIRKO_SOURCE_DIR") + QStringLiteral("/scripts/make-test-media.sh"),
                   {m_mediaDir.path()});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        m_media = std::make_unique<MediaServer>(m_mediaDir.path());
        QVERIFY(m_media->start());

        m_server = std::make_unique<FaultServer>();
        QVERIFY(m_server->isListening());
        qputenv("ZIRKO_HOSTS", m_server->hostPort().toUtf8());
        qputenv("ZIRKO_VIDEO_OUTPUT", "null");
        qputenv("ZIRKO_AUDIO_OUTPUT", "null");
        m_oldCwd = QDir::currentPath();
        m_failures.install();
        BorderlessWindow::setSystemMoveAllowed(false);
        TCoolTrayIcon::overrideAvailable(1);
        TestRoutes::setOnline(true);
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        for (const char *d : {"config", "db", "plug-ins"})
            QVERIFY(QDir(m_work->path()).mkdir(QString::fromLatin1(d)));
        QVERIFY(QDir::setCurrent(m_work->path()));
        m_server->clearRoutes();
        m_server->clearRequests();
        m_failures.clear();
    }

    void cleanup()
    {
        Tform_version::setSaveDialogRunner(nullptr);
        m_server->closeConnections();
        QDir::setCurrent(m_oldCwd);
        m_work.reset();
    }

    void cleanupTestCase() { TIsConnected::overrideRouteFiles(QString(), QString()); }

    void hostileServer_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<Fault>("fault");
        const Fault faults[] = {Fault::None,        Fault::NoLength,     Fault::ShortBody,
                                Fault::Stall,       Fault::Reset,        Fault::NotFound,
                                Fault::ServerError, Fault::RedirectLoop, Fault::RedirectToFile,
                                Fault::HugeLength,  Fault::Crawl};
        for (User user : {User::Config, User::RadioList, User::TvList, User::WebcamList, User::Installer,
                          User::Playlist}) {
            for (Fault fault : faults) {
                // The player's playlist fetch is not a download component: it
                // has its own overall limit, which the stall row covers.
                if (user == User::Playlist && fault == Fault::Crawl)
                    continue;
                QTest::addRow("%s, %s", userName(user), faultName(fault)) << user << fault;
            }
        }
    }

    void hostileServer()
    {
        QFETCH(User, user);
        QFETCH(Fault, fault);
        const bool arrives = contentArrives(user, fault);
        switch (user) {
        case User::Config:
            checkConfig(fault, arrives);
            break;
        case User::RadioList:
        case User::TvList:
        case User::WebcamList:
            checkList(user, fault, arrives);
            break;
        case User::Installer:
            checkInstaller(fault, arrives);
            break;
        case User::Playlist:
            checkPlaylist(fault, arrives);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        // Leftovers of a transfer would sit beside the target files.
        QCOMPARE(filesIn(m_work->path()), fault == Fault::RedirectToFile
                                              ? QStringList{QStringLiteral("elsewhere.bin")}
                                              : QStringList());
        // A hostile server is an everyday matter: no error box, now or one event later.
        QTest::qWait(50);
        QCOMPARE(m_failures.texts(), QStringList());
    }
};

ZIRKO_TEST_MAIN(TestHostileServers)
#include "tst_hostile_servers.moc"
