// The URL checks: what a web site link opens and what a stream plays.
#include "core/urls.h"
#include "support/testmain.h"

#include <QUrl>

// Checks two functions that turn text into a URL: one for links handed to the shell, one for
// streams handed to the player. Each test function has a _data partner that fills a table of input
// and expected encoded URL, and Qt Test runs the function once per row. A row with no expected
// text means the input must be refused, which shows as an invalid or empty URL. The rows hold no
// state and do not depend on their order, so a new case needs only a new row.
class TestUrls : public QObject
{
    Q_OBJECT

private slots:
    void webSiteUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // what the shell is given; empty: refused
        QTest::newRow("http") << "http://radio.example/x?a=1"
                              << "http://radio.example/x?a=1";
        QTest::newRow("https") << "HTTPS://radio.example"
                               << "https://radio.example";
        QTest::newRow("no scheme") << "www.radio.example"
                                   << "http://www.radio.example";
        // Dots are legal in a URL scheme, so a plain parse could take "radio.example" for the
        // scheme and "8000/live" for its path. The row demands that it be read as host and port,
        // with http put in front.
        QTest::newRow("no scheme with port") << "radio.example:8000/live"
                                             << "http://radio.example:8000/live";
        // Blanks at the ends are dropped, while a blank inside the path is escaped and one inside
        // the host refuses the text.
        QTest::newRow("blanks around") << "  www.radio.example "
                                       << "http://www.radio.example";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("data") << "data:text/html,hi"
                              << "";
        QTest::newRow("mailto") << "mailto:a@b.example"
                                << "";
        QTest::newRow("absolute path") << "/usr/bin/xterm"
                                       << "";
        QTest::newRow("relative path") << "./run.sh"
                                       << "";
        // The drive letter and colon look like a one-letter scheme; the text must be neither
        // opened as one nor given http in front.
        QTest::newRow("windows path") << "C:\\Windows\\calc.exe"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        // A line break inside the text refuses the whole of it; the part before the break is not
        // opened by itself.
        QTest::newRow("line break") << "www.a.example\nfile:///x"
                                    << "";
        // Text that needs escaping is escaped and opened; escapes already
        // there stay as they are.
        QTest::newRow("blank") << "www.radio.example/live stream"
                               << "http://www.radio.example/live%20stream";
        QTest::newRow("pipe and braces") << "http://radio.example/a|b{c}"
                                         << "http://radio.example/a%7Cb%7Bc%7D";
        QTest::newRow("lone percent") << "http://radio.example/100%"
                                      << "http://radio.example/100%25";
        // Both kinds of percent in one path: %20 is a complete escape and stays, while the percent
        // of %zz has no hex digits after it and becomes %25, giving %25zz.
        QTest::newRow("lone percent beside an escape") << "http://radio.example/a%20b%zz"
                                                       << "http://radio.example/a%20b%25zz";
        // The letter is escaped as its two UTF-8 bytes, C3 and BC.
        QTest::newRow("letters beyond ASCII") << "http://radio.example/Zürich"
                                              << "http://radio.example/Z%C3%BCrich";
        QTest::newRow("blank in the host") << "http://radio example/"
                                           << "";
    }
    void webSiteUrls()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        const QUrl url = Urls::webSiteUrl(text);
        // An invalid URL is how webSiteUrl reports a refusal, so validity must match whether the
        // row expects any text.
        QCOMPARE(url.isValid(), !opened.isEmpty());
        // A refused row has no encoded form to compare. The encoded form is pure ASCII, so reading
        // it as Latin-1 loses nothing.
        if (url.isValid())
            QCOMPARE(QString::fromLatin1(url.toEncoded()), opened);
    }

    void streamUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("played"); // what libmpv is given; empty: refused
        QTest::newRow("http") << "http://127.0.0.1:8000/live.mp3"
                              << "http://127.0.0.1:8000/live.mp3";
        QTest::newRow("https") << "https://radio.example/s"
                               << "https://radio.example/s";
        QTest::newRow("mms") << "mms://media.example/tv"
                             << "mms://media.example/tv";
        QTest::newRow("rtsp") << "rtsp://cam.example/1"
                              << "rtsp://cam.example/1";
        QTest::newRow("rtmp") << "rtmp://tv.example/live"
                              << "rtmp://tv.example/live";
        // Text that needs escaping is escaped and played; escapes already
        // there stay as they are.
        QTest::newRow("blank") << "http://host.example/live stream"
                               << "http://host.example/live%20stream";
        QTest::newRow("pipe") << "http://host.example/a|b"
                              << "http://host.example/a%7Cb";
        QTest::newRow("braces in the query") << "http://host.example/s?id={7}"
                                             << "http://host.example/s?id=%7B7%7D";
        QTest::newRow("lone percent") << "http://host.example/100%.mp3"
                                      << "http://host.example/100%25.mp3";
        // An escape takes two hex digits. Here the text ends after one, so the percent itself is
        // escaped: %2 becomes %252.
        QTest::newRow("percent with one hex digit") << "http://host.example/a%2"
                                                    << "http://host.example/a%252";
        // %2F must not be decoded: as a plain slash it would split the last path segment in two
        // and name another resource.
        QTest::newRow("escapes kept") << "http://host.example/a%20b%2Fc"
                                      << "http://host.example/a%20b%2Fc";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("bare path") << "/tmp/a.mp3"
                                   << "";
        // The blank makes this text need escaping, and the escaping must not turn a refused path
        // into an accepted one.
        QTest::newRow("bare path with a blank") << "/tmp/a b.mp3"
                                                << "";
        QTest::newRow("av") << "av://lavfi:sine"
                            << "";
        QTest::newRow("edl") << "edl://a.mp3"
                             << "";
        QTest::newRow("memory") << "memory://abc"
                                << "";
        QTest::newRow("fd") << "fd://0"
                            << "";
        QTest::newRow("ytdl") << "ytdl://x"
                              << "";
        // The pipe is escaped in an http URL, but here the scheme already refuses the text.
        QTest::newRow("concat") << "concat:a|b"
                                << "";
        // Text with a leading dash could be read as an option and not as an address, so it has to
        // be refused.
        QTest::newRow("leading dash") << "--script=/tmp/x.lua"
                                      << "";
        QTest::newRow("newline") << "http://a.example/\nfile:///x"
                                 << "";
        // The length is given because a plain C string would end at the NUL: 17 characters up to
        // the last slash, the NUL and the x make 19.
        QTest::newRow("NUL") << QString::fromUtf8("http://a.example/\0x", 19) << "";
        // An accepted scheme is not enough; a stream URL needs a host as well.
        QTest::newRow("no host") << "http:///x"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void streamUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, played);
        // The yes-or-no check and the conversion are compared with the same column, so the two
        // cannot drift apart unnoticed.
        QCOMPARE(Urls::isStreamUrl(url), !played.isEmpty());
        // No validity guard is needed as in webSiteUrls: for a refused row streamUrl must give a
        // URL that encodes to nothing, which equals the empty column.
        QCOMPARE(QString::fromLatin1(Urls::streamUrl(url).toEncoded()), played);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below,
// after the class is complete.
ZIRKO_TEST_MAIN(TestUrls)
#include "tst_urls.moc"
