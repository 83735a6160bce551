// Texts from outside in tool tips and the tray hint, and the shell opening
// web sites: the small platform pieces that need no window. (Settings, the
// code page, the URL checks and the connection test are the core's:
// tests/core/tst_corebasics.cpp.)
#include "platform/plaintext.h"
#include "platform/shell.h"
#include "platform/trayicon.h"
#include "support/openedurls.h"
#include "support/showntext.h"
#include "support/testmain.h"

#include <QSystemTrayIcon>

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
