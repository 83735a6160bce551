// The directory windows' advert against a real page server and real Qt
// WebEngine: loaded at each opening, covered per the advert switch, and the
// window modal (the main window blocked) all the while the page loads.

#include "browser/webbrowser.h"
#include "directories/win_db_radio.h"
#include "support/testmain.h"
#include "webfixture.h"
#include "widgets/colorpanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

using namespace WebFixture;

namespace {

const QString kAdvert = QStringLiteral("/ad_exe_db_radio.html");

// What one opening of the window saw while exec() ran.
struct Opening
{
    bool modalWhileLoading = false;
    bool modalWhenComplete = false;
    bool completed = false;
    bool coveredWhenComplete = false;
};

} // namespace

class TestDbAdvert : public QObject
{
    Q_OBJECT

    Environment m_env;
    FaultServer *m_server = nullptr;

    static bool isTheModalWindow(Tform_db *w)
    {
        return QApplication::activeModalWidget() == w && w->windowHandle() &&
               QGuiApplication::modalWindow() == w->windowHandle();
    }

    // Opens w with exec() and closes it once its advert has loaded.
    Opening open(Tform_db *w)
    {
        Opening seen;
        QSignalSpy complete(w->ad_exe_db(), &WebBrowser::OnDocumentComplete);
        const int before = m_server->requestCount(kAdvert);
        QTimer::singleShot(0, w, [&] {
            // The page drips in for about two seconds: modal while it comes.
            if (QTest::qWaitFor([&] { return m_server->requestCount(kAdvert) > before; }, 30000))
                seen.modalWhileLoading = isTheModalWindow(w);
            seen.completed = QTest::qWaitFor([&] { return !complete.isEmpty(); }, 30000);
            seen.modalWhenComplete = isTheModalWindow(w);
            seen.coveredWhenComplete = !w->panel_hide_ad_exe_db()->isHidden();
            w->reject();
        });
        w->exec();
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.setUp());
        m_server = m_env.server.get();
        m_server->setRoute(kAdvert, slowPage("advert"));
        setOnline(true);
    }

    void advertAtEachOpening_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("covered");
        QTest::newRow("switched on") << QByteArray("[AD]\nad_exe_db_radio=1\n") << false;
        QTest::newRow("switched off") << QByteArray("[AD]\nad_exe_db_radio=0\n") << true;
        QTest::newRow("no configuration") << QByteArray() << true;
    }
    void advertAtEachOpening()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, covered);
        writeConfig(ini.isEmpty() ? QByteArray() : ini);
        // A main window behind, as in the program: it must stay blocked.
        QWidget main;
        main.resize(200, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        Tform_db_radio w(&main);

        m_server->clearRequests();
        for (int i = 1; i <= 2; ++i) {
            const Opening seen = open(&w);
            QVERIFY2(seen.completed, qPrintable(QString::number(i)));
            QCOMPARE(m_server->requestCount(kAdvert), i);
            QVERIFY(seen.modalWhileLoading);
            QVERIFY(seen.modalWhenComplete);
            QCOMPARE(seen.coveredWhenComplete, covered);
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(w.ad_exe_db()->url().path(), kAdvert);
    }
};

ZIRKO_TEST_MAIN(TestDbAdvert)
#include "tst_dbadvert.moc"
