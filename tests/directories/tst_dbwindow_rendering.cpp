// A directory window where the picture, and so the web views, draw in
// software, built under the tests' main (the browser library makes the
// drawing choice, see browser/webbrowser.h): it paints its list and its advert page
// without crashing, and its native window stays a raster one, composed the
// same way as its page view. Run under the test display (Mesa's software
// OpenGL) and with the offscreen platform, which has no OpenGL at all; both
// with ZIRKO_VIDEO_RENDERER=software, so a machine with a GPU runs the same.

#include "browser/webbrowser.h"
#include "core/channellist.h"
#include "core/isconnected.h"
#include "directories/channellistview.h"
#include "directories/win_db_radio.h"
#include "platform/picturerenderer.h"
#include "support/faultserver.h"
#include "support/listfixture.h"
#include "support/testmain.h"
#include "widgets/colorpanel.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace ListFixture;

class TestDbWindowRendering : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FaultServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("db"));
        QVERIFY(QDir(m_dir.path()).mkpath("config"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // The advert switched on, so the page stays uncovered once loaded.
        QVERIFY(writeFile("config/cfg_net.ini", "[AD]\nad_exe_db_radio=1\n"));
        QVERIFY(writeFile("route",
                          "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                          "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"));
        TIsConnected::overrideRouteFiles(m_dir.filePath("route"), m_dir.filePath("no-ipv6-route"));
        QVERIFY(m_server.isListening());
        qputenv("ZIRKO_AD_HOST", m_server.hostPort().toUtf8());
        m_server.setRoute(
            QStringLiteral("/ad_exe_db_radio.html"),
            FaultServer::Route::ok("<html><body style=\"margin:0;background:#10c020\"></body></html>",
                                   "text/html"));
    }

    void paintsInSoftware()
    {
        // The application object made the program's choice before any window.
        QCOMPARE(pictureRenderer(), PictureRenderer::Software);
        QVERIFY(WebBrowser::drawsInSoftware());

        QVERIFY(writeFile("list.db", channel("a") + channel("b") + channel("c")));
        Tform_db_radio w;
        LoadChannelList(w.model(), "list.db");
        w.panel_hide_db()->hide(); // as a completed download leaves it
        w.db()->setEnabled(true);
        QSignalSpy complete(w.ad_exe_db(), &WebBrowser::OnDocumentComplete);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(complete.wait(30000));

        // The page's colour and the list's rows reach the window's picture.
        const QPoint page = w.ad_exe_db()->mapTo(&w, w.ad_exe_db()->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(w.grab().toImage().pixelColor(page) == QColor(0x10, 0xc0, 0x20), 15000);
        const QImage shot = w.grab().toImage();
        const QRect row = w.db()->visualRect(w.model()->index(0, ChannelRecord::station_name));
        const QRect inWindow(w.db()->viewport()->mapTo(&w, row.topLeft()), row.size());
        bool text = false; // some pixel of the row differs from its ground
        for (int x = inWindow.left(); x < inWindow.right() && !text; ++x)
            text = shot.pixelColor(x, inWindow.center().y()) != shot.pixelColor(inWindow.topLeft());
        QVERIFY(text);
        QCOMPARE(w.windowHandle()->surfaceType(), QSurface::RasterSurface);
    }
};

ZIRKO_TEST_MAIN(TestDbWindowRendering)
#include "tst_dbwindow_rendering.moc"
