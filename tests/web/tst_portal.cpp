// The portal window against a real page server and real Qt WebEngine: its
// switches, pages, covers, connection-test moments, independence, and that a
// closed one keeps no page running.

#include "browser/webpanel.h"
#include "core/settings.h"
#include "support/looks.h"
#include "support/testmain.h"
#include "web/win_qdeck.h"
#include "webfixture.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <utility>

using namespace WebFixture;

namespace {

const QString kStart = QStringLiteral("/q-deck_start.html");
const QString kAdvert = QStringLiteral("/ad_exe_db_qdeck.html");
const QString kTick = QStringLiteral("/tick");

// A page that asks for an image twice a second for as long as it runs, each
// request stamped with the clock time the page made it.
const QByteArray kTickingPage = "<!DOCTYPE html><html><body><p>ticking</p><script>"
                                "setInterval(function () { new Image().src = '/tick?' + Date.now(); }, 500);"
                                "</script></body></html>";

// Every control the section switches on, with its key.
const char *const kKeys[] = {"but_mysettings",     "but_signin",          "but_signout",
                             "but_qdeck",          "pop_but_game",        "pop_but_chat",
                             "pop_but_news",       "pop_but_auctions",    "pop_but_data",
                             "pop_but_mail",       "pop_but_add_channel", "pop_but_virtual_earth",
                             "pop_but_rss_channel"};

bool isOn(Tform_qdeck *w, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (auto *b = w->findChild<FlatButton *>(name))
        return b->isVisibleTo(w);
    auto *a = w->findChild<QAction *>(name);
    return a && a->isVisible();
}

// A portal window held by a test: deleted with the holder unless closing it
// has already done so.
class Portal
{
public:
    explicit Portal(Tform_qdeck *w = nullptr) : m_w(w) {}
    Portal(Portal &&other) noexcept : m_w(std::exchange(other.m_w, nullptr)) {}
    Portal &operator=(Portal &&) = delete;
    ~Portal() { delete m_w.data(); }
    Tform_qdeck *get() const { return m_w; }
    Tform_qdeck *operator->() const { return m_w; }
    explicit operator bool() const { return !m_w.isNull(); }

private:
    QPointer<Tform_qdeck> m_w;
};

// The latest clock time (ms since the epoch) at which a page asked for /tick.
qint64 lastTick(const FaultServer &server)
{
    qint64 last = 0;
    for (const FaultServer::Request &r : server.requests()) {
        if (r.path == "/tick")
            last = std::max(last, r.target.mid(r.target.indexOf('?') + 1).toLongLong());
    }
    return last;
}

} // namespace

class TestPortal : public QObject
{
    Q_OBJECT

    Environment m_env;
    FaultServer *m_server = nullptr;

    // A portal window, shown, with its start page and advert loaded.
    Portal openPortal()
    {
        Portal w(new Tform_qdeck);
        QSignalSpy page(w->web_qdeck(), &WebBrowser::OnDocumentComplete);
        QSignalSpy advert(w->ad_exe_qdeck(), &WebBrowser::OnDocumentComplete);
        w->show();
        if (!QTest::qWaitFor([&] { return !page.isEmpty() && !advert.isEmpty(); }, 30000))
            return Portal();
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.setUp());
        m_server = m_env.server.get();
        m_server->setRoute(kStart, page("start"));
        m_server->setRoute(kAdvert, page("advert"));
        m_server->setRoute(QStringLiteral("/q-deck_news.html"), slowPage("news"));
        m_server->setRoute(QStringLiteral("/index.php?option=com_content&task=view&id=56&Itemid=51"),
                           slowPage("sign in"));
        m_server->setRoute(QStringLiteral("/index.php?option=logout"), page("sign out"));
        m_server->setRoute(QStringLiteral("/index.php?option=com_user&task=UserDetails"), page("settings"));
    }

    void init()
    {
        setOnline(true);
        writeConfig(QByteArray());
        m_server->clearRequests();
    }

    void switches_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: key missing
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("01") << QByteArray("01") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void switches()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, on);
        QByteArray ini = "[WIN_QDECK]\n";
        if (!value.isNull()) {
            for (const char *key : kKeys)
                ini += QByteArray(key) + "=" + value + "\n";
        }
        writeConfig(ini);
        auto w = openPortal();
        QVERIFY(w);
        for (const char *key : kKeys)
            QVERIFY2(isOn(w.get(), key) == on, key);
        // Fixed once shown: a later file and later tests change nothing here.
        QByteArray allOn = "[WIN_QDECK]\n";
        for (const char *key : kKeys)
            allOn += QByteArray(key) + "=1\n";
        writeConfig(on ? QByteArray() : allOn);
        w->test_connected()->check();
        for (const char *key : kKeys)
            QVERIFY2(isOn(w.get(), key) == on, key);
    }

    void layoutAndFirstPages()
    {
        auto w = openPortal();
        QVERIFY(w);
        QCOMPARE(w->clientSize(), QSize(785, 638));
        QCOMPARE(w->panel_content()->geometry(), QRect(10, 72, 765, 390));
        QCOMPARE(w->web_qdeck()->geometry(), QRect(8, 10, 750, 370));
        QCOMPARE(w->panel_hide_qdeck()->geometry(), w->web_qdeck()->geometry());
        QCOMPARE(w->pod_ad_exe_main()->geometry(), QRect(10, 475, 765, 120));
        QCOMPARE(w->panel_hide_ad_exe_qdeck()->geometry(), QRect(8, 10, 750, 100));
        // Every control shown whole, none cut by its parent or lying in part
        // over another.
        const QStringList layout = layoutProblems(w.get());
        QVERIFY2(layout.isEmpty(), qPrintable(layout.join('\n')));
        QCOMPARE(w->txt_net_info_no()->text(), QStringLiteral("PLEASE WAIT"));
        QCOMPARE(m_server->requestCount(kStart), 1);
        QCOMPARE(m_server->requestCount(kAdvert), 1);
        QCOMPARE(w->web_qdeck()->url().path(), kStart);
        // The page view is uncovered; with no configuration file the advert is covered again.
        QVERIFY(!w->panel_hide_qdeck()->isVisible());
        QVERIFY(w->panel_hide_ad_exe_qdeck()->isVisible());
        // Menu items are in menu order.
        QStringList captions;
        for (QAction *a : w->popmenu_but_qdeck()->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"ADD CHANNEL", "GAME", "CHAT", "MAIL", "DATA", "NEWS", "AUCTIONS",
                                        "VIRTUAL EARTH", "RSS CHANNEL"}));
        // X closes it for good: hidden at once, then gone.
        QPointer<Tform_qdeck> alive(w.get());
        QTest::mouseClick(w->exitGlyph(), Qt::LeftButton);
        QVERIFY(!alive->isVisible());
        QTRY_VERIFY(alive.isNull());
    }

    // Neither the start page nor the advert of a closed window runs on; the
    // next window works as the first did.
    void closedWindowKeepsNoPageRunning_data()
    {
        QTest::addColumn<QString>("ticking"); // the page that asks for images
        QTest::newRow("start page") << kStart;
        QTest::newRow("advert") << kAdvert;
    }

    void closedWindowKeepsNoPageRunning()
    {
        QFETCH(QString, ticking);
        m_server->setRoute(ticking, FaultServer::Route::ok(kTickingPage, "text/html"));
        m_server->setRoute(kTick, FaultServer::Route::ok("GIF89a", "image/gif"));
        const auto restore = qScopeGuard([&] {
            m_server->setRoute(kStart, page("start"));
            m_server->setRoute(kAdvert, page("advert"));
        });

        for (int round = 0; round < 2; ++round) {
            auto w = openPortal();
            QVERIFY(w);
            const int before = m_server->requestCount(kTick);
            QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(kTick) >= before + 2, 10000);

            QPointer<Tform_qdeck> alive(w.get());
            const qint64 closedAt = QDateTime::currentMSecsSinceEpoch();
            QTest::mouseClick(w->exitGlyph(), Qt::LeftButton);
            QVERIFY(!alive || !alive->isVisible());
            // Requests made before the close may still arrive, and ending the
            // pages takes a moment; a page that runs on asks again several
            // times within the 3 s.
            const qint64 grace = 1000;
            QVERIFY2(!QTest::qWaitFor([&] { return lastTick(*m_server) > closedAt + grace; }, 3000),
                     qPrintable(QStringLiteral("a request made %1 ms after closing")
                                    .arg(lastTick(*m_server) - closedAt)));
        }
    }

    void advertSwitchAndOffline()
    {
        writeConfig("[AD]\nad_exe_qdeck=1\n");
        auto w = openPortal();
        QVERIFY(w);
        QVERIFY(!w->panel_hide_ad_exe_qdeck()->isVisible());
        QVERIFY(w->ad_exe_qdeck()->visibleFlag());
        // Not connected at the next test: the advert is covered, the page view left alone.
        setOnline(false);
        w->but_mysettingsClick();
        QVERIFY(w->panel_hide_ad_exe_qdeck()->isVisible());
        QVERIFY(!w->ad_exe_qdeck()->visibleFlag());
        QVERIFY(!w->panel_hide_qdeck()->isVisible());
    }

    void menuItemCoversButtonsDoNot()
    {
        writeConfig("[WIN_QDECK]\npop_but_news=1\nbut_signin=1\n");
        auto w = openPortal();
        QVERIFY(w);
        // A menu item: covered at once, uncovered when its page completes.
        w->pop_but_news()->trigger();
        QVERIFY(w->panel_hide_qdeck()->isVisible());
        QVERIFY(waitForLoadEnd(w->web_qdeck()));
        QVERIFY(!w->panel_hide_qdeck()->isVisible());
        QCOMPARE(w->web_qdeck()->url().path(), QStringLiteral("/q-deck_news.html"));
        // SIGN IN: the old page stays in view while the new one loads.
        QTest::mouseClick(w->but_signin(), Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(!w->panel_hide_qdeck()->isVisible());
        QVERIFY(waitForLoadEnd(w->web_qdeck()));
        QCOMPARE(w->web_qdeck()->url().query(),
                 QStringLiteral("option=com_content&task=view&id=56&Itemid=51"));
        // A failed page covers the view with the wait sign.
        w->menuItemClick(w->pop_but_game());
        QVERIFY(waitForLoadEnd(w->web_qdeck()));
        QVERIFY(w->panel_hide_qdeck()->isVisible());
        QCOMPARE(w->txt_net_info_no()->text(), QStringLiteral("PLEASE WAIT"));
    }

    void menuWithNoItemThenTheTest()
    {
        writeConfig("[WIN_QDECK]\nbut_qdeck=1\n[AD]\nad_exe_qdeck=1\n");
        auto w = openPortal();
        QVERIFY(w);
        QVERIFY(w->but_qdeck()->isVisible());
        writeConfig("[AD]\nad_exe_qdeck=0\n");
        // The menu opens with nothing to choose; the connection test runs once it has closed.
        QStringList seen; // each popup closed: its name and how many items it offered
        bool testedWhileOpen = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                int offered = 0;
                for (QAction *a : popup->actions())
                    offered += a->isVisible() ? 1 : 0;
                seen << QStringLiteral("%1 %2").arg(popup->objectName()).arg(offered);
                testedWhileOpen = w->panel_hide_ad_exe_qdeck()->isVisible();
                popup->close();
            }
        });
        closer.start(50);
        QVERIFY(!w->panel_hide_ad_exe_qdeck()->isVisible());
        QTest::mouseClick(w->but_qdeck(), Qt::LeftButton);
        QCOMPARE(seen, QStringList{QStringLiteral("popmenu_but_qdeck 0")});
        QVERIFY(!testedWhileOpen);
        QVERIFY(w->panel_hide_ad_exe_qdeck()->isVisible());
    }

    void twoIndependentWindows()
    {
        auto first = openPortal();
        auto second = openPortal();
        QVERIFY(first && second);
        QCOMPARE(m_server->requestCount(kStart), 2);
        QCOMPARE(m_server->requestCount(kAdvert), 2);
        QCOMPARE(first->geometry().center(), second->geometry().center());
        first->menuItemClick(first->pop_but_news());
        QVERIFY(first->panel_hide_qdeck()->isVisible());
        QVERIFY(!second->panel_hide_qdeck()->isVisible());
        QVERIFY(waitForLoadEnd(first->web_qdeck()));
        QCOMPARE(second->web_qdeck()->url().path(), kStart);
    }

    // The keyboard: Tab runs through the buttons in the order of the header,
    // reaches the page view, and leaves it again for the window's next control
    // (the page keeps no Tab of its own); the advert is never reached.
    void keyboardTabLeavesThePage()
    {
        writeConfig("[WIN_QDECK]\nbut_qdeck=1\nbut_signin=1\nbut_signout=1\nbut_mysettings=1\n");
        // A page with links of its own, which a browser would Tab through.
        m_server->setRoute(kStart, FaultServer::Route::ok("<!DOCTYPE html><html><body><a href='/a'>a</a> "
                                                          "<a href='/b'>b</a> <input></body></html>",
                                                          "text/html"));
        const auto restore = qScopeGuard([this] { m_server->setRoute(kStart, page("start")); });
        auto w = openPortal();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!w->isActiveWindow())
                    w->activateWindow();
                return w->isActiveWindow();
            },
            20000));
        const auto inside = [](QWidget *control) {
            QWidget *f = QApplication::focusWidget();
            return f && (f == control || control->isAncestorOf(f));
        };
        QStringList order;
        for (QWidget *c : w->tabOrder())
            order << c->objectName();
        QVERIFY2(order.contains(QStringLiteral("web_qdeck")), qPrintable(order.join(' ')));
        QVERIFY2(!order.contains(QStringLiteral("ad_exe_qdeck")), qPrintable(order.join(' ')));
        for (const char *name : {"but_qdeck", "but_signin", "but_signout", "but_mysettings", "but_exit"})
            QVERIFY2(order.contains(QString::fromLatin1(name)), name);

        // Into the page and out again, both ways.
        const qsizetype at = order.indexOf(QStringLiteral("web_qdeck"));
        const QString next = order.at((at + 1) % order.size());
        const QString previous = order.at((at + order.size() - 1) % order.size());
        w->web_qdeck()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(inside(w->web_qdeck()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(inside(w->web_qdeck()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), previous);
        QVERIFY(!inside(w->ad_exe_qdeck()));
    }
};

ZIRKO_TEST_MAIN(TestPortal)
#include "tst_portal.moc"
