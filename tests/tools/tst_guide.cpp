// The programme guide library: XMLTV times, the reader's handling of good
// and damaged guides (plain and gzip), channel matching, the schedule a page
// carries and a build that keeps it when its source fails, guide addresses
// in M3U headers, downloads from a local server, and the demo guide.

#include "demoguide.h"
#include "guide.h"
#include "guidepage.h"
#include "support/faultserver.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <zlib.h>

using namespace guide;

namespace {

// 2027-01-15 08:00:00 UTC.
constexpr qint64 kNow = 1800000000;

// Packs the data into one complete gzip member with a single deflate() call. That works because
// the output buffer is sized for the worst case beforehand.
QByteArray gzip(const QByteArray &data)
{
    // The zeroed zalloc, zfree and opaque fields make zlib use its default allocators. They must
    // be set before deflateInit2().
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of the zlib
    // ones.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() needs the initialised stream, since the bound depends on its settings. With
    // that much room, Z_FINISH can finish in one go.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer is uninitialised beyond what deflate() wrote, so it is cut to total_out before it
    // is returned.
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Reads bytes (plain or gzip) as a guide source named "src".
bool readInto(GuideSet &set, const QByteArray &bytes)
{
    // The buffer is declared before the input that reads through a pointer to it, so it is
    // destroyed after it. setData() has to come before open(), as QBuffer refuses new data while
    // open.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto input = sniffedInput(deviceInput(&buffer));
    // Tests look for this name "src" at the start of messages and in failedSources().
    return set.read(*input, QStringLiteral("src"));
}

// Wrats the body in a guide that already declares the channel "a.tv", so a case only has to supply
// programmes. The closing tag is added even when the body breaks off in the middle of an element.
QByteArray tv(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n<channel "
           "id=\"a.tv\"><display-name>A</display-name>"
           "</channel>\n" +
           body + "\n</tv>\n";
}

// "HH:MM-HH:MM title" in UTC per programme, "; " between them.
QString describe(const Schedule &s)
{
    // Only hours and minutes are written, so two programmes a whole day apart look the same here.
    // A test that cares about the date has to check it in another way.
    QStringList out;
    auto hm = [](qint64 t) {
        // UTC is asked for explicitly, so the result does not depend on the time zone of the
        // machine running the test.
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("HH:mm"));
    };
    // The order is that of the schedule itself, so comparing the text also checks the sorting.
    for (const Programme &p : s)
        out << QStringLiteral("%1-%2 %3").arg(hm(p.start), hm(p.stop), QString::fromStdString(p.title));
    return out.join(QLatin1String("; "));
}

// Writes a time the way a guide does, for bodies built in a loop: kNow gives "20270115080000
// +0000".
QByteArray xmltv(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC)
        .toString(QStringLiteral("yyyyMMddHHmmss +0000"))
        .toUtf8();
}

// The list's counterpart to tv(). The id differs from the guide's "a.tv" in case and the name
// differs from its "A", so tests using both also rely on ids matching whatever their case.
QList<ListChannel> oneChannel()
{
    return {{QStringLiteral("A.TV"), QStringLiteral("Channel A")}};
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills a table first, and
// the slot it is named after then runs once per row, fetching the columns by name. Most tests
// follow one path: make a GuideSet for a channel list and a moment, read sources into it, call
// finish(), then look at schedules and messages.
class TestGuide : public QObject
{
    Q_OBJECT

private slots:
    void xmltvTimes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("epoch"); // -1: refused
        QTest::newRow("utc offset") << QByteArray("20270115080000 +0000") << kNow;
        // An offset is subtracted to get UTC: 09:30 at +0130 is 08:00, and below 03:00 at -0500 is
        // 08:00 as well.
        QTest::newRow("east") << QByteArray("20270115093000 +0130") << kNow;
        QTest::newRow("west") << QByteArray("20270115030000 -0500") << kNow;
        QTest::newRow("colon") << QByteArray("20270115100000 +02:00") << kNow;
        QTest::newRow("no offset is utc") << QByteArray("20270115080000") << kNow;
        // Seconds and minutes may be left out and count as zero, so 12 or 10 digits are enough.
        QTest::newRow("no seconds") << QByteArray("202701150800 +0000") << kNow;
        QTest::newRow("hours only") << QByteArray("2027011508") << kNow;
        QTest::newRow("Z") << QByteArray("20270115080000 Z") << kNow;
        // 410 days after 15 January 2027, at midnight. It pairs with the 29 February row below,
        // where the year has no such day.
        QTest::newRow("leap day") << QByteArray("20280229000000 +0000") << qint64(1835395200);
        QTest::newRow("month 13") << QByteArray("20271315080000 +0000") << qint64(-1);
        // A day the month does not have must be refused, not rolled over into March.
        QTest::newRow("30 February") << QByteArray("20270230080000 +0000") << qint64(-1);
        QTest::newRow("29 February, no leap year") << QByteArray("20270229080000") << qint64(-1);
        QTest::newRow("25 o'clock") << QByteArray("20270115250000") << qint64(-1);
        // Names of zones are refused instead of being taken as UTC, which for EST would put the
        // programme five hours off.
        QTest::newRow("zone name") << QByteArray("20270115080000 EST") << qint64(-1);
        // Offsets in use end at +1400, so this one can only be a mistake.
        QTest::newRow("offset too large") << QByteArray("20270115080000 +1500") << qint64(-1);
        QTest::newRow("offset letters") << QByteArray("20270115080000 +01x0") << qint64(-1);
        // Seven digits stop in the middle of the day.
        QTest::newRow("short") << QByteArray("2027011") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void xmltvTimes()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, epoch);
        qint64 got = 0;
        // The view carries its own length, so the parser must stop at its end and not count on a
        // terminating zero.
        const bool ok = parseXmltvTime(std::string_view(text.constData(), size_t(text.size())), &got);
        // The sign of the expected value says whether the text should parse. The time itself is
        // compared only when it did.
        QCOMPARE(ok, epoch >= 0);
        if (ok)
            QCOMPARE(got, epoch);
    }

    // Each guide read as plain XML and as gzip must give the same schedule.
    void guideCases_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("message"); // part of a message, or empty for none

        // Four ways of writing an offset in one guide: 09:00 +0100 is 08:00 UTC, 04:00 -0500 is
        // 09:00 UTC, and both no offset and "Z" mean UTC.
        QTest::newRow("offsets")
            << kNow
            << QByteArray("<programme start=\"20270115090000 +0100\" stop=\"20270115040000 -0500\" "
                          "channel=\"a.tv\"><title>One</title></programme>\n"
                          "<programme start=\"202701150900\" stop=\"20270115100000 Z\" "
                          "channel=\"a.tv\"><title>Two</title></programme>")
            << "08:00-09:00 One; 09:00-10:00 Two"
            << "";
        // Europe/Ljubljana goes from +0100 to +0200 at 01:00 UTC on 28 March
        // 2027: local 02:00 does not exist, the hour after 01:59 is 03:00.
        QTest::newRow("daylight saving")
            << qint64(1806192000)
            << QByteArray("<programme start=\"20270328013000 +0100\" stop=\"20270328033000 "
                          "+0200\" channel=\"a.tv\"><title>Night</title></programme>\n"
                          "<programme start=\"20270328033000 +0200\" stop=\"20270328040000 "
                          "+0200\" channel=\"a.tv\"><title>Early</title></programme>")
            << "00:30-01:30 Night; 01:30-02:00 Early"
            << "";
        // A programme without a stop runs until the next one starts, here 08:45. The last has no
        // successor and gets one hour, 08:45 to 09:45.
        QTest::newRow("missing stop")
            << kNow
            << QByteArray(
                   "<programme start=\"20270115080000\" channel=\"a.tv\"><title>One</title></programme>\n"
                   "<programme start=\"20270115084500\" channel=\"a.tv\"><title>Two</title></programme>")
            << "08:00-08:45 One; 08:45-09:45 Two"
            << "";
        // A stop of 07:00 for a start of 08:00 is treated as if it were missing, so the programme
        // ends where the next begins, at 08:30.
        QTest::newRow("stop before start")
            << kNow
            << QByteArray("<programme start=\"20270115080000\" stop=\"20270115070000\" "
                          "channel=\"a.tv\"><title>One</title>"
                          "</programme><programme start=\"20270115083000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>Two</title></programme>")
            << "08:00-08:30 One; 08:30-09:00 Two"
            << "";
        // Programmes are sorted by start, and the earlier one gives way: One would run to 09:00
        // but is cut at 08:30, where Two begins.
        QTest::newRow("overlap and out of order")
            << kNow
            << QByteArray("<programme start=\"20270115083000\" stop=\"20270115093000\" "
                          "channel=\"a.tv\"><title>Two</title>"
                          "</programme><programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>One</title></programme>")
            << "08:00-08:30 One; 08:30-09:30 Two"
            << "";
        // Of two programmes with the same start, the one read first stays with its own stop, and
        // the other is dropped without a message.
        QTest::newRow("same start twice")
            << kNow
            << QByteArray("<programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>First</title>"
                          "</programme><programme start=\"20270115080000\" stop=\"20270115083000\" "
                          "channel=\"a.tv\"><title>Again</title></programme>")
            << "08:00-09:00 First"
            << "";
        // tv() has declared "a.tv" already, so this is the second declaration. It is reported, but
        // the channel still gets its programmes.
        QTest::newRow("channel declared twice")
            << kNow
            << QByteArray("<channel id=\"a.tv\"><display-name>Other</display-name></channel>"
                          "<programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>One</title>"
                          "</programme>")
            << "08:00-09:00 One"
            << "declared again";
        // CDATA is taken literally, while entities and character numbers outside it are decoded.
        // &nbsp; is not one of XML's own entities and stays as written. The first title wins over
        // later ones, and attributes may use single quotes.
        QTest::newRow("cdata and entities")
            << kNow
            << QByteArray("<programme start='20270115080000' stop='20270115090000' channel='a.tv'><!-- c -->"
                          "<title lang=\"en\"><![CDATA[Tom & <Jerry>]]> &amp;&#233;&#x263A;&lt;&nbsp;</title>"
                          "<title lang=\"de\">Zweiter</title></programme>")
            << QStringLiteral("08:00-09:00 Tom & <Jerry> &\u00e9\u263a<&nbsp;") << "";
        // Tags inside a text are dropped and their contents kept, so "a <b>bold</b> word" reads as
        // one run of text.
        QTest::newRow("markup inside a text")
            << kNow
            << QByteArray("<programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>a <b>bold"
                          "</b> word</title><category>News</category></programme>")
            << "08:00-09:00 a bold word"
            << "";
        // The reader decodes such a title to real markup characters. Escaping them again is the
        // page's task, which keepsThePreviousBuild() checks.
        QTest::newRow("script end in a title")
            << kNow
            << QByteArray(
                   "<programme start=\"20270115080000\" stop=\"20270115090000\" channel=\"a.tv\"><title>a "
                   "&lt;/script&gt;&lt;b&gt;</title></programme>")
            << "08:00-09:00 a </script><b>"
            << "";
        // One programme ended nearly two days before now and one starts eight days after it. Both
        // fall away without a message, since a guide may well cover more than the window.
        QTest::newRow("outside the window")
            << kNow
            << QByteArray(
                   "<programme start=\"20270113080000\" stop=\"20270113090000\" "
                   "channel=\"a.tv\"><title>Old</title>"
                   "</programme><programme start=\"20270123080000\" stop=\"20270123090000\" "
                   "channel=\"a.tv\"><title>Late</title></programme><programme start=\"20270115080000\" "
                   "stop=\"20270115090000\" channel=\"a.tv\"><title>Kept</title></programme>")
            << "08:00-09:00 Kept"
            << "";
        // A bad date costs only the programme that carries it. The reader leaves a message and
        // goes on with the next.
        QTest::newRow("impossible date")
            << kNow
            << QByteArray("<programme start=\"20271315080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>Bad</title>"
                          "</programme><programme start=\"20270115090000\" stop=\"20270115100000\" "
                          "channel=\"a.tv\"><title>Good</title></programme>")
            << "09:00-10:00 Good"
            << "impossible date";
        QTest::newRow("unknown offset")
            << kNow
            << QByteArray("<programme start=\"20270115080000 CET\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>Bad"
                          "</title></programme><programme start=\"20270115090000\" stop=\"20270115100000\" "
                          "channel=\"a.tv\"><title>Good</title></programme>")
            << "09:00-10:00 Good"
            << "unknown time offset";
        // The next <programme> tag ends the one still open, so neither is lost.
        QTest::newRow("programme not closed")
            << kNow
            << QByteArray("<programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>One</title>"
                          "<programme start=\"20270115090000\" stop=\"20270115100000\" "
                          "channel=\"a.tv\"><title>Two</title>"
                          "</programme>")
            << "08:00-09:00 One; 09:00-10:00 Two"
            << "not closed";
        QTest::newRow("broken tags and bytes")
            << kNow
            << QByteArray(
                   "<programme start=\"20270115080000\" stop=\"20270115090000\" channel=\"a.tv\"><title>One<b"
                   "</title></programme>\x01\xff<<>>&&<programme start=\"20270115090000\" "
                   "stop=\"20270115100000\" channel=\"a.tv\"><title>T\xc3w\xc3\xa9</title></programme>")
            << QStringLiteral("08:00-09:00 One; 09:00-10:00 T\ufffdw\u00e9") << "does not close";
        // The second programme has no end and its title may be incomplete, so it is dropped, not
        // shown half read. The read as a whole still succeeds, unlike one of a gzip stream that is
        // cut.
        QTest::newRow("cut inside a programme")
            << kNow
            << QByteArray("<programme start=\"20270115080000\" stop=\"20270115090000\" "
                          "channel=\"a.tv\"><title>One</title>"
                          "</programme><programme start=\"20270115090000\" stop=\"20270115100000\" "
                          "channel=\"a.tv\"><title>Tw")
            << "08:00-09:00 One"
            << "ends inside a programme";
    }
    void guideCases()
    {
        QFETCH(qint64, now);
        QFETCH(QByteArray, body);
        QFETCH(QString, schedule);
        QFETCH(QString, message);
        const QByteArray guide = tv(body);
        for (const bool compressed : {false, true}) {
            // Each pass needs a set of its own, because programmes and messages from both reads
            // would otherwise pile up in one.
            GuideSet set(oneChannel(), {}, now);
            // Even the damaged guides in the table must read as a success: faults in single
            // programmes lead to messages, not to a failed source.
            QVERIFY(readInto(set, compressed ? gzip(guide) : guide));
            set.finish();
            QCOMPARE(describe(set.schedule(0)), schedule);
            const QString all = set.messages().join(QLatin1Char('\n'));
            // An empty expectation means that no message at all is allowed, so a new warning for a
            // sound guide fails the test. Otherwise the text must begin with the name of the
            // source.
            if (message.isEmpty())
                QVERIFY2(all.isEmpty(), qPrintable(all));
            else
                QVERIFY2(all.contains(message) && all.startsWith(QLatin1String("src: ")), qPrintable(all));
        }
    }

    // Texts far over the limits must come out shortened, not refused. The repeated letter makes
    // the gzip data tiny, so a small download can unpack to ten megabytes.
    void hugeTexts()
    {
        const QByteArray desc(10 * 1024 * 1024, 'd');
        const QByteArray title = QByteArray(5000, 't') + "\xc3\xa9";
        const QByteArray guide =
            tv("<programme start=\"20270115080000\" stop=\"20270115090000\" channel=\"a.tv\"><title>" +
               title + "</title><desc>" + desc + "</desc></programme>");
        GuideSet set(oneChannel(), {}, kNow);
        QVERIFY(readInto(set, gzip(guide)));
        set.finish();
        QCOMPARE(set.schedule(0).size(), size_t(1));
        const Programme &p = set.schedule(0).front();
        // The caps count bytes and include the ellipsis. The result may stay up to seven bytes
        // below the cap, which leaves room for not splitting a character of several bytes.
        QVERIFY(p.title.size() <= size_t(kTitleCap) && p.title.size() > size_t(kTitleCap) - 8);
        QVERIFY(p.desc.size() <= size_t(kDescCap) && p.desc.size() > size_t(kDescCap) - 8);
        // These three bytes are the ellipsis U+2026 in UTF-8, the sign that a text was shortened.
        QVERIFY(QByteArray::fromStdString(p.title).endsWith("\xE2\x80\xA6"));
        QVERIFY(QByteArray::fromStdString(p.desc).endsWith("\xE2\x80\xA6"));
    }

    // A guide cannot grow the build without end through one channel.
    void programmesPerChannelCapped()
    {
        QByteArray body;
        // Starts ten seconds apart are all different and span only 25 hours, so it is the cap that
        // limits the count, not the rule for equal starts or the window.
        for (int i = 0; i < 9000; ++i)
            body += "<programme start=\"" + xmltv(kNow + i * 10) +
                    "\" channel=\"a.tv\"><title>p</title></programme>";
        GuideSet set(oneChannel(), {}, kNow);
        QVERIFY(readInto(set, tv(body)));
        set.finish();
        QCOMPARE(set.schedule(0).size(), size_t(8192));
        // 808 programmes are over the cap, yet there is just one message for the channel.
        QCOMPARE(set.messages().size(), 1);
        QVERIFY(set.messages().first().contains(QLatin1String("more than 8192 programmes of \"a.tv\"")));
    }

    // A gzip guide cut short keeps what came before the cut and fails the
    // source; several gzip members in a row read as one guide.
    void gzipStreams()
    {
        QByteArray body;
        // Twenty programmes of ten minutes each, back to back. The long descriptions, each with
        // its own letter, spread the data so that half of the gzip stream holds some programmes
        // but not all.
        for (int i = 0; i < 20; ++i)
            body += "<programme start=\"" + xmltv(kNow + i * 600) + "\" stop=\"" +
                    xmltv(kNow + i * 600 + 600) + "\" channel=\"a.tv\"><title>P" + QByteArray::number(i) +
                    "</title><desc>" + QByteArray(400, char('a' + i)) + "</desc></programme>\n";
        const QByteArray whole = gzip(tv(body));
        {
            GuideSet set(oneChannel(), {}, kNow);
            // Half a stream makes read() return false, but finish() still yields what was unpacked
            // before the cut. A caller must therefore not take a failed source for an empty one.
            QVERIFY(!readInto(set, whole.left(whole.size() / 2)));
            set.finish();
            QVERIFY(!set.schedule(0).empty());
            QVERIFY(set.schedule(0).size() < 20);
            QVERIFY2(set.messages()
                         .join(QLatin1Char('\n'))
                         .contains(QLatin1String("src: the gzip data ends early")),
                     qPrintable(set.messages().join(QLatin1Char('\n'))));
        }
        {
            const QByteArray guide = tv(body);
            // The cut lies at the first programme that starts in the second half, so each member
            // holds whole programmes. Inflating stops at the end of a member, so the full count of
            // 20 shows that the reader went on with the next.
            const qsizetype cut = guide.indexOf("<programme", guide.size() / 2);
            GuideSet set(oneChannel(), {}, kNow);
            QVERIFY(readInto(set, gzip(guide.left(cut)) + gzip(guide.mid(cut))));
            set.finish();
            QCOMPARE(set.schedule(0).size(), size_t(20));
            QVERIFY(set.messages().isEmpty());
        }
        GuideSet notGuide(oneChannel(), {}, kNow);
        // A server may answer with an error page instead of a guide. Text without a <tv> element
        // has to fail the source, not count as a guide with no programmes.
        QVERIFY(!readInto(notGuide, "<html><body>Not found</body></html>"));
        QVERIFY(
            notGuide.messages().join(QLatin1Char('\n')).contains(QLatin1String("src: not an XMLTV guide")));
    }

    void normalisedNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // In each row both spellings must come out the same. Quality tags, case, accents and
        // punctuation do not count, in list names and guide names alike.
        QTest::newRow("quality tag") << "Aurora TV (720p)"
                                     << "aurora-tv";
        QTest::newRow("HD") << "Nordic Nature HD"
                            << "NORDIC NATURE";
        QTest::newRow("two tags") << "Kino Klassik FHD [1080i]"
                                  << "Kino Klassik";
        QTest::newRow("accents") << QStringLiteral("T\u00e9l\u00e9journal Alpin (576i)")
                                 << "Telejournal alpin";
        QTest::newRow("punctuation") << "Chef's Table TV"
                                     << "Chefs Table T.V.";
        // Stripping the tag would leave nothing here, so a name that consists of a tag keeps it.
        QTest::newRow("name that is a tag") << "HD"
                                            << "hd";
    }
    void normalisedNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(normaliseName(a), normaliseName(b));
        // Without this check, two names that both came out empty would pass as equal.
        QVERIFY(!normaliseName(a).isEmpty());
    }

    void matching()
    {
        // The guide below is built so that each entry is decided by a different rule. The number
        // after an entry is its index in schedule().
        const QList<ListChannel> list = {
            {QStringLiteral("Aurora.demo"), QStringLiteral("Aurora TV (720p)")}, // 0 by tvg-id
            {QString(), QStringLiteral("Nordic Nature (1080p)")},                // 1 by name
            {QStringLiteral("nomatch"), QStringLiteral("City News")},            // 2 by the mapping
            {QStringLiteral("kino.x"), QStringLiteral("Kino")},                  // 3 name first, then tvg-id
            {QString(), QStringLiteral("Sport Arena")},                          // 4 two by name
            {QString(), QStringLiteral("Nothing Here")},                         // 5 unmatched
        };
        // The mapping goes from a guide's channel id to a name in the list. The name is compared
        // in normalised form, so "city news" finds "City News".
        const QHash<QString, QString> mapping = {{QStringLiteral("news-01"), QStringLiteral("city news")}};
        QByteArray body;
        // The first display name is "Other" for every channel, so matching by name works only if
        // later display names are looked at too.
        auto channel = [&](const char *id, const char *name) {
            body += QByteArray("<channel id=\"") + id + "\"><display-name lang=\"x\">Other</display-name>" +
                    "<display-name>" + name + "</display-name></channel>\n";
        };
        auto programme = [&](const char *id, const char *title) {
            body += QByteArray("<programme start=\"20270115080000\" stop=\"20270115090000\" channel=\"") +
                    id + "\"><title>" + title + "</title></programme>\n";
        };
        channel("AURORA.DEMO", "Something else");
        channel("nn", "NORDIC NATURE HD");
        channel("news-01", "Unrelated");
        // This channel fits entry 3 by name and comes first, but the next one has the entry's
        // tvg-id. The id wins whatever the order in the guide.
        channel("kino-by-name", "Kino");
        channel("kino.x", "Kino Classic");
        // Both sport channels normalise to the same name. The first declared is used, and a
        // message names the two.
        channel("sport1", "Sport Arena");
        channel("sport2", "Sport-Arena");
        // The id doubles as the title, so a schedule shows which guide channel it was filled from.
        for (const char *id : {"AURORA.DEMO", "nn", "news-01", "kino-by-name", "kino.x", "sport1", "sport2"})
            programme(id, id);
        // A programme for an id that no <channel> declares goes nowhere, and the counts below must
        // not change because of it.
        programme("undeclared", "x");

        GuideSet set(list, mapping, kNow);
        QByteArray guide = "<tv>" + body + "</tv>";
        QVERIFY(readInto(set, guide));
        set.finish();
        QCOMPARE(describe(set.schedule(0)), "08:00-09:00 AURORA.DEMO");
        QCOMPARE(describe(set.schedule(1)), "08:00-09:00 nn");
        QCOMPARE(describe(set.schedule(2)), "08:00-09:00 news-01");
        QCOMPARE(describe(set.schedule(3)), "08:00-09:00 kino.x");
        QCOMPARE(describe(set.schedule(4)), "08:00-09:00 sport1");
        QVERIFY(set.schedule(5).empty());
        QCOMPARE(set.matchedCount(), 5);
        QCOMPARE(set.unmatched(), QStringList{QStringLiteral("Nothing Here")});
        QVERIFY2(set.messages()
                     .join(QLatin1Char('\n'))
                     .contains(QLatin1String("\"sport1\" and \"sport2\" both match")),
                 qPrintable(set.messages().join(QLatin1Char('\n'))));

        // A second source does not refill a channel the first one gave a guide.
        const QByteArray second =
            "<tv><channel id=\"other\"><display-name>Nordic Nature</display-name></channel>"
            "<programme start=\"20270115100000\" stop=\"20270115110000\" channel=\"other\">"
            "<title>later</title></programme></tv>";
        GuideSet two(list, {}, kNow);
        QVERIFY(readInto(two, guide));
        // The second source's programme at 10:00 would fit after the one at 08:00. It is still
        // left out, so that one channel does not mix the programmes of two sources.
        QVERIFY(readInto(two, second));
        two.finish();
        QCOMPARE(describe(two.schedule(1)), "08:00-09:00 nn");
    }

    void mappingToNoChannel()
    {
        // The mapping is checked when the set is made, so the message is there before anything is
        // read or finished.
        GuideSet set(oneChannel(), {{QStringLiteral("x"), QStringLiteral("Missing")}}, kNow);
        QVERIFY(set.messages()
                    .join(QLatin1Char('\n'))
                    .contains(QLatin1String("\"Missing\" names no TV channel")));
    }

    // The page's data survives hostile texts and reads back; a build whose
    // source fails takes the previous page's schedule, cut to its window.
    void keepsThePreviousBuild()
    {
        // The title holds characters that would end a script element or open a comment, plus a
        // quote and a backslash. The description has line breaks, among them U+2028 and U+2029.
        const QByteArray body =
            QStringLiteral(
                "<programme start=\"20270115070000\" stop=\"20270115080000\" channel=\"a.tv\"><title>"
                "Early</title></programme><programme start=\"20270115080000\" stop=\"20270115090000\" "
                "channel=\"a.tv\"><title>&lt;/script&gt;&lt;!-- \"q\" \\ &amp;</title>"
                "<desc>line 1\nline 2\u2028line 3\u2029end</desc></programme>")
                .toUtf8();
        GuideSet previous(oneChannel(), {}, kNow);
        QVERIFY(readInto(previous, tv(body)));
        previous.finish();
        PageFields fields;
        fields.channel = QStringLiteral("Channel A");
        const QByteArray page = guidePage(fields, previous.schedule(0), kNow);
        const QByteArray json = scheduleJson(previous.schedule(0), kNow);
        QVERIFY(page.contains(json));
        // None of these may stand unescaped in the data: "<" could close the script element around
        // it, and the last two, U+2028 and U+2029, count as line ends in older JavaScript.
        for (const char *raw : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9"})
            QVERIFY2(!json.contains(raw), raw);
        // They are written as JSON escapes, which any JSON parser turns back into the same
        // characters.
        QVERIFY(json.contains("\\u003c/script\\u003e") && json.contains("\\u2028") &&
                json.contains("\\u2029"));

        const Schedule back = scheduleFromPage(page);
        QCOMPARE(describe(back), describe(previous.schedule(0)));
        // describe() leaves descriptions out, so the text with the special line breaks is compared
        // separately.
        QCOMPARE(back.at(1).desc, previous.schedule(0).at(1).desc);

        // Two days on, the source is cut short: the channel keeps the
        // programmes of the previous page still inside the new window.
        GuideSet next(oneChannel(), {}, kNow + 86400 + 1800);
        // Forty bytes hold the gzip header and too little data for a programme, so the source
        // fails with nothing to show.
        QVERIFY(!readInto(next, gzip(tv(body)).left(40)));
        next.finish();
        QVERIFY(next.schedule(0).empty());
        QCOMPARE(next.failedSources(), QStringList{QStringLiteral("src")});
        QVERIFY(next.keepPrevious(0, scheduleFromPage(page)));
        // Now is 24 and a half hours after kNow. "Early" ended at kNow and is out of the window,
        // while this one ended an hour later, 23 and a half hours ago, and stays.
        QCOMPARE(describe(next.schedule(0)), QStringLiteral("08:00-09:00 </script><!-- \"q\" \\ &"));
        // A channel filled from the previous page counts as matched.
        QCOMPARE(next.matchedCount(), 1);
        // Past its window nothing of it is left.
        GuideSet late(oneChannel(), {}, kNow + 3 * 86400);
        // keepPrevious() returns false when the window leaves nothing to keep, so the caller can
        // tell this from a channel that was filled.
        QVERIFY(!late.keepPrevious(0, back));
        QVERIFY(scheduleFromPage("<html>plain page</html>").empty());
    }

    void guideUrls_data()
    {
        QTest::addColumn<QByteArray>("m3u");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("x-tvg-url") << QByteArray(
                                          "#EXTM3U x-tvg-url=\"http://h/epg.xml\"\n#EXTINF:-1,A\nhttp://s\n")
                                   << QStringList{"http://h/epg.xml"};
        // A byte order mark may precede the header, both attribute names count, and a value may
        // list several addresses. A repeated address is kept once, at its first place.
        QTest::newRow("both, lists, repeats")
            << QByteArray("\xEF\xBB\xBF#EXTM3U url-tvg=\"http://a/1.xml.gz, http://a/2.xml\" "
                          "x-tvg-url='http://a/1.xml.gz'\r\n")
            << QStringList{"http://a/1.xml.gz", "http://a/2.xml"};
        // Here the attribute belongs to an entry and not to the header, so it is ignored. In the
        // next row the header is not the first line and does not count either.
        QTest::newRow("none") << QByteArray("#EXTM3U\n#EXTINF:-1 url-tvg=\"http://x\",A\n") << QStringList{};
        QTest::newRow("no header") << QByteArray("#EXTINF:-1,A\n#EXTM3U url-tvg=\"http://x\"\n")
                                   << QStringList{};
    }
    void guideUrls()
    {
        QFETCH(QByteArray, m3u);
        QFETCH(QStringList, urls);
        QCOMPARE(guideUrlsFromM3uHeader(m3u), urls);
    }

    void m3uEntriesForTheGuide()
    {
        // The comma inside the quoted name must not be taken for the one before the title. The
        // option line between an entry and its address is skipped, and both kinds of line end
        // occur.
        const QByteArray m3u =
            "#EXTM3U x-tvg-url=\"http://h/e.xml\"\r\n"
            "#EXTINF:-1 tvg-id=\"A.tv\" tvg-name=\"A, the channel\" group-title=\"News\",A (720p)\r\n"
            "#EXTVLCOPT:http-user-agent=x\r\n"
            "http://s/a.m3u8\r\n"
            "#EXTINF:-1,Plain\nhttp://s/b\n#EXTINF:-1 tvg-id=\"lost\",No stream\n";
        const QList<M3uEntry> entries = m3uEntries(m3u);
        // The third entry has no address after it and is dropped.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].url, "http://s/a.m3u8");
        QCOMPARE(entries[0].tvgId, "A.tv");
        QCOMPARE(entries[0].tvgName, "A, the channel");
        QCOMPARE(entries[0].group, "News");
        QCOMPARE(entries[0].title, "A (720p)");
        QCOMPARE(entries[1].url, "http://s/b");
        QCOMPARE(entries[1].tvgId, QString());
        QCOMPARE(entries[1].title, "Plain");
    }

    void downloads()
    {
        FaultServer server;
        QVERIFY(server.isListening());
        const QByteArray guide =
            gzip(tv("<programme start=\"20270115080000\" stop=\"20270115090000\" channel=\"a.tv\">"
                    "<title>Fetched</title></programme>"));
        FaultServer::Route chunked = FaultServer::Route::ok(guide);
        chunked.omitLength = true;
        server.setRoute(QStringLiteral("/epg.xml"), chunked);
        server.setRoute(QStringLiteral("/big.xml"), FaultServer::Route::ok(QByteArray(5000, 'x')));
        QTemporaryDir dir;
        // The file name has no suffix, so that the data is gzip has to be found from its contents.
        const QString path = dir.filePath(QStringLiteral("guide"));
        QString error;
        QVERIFY2(downloadGuide(server.url(QStringLiteral("/epg.xml")), path, &error), qPrintable(error));
        GuideSet set(oneChannel(), {}, kNow);
        auto input = openGuideFile(path);
        QVERIFY(set.read(*input, path));
        set.finish();
        QCOMPARE(describe(set.schedule(0)), "08:00-09:00 Fetched");

        // The file of the first download goes away here, so the check further down proves that
        // none of the failed downloads left one behind.
        QFile::remove(path);
        // The last argument limits the size in bytes: 5000 against 4096 must fail.
        QVERIFY(!downloadGuide(server.url(QStringLiteral("/big.xml")), path, &error, 4096));
        QVERIFY2(error.contains(QLatin1String("larger than 4096 bytes")), qPrintable(error));
        QVERIFY(!downloadGuide(server.url(QStringLiteral("/missing.xml")), path, &error));
        QVERIFY(error.contains(QLatin1String("/missing.xml")));
        QVERIFY(!downloadGuide(QStringLiteral("file:///etc/passwd"), path, &error));
        QVERIFY(error.contains(QLatin1String("only http and https")));
        QVERIFY(!QFile::exists(path));

        // As a site description names them: an address and a file that fail,
        // an address that reads.
        GuideSet sources(oneChannel(), {}, kNow);
        const QString missingUrl = server.url(QStringLiteral("/missing.xml"));
        QVERIFY(!sources.readSource(missingUrl, dir.path()));
        QVERIFY(!sources.readSource(dir.filePath(QStringLiteral("none.xml")), dir.path()));
        // A source that reads still fills the channel after two others have failed.
        QVERIFY(sources.readSource(server.url(QStringLiteral("/epg.xml")), dir.path()));
        sources.finish();
        QCOMPARE(describe(sources.schedule(0)), "08:00-09:00 Fetched");
        // Failed sources are listed in the order they were tried, under the names they were given.
        QCOMPARE(sources.failedSources(),
                 (QStringList{missingUrl, dir.filePath(QStringLiteral("none.xml"))}));
        QVERIFY(
            sources.messages().join(QLatin1Char('\n')).contains(QLatin1String("cannot fetch ") + missingUrl));
        // Neither the fetched guide nor the failed attempts may leave a file in the folder passed
        // to readSource().
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});

        // Opening a missing file still gives an input object. The failure shows only when the set
        // reads it, which lets the message carry the name of the source.
        auto missing = openGuideFile(dir.filePath(QStringLiteral("none.xml")));
        GuideSet none(oneChannel(), {}, kNow);
        QVERIFY(!none.read(*missing, QStringLiteral("none.xml")));
        QVERIFY(none.messages().join(QLatin1Char('\n')).contains(QLatin1String("none.xml: cannot open")));
    }

    void demoGuideHasAProgrammeOnNow()
    {
        QFile m3u(QStringLiteral(GUIDE_SOURCE_DIR "/demo/sources/tv.m3u"));
        QVERIFY(m3u.open(QIODevice::ReadOnly));
        const QByteArray list = m3u.readAll();
        const QList<DemoChannel> demo = demoChannelsFromM3u(list);
        // With an empty list the loop below would check nothing and the test would pass, so a
        // minimum is required first.
        QVERIFY(demo.size() >= 20);
        QList<ListChannel> channels;
        for (const DemoChannel &c : demo)
            channels << ListChannel{c.id, c.name};
        // The time is taken once and given to both the set and the generator. Two readings of the
        // clock could differ and make the test fail now and then.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        GuideSet set(channels, {}, now);
        QVERIFY(readInto(set, demoGuide(demo, now)));
        set.finish();
        QVERIFY2(set.messages().isEmpty(), qPrintable(set.messages().join(QLatin1Char('\n'))));
        QCOMPARE(set.matchedCount(), channels.size());
        for (int i = 0; i < set.channelCount(); ++i) {
            const Schedule &s = set.schedule(i);
            // The start belongs to a programme and the stop does not, so at the moment of a change
            // the new programme is the one on now.
            QVERIFY(std::any_of(s.begin(), s.end(),
                                [&](const Programme &p) { return p.start <= now && now < p.stop; }));
            // back() needs a schedule that is not empty, which the check above ensures by
            // returning when it fails. The guide must reach seven days ahead, less 90 minutes.
            QVERIFY(s.back().stop >= now + 7 * 86400 - 5400);
        }
    }
};

// Expands to main(). The include below brings in the meta-object code for TestGuide, which a class
// with Q_OBJECT declared in a .cpp file needs.
ZIRKO_TEST_MAIN(TestGuide)

#include "tst_guide.moc"
