// A channel's guide page in the program's browser control, its clock set by
// the address: the programme on now, the next ones and the rest of the day in
// the viewer's time zone (the test runs in Asia/Kolkata, UTC+05:30), moving on
// when a programme ends without a reload, hostile texts shown as text, and
// the channel's fields alone once the guide has run out.

#include "browser/webbrowser.h"
#include "demoguide.h"
#include "guidepage.h"
#include "support/faultserver.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>

using namespace guide;

namespace {

// 2027-01-15 08:00:00 UTC, 13:30 in Kolkata.
constexpr qint64 kT0 = 1800000000;

// Runs the script in the page and turns its asynchronous answer into a return value: qWaitFor
// keeps the event loop going until the callback has set done, for at most ten seconds.
QVariant evaluate(WebBrowser &browser, const QString &script)
{
    QVariant result;
    bool done = false;
    browser.page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    // On a timeout the caller gets this text instead of a null value, so a failed string
    // comparison prints what happened.
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<script timed out>");
    return result;
}

// textContent gives the characters of an element and not its markup, so a title that holds tags
// comes back exactly as written if the page kept it as text.
QString text(WebBrowser &browser, const char *id)
{
    return evaluate(browser,
                    QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
        .toString();
}

Programme programme(qint64 start, qint64 stop, const char *title, const char *desc = "")
{
    return Programme{start, stop, title, desc};
}

} // namespace

// The first slot takes one loaded page through several clock settings, and its steps depend on
// their order. The second is skipped unless asked for. Each slot has its own server and browser.
class TestGuidePage : public QObject
{
    Q_OBJECT

private slots:
    void showsNowAndMovesOn()
    {
        // A closing script tag, an element with an id to look for, an ampersand and U+2028, a line
        // separator that older JavaScript did not allow inside a string literal.
        const char *hostile = "</script><b id=\"x\">bold</b> & \xE2\x80\xA8";
        // Each programme starts where the one before it stops. A is the one on at kT0 and has five
        // seconds left; H starts at 00:30 local time, eleven hours after kT0.
        const Schedule schedule = {
            programme(kT0 - 600, kT0 + 5, "A", "About A"),
            programme(kT0 + 5, kT0 + 3600, hostile, "<img src=x onerror=alert(1)>"),
            programme(kT0 + 3600, kT0 + 7200, "C"),
            programme(kT0 + 7200, kT0 + 10800, "D"),
            programme(kT0 + 10800, kT0 + 14400, "E"),
            programme(kT0 + 14400, kT0 + 36000, "F"), // ends 23:30 local
            programme(kT0 + 36000, kT0 + 39600, "G"), // starts 23:30 local
            programme(kT0 + 39600, kT0 + 43200, "H"), // tomorrow, local
        };
        // The channel and the website hold markup characters too, because they reach the page by
        // another way than the schedule does.
        PageFields fields;
        fields.channel = QStringLiteral("<i>Chan & \"A\"</i>");
        fields.station = QStringLiteral("Station");
        fields.genre = QStringLiteral("News");
        fields.website = QStringLiteral("http://example.invalid/?a=1&b=<2>");
        FaultServer server;
        QVERIFY(server.isListening());
        server.setRoute(QStringLiteral("/guide.html"),
                        FaultServer::Route::ok(guidePage(fields, schedule, kT0), "text/html; charset=utf-8"));

        WebBrowser browser;
        // The last check of this test compares the page's height with these 390 pixels.
        browser.resize(400, 390);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The spy is set up before Navigate so that it cannot miss the signal. Its count later
        // shows that the page was loaded only once.
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        // The clock travels in the fragment, which a browser does not send to the server, so the
        // page's own script has to read it.
        const QString url = server.url(QStringLiteral("/guide.html")) + QStringLiteral("#now=%1").arg(kT0);
        browser.Navigate(url);
        QVERIFY(complete.wait(30000));

        QCOMPARE(text(browser, "now-title"), QStringLiteral("A"));
        QCOMPARE(text(browser, "now-time"), QStringLiteral("13:20 \u2013 13:30"));
        QCOMPARE(text(browser, "now-desc"), QStringLiteral("About A"));
        QCOMPARE(evaluate(browser, QStringLiteral("document.querySelector('h1').textContent")).toString(),
                 fields.channel);
        // Read as markup, the "<2>" in this address could vanish or change; the whole address must
        // be there as text.
        QVERIFY(evaluate(browser, QStringLiteral("document.body.textContent"))
                    .toString()
                    .contains(fields.website));

        // A ends five seconds after the page's clock: B follows, no reload.
        evaluate(browser, QStringLiteral("window.loadMark = 1"));
        // The literal is UTF-8 bytes, and the page's answer is a QString, so it is decoded before
        // the comparison.
        const QString b = QString::fromUtf8(hostile);
        QTRY_COMPARE_WITH_TIMEOUT(text(browser, "now-title"), b, 15000);
        // The mark lives in the window object. A reload would make a new window without it, and
        // toInt would give 0.
        QCOMPARE(evaluate(browser, QStringLiteral("window.loadMark")).toInt(), 1);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(text(browser, "now-time"), QStringLiteral("13:30 \u2013 14:30"));
        QCOMPARE(text(browser, "now-desc"), QStringLiteral("<img src=x onerror=alert(1)>"));
        // Counts the elements that the title of B, its description and the channel name would have
        // made if one of them had been parsed as HTML.
        QCOMPARE(evaluate(browser, QStringLiteral("document.querySelectorAll('#x, img, i').length")).toInt(),
                 0);
        // B lasts 3595 seconds, so 2 percent is about 72 seconds: enough for a slow machine, yet
        // still near the start.
        const double bar =
            evaluate(browser, QStringLiteral("parseFloat(document.getElementById('now-bar').style.width)"))
                .toDouble();
        QVERIFY2(bar >= 0 && bar < 2, qPrintable(QString::number(bar)));
        // Joins the programme names of one list with "|", so a single comparison checks their
        // number and order.
        const QString names = QStringLiteral("Array.from(document.querySelectorAll('#%1 .nm')).map(e => "
                                             "e.textContent).join('|')");
        // The three programmes after B are the next ones. F and G make up the rest of the day: G
        // counts because it starts at 23:30, though it ends after midnight, and H is left out.
        QCOMPARE(evaluate(browser, names.arg(QLatin1String("next"))).toString(), QStringLiteral("C|D|E"));
        QCOMPARE(evaluate(browser, names.arg(QLatin1String("later"))).toString(), QStringLiteral("F|G"));
        QCOMPARE(
            evaluate(browser, QStringLiteral("document.querySelector('#next .at').textContent")).toString(),
            QStringLiteral("14:30"));

        // Half way through F, then past the end of the data.
        evaluate(browser, QStringLiteral("location.hash = '#now=%1'").arg(kT0 + 25200));
        // Changing the fragment loads nothing, and the page reacts a little later, hence the
        // retries. F runs from kT0 + 14400 to kT0 + 36000, so 25200 is 10800 of its 21600 seconds,
        // or 50 percent.
        QTRY_COMPARE_WITH_TIMEOUT(text(browser, "now-title"), QStringLiteral("F"), 5000);
        const double half =
            evaluate(browser, QStringLiteral("parseFloat(document.getElementById('now-bar').style.width)"))
                .toDouble();
        QVERIFY2(qAbs(half - 50) < 1, qPrintable(QString::number(half)));
        // H, the last programme, ends at kT0 + 43200, so a clock a whole day after kT0 finds
        // nothing on and nothing to come.
        evaluate(browser, QStringLiteral("location.hash = '#now=%1'").arg(kT0 + 86400));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(browser, QStringLiteral("document.body.dataset.state")).toString(),
                                  QStringLiteral("none"), 5000);
        QCOMPARE(evaluate(browser, QStringLiteral("document.getElementById('none').hidden")).toBool(), false);
        QCOMPARE(evaluate(browser, QStringLiteral("document.getElementById('guide').offsetHeight")).toInt(),
                 0);
        QCOMPARE(evaluate(browser, QStringLiteral("document.querySelector('h1').textContent")).toString(),
                 fields.channel);
        // Everything fits the panel's browser: nothing scrolls the page.
        QVERIFY(evaluate(browser, QStringLiteral("document.documentElement.scrollHeight")).toInt() <= 390);
    }

    // Not a test: the README's picture of a demo channel's page, made when
    // ZIRKO_GUIDE_SCREENSHOT names the file to write.
    void readmePicture()
    {
        // An unset variable and an empty one both give an empty string and skip the picture.
        const QString shot = qEnvironmentVariable("ZIRKO_GUIDE_SCREENSHOT");
        if (shot.isEmpty())
            QSKIP("ZIRKO_GUIDE_SCREENSHOT is not set");
        const QList<DemoChannel> demo = {
            {QStringLiteral("AuroraTV.demo"), QStringLiteral("Aurora TV"), QStringLiteral("General")}};
        GuideSet set({{demo[0].id, demo[0].name}}, {}, kT0);
        QByteArray xml = demoGuide(demo, kT0);
        // The buffer works on xml itself and not on a copy, so xml has to outlive it.
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        auto input = deviceInput(&buffer);
        QVERIFY(set.read(*input, QStringLiteral("demo")));
        set.finish();
        PageFields fields{QStringLiteral("Aurora Media"),
                          QStringLiteral("Aurora TV"),
                          QStringLiteral("General"),
                          QStringLiteral("Ljubljana"),
                          QStringLiteral("HLS H.264"),
                          QStringLiteral("800 kbps"),
                          QStringLiteral("http://demo.zirko.example/www/TV01.html")};
        FaultServer server;
        server.setRoute(
            QStringLiteral("/TV01.html"),
            FaultServer::Route::ok(guidePage(fields, set.schedule(0), kT0), "text/html; charset=utf-8"));
        WebBrowser browser;
        browser.resize(400, 390);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QSignalSpy complete(&browser, &WebBrowser::OnDocumentComplete);
        // The clock stands twenty minutes after the time the guide was made for, which is 13:50 in
        // Kolkata.
        browser.Navigate(server.url(QStringLiteral("/TV01.html")) +
                         QStringLiteral("#now=%1").arg(kT0 + 1200));
        QVERIFY(complete.wait(30000));
        QTRY_VERIFY(!text(browser, "now-title").isEmpty());
        // The title is in the document before it is painted, and the grab below takes pixels from
        // the screen, so painting gets a moment to catch up.
        QTest::qWait(300);
        const QRect r(browser.mapToGlobal(QPoint(0, 0)), browser.size());
        // Window 0 stands for the whole screen, which is why the rectangle is in global
        // coordinates. save picks the image format from the file name's suffix.
        QVERIFY(browser.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(shot));
    }
};

ZIRKO_TEST_MAIN(TestGuidePage)

#include "tst_guidepage.moc"
