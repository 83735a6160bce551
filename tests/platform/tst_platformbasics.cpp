// Texts from outside in tool tips and the tray hint, and the shell opening
// web sites: the small platform pieces that need no window. (Settings, the
// code page, the URL checks and the connection test are the core's:
// tests/core/tst_settings.cpp, tst_ansi.cpp, tst_urls.cpp, tst_isconnected.cpp.)
#include "platform/plaintext.h"
#include "platform/shell.h"
#include "platform/trayicon.h"
#include "support/openedurls.h"
#include "support/showntext.h"
#include "support/testmain.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

namespace {

// A menu's captions as the tray shows them, submenus in brackets.
QString captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        QString c = a->isSeparator() ? QStringLiteral("-") : a->text();
        if (!a->isEnabled())
            c += QLatin1Char('~');
        if (a->isChecked())
            c += QLatin1Char('*');
        if (a->menu())
            c += QLatin1Char('[') + captions(a->menu()) + QLatin1Char(']');
        out << c;
    }
    return out.join(QLatin1Char(','));
}

} // namespace

class TestPlatformBasics : public QObject
{
    Q_OBJECT

private slots:
    // Station names and stream titles in tool tips and in the tray hint read
    // as they are: markup is never rendered, and a plain text is left alone.
    void outsideTextInToolTips_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString &t : markupTexts())
            QTest::newRow(qPrintable(t)) << t;
        QTest::newRow("title on a second line") << QStringLiteral("ON-AIR: Radio\n<b>Artist</b> - Song");
        QTest::newRow("plain, with & and <") << QStringLiteral("ON-AIR: Rock & Roll <3");
        QTest::newRow("empty") << QString();
    }
    void outsideTextInToolTips()
    {
        QFETCH(QString, text);
        const QString tip = PlainText::toolTip(text);
        QCOMPARE(toolTipShows(tip), text);
        if (!Qt::mightBeRichText(text))
            QCOMPARE(tip, text);

        // The tray hint: Qt shows it as plain text where it draws the tool tip
        // itself, and the only characters added are invisible word joiners
        // (a StatusNotifierItem host shows the title as plain text).
        TCoolTrayIcon tray;
        tray.setHint(text);
        QCOMPARE(tray.Hint(), text);
        const auto *icon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        QString hint = icon->toolTip();
        QVERIFY2(!Qt::mightBeRichText(hint), qPrintable(hint));
        if (!Qt::mightBeRichText(text))
            QCOMPARE(hint, text);
        QCOMPARE(hint.remove(QChar(0x2060)), text);
    }

    // The menu the tray is handed follows the caller's while the icon is
    // enabled (captions, states, items added, moved out or filled on opening,
    // in submenus too) and is empty while it is not; its items pass their
    // trigger on only while enabled. (The same over D-Bus: tests/app/tst_traydbus.)
    void trayMenuFollowsTheCallersMenu()
    {
        QMenu menu;
        QAction *stop = menu.addAction(QStringLiteral("STOP"));
        menu.addSeparator();
        QAction *about = menu.addAction(QStringLiteral("about"));
        auto *sub = new QMenu(QStringLiteral("RECENT"), &menu);
        menu.addMenu(sub);
        // Filled on opening, as the window fills its channel lists.
        int fills = 0;
        connect(sub, &QMenu::aboutToShow, sub, [&] {
            sub->clear();
            sub->addAction(QStringLiteral("fill %1").arg(++fills));
        });
        QSignalSpy aboutClicks(about, &QAction::triggered);
        QSignalSpy openings(&menu, &QMenu::aboutToShow);

        TCoolTrayIcon tray;
        const auto *icon = tray.findChild<QSystemTrayIcon *>();
        QMenu *shown = tray.shownMenu();
        tray.setPopupMenu(&menu);
        QCOMPARE(captions(shown), QString());
        QCOMPARE(icon->contextMenu(), nullptr);

        tray.setEnabled(true);
        QCOMPARE(icon->contextMenu(), shown);
        QCOMPARE(captions(shown), QStringLiteral("STOP,-,about,RECENT[]"));
        stop->setEnabled(false);
        about->setCheckable(true);
        about->setChecked(true);
        QAction *record = new QAction(QStringLiteral("RECORD"), &menu);
        menu.insertAction(about, record);
        QCOMPARE(captions(shown), QStringLiteral("STOP~,-,RECORD,about*,RECENT[]"));
        QAction *shownSub = shown->actions().last();
        emit shownSub->menu()->aboutToShow();
        QCOMPARE(captions(shown), QStringLiteral("STOP~,-,RECORD,about*,RECENT[fill 1]"));
        menu.removeAction(record);
        QCOMPARE(captions(shown), QStringLiteral("STOP~,-,about*,RECENT[fill 1]"));

        // A checkable item shows the caller's state after its trigger.
        QAction *shownAbout = shown->actions().at(2);
        shownAbout->trigger();
        QCOMPARE(aboutClicks.size(), 1);
        QVERIFY(!about->isChecked());
        QVERIFY(!shownAbout->isChecked());

        tray.setEnabled(false);
        QCOMPARE(captions(shown), QString());
        QCOMPARE(icon->contextMenu(), nullptr);
        // An item the tray still holds does nothing, and the caller's menu
        // opening is not passed on.
        shownAbout->trigger();
        emit shownSub->menu()->aboutToShow();
        QCOMPARE(aboutClicks.size(), 1);
        QCOMPARE(fills, 1);
        menu.addAction(QStringLiteral("later"));
        QCOMPARE(captions(shown), QString());

        emit shown->aboutToShow();
        QCOMPARE(openings.size(), 0);

        tray.setEnabled(true);
        QCOMPARE(captions(shown), QStringLiteral("STOP~,-,about,RECENT[fill 1],later"));
        emit shown->aboutToShow();
        QCOMPARE(openings.size(), 1);
    }

    // The shell opens what the web-site check makes of a text (the check's
    // cases: tests/core), and nothing where it refuses the text.
    void webSiteOpened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // empty: not opened
        QTest::newRow("no scheme, a blank") << "www.radio.example/live stream"
                                            << "http://www.radio.example/live%20stream";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
    }
    void webSiteOpened()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        OpenedUrls seen;
        QCOMPARE(Shell::openWebSite(text), !opened.isEmpty());
        if (opened.isEmpty()) {
            QVERIFY(seen.isEmpty());
        } else {
            QCOMPARE(seen.size(), 1);
            QCOMPARE(QString::fromLatin1(seen.first().toEncoded()), opened);
        }
    }
};

ZIRKO_TEST_MAIN(TestPlatformBasics)
#include "tst_platformbasics.moc"
