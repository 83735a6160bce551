// The directory windows against a real HTTP server on 127.0.0.1: the list
// download and its states, the list's selection, the play hand-off, the web
// site, sorting by the headers and how rows are drawn.

#include "core/channellist.h"
#include "core/channelstore.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "core/settings.h"
#include "directories/channellistview.h"
#include "directories/win_db_radio.h"
#include "directories/win_db_tv.h"
#include "directories/win_db_webcam.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/handoffs.h"
#include "support/listfixture.h"
#include "support/openedurls.h"
#include "support/testmain.h"
#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/percentbar.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

using namespace ListFixture;

// Lets a Route travel in a QVariant, which the "route" column of failures_data and its QFETCH
// need. The macro specialises a Qt template and must stand outside any namespace.
Q_DECLARE_METATYPE(FaultServer::Route)

namespace {

const char *const kRadioPath = "/db_radio_net.db";
// Relative to the current directory, which initTestCase moves into the temporary folder.
const QString kRadioFile = QStringLiteral("db/db_radio_net.db");

// Three channels, in file order c, a, b.
QByteArray threeChannels()
{
    // The file order differs from the a, b, c that the windows show after loading, so an unsorted
    // list would be noticed. The speeds are chosen so that numbers and text sort differently: as
    // text, 1000 comes before 128 and 64.
    return channel("c", "1000") + channel("a", "64") + channel("b", "128 kbps");
}

// Sends the body in pieces of 400 bytes, 60 ms apart, so that a test can click or close the window
// while the transfer is still under way.
FaultServer::Route slow(const QByteArray &body)
{
    FaultServer::Route r = FaultServer::Route::ok(body);
    r.dripBytes = 400;
    r.dripIntervalMs = 60;
    return r;
}

// Reads the channel column from top to bottom as the model has it now, so the result reflects both
// the filter and the sort order.
QStringList channels(const ChannelListModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->text(r, ChannelRecord::channel);
    return out;
}

} // namespace

// Drives whole directory windows the way a user would, with clicks and keys, and checks what the
// window shows and what leaves it. Each test makes its own window, points its downloader at the
// shared server, lets the transfer run in the event loop and then looks at the widgets. The server
// and the recorders for opened addresses and error texts live as long as the test object; init
// empties them before every test and data row, so no test may rely on what another left there.
class TestDbWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FaultServer m_server;
    OpenedUrls m_opened;
    FailureRecorder m_failures;

    // Replaces the address the window took from the settings with the local server's. This has to
    // happen before any download is started.
    std::unique_ptr<Tform_db_radio> newRadio()
    {
        auto w = std::make_unique<Tform_db_radio>();
        w->get_db()->setURL(m_server.url(kRadioPath));
        return w;
    }

    static void showWindow(Tform_db *w)
    {
        w->show();
        // A failed check in a helper returns from the helper only. The test is marked as failed,
        // but its next lines still run; the same holds for the other helpers here.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    static void waitForTransferEnd(Tform_db *w)
    {
        // Runs the event loop until the downloader is idle, for at most 20 seconds. It says
        // nothing about success: checkLoaded and checkFailed tell the two outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(!w->get_db()->isRunning(), 20000);
    }

    // A shown radio window with the three channels loaded.
    std::unique_ptr<Tform_db_radio> loadedRadio()
    {
        m_server.setRoute(kRadioPath, FaultServer::Route::ok(threeChannels()));
        auto w = newRadio();
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        // Only a warning, because the QVERIFY macros return without a value and cannot be used in
        // a function that returns one. The checks of the calling test then fail.
        if (w->model()->rowCount() != 3)
            qWarning("the list did not load");
        return w;
    }

    // The row number counts the rows as shown, after filter and sorting. The click goes to the
    // middle of the station name, one of the visible columns, since a hidden one has no area to
    // click.
    static void clickRow(Tform_db *w, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect r = w->db()->visualRect(w->model()->index(row, ChannelRecord::station_name));
        QTest::mouseClick(w->db()->viewport(), button, {}, r.center());
        // A right click may open the popup menu, and an open popup would catch the mouse events
        // meant for the list in the next step.
        if (w->popmenu_db()->isVisible())
            w->popmenu_db()->hide();
    }

    static void doubleClickRow(Tform_db *w, int row)
    {
        const QRect r = w->db()->visualRect(w->model()->index(row, ChannelRecord::station_name));
        // As the window system delivers one: a click, then the double click and its release.
        QTest::mouseClick(w->db()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w->db()->viewport(), Qt::LeftButton, {}, r.center());
        // A hand-off hides the window during the double click, and then the release has no visible
        // widget left to go to.
        if (w->isVisible())
            QTest::mouseRelease(w->db()->viewport(), Qt::LeftButton, {}, r.center());
    }

    // A widget has the keyboard focus only while its window is the active one, so activation comes
    // first and is waited for.
    static void focusList(Tform_db *w)
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->db()->setFocus();
        QTRY_VERIFY(w->db()->hasFocus());
    }

    static void checkLoaded(Tform_db *w, int rows)
    {
        QCOMPARE(w->model()->rowCount(), rows);
        // isHidden tells whether the widget itself was hidden, whatever its parents do. isVisible
        // would also be false for a widget in a window that is not shown.
        QVERIFY(w->panel_hide_db()->isHidden());
        QVERIFY(w->db()->isEnabled());
        QVERIFY(w->progress()->isHidden());
        // The downloaded file is only a stopover: once the rows are in the model it must be gone
        // from the disk.
        QVERIFY(!QFile::exists(w->listFilePath()));
    }

    static void checkFailed(Tform_db *w)
    {
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(!w->panel_hide_db()->isHidden());
        QCOMPARE(w->info_download()->text(), QStringLiteral("ERROR SERVER"));
        // The button has to be usable again after a failure, because it is one of the two ways to
        // retry.
        QVERIFY(w->info_download()->isEnabled());
        QVERIFY(!w->db()->isEnabled());
        QVERIFY(w->progress()->isHidden());
    }

private slots:
    void initTestCase()
    {
        // A web site setting with a port, read before any window exists: the
        // "WWW:" value and "Visit Website" must keep the port.
        qputenv("ZIRKO_WEBSITE_HOST", "www.zirko.test:8081");
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("db"));
        QVERIFY(QDir(m_dir.path()).mkpath("config"));
        // The list file, the ini file and channels.json are all named by relative paths in these
        // tests, so this keeps every one of them inside the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(m_server.isListening());
        // A routing table in the layout of Linux's /proc/net/route with a single default route, so
        // the connection check finds the same thing on every machine, with or without a network.
        const QByteArray route =
            "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        QVERIFY(writeFile(m_dir.filePath("route"), route));
        // The IPv6 file is deliberately never written, so no IPv6 route can come from it.
        TIsConnected::overrideRouteFiles(m_dir.filePath("route"), m_dir.filePath("no-ipv6-route"));
        m_opened.install();
        m_failures.install();
    }

    // Runs before each test and each data row. The list file and the ini file are removed too,
    // since both would change what the next window does; channels.json is not, so the favourites
    // test removes it itself.
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_opened.clear();
        m_failures.clear();
        QFile::remove(kRadioFile);
        QFile::remove("config/cfg_net.ini");
    }

    // What each window is built with, and the request its download makes.
    void windows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("column5");
        QTest::addColumn<QString>("advert");
        QTest::newRow("radio") << 0 << "RADIO"
                               << "/db_radio_net.db"
                               << "p5"
                               << "/ad_exe_db_radio.html";
        QTest::newRow("tv") << 1 << "TELEVISION"
                            << "/db_tv_net.db"
                            << "p5"
                            << "/ad_exe_db_tv.html";
        QTest::newRow("webcam") << 2 << "WEBCAM"
                                << "/db_webcam_net.db"
                                << "url_net_info"
                                << "/ad_exe_db_webcam.html";
    }
    void windows()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, column5);
        QFETCH(QString, advert);
        // Held through the base class, so that one set of checks covers all three windows; the
        // kind column picks which one is built.
        std::unique_ptr<Tform_db> w;
        if (kind == 0)
            w = std::make_unique<Tform_db_radio>();
        else if (kind == 1)
            w = std::make_unique<Tform_db_tv>();
        else
            w = std::make_unique<Tform_db_webcam>();

        QCOMPARE(w->clientSize(), QSize(785, 638));
        QCOMPARE(w->kind(), BorderlessWindow::Kind::Fixed);
        QCOMPARE(w->txt_logo()->text(), title);
        QCOMPARE(w->but_refresh()->text(), QStringLiteral("R"));
        QCOMPARE(w->but_refresh()->hint(), QStringLiteral("Refresh List"));
        QCOMPARE(w->model()->headerData(5, Qt::Horizontal).toString(), column5);
        QCOMPARE(w->advertUrl(), Settings::instance().url(Settings::Role::Ad, advert));
        // The default address is compared before it is replaced by the local server's further
        // down; the order matters.
        QCOMPARE(w->get_db()->URL(), Settings::instance().url(Settings::Role::List, path));
        // The file takes its name from the request path: "db" and "/db_radio_net.db" make
        // db/db_radio_net.db, with the separators of the platform.
        QCOMPARE(w->get_db()->FileName(), QDir::toNativeSeparators("db" + path));
        QVERIFY(!w->get_db()->BinaryData());
        QCOMPARE(w->get_db()->maxSize(), THTTPGet::kListCap);

        // Not loaded.
        QVERIFY(!w->panel_hide_db()->isHidden());
        // Texts and states before the first download. The channel label holds a placeholder, both
        // web site labels show the site from the settings with its port, and the menu items are
        // disabled as there is no row to act on.
        QCOMPARE(w->info_download()->text(), QStringLiteral("DOWNLOAD LIST ?"));
        QVERIFY(w->info_download()->isEnabled());
        QVERIFY(w->progress()->isHidden());
        QCOMPARE(w->info_channel()->text(), QStringLiteral("<...>"));
        QCOMPARE(w->info_url_www()->text(), QStringLiteral("www.zirko.test:8081"));
        QCOMPARE(w->help_url_www()->text(), QStringLiteral("www.zirko.test:8081"));
        QVERIFY(!w->but_pop_play_channel()->isEnabled());
        QVERIFY(!w->but_pop_visit_website()->isEnabled());

        // The download, as the server sees it and as the window shows it.
        const QByteArray body = threeChannels();
        m_server.setRoute(path, FaultServer::Route::ok(body));
        w->get_db()->setURL(m_server.url(path));
        showWindow(w.get());
        QCOMPARE(m_server.requestCount(), 0); // showing never downloads
        QTest::mouseClick(w->info_download(), Qt::LeftButton);
        // Looked at straight after the click, before the wait below: the window must show the
        // waiting state at once and not when the first bytes arrive.
        QCOMPARE(w->info_download()->text(), QStringLiteral("PLEASE WAIT"));
        QVERIFY(!w->info_download()->isEnabled());
        QVERIFY(!w->progress()->isHidden());
        QVERIFY(!w->db()->isEnabled());
        waitForTransferEnd(w.get());
        checkLoaded(w.get(), 3);
        // The maximum comes from the announced length and the value from the bytes received, so
        // both end at the size of the body.
        QCOMPARE(w->progress()->maximum(), body.size());
        QCOMPARE(w->progress()->value(), body.size());
        // Success does not reset the button; it keeps the text and the disabled state from the
        // click. Only the panel is hidden and the list enabled, as checkLoaded verifies.
        QCOMPARE(w->info_download()->text(), QStringLiteral("PLEASE WAIT"));
        QVERIFY(!w->info_download()->isEnabled());
        // Sent as c, a, b and shown as a, b, c, so loading has sorted the rows.
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-b", "ch-c"}));

        const QList<FaultServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, path.toUtf8());
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].version, QByteArray("HTTP/1.0"));
        // The Accept header carries the request path without its leading slash, for example
        // db_radio_net.db. The server sees this, so it is part of what a change to the downloader
        // must keep.
        QCOMPARE(requests[0].header("Accept"), path.mid(1).toUtf8());
        QCOMPARE(requests[0].header("User-Agent"), QByteArray("UtilMind HTTPGet"));
    }

    void listColumns()
    {
        ChannelListView view;
        // One entry per column; 0 stands for a hidden column, so five of the thirteen are visible,
        // and the station name is the widest.
        const int widths[13] = {0, 0, 0, 0, 0, 0, 70, 0, 250, 203, 154, 56, 0};
        for (int c = 0; c < 13; ++c) {
            QCOMPARE(view.isColumnHidden(c), widths[c] == 0);
            if (widths[c])
                QCOMPARE(view.columnWidth(c), widths[c]);
            // Fixed also for hidden columns: neither dragging nor a change of content may alter
            // the layout.
            QCOMPARE(view.header()->sectionResizeMode(c), QHeaderView::Fixed);
        }
        QVERIFY(!view.header()->isSortIndicatorShown());
        QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Failed downloads: the button offers the retry, "R" does too.
    void failures_data()
    {
        QTest::addColumn<FaultServer::Route>("route");
        QTest::addColumn<bool>("viaButton"); // retry with the button, else "R"
        FaultServer::Route noLength = FaultServer::Route::ok(threeChannels());
        // The whole body arrives here, but a list without an announced length still has to count
        // as failed.
        noLength.omitLength = true;
        FaultServer::Route cut = FaultServer::Route::ok(threeChannels());
        // The connection is reset after 700 bytes, short of the length the headers announced, so
        // the part received must not be shown as a list.
        cut.resetAfter = 700;
        QTest::newRow("no Content-Length, a body") << noLength << true;
        QTest::newRow("cut short") << cut << false;
        QTest::newRow("not found") << FaultServer::Route::error(404, "no list\n") << true;
        QTest::newRow("server error") << FaultServer::Route::error(500, "oops\n") << false;
    }
    void failures()
    {
        QFETCH(FaultServer::Route, route);
        QFETCH(bool, viaButton);
        m_server.setRoute(kRadioPath, route);
        auto w = newRadio();
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        checkFailed(w.get());
        if (route.omitLength)
            QCOMPARE(w->progress()->value(), 0); // without an announced length the bar stayed empty

        // The same path now answers properly, so the second attempt can succeed without a new
        // window.
        m_server.setRoute(kRadioPath, FaultServer::Route::ok(threeChannels()));
        if (viaButton) {
            QTest::mouseClick(w->info_download(), Qt::LeftButton);
            // The button disables itself on the click, which keeps a second click from starting
            // another download.
            QVERIFY(!w->info_download()->isEnabled());
        } else {
            QTest::mouseClick(w->but_refresh(), Qt::LeftButton);
        }
        QCOMPARE(w->info_download()->text(), QStringLiteral("PLEASE WAIT"));
        waitForTransferEnd(w.get());
        checkLoaded(w.get(), 3);
        // One failed request and one retry; a higher count would mean that the window had retried
        // by itself.
        QCOMPARE(m_server.requestCount(kRadioPath), 2);
    }

    void unreachableServer()
    {
        auto gone = std::make_unique<FaultServer>();
        // The address is taken while the server still runs, because its port is gone with it
        // afterwards.
        const QString url = gone->url(kRadioPath);
        gone.reset(); // nothing listens on that port any more
        auto w = newRadio();
        w->get_db()->setURL(url);
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        checkFailed(w.get());
    }

    void emptyList()
    {
        // A length of zero is announced here, which makes the empty body a complete answer: the
        // list loads with no rows and the window does not show an error.
        m_server.setRoute(kRadioPath, FaultServer::Route::ok(QByteArray()));
        auto w = newRadio();
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        checkLoaded(w.get(), 0);
    }

    // "R" while loaded empties the list at once; "R" again during the
    // transfer starts no second one and only clears again.
    void refreshWhileLoading()
    {
        auto w = loadedRadio();
        QCOMPARE(w->model()->rowCount(), 3);
        m_server.clearRequests();
        // The fourth channel tells the new list from the old one, and the slow route leaves time
        // for the second click.
        m_server.setRoute(kRadioPath, slow(threeChannels() + channel("d")));

        QTest::mouseClick(w->but_refresh(), Qt::LeftButton);
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(!w->panel_hide_db()->isHidden());
        QCOMPARE(w->info_download()->text(), QStringLiteral("PLEASE WAIT"));
        QVERIFY(w->get_db()->isRunning());
        // Waits until the bar has moved; otherwise the 0 checked after the second click would
        // prove nothing.
        QTRY_VERIFY(w->progress()->value() > 0);

        QTest::mouseClick(w->but_refresh(), Qt::LeftButton);
        QCOMPARE(w->progress()->value(), 0);
        QCOMPARE(w->model()->rowCount(), 0);
        waitForTransferEnd(w.get());
        // The running transfer still delivers its full list after the second clearing: four rows,
        // from the single request counted below.
        checkLoaded(w.get(), 4);
        QCOMPARE(m_server.requestCount(kRadioPath), 1);
    }

    // A transfer outlives the window's closing; the next show finds the rows.
    void closeDuringTransfer()
    {
        m_server.setRoute(kRadioPath, slow(threeChannels()));
        auto w = newRadio();
        showWindow(w.get());
        w->info_download()->click();
        QVERIFY(w->get_db()->isRunning());
        QTest::mouseClick(w->but_exit(), Qt::LeftButton);
        QVERIFY(w->isHidden());
        // Closing only hides the window. The downloader belongs to it and lives on, so the window
        // object must not be destroyed here.
        QVERIFY(w->get_db()->isRunning());
        waitForTransferEnd(w.get());
        // The rows were read in while the window was hidden, and the list file was removed without
        // a second close.
        QCOMPARE(w->model()->rowCount(), 3);
        QVERIFY(!QFile::exists(kRadioFile));

        showWindow(w.get());
        checkLoaded(w.get(), 3);
        // Showing the window again uses the rows it has and sends no further request.
        QCOMPARE(m_server.requestCount(kRadioPath), 1);
    }

    void closingDeletesListFile()
    {
        auto w = newRadio();
        showWindow(w.get());
        // The file is put there by hand, without any download, so its removal can only come from
        // the closing.
        QVERIFY(writeFile(kRadioFile, "left over"));
        w->close();
        QVERIFY(!QFile::exists(kRadioFile));
    }

    // The advert cover follows the switch when the window is shown.
    void advertSwitchOnShow_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("covered");
        // Only the value 1 lifts the cover; a missing file counts the same as 0.
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("switched off") << QByteArray("[AD]\nad_exe_db_radio=0\n") << true;
        QTest::newRow("switched on") << QByteArray("[AD]\nad_exe_db_radio=1\n") << false;
    }
    void advertSwitchOnShow()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, covered);
        // An empty value stands for no file at all, and init has already removed any earlier one.
        if (!ini.isEmpty())
            QVERIFY(writeFile("config/cfg_net.ini", ini));
        auto w = newRadio();
        w->panel_hide_ad_exe_db()->hide(); // as a completed advert page leaves it
        showWindow(w.get());
        // The cover was hidden by hand beforehand, so the first two rows show that showing the
        // window puts it back, and the last one that the switch keeps it away.
        QCOMPARE(!w->panel_hide_ad_exe_db()->isHidden(), covered);
    }

    void clickShowsRow()
    {
        auto w = loadedRadio();
        // Loading sorts the rows as a, b, c, so row 1 is ch-b.
        clickRow(w.get(), 1);
        QCOMPARE(w->db()->selectedRow(), 1);
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-b"));
        QCOMPARE(w->info_station_name()->text(), QStringLiteral("Station b"));
        QCOMPARE(w->info_stream_format()->text(), QStringLiteral("MP3 b"));
        QCOMPARE(w->info_url_www()->text(), QStringLiteral("http://www.test/b"));
        QCOMPARE(w->help_url_www()->text(), QStringLiteral("http://www.test/b"));
        QVERIFY(w->but_pop_visit_website()->isEnabled());
        QVERIFY(w->but_pop_play_channel()->isEnabled());

        // A click on empty space selects nothing and changes nothing.
        QTest::mouseClick(w->db()->viewport(), Qt::LeftButton, {},
                          QPoint(100, w->db()->viewport()->height() - 5));
        // -1 means no selected row. The labels describe the row last clicked and not the
        // selection, so they keep ch-b although nothing is selected now.
        QCOMPARE(w->db()->selectedRow(), -1);
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-b"));
    }

    void arrowsEnablePlayOnly()
    {
        auto w = loadedRadio();
        focusList(w.get());
        QTest::keyClick(w->db(), Qt::Key_Down);
        QTest::keyClick(w->db(), Qt::Key_Down);
        // Asks for some selected row and not for a certain one, because the test is about which
        // menu items the keys enable.
        QVERIFY(w->db()->selectedRow() >= 0);
        QVERIFY(w->but_pop_play_channel()->isEnabled());
        // The web site goes with a left click on a row, which has not happened yet; moving the
        // selection with the keys must not enable the item or change the labels.
        QVERIFY(!w->but_pop_visit_website()->isEnabled());
        QCOMPARE(w->info_channel()->text(), QStringLiteral("<...>"));
        QCOMPARE(w->help_url_www()->text(), QStringLiteral("www.zirko.test:8081"));
    }

    void doubleClickHandsOver()
    {
        auto w = loadedRadio();
        // Set up before the double click, since it records the channels the window hands over from
        // then on.
        HandOffs handed(w.get());
        doubleClickRow(w.get(), 2);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0], (Channel{"http://streams.test/c.mp3", "http://info.test/c.html", "ch-c",
                                     "http://www.test/c", "Station c", ChannelKind::Radio}));
        // A successful hand-off hides the window; failingPlayerKeepsWindow covers the opposite
        // case.
        QVERIFY(w->isHidden());
        // The labels show the played row when the window opens again.
        showWindow(w.get());
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-c"));
        QCOMPARE(w->model()->rowCount(), 3);
    }

    // Selected by a right click: "Play Channel" takes the selected row,
    // "Visit Website" the row last clicked with the left button.
    void rightClickSelection()
    {
        auto w = loadedRadio();
        HandOffs handed(w.get());
        clickRow(w.get(), 0);
        // From here the two notions of "the row" differ: the selection is on row 2, ch-c, while
        // the row last clicked with the left button is still row 0, ch-a.
        clickRow(w.get(), 2, Qt::RightButton);
        QCOMPARE(w->db()->selectedRow(), 2);
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-a"));

        w->but_pop_visit_website()->trigger();
        QCOMPARE(m_opened.urls(), QList<QUrl>({QUrl("http://www.test/a")}));
        // The item is good for one opening and then disables itself; the label next to it keeps
        // working, as the following click shows.
        QVERIFY(!w->but_pop_visit_website()->isEnabled());
        // The "WWW:" value opens it even while the menu item is disabled.
        QTest::mouseClick(w->info_url_www(), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.last(), QUrl("http://www.test/a"));

        w->but_pop_play_channel()->trigger();
        QCOMPARE(handed.size(), 1);
        // The stream of c and not of a proves that playing follows the selection.
        QCOMPARE(handed[0].stream, QStringLiteral("http://streams.test/c.mp3"));
        QCOMPARE(handed[0].station, QStringLiteral("Station c"));
        QVERIFY(w->isHidden());
    }

    // The popup menu keeps its own items first; after a separator, the
    // favourite item for the selected row, which changes the program's store.
    void favouriteItemInThePopup()
    {
        auto w = loadedRadio();
        QStringList captions;
        // Separators have no text of their own, so a dash stands in for them and the order of the
        // whole menu can be compared.
        for (QAction *a : w->popmenu_db()->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions.mid(0, 2), (QStringList{"Play Channel", "Visit Website"}));
        QCOMPARE(captions.mid(2), (QStringList{"-", "ADD TO FAVOURITES"}));

        // No store, or no selected row: nothing to add.
        clickRow(w.get(), 2, Qt::RightButton);
        QVERIFY(!w->but_pop_favourite()->isEnabled());
        // The file would be read by the store made in the next line, and init does not remove it.
        // Without this a favourite from elsewhere would spoil the counts below.
        QFile::remove("channels.json");
        ChannelStore store;
        w->setChannelStore(&store);
        // Setting the store brings the item up to date for the row already selected; no new click
        // is needed.
        QVERIFY(w->but_pop_favourite()->isEnabled());
        QSignalSpy changed(w.get(), &Tform_db::favouritesChanged);

        w->but_pop_favourite()->trigger();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.favourites().size(), 1);
        // A copy, so the checks below do not depend on the store's own list staying as it is.
        const Channel added = store.favourites().front();
        QCOMPARE(added.stream, QStringLiteral("http://streams.test/c.mp3"));
        QCOMPARE(added.station, QStringLiteral("Station c"));
        QCOMPARE(added.kind, ChannelKind::Radio);
        QCOMPARE(w->but_pop_favourite()->text(), QStringLiteral("REMOVE FROM FAVOURITES"));
        // Written: a store made anew on the file has it.
        QCOMPARE(ChannelStore().favourites(), store.favourites());

        // Another row is no favourite; back on the first, the item removes it.
        clickRow(w.get(), 0, Qt::RightButton);
        QCOMPARE(w->but_pop_favourite()->text(), QStringLiteral("ADD TO FAVOURITES"));
        clickRow(w.get(), 2, Qt::RightButton);
        // Sent by hand so that whatever the window does when its menu opens runs without a menu
        // appearing. The caption has to come out the same.
        emit w->popmenu_db()->aboutToShow();
        QCOMPARE(w->but_pop_favourite()->text(), QStringLiteral("REMOVE FROM FAVOURITES"));
        w->but_pop_favourite()->trigger();
        QVERIFY(store.favourites().isEmpty());
        // Adding and removing each send the signal once, which gives two in all.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(w->but_pop_favourite()->text(), QStringLiteral("ADD TO FAVOURITES"));
        QVERIFY(m_failures.isEmpty());
        // The store was declared after the window and is destroyed before it, so the window must
        // let go of the pointer first. The second store below is detached for the same reason.
        w->setChannelStore(nullptr);

        // A store that cannot write keeps the favourite and says why in the error box.
        ChannelStore unwritable(QStringLiteral("no-such-folder/channels.json"));
        w->setChannelStore(&unwritable);
        w->but_pop_favourite()->trigger();
        // The favourite is in memory although the file could not be written, because the folder
        // does not exist. The failure is reported and nothing is rolled back.
        QCOMPARE(unwritable.favourites().size(), 1);
        QCOMPARE(m_failures.texts().size(), 1);
        QVERIFY2(m_failures.texts().front().contains(QStringLiteral("channels.json")),
                 qPrintable(m_failures.texts().front()));
        m_failures.clear();
        w->setChannelStore(nullptr);
    }

    void visitWebsiteBeforeAnyClick()
    {
        auto w = newRadio();
        // The handler is called directly on a window that was never shown or loaded. With no row
        // clicked, the site from the settings is opened, with http in front and its port kept.
        w->info_url_wwwClick();
        QCOMPARE(m_opened.urls(), QList<QUrl>({QUrl("http://www.zirko.test:8081")}));
    }

    void playWithoutSelection()
    {
        auto w = loadedRadio();
        HandOffs handed(w.get());
        // Called directly, since the menu item is disabled without a selection. The handlers have
        // to check for a missing row themselves and neither hand over nor hide.
        w->but_pop_play_channelClick();
        w->db2DblClick();
        QCOMPARE(handed.size(), 0);
        QVERIFY(w->isVisible());
    }

    // A player that fails ends the hand-off with the error box; the window stays.
    void failingPlayerKeepsWindow()
    {
        auto w = loadedRadio();
        // The failure is thrown in place of the player's start. It has to be caught inside the
        // window, and the hiding must come after a successful call, or the window would be gone
        // although nothing plays.
        w->setHandOff([](const Channel &) { throw Failure("player failed"); });
        doubleClickRow(w.get(), 0);
        QCOMPARE(m_failures.texts(), QStringList({"player failed"}));
        QVERIFY(w->isVisible());
    }

    // After a refresh: labels and "Visit Website" as they were; "Play Channel"
    // enabled but without a row to play.
    void refreshKeepsSelectionState()
    {
        auto w = loadedRadio();
        clickRow(w.get(), 1);
        QTest::mouseClick(w->but_refresh(), Qt::LeftButton);
        waitForTransferEnd(w.get());
        // The labels and the web site are remembered values and outlive the rows they came from.
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-b"));
        QCOMPARE(w->help_url_www()->text(), QStringLiteral("http://www.test/b"));
        QVERIFY(w->but_pop_visit_website()->isEnabled());
        QVERIFY(w->but_pop_play_channel()->isEnabled());
        // The new rows start without a selection although the menu item is still enabled, so
        // triggering it has to do nothing.
        QCOMPARE(w->db()->selectedRow(), -1);
        HandOffs handed(w.get());
        w->but_pop_play_channel()->trigger();
        QCOMPARE(handed.size(), 0);
    }

    // A header click sorts ascending by that column, twice the same way; the
    // selected row stays selected.
    void headerClickSorts()
    {
        auto w = loadedRadio();
        // A fixed locale keeps the sort order from depending on the machine the test runs on.
        w->model()->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        clickRow(w.get(), 2); // ch-c, speed 1000
        QHeaderView *h = w->db()->header();
        // Ten pixels right of the column's left edge, halfway down the header, in the coordinates
        // of the header's viewport. The position is computed because hidden columns take no width.
        const QPoint speed(h->sectionViewportPosition(ChannelRecord::speed) + 10, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, speed);
        // The order by number is 64, 128, 1000, so a, b, c. By text it would be c, b, a.
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-b", "ch-c"}));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, speed);
        // The second click must not turn the order around; there is no descending sort.
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-b", "ch-c"}));
        const QPoint station(h->sectionViewportPosition(ChannelRecord::station_name) + 10, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, station);
        QCOMPARE(w->model()->sortColumn(), int(ChannelRecord::station_name));
        // The channel is looked up through the selected row and not by a fixed row number, because
        // sorting may move it.
        QCOMPARE(w->model()->text(w->db()->selectedRow(), ChannelRecord::channel), QStringLiteral("ch-c"));
    }

    // Typing in the list fills the filter box, which narrows the rows; the
    // count follows; Backspace and Esc in the list and Esc in the box work on
    // the box.
    void filterFromTheList()
    {
        auto fresh = newRadio();
        // Before any list has been loaded the count is left blank and does not read "0 / 0".
        QCOMPARE(fresh->txt_filter_count()->text(), QString()); // no rows yet

        auto w = loadedRadio();
        // Shown rows first, then all rows; the second number stays at 3 while the filter narrows
        // the first.
        QCOMPARE(w->txt_filter_count()->text(), QStringLiteral("3 / 3"));
        focusList(w.get());
        QTest::keyClicks(w->db(), "Town B");
        QCOMPARE(w->edit_filter()->text(), QStringLiteral("Town B"));
        // The typed characters go into the box but the focus stays in the list, so its keys keep
        // working between them.
        QVERIFY(w->db()->hasFocus());
        QCOMPARE(channels(w->model()), QStringList({"ch-b"}));
        QCOMPARE(w->txt_filter_count()->text(), QStringLiteral("1 / 3"));

        QTest::keyClick(w->db(), Qt::Key_Backspace);
        QTest::keyClick(w->db(), Qt::Key_Backspace);
        // Two characters fewer: "Town B" loses the B and then the blank, which lets all three rows
        // through again.
        QCOMPARE(w->edit_filter()->text(), QStringLiteral("Town"));
        QCOMPARE(w->txt_filter_count()->text(), QStringLiteral("3 / 3"));
        QTest::keyClicks(w->db(), " x");
        // The words are now "Town x". No row satisfies both, so the list is empty while the total
        // stays at 3.
        QCOMPARE(w->model()->rowCount(), 0);
        QCOMPARE(w->txt_filter_count()->text(), QStringLiteral("0 / 3"));
        QTest::keyClick(w->db(), Qt::Key_Escape);
        QCOMPARE(w->edit_filter()->text(), QString());
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-b", "ch-c"}));
        // Esc empties the filter here and must not close the window as well.
        QVERIFY(w->isVisible());

        w->edit_filter()->setFocus();
        QTest::keyClicks(w->edit_filter(), "ch-c");
        QCOMPARE(channels(w->model()), QStringList({"ch-c"}));
        QTest::keyClick(w->edit_filter(), Qt::Key_Escape);
        QCOMPARE(w->edit_filter()->text(), QString());
        QCOMPARE(w->model()->rowCount(), 3);
        QVERIFY(w->isVisible());
    }

    // A filtered row is played as it is shown, by a double click, by Enter in
    // the list and by Enter in the box.
    void filteredRowPlays_data()
    {
        QTest::addColumn<int>("how"); // 0 double click, 1 Enter in the list, 2 Enter in the box
        QTest::newRow("double click") << 0;
        QTest::newRow("Enter in the list") << 1;
        QTest::newRow("Enter in the box") << 2;
    }
    void filteredRowPlays()
    {
        QFETCH(int, how);
        auto w = loadedRadio();
        HandOffs handed(w.get());
        // The channel text is just "ch-c", as the other tests show, so the filter has to find
        // "town" elsewhere in the same row. Case makes no difference either: "station b" finds
        // "Station b" in downloadClearsFilter.
        w->edit_filter()->setText(QStringLiteral("ch-c town"));
        QCOMPARE(w->model()->rowCount(), 1);
        if (how == 0) {
            doubleClickRow(w.get(), 0);
        } else {
            // Enter plays the selected row, so one has to be selected first; the double click does
            // that by itself.
            clickRow(w.get(), 0);
            if (how == 1) {
                focusList(w.get());
                QTest::keyClick(w->db(), Qt::Key_Return);
            } else {
                w->edit_filter()->setFocus();
                // The keypad's Enter here and Return in the list: the two are different key codes,
                // and both have to play.
                QTest::keyClick(w->edit_filter(), Qt::Key_Enter);
            }
        }
        QCOMPARE(handed.size(), 1);
        // Row 0 of the filtered list is the last of the three channels in the full list. Using the
        // shown number on the full list would hand over ch-a.
        QCOMPARE(handed[0], (Channel{"http://streams.test/c.mp3", "http://info.test/c.html", "ch-c",
                                     "http://www.test/c", "Station c", ChannelKind::Radio}));
        QVERIFY(w->isHidden());
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-c"));
    }

    // Arrows from the box move into the filtered list and along it: "Play
    // Channel" (and Enter) follow, the labels and the web site stay with the
    // row last clicked.
    void arrowsInFilteredList()
    {
        m_server.setRoute(kRadioPath,
                          FaultServer::Route::ok(channel("a", "64 kbps") + channel("b", "1000") +
                                                 channel("c", "64 kbps") + channel("d", "64 kbps")));
        auto w = newRadio();
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        clickRow(w.get(), 1); // ch-b
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->edit_filter()->setFocus();
        // "64" keeps a, c and d and drops b, whose speed is 1000; b was clicked before so that the
        // filter takes the selected row away.
        QTest::keyClicks(w->edit_filter(), "64");
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-c", "ch-d"}));
        QCOMPARE(w->db()->selectedRow(), -1); // ch-b is no longer shown

        QTest::keyClick(w->edit_filter(), Qt::Key_Down);
        QVERIFY(w->db()->hasFocus());
        QTest::keyClick(w->db(), Qt::Key_Down);
        QTest::keyClick(w->db(), Qt::Key_Down);
        // The shown rows a, c, d have the numbers 0 to 2. The Down keys end on the last one, ch-d,
        // and the Up key then steps back to row 1, ch-c.
        QCOMPARE(w->model()->text(w->db()->selectedRow(), ChannelRecord::channel), QStringLiteral("ch-d"));
        QTest::keyClick(w->db(), Qt::Key_Up);
        QCOMPARE(w->model()->text(w->db()->selectedRow(), ChannelRecord::channel), QStringLiteral("ch-c"));
        // ch-b was the last row clicked, and it keeps the labels even though the filter hides it
        // and the selection has moved on.
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-b"));
        QCOMPARE(w->help_url_www()->text(), QStringLiteral("http://www.test/b"));

        HandOffs handed(w.get());
        w->but_pop_play_channel()->trigger();
        QCOMPARE(handed.size(), 1);
        // The row under the selection is played, not the one in the labels.
        QCOMPARE(handed[0].name, QStringLiteral("ch-c"));
    }

    // A header click sorts the shown rows; the whole list is sorted when the
    // filter is emptied; the selected row stays selected throughout.
    void sortWhileFiltered()
    {
        m_server.setRoute(kRadioPath,
                          FaultServer::Route::ok(channel("a", "1000 kbps") + channel("b", "64") +
                                                 channel("c", "128 kbps") + channel("d", "32 kbps")));
        auto w = newRadio();
        w->model()->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        showWindow(w.get());
        w->info_download()->click();
        waitForTransferEnd(w.get());
        // Keeps the three rows with a unit in their speed; b has the bare number 64 and is hidden
        // while the header is clicked.
        w->edit_filter()->setText(QStringLiteral("kbps"));
        QCOMPARE(channels(w->model()), QStringList({"ch-a", "ch-c", "ch-d"}));
        clickRow(w.get(), 1); // ch-c
        QHeaderView *h = w->db()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(ChannelRecord::speed) + 10, h->height() / 2));
        // By number the shown speeds are 32, 128 and 1000, so d, c, a; by text a would come first.
        QCOMPARE(channels(w->model()), QStringList({"ch-d", "ch-c", "ch-a"}));
        // ch-c happens to be in the middle before and after the sort, so its row number stays 1.
        QCOMPARE(w->db()->selectedRow(), 1);
        QTest::keyClick(w->edit_filter(), Qt::Key_Escape);
        // The column chosen while filtering holds for the full list too: b with 64 takes its place
        // between 32 and 128.
        QCOMPARE(channels(w->model()), QStringList({"ch-d", "ch-b", "ch-c", "ch-a"}));
        // The returning row b pushes ch-c from row 1 to row 2, and the selection has to move along
        // with it.
        QCOMPARE(w->model()->text(w->db()->selectedRow(), ChannelRecord::channel), QStringLiteral("ch-c"));
    }

    // Every download starts with an empty box, so the new list shows whole.
    void downloadClearsFilter()
    {
        auto w = loadedRadio();
        w->edit_filter()->setText(QStringLiteral("station b"));
        QCOMPARE(w->model()->rowCount(), 1);
        QTest::mouseClick(w->but_refresh(), Qt::LeftButton);
        // Empty as soon as the click is handled, before the transfer ends. The filter also must
        // not come back with the new rows.
        QCOMPARE(w->edit_filter()->text(), QString());
        waitForTransferEnd(w.get());
        checkLoaded(w.get(), 3);
        QCOMPARE(w->txt_filter_count()->text(), QStringLiteral("3 / 3"));
    }

    // Red texts; the selected row filled with the highlight only while the list
    // has the focus.
    void drawing()
    {
        auto w = loadedRadio();
        clickRow(w.get(), 0);
        // The active colour group, as this is the colour a focused list in an active window fills
        // the row with.
        const QColor highlight = w->db()->palette().color(QPalette::Active, QPalette::Highlight);
        const QRect row = w->db()->visualRect(w->model()->index(0, ChannelRecord::station_name));
        // Counts two kinds of pixel in an area: clearly red ones, with a margin because smoothed
        // text edges blend with the background, and those exactly in the highlight colour, as a
        // plain fill has no blending. Each comparison adds 0 or 1. The bounds are inclusive, since
        // bottom and right of a QRect are its last pixels.
        auto countColors = [&](const QImage &img, QRect area) {
            int red = 0, lit = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                    lit += c == highlight;
                }
            return std::make_pair(red, lit);
        };
        focusList(w.get());
        QImage focused = w->db()->viewport()->grab().toImage();
        // The full width of the viewport at the height of the row, so the fill is looked for
        // beyond the station name's cell.
        const QRect rowArea(0, row.top(), w->db()->viewport()->width(), row.height());
        auto [red1, lit1] = countColors(focused, rowArea);
        QVERIFY(red1 > 0);
        // More pixels than the row is wide, so a single line of highlight, such as a frame's edge,
        // would not be enough.
        QVERIFY(lit1 > rowArea.width()); // the whole row is filled

        w->db()->clearFocus();
        QVERIFY(!w->db()->hasFocus());
        QImage unfocused = w->db()->viewport()->grab().toImage();
        auto [red2, lit2] = countColors(unfocused, rowArea);
        QVERIFY(red2 > 0);
        // Not one highlight pixel may remain without the focus, although the row is still selected
        // and its text still drawn in red.
        QCOMPARE(lit2, 0);
    }
};

ZIRKO_TEST_MAIN(TestDbWindow)
#include "tst_dbwindow.moc"
