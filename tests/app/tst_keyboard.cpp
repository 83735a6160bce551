// The program driven from the keyboard alone: Tab through each window in the
// order of its layout, Space and Enter on the flat buttons and glyphs, the
// directory list's selection, Enter and the arrows, Escape on the windows,
// adverts out of the keyboard's reach, and the whole road from RADIO to a
// station on air and back to STOP with key events only.

#include "app/win_main.h"
#include "app/windows.h"
#include "browser/webbrowser.h"
#include "core/channellist.h"
#include "core/channelrecord.h"
#include "directories/channellistview.h"
#include "directories/win_db.h"
#include "directories/win_db_radio.h"
#include "player/panel_player.h"
#include "support/failurerecorder.h"
#include "support/faultserver.h"
#include "support/handoffs.h"
#include "support/listfixture.h"
#include "support/mediaserver.h"
#include "support/programfixture.h"
#include "support/testmain.h"
#include "support/workfolder.h"
#include "update/win_about.h"
#include "update/win_version.h"
#include "widgets/artlabel.h"
#include "widgets/flatbutton.h"
#include "widgets/flatcheckbox.h"
#include "widgets/glowglyph.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Presses key on whatever has the keyboard focus (the window when nothing has).
void press(QWidget *window, Qt::Key key)
{
    QWidget *target = focused() ? focused() : window;
    QTest::keyClick(target, key);
}

// Tab from the current focus until it comes back: the names of the stops.
QStringList tabCycle(QWidget *window)
{
    QStringList names;
    QWidget *first = nullptr;
    for (int i = 0; i < 40; ++i) {
        press(window, Qt::Key_Tab);
        QWidget *now = focused();
        if (!now)
            break;
        if (now == first)
            break;
        if (!first)
            first = now;
        names << now->objectName();
    }
    return names;
}

// Tab until name has the focus; false when it is never reached.
bool tabTo(QWidget *window, const QString &name)
{
    for (int i = 0; i < 40; ++i) {
        if (focused() && focused()->objectName() == name)
            return true;
        press(window, Qt::Key_Tab);
    }
    return false;
}

// The buttons and glyphs a user sees and can press in window.
QStringList pressables(QWidget *window)
{
    QStringList names;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        const bool ours =
            qobject_cast<FlatButton *>(b) || qobject_cast<GlowGlyph *>(b) || qobject_cast<FlatCheckBox *>(b);
        if (ours && b->isVisibleTo(window) && b->isEnabled())
            names << b->objectName();
    }
    return names;
}

// Makes window the active one. Without a window manager an activation asked
// for while the server still maps the window is lost, so it is asked again.
bool activate(QWidget *window)
{
    return QTest::qWaitFor(
        [window] {
            if (!window->isActiveWindow())
                window->activateWindow();
            return window->isActiveWindow();
        },
        20000);
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    ProgramFixture::Servers m_servers;
    std::unique_ptr<WorkFolder> m_work;
    FailureRecorder m_failures;

    std::unique_ptr<Tform_db_radio> loadedRadioByKeyboard()
    {
        auto w = std::make_unique<Tform_db_radio>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()) || !tabTo(w.get(), "info_download"))
            return w;
        press(w.get(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return w->model()->rowCount() == 3; }, 20000))
            qWarning("the list did not load");
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_servers.start());
        m_servers.server()->setRoute("/cfg_net.ini",
                                     FaultServer::Route::ok("[SYSTEM]\nv_stabile=4.1.8.4\n[WIN_MAIN]\n"
                                                            "but_radio=1\nbut_tv=1\n[AD]\n"));
        m_servers.server()->setRoute(
            "/info.html", FaultServer::Route::ok("<html><body>Keys FM</body></html>", "text/html"));
        m_failures.install();
        m_work = std::make_unique<WorkFolder>(WorkFolder::Program);
    }

    void init()
    {
        m_failures.clear();
        m_servers.server()->setRoute("/db_radio_net.db",
                                     FaultServer::Route::ok(ListFixture::channel("c", "1000") +
                                                            ListFixture::channel("a", "64") +
                                                            ListFixture::channel("b", "128 kbps")));
    }

    void cleanupTestCase() { m_work.reset(); }

    // Space and Enter press a focused flat button or glyph; a disabled one
    // stays unpressed.
    void keysPressButtons_data()
    {
        QTest::addColumn<bool>("glyph");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        for (bool glyph : {false, true}) {
            const char *kind = glyph ? "glyph" : "button";
            QTest::addRow("%s Space", kind) << glyph << int(Qt::Key_Space) << true << 1;
            QTest::addRow("%s Return", kind) << glyph << int(Qt::Key_Return) << true << 1;
            QTest::addRow("%s Enter", kind) << glyph << int(Qt::Key_Enter) << true << 1;
            QTest::addRow("%s disabled", kind) << glyph << int(Qt::Key_Return) << false << 0;
            QTest::addRow("%s other key", kind) << glyph << int(Qt::Key_A) << true << 0;
        }
    }
    void keysPressButtons()
    {
        QFETCH(bool, glyph);
        QFETCH(int, key);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        QWidget window;
        QAbstractButton *b = glyph ? static_cast<QAbstractButton *>(new GlowGlyph("X", "Exit", &window))
                                   : new FlatButton("RADIO", &window);
        b->setGeometry(10, 10, 100, 32);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        // The focus mark: the focused picture differs from the unfocused one.
        const QImage marked = b->grab().toImage();
        b->setEnabled(enabled);
        QSignalSpy spy(b, &QAbstractButton::clicked);
        QTest::keyClick(b, Qt::Key(key));
        QCOMPARE(spy.size(), clicks);
        if (enabled) {
            b->clearFocus();
            QVERIFY(b->grab().toImage() != marked);
        }
    }

    // Tab follows each window's layout and reaches every button and glyph.
    void tabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("directory, not loaded")
            << "directory" << QStringList{"edit_filter", "but_refresh", "but_exit", "info_download"};
        QTest::newRow("directory, loaded")
            << "loaded" << QStringList{"edit_filter", "but_refresh", "but_exit", "db"};
        QTest::newRow("about") << "about" << QStringList{"but_exit"};
        QTest::newRow("new version") << "version" << QStringList{"but_download", "but_exit"};
        // Idle and configured: RADIO and TV on, nothing playing.
        QTest::newRow("main") << "main" << QStringList{"but_minimize", "but_exit",   "but_radio", "but_tv",
                                                       "edit_search",  "but_search", "but_about"};
    }
    void tabOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        std::unique_ptr<BorderlessWindow> w;
        std::unique_ptr<ZirkoWindows> program;
        if (window == "main") {
            program = std::make_unique<ZirkoWindows>();
            QVERIFY(ProgramFixture::showUntilRadioOn(program->form_main));
        } else if (window == "loaded") {
            auto radio = loadedRadioByKeyboard();
            QCOMPARE(radio->model()->rowCount(), 3);
            w = std::move(radio);
        } else if (window == "directory") {
            w = std::make_unique<Tform_db_radio>();
        } else if (window == "version") {
            w = std::make_unique<Tform_version>();
        } else {
            w = std::make_unique<Tform_about>();
        }
        BorderlessWindow *target = program ? program->form_main : w.get();
        target->show();
        QVERIFY(activate(target));
        const QStringList cycle = tabCycle(target);
        QCOMPARE(cycle.size(), qsizetype(target->tabOrder().size()));
        // The cycle is the order, from wherever the focus started.
        QStringList rotated = cycle;
        const qsizetype at = cycle.indexOf(order.first());
        QVERIFY2(at >= 0, qPrintable(cycle.join(' ')));
        rotated = cycle.mid(at) + cycle.mid(0, at);
        QCOMPARE(rotated.mid(0, order.size()), order);
        for (const QString &name : pressables(target))
            QVERIFY2(cycle.contains(name), qPrintable(name + " is out of the Tab order"));
        // Backtab walks the same cycle the other way.
        const QString before = focused()->objectName();
        press(target, Qt::Key_Backtab);
        press(target, Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), before);
    }

    // The directory list from the keyboard: the list takes the focus when a
    // keyboard download completes, with its first row selected and shown in
    // the labels; the selection follows the focus mark; Down and Up from the
    // box; Enter on the first shown row when none is selected.
    void directoryList()
    {
        auto w = loadedRadioByKeyboard();
        QCOMPARE(w->model()->rowCount(), 3);
        QTRY_VERIFY(w->db()->hasFocus());
        QCOMPARE(w->db()->selectedRow(), 0);
        QCOMPARE(w->db()->currentIndex().row(), 0);
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-a"));
        QCOMPARE(w->info_station_name()->text(), QStringLiteral("Station a"));

        // The arrows move the selection with the focus mark; the labels stay.
        press(w.get(), Qt::Key_Down);
        QCOMPARE(w->db()->selectedRow(), 1);
        QCOMPARE(w->db()->currentIndex().row(), 1);
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-a"));

        // Down and Up from the box: the first and the last shown row.
        w->edit_filter()->setFocus();
        press(w.get(), Qt::Key_Up);
        QVERIFY(w->db()->hasFocus());
        QCOMPARE(w->db()->selectedRow(), 2);
        w->edit_filter()->setFocus();
        press(w.get(), Qt::Key_Down);
        QCOMPARE(w->db()->selectedRow(), 0);

        // Typed into the list: the filter narrows to a row that is not
        // selected; Enter plays it.
        HandOffs handed(w.get());
        QTest::keyClicks(w->db(), "ch-b");
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->db()->selectedRow(), -1);
        press(w.get(), Qt::Key_Return);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0].name, QStringLiteral("ch-b"));
        QCOMPARE(w->info_channel()->text(), QStringLiteral("ch-b"));
        QVERIFY(w->isHidden());
    }

    // Escape closes a window where its exit glyph is enabled; in the
    // directory's box or list it first empties the box.
    void escape_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("exitEnabled");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("closes");
        QTest::newRow("directory") << "directory" << true << "" << true;
        QTest::newRow("directory, text in the box") << "directory" << true << "ch" << false;
        QTest::newRow("directory, exit disabled") << "directory" << false << "" << false;
        QTest::newRow("about") << "about" << true << "" << true;
        QTest::newRow("about, exit disabled") << "about" << false << "" << false;
    }
    void escape()
    {
        QFETCH(QString, window);
        QFETCH(bool, exitEnabled);
        QFETCH(QString, filter);
        QFETCH(bool, closes);
        std::unique_ptr<BorderlessWindow> w;
        if (window == "directory") {
            auto radio = std::make_unique<Tform_db_radio>();
            radio->edit_filter()->setText(filter);
            w = std::move(radio);
        } else if (window == "version") {
            w = std::make_unique<Tform_version>();
        } else {
            w = std::make_unique<Tform_about>();
        }
        w->exitGlyph()->setEnabled(exitEnabled);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        press(w.get(), Qt::Key_Escape);
        QCOMPARE(w->isHidden(), closes);
        if (auto *radio = qobject_cast<Tform_db *>(w.get()))
            QCOMPARE(radio->edit_filter()->text(), QString());
    }

    // The advert takes no keyboard focus, before and after its page loads.
    void advertTakesNoFocus()
    {
        Tform_db_radio w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The view and, once a page is under way, its render widget.
        QTRY_VERIFY_WITH_TIMEOUT(w.ad_exe_db()->findChildren<QWidget *>().size() >= 2, 20000);
        QCOMPARE(w.ad_exe_db()->focusPolicy(), Qt::NoFocus);
        for (QWidget *child : w.ad_exe_db()->findChildren<QWidget *>())
            QCOMPARE(child->focusPolicy(), Qt::NoFocus);
        QVERIFY(!w.tabOrder().contains(w.ad_exe_db()));
    }

    // Start, RADIO, the list, part of a name, Enter, on air; Escape out of the
    // directory and STOP, all with keys.
    void wholeRoadByKeys()
    {
        ChannelRecord station;
        station.text[ChannelRecord::url_stream] = m_servers.media()->url("/radio/live.mp3");
        station.text[ChannelRecord::url_net_info] = m_servers.server()->url("/info.html");
        station.text[ChannelRecord::channel] = QStringLiteral("KEYS");
        station.text[ChannelRecord::station_name] = QStringLiteral("Keys FM");
        ChannelRecord other = station;
        other.text[ChannelRecord::channel] = QStringLiteral("MOUSE");
        other.text[ChannelRecord::station_name] = QStringLiteral("Mouse FM");
        m_servers.server()->setRoute("/db_radio_net.db",
                                     FaultServer::Route::ok(station.encode() + other.encode()));

        ZirkoWindows windows;
        Tform_main *main = windows.form_main;
        auto *radio = qobject_cast<Tform_db *>(windows.form_db_radio);
        QVERIFY(radio);
        QVERIFY(ProgramFixture::showUntilRadioOn(main));
        QVERIFY(activate(main));
        QVERIFY(tabTo(main, "but_radio"));

        bool listed = false;
        QTimer::singleShot(0, radio, [&] {
            // The window is modal: whatever fails, it closes so the test goes on.
            const auto closeAfter = qScopeGuard([&] {
                if (radio->isVisible())
                    radio->close();
            });
            if (!QTest::qWaitFor([&] { return radio->isVisible() && radio->isActiveWindow(); }, 10000)) {
                qWarning("the directory window did not become active");
                return;
            }
            if (!tabTo(radio, "info_download")) {
                qWarning() << "Tab did not reach info_download; focus:" << focused();
                return;
            }
            press(radio, Qt::Key_Return);
            listed = QTest::qWaitFor(
                [&] { return radio->model()->rowCount() == 2 && radio->db()->hasFocus(); }, 20000);
            if (!listed) {
                qWarning() << "list rows" << radio->model()->rowCount() << "focus" << focused();
                return;
            }
            QTest::keyClicks(focused(), "key");
            press(radio, Qt::Key_Return);
        });
        press(main, Qt::Key_Return); // RADIO
        QVERIFY(listed);
        QCOMPARE(radio->edit_filter()->text(), QStringLiteral("key"));
        QCOMPARE(radio->info_channel()->text(), QStringLiteral("KEYS"));
        QCOMPARE(main->info_channel()->text(), QStringLiteral("KEYS"));
        TPlayerPanel *panel = main->panel_palyer();
        QTRY_COMPARE_WITH_TIMEOUT(panel->info_wmp()->text(), QStringLiteral("ON-AIR: Keys FM"), 30000);

        // RADIO again and Escape: back in the main window.
        QVERIFY(activate(main));
        QVERIFY(tabTo(main, "but_radio"));
        bool escaped = false;
        QTimer::singleShot(0, radio, [&] {
            const auto closeAfter = qScopeGuard([&] {
                if (radio->isVisible())
                    radio->close();
            });
            if (!QTest::qWaitFor([&] { return radio->isVisible() && radio->isActiveWindow(); }, 10000))
                return;
            // The box has the focus: the first Escape empties it when it holds
            // a filter, the next closes the window.
            for (int i = 0; i < 2 && radio->isVisible(); ++i)
                press(radio, Qt::Key_Escape);
            escaped = radio->isHidden();
        });
        press(main, Qt::Key_Space);
        QVERIFY(escaped);

        QVERIFY(activate(main));
        QVERIFY(tabTo(main, panel->but_wmp_stop()->objectName()));
        press(main, Qt::Key_Space);
        QCOMPARE(panel->info_wmp()->text(), QStringLiteral("<...>"));
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join('\n')));
    }
};

ZIRKO_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
