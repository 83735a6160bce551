// The tray menu as a desktop's StatusNotifierItem host sees and clicks it,
// over D-Bus (com.canonical.dbusmenu): nothing offered and nothing working
// while the main window is shown, before the first hide and after each
// return; the menu's items working while the window is hidden.

#include "app/win_main.h"
#include "app/windows.h"
#include "core/httpget.h"
#include "core/settings.h"
#include "platform/trayicon.h"
#include "support/dbustrayhost.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/routes.h"
#include "support/testmain.h"
#include "widgets/borderlesswindow.h"
#include "widgets/glowglyph.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Closes every modal window that opens, remembering which ones did and
// whether the main window was hidden meanwhile.
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(QWidget *main)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, main] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened << modal->objectName();
            mainHiddenMeanwhile = main->isHidden();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        m_timer.start(20);
    }
    QStringList opened;
    bool mainHiddenMeanwhile = false;

private:
    QTimer m_timer;
};

const QStringList kOwnItems{"STOP", "FULL SCREEN", "-", "show.ZIRKO!", "about.ZIRKO!", "exit.ZIRKO!"};

} // namespace

class TestTrayDBus : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBusTrayHost> m_host;
    std::unique_ptr<FaultServer> m_server;
    QTemporaryDir m_dir;
    QString m_oldCwd;
    FailureRecorder m_failures;

    int configRequests() const { return m_server->requestCount(QStringLiteral("/cfg_net.ini")); }

    bool waitForDownloadEnd(Tform_main *m, int before)
    {
        return QTest::qWaitFor([&] { return configRequests() > before && !m->test_version()->isRunning(); },
                               10000);
    }

private slots:
    void initTestCase()
    {
        // Before the first tray icon of the process: Qt chooses its tray then.
        m_host = std::make_unique<DBusTrayHost>();
        QVERIFY2(m_host->isUp(), qPrintable(m_host->lastError()));
        // The test display has no XEmbed tray: a tray here is the D-Bus one.
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        m_server = std::make_unique<FaultServer>();
        QVERIFY(m_server->isListening());
        qputenv("ZIRKO_HOSTS", m_server->hostPort().toUtf8());
        QCOMPARE(Settings::instance().host(Settings::Role::Config), m_server->hostPort());
        m_server->setRoute(
            QStringLiteral("/cfg_net.ini"),
            FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\nbut_radio=1\n", "text/plain"));
        TestRoutes::setOnline(true);
        m_failures.install();
        BorderlessWindow::setSystemMoveAllowed(false);

        QVERIFY(m_dir.isValid());
        for (const char *d : {"config", "db", "plug-ins"})
            QVERIFY(QDir(m_dir.path()).mkdir(QString::fromLatin1(d)));
        m_oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(m_oldCwd);
        TIsConnected::overrideRouteFiles(QString(), QString());
    }

    // Shown, hidden with "_", back with a click on the icon, hidden and back
    // again: the menu is offered and works only while hidden; a click on an
    // item the host saw while the window was hidden does nothing once it is
    // back.
    void menuOnlyWhileHidden()
    {
        const int itemsBefore = m_host->items().size();
        auto windows = std::make_unique<ZirkoWindows>();
        Tform_main *main = windows->form_main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(waitForDownloadEnd(main, 0));
        const QString item = m_host->waitForItem(itemsBefore);
        QVERIFY2(!item.isEmpty(), "the tray icon never registered with the watcher");
        ModalCloser closer(main);

        // Before the first hide: no menu, and a click on the icon does nothing.
        QVERIFY(m_host->menu(item).children.isEmpty());
        QVERIFY(m_host->activate(item));
        QTest::qWait(50);
        QVERIFY(main->isVisible());
        QVERIFY(!main->tray_icon()->Enabled());

        QAction *sleep15 = main->findChild<QAction *>(QStringLiteral("pop_but_sleep_15"));
        QAction *sleepOff = main->findChild<QAction *>(QStringLiteral("pop_but_sleep_0"));
        QVERIFY(sleep15 && sleepOff);
        QList<int> seenIds;
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(main->but_minimize(), Qt::LeftButton, {}, QPoint(16, 16));
            QVERIFY(main->isHidden());

            // The window's items first, in their order and state; the added
            // ones after them, a submenu's radio items included.
            const TrayMenuItem menu = m_host->menu(item);
            QCOMPARE(menu.labels().mid(0, kOwnItems.size()), kOwnItems);
            QVERIFY(!menu.find(QStringLiteral("STOP"))->isEnabled());
            QVERIFY(menu.find(QStringLiteral("exit.ZIRKO!"))->isEnabled());
            const TrayMenuItem *sleep = menu.find(QStringLiteral("SLEEP"));
            QVERIFY(sleep);
            QCOMPARE(sleep->labels().mid(0, 2), (QStringList{"OFF", "15 MIN"}));
            QCOMPARE(sleep->children.at(1).toggleType(), QStringLiteral("radio"));
            // TITLES (nothing heard yet) and ALARM come last; SET... opens
            // the alarm window, the main window staying hidden.
            const QStringList labels = menu.labels();
            QCOMPARE(labels.mid(labels.size() - 2), (QStringList{"TITLES", "ALARM"}));
            QVERIFY(!menu.find(QStringLiteral("TITLES"))->isEnabled());
            const TrayMenuItem *alarm = menu.find(QStringLiteral("ALARM"));
            QVERIFY(alarm);
            QCOMPARE(alarm->labels(), (QStringList{"OFF", "SET..."}));
            QVERIFY(!alarm->children.at(0).isEnabled());
            seenIds << menu.allIds();
            QVERIFY2(m_host->click(item, QStringLiteral("SET...")), qPrintable(m_host->lastError()));
            QTRY_COMPARE(closer.opened, QStringList{QStringLiteral("form_alarm")});
            QVERIFY(closer.mainHiddenMeanwhile);
            closer.opened.clear();

            // Qt runs an item's trigger after it has answered the click.
            QVERIFY2(m_host->click(item, QStringLiteral("about.ZIRKO!")), qPrintable(m_host->lastError()));
            QTRY_COMPARE(closer.opened, QStringList{QStringLiteral("form_about")});
            QVERIFY(closer.mainHiddenMeanwhile);
            closer.opened.clear();
            QVERIFY(main->isHidden());

            QVERIFY(m_host->click(item, QStringLiteral("15 MIN")));
            QTRY_VERIFY(sleep15->isChecked());
            QVERIFY(m_host->menu(item).find(QStringLiteral("15 MIN"))->isChecked());
            QVERIFY(m_host->click(item, QStringLiteral("OFF")));
            QTRY_VERIFY(sleepOff->isChecked());

            // Back with a click on the icon.
            const int requests = configRequests();
            QVERIFY(m_host->activate(item));
            QTRY_VERIFY(main->isVisible());
            QVERIFY(!main->tray_icon()->Enabled());
            QVERIFY(waitForDownloadEnd(main, requests));

            // Nothing offered, and nothing a host still knows of works:
            // neither "show.ZIRKO!" (a download), "about.ZIRKO!", the sleep
            // timer nor "exit.ZIRKO!".
            QVERIFY(m_host->menu(item).allIds().isEmpty());
            const int afterReturn = configRequests();
            for (int id : std::as_const(seenIds))
                QVERIFY(m_host->clickId(item, id));
            QTest::qWait(100);
            QVERIFY(closer.opened.isEmpty());
            QVERIFY(sleepOff->isChecked());
            QVERIFY(main->isVisible());
            QCOMPARE(configRequests(), afterReturn);
        }
        QVERIFY(m_failures.isEmpty());
    }
};

ZIRKO_TEST_MAIN(TestTrayDBus)
#include "tst_traydbus.moc"
