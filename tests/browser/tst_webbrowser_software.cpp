// Page views drawn in software, as the program does where OpenGL runs on the
// CPU: the page shows, and the window holding it stays a plain raster window
// (one that does not compose all of itself through OpenGL whenever a part of
// it, such as the video picture, changes). Run with ZIRKO_TEST_WEB_SOFTWARE=1
// for software and without it for OpenGL, so that the check is seen to tell
// the two apart.
#include "browser/webbrowser.h"
#include "support/files.h"
#include "support/mediaserver.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

class TestWebBrowserSoftware : public QObject
{
    Q_OBJECT
    const bool m_software = qEnvironmentVariableIntValue("ZIRKO_TEST_WEB_SOFTWARE") == 1;

private slots:
    void pageShows()
    {
        if (m_software)
            WebBrowser::drawInSoftware();
        QCOMPARE(WebBrowser::drawsInSoftware(), m_software);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(dir.filePath("page.html"),
                  "<html><body style=\"margin:0;background:#10c020\">green</body></html>");
        MediaServer server(dir.path());
        QVERIFY(server.start());

        QWidget window;
        window.resize(300, 200);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *browser = new WebBrowser;
        layout->addWidget(browser);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy complete(browser, &WebBrowser::OnDocumentComplete);
        browser->Navigate(server.url("/page.html"));
        QVERIFY(complete.wait(20000));

        // The page's colour reaches the window's picture.
        const QPoint middle(150, 150);
        QVERIFY(QTest::qWaitFor(
            [&] { return window.grab().toImage().pixelColor(middle) == QColor(0x10, 0xc0, 0x20); }, 10000));
        QCOMPARE(window.windowHandle()->surfaceType() == QSurface::RasterSurface, m_software);
    }
};

ZIRKO_TEST_MAIN(TestWebBrowserSoftware)
#include "tst_webbrowser_software.moc"
