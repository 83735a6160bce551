// The web engine as a module loaded with the first page: a process with a plain
// application object (no OpenGL set-up before it, as in the program) has
// neither Qt WebEngine nor a shared OpenGL context until a control needs its
// page; then the module loads, the contexts are shared and the page loads.
// Its own main, unlike the other tests': the tests' main sets up the shared
// contexts before the application object, as a program linking Qt WebEngine
// must.

#include "browser/webbrowser.h"
#include "support/faultserver.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

namespace {

// Whether a library whose file name contains name is mapped in this process.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace

class TestWebEngineModule : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithTheFirstPage()
    {
        FaultServer server;
        QVERIFY(server.isListening());
        server.setRoute(
            QStringLiteral("/page.html"),
            FaultServer::Route::ok("<html><title>module</title><body>page</body></html>", "text/html"));

        WebBrowser browser;
        browser.resize(320, 240);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // A shown control without a page: no engine, no shared context.
        browser.applyPageStyle();
        QVERIFY(!WebBrowser::engineLoaded());
        QVERIFY(!mapped("libQt6WebEngineCore"));
        QVERIFY(!mapped("zirko_webengine"));
        QCOMPARE(QOpenGLContext::globalShareContext(), nullptr);
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        QSignalSpy error(&browser, &WebBrowser::OnNavigateError);
        browser.Navigate(server.url(QStringLiteral("/page.html")));
        QVERIFY(WebBrowser::engineLoaded());
        QVERIFY(mapped("libQt6WebEngineCore"));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY(complete.wait(30000));
        QCOMPARE(error.size(), 0);
        QCOMPARE(complete.at(0).at(1).toUrl(), QUrl(server.url(QStringLiteral("/page.html"))));
        QVERIFY(browser.view());
        QCOMPARE(browser.page()->title(), QStringLiteral("module"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWebEngineModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webenginemodule.moc"
