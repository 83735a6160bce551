/*
 * Turns the entries read from a source into the encoded records of a channel list, making each
 * text fit its field in length and in Windows-1252. buildList takes the rows in order: it fills
 * defaults, cleans the texts, drops rows without a stream or with a repeated one, then fits field
 * by field. Long URLs go through ShortLinks, which gathers small playlist and redirect files in
 * memory, while other texts go through TextFit. A row that cannot be fitted is skipped with a
 * reason, which BuildResult::summary counts. Link files reach the disk only when writeLinkFiles is
 * given them.
 */
#include "listbuild.h"

#include "core/ansi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <cstdio>

namespace {

// Tabs, line breaks and no-break spaces count as blanks too, so clean() turns them into a plain
// one.
bool isGap(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Invisible characters such as the soft hyphen or the zero-width space; clean() drops them without
// leaving a blank.
bool isFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// Plain letters for characters that have no decomposition to one.
char16_t plainLetter(char32_t c)
{
    // The result 0 means "none here" and sends transliterate on to the compatibility
    // decomposition.
    switch (c) {
    case 0x0141:
        return u'L'; // Ł
    case 0x0142:
        return u'l';
    case 0x0110:
        return u'D'; // Đ
    case 0x0111:
        return u'd';
    case 0x0126:
        return u'H'; // Ħ
    case 0x0127:
        return u'h';
    case 0x0131:
        return u'i'; // dotless i
    case 0x0166:
        return u'T'; // Ŧ
    case 0x0167:
        return u't';
    case 0x018F:
        return u'E'; // Ə
    case 0x0259:
        return u'e';
    // Only dashes and quotes outside Windows-1252 are needed here: transliterate keeps those the
    // code page has, such as U+2013, before it asks.
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2015:
    case 0x2212:
        return u'-';
    case 0x2032:
    case 0x201B:
        return u'\'';
    case 0x2033:
    case 0x201F:
        return u'"';
    default:
        return 0;
    }
}

// The range test comes first because the cast to char16_t would cut a higher code point down to
// some other character.
bool representable(char32_t c)
{
    return c <= 0xFFFF && Ansi::representable(QString(QChar(char16_t(c))));
}

const char kBase32[] = "abcdefghijklmnopqrstuvwxyz234567";

// Takes five bits at a time from the top, without padding; leftover bits are dropped. The bytes
// 0x66 0x6F give 01100 11001 10111 and a spare 1, so "mzx". The result is shorter than chars when
// the bytes run out: a 32-byte hash gives at most 51 characters.
QString base32(const QByteArray &bytes, int chars)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (char b : bytes) {
        buffer = (buffer << 8) | quint8(b);
        bits += 8;
        // Fewer than five bits remain after this loop, so at most 12 wait in the buffer, and older
        // bits may fall off its top unharmed.
        while (bits >= 5 && out.size() < chars) {
            out += QLatin1Char(kBase32[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
        if (out.size() >= chars)
            break;
    }
    return out;
}

// These fields may be replaced by a link but are never cut, as a shortened address would lead
// elsewhere.
bool isUrlField(int f)
{
    return f == ChannelRecord::url_stream || f == ChannelRecord::url_net_info || f == ChannelRecord::url_www;
}

// Covers both quotes as well, since pageLink puts the result inside attributes and in the text.
// Going byte by byte keeps UTF-8 sequences whole: none of their bytes equals an ASCII character.
QByteArray htmlEscaped(const QByteArray &s)
{
    QByteArray out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

namespace TextFit {

// Drops blanks at both ends, makes each inner run a single blank and removes format characters: a
// text of blank, "Jazz", two tabs, "FM" becomes "Jazz FM".
QString clean(const QString &text)
{
    // Most texts are plain already: printable ASCII with single inner blanks.
    bool plain = !text.isEmpty() && text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' ');
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c > 0x7E || (c == u' ' && i + 1 < text.size() && text[i + 1] == QLatin1Char(' ')))
            plain = false;
    }
    if (plain || text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    bool gap = false;
    // Whole code points are needed, as half of a surrogate pair has no useful category.
    for (char32_t c : text.toUcs4()) {
        if (isFormat(c))
            continue;
        if (isGap(c)) {
            // A gap is only remembered and is written once a further character follows, so
            // trailing blanks never reach the output.
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty())
            out += QLatin1Char(' ');
        gap = false;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Characters without a plain form stay as they are, so the caller must test the result again. It
// can also be longer than the input, as a ligature becomes two letters. *changed tells of replaced
// characters, not of mere composition.
QString transliterate(const QString &text, bool *changed)
{
    if (changed)
        *changed = false;
    if (Ansi::representable(text))
        return text;
    // Composing first saves accents the code page has: "e" with a separate U+0301 becomes the
    // single character U+00E9 and is kept.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (char32_t c : composed.toUcs4()) {
        if (representable(c)) {
            out += QChar(char16_t(c));
            continue;
        }
        QString plain;
        if (const char16_t p = plainLetter(c)) {
            plain = QChar(p);
        } else {
            // A letter with marks ("ő"), a ligature ("ﬁ"), a full-width letter:
            // keep what the compatibility decomposition has in the code page.
            bool all = true;
            for (char32_t d : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
                // U+0151 decomposes to "o" and U+030B; skipping the mark leaves the "o".
                if (QChar::category(d) == QChar::Mark_NonSpacing)
                    continue;
                if (!representable(d)) {
                    all = false;
                    break;
                }
                plain += QChar(char16_t(d));
            }
            if (!all)
                plain.clear();
        }
        // Empty also for a lone combining mark, whose decomposition has nothing but marks; it is
        // kept for the caller to judge.
        if (plain.isEmpty()) {
            out += QString::fromUcs4(&c, 1);
        } else {
            out += plain;
            if (changed)
                *changed = true;
        }
    }
    return out;
}

// Counts characters as bytes, which holds only for text already in Windows-1252, where the
// ellipsis is one byte too. With maxBytes 12, "Blue Note Radio" keeps "Blue Note R", goes back to
// the blank at 9 (not below 11 / 2 = 5) and ends as "Blue Note" and the ellipsis, 10 bytes.
QString cut(const QString &text, int maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    const int keep = maxBytes - 1; // room for the ellipsis
    QString head = text.left(keep);
    // A blank right after the kept part means that it already ends with a whole word.
    if (text[keep] != QLatin1Char(' ')) {
        // Back to the last blank, unless that would drop more than half.
        const qsizetype blank = head.lastIndexOf(QLatin1Char(' '));
        if (blank >= keep / 2)
            head.truncate(blank);
    }
    // Without this a cut after a separator would leave something like "Jazz -" before the
    // ellipsis.
    while (!head.isEmpty() && QStringLiteral(" ,;:-/|").contains(head.back()))
        head.chop(1);
    return head + QChar(0x2026);
}

} // namespace TextFit

// Returns an empty string for a usable base, else the message to show. The closing slash is
// required because link() appends the file name directly.
QString ShortLinks::checkBase(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !base.endsWith(QLatin1Char('/')))
        return QStringLiteral("link base \"%1\" is not of the form http://HOST[:PORT]/PATH/").arg(base);
    for (QChar c : base) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QStringLiteral("link base \"%1\" has characters a link cannot carry").arg(base);
    }
    // The 5 is for ".html", the longer of the two suffixes. The loop above let only ASCII through,
    // so size() is the length in bytes.
    const int room = ChannelRecord::kMaxTextBytes - kIdChars - 5;
    if (base.size() > room)
        return QStringLiteral("link base \"%1\" is %2 bytes, which leaves no room: a link adds %3 for its "
                              "id and \".html\", so the base may be at most %4 bytes")
            .arg(base)
            .arg(base.size())
            .arg(kIdChars + 5)
            .arg(room);
    return QString();
}

// Depends on the target alone, so the same URL gets the same id in every run.
QString ShortLinks::idOf(const QByteArray &target, int chars)
{
    return base32(QCryptographicHash::hash(target, QCryptographicHash::Sha256), chars);
}

// Returns the link for a target and records its file the first time. The key includes the suffix,
// so a playlist and a page never compete for a name. A repeated target gets its earlier link and
// no second file.
QString ShortLinks::link(const QByteArray &target, const QString &suffix, const QByteArray &content)
{
    const QByteArray hash = QCryptographicHash::hash(target, QCryptographicHash::Sha256);
    // Two URLs whose ids begin alike (about one pair in 10^15 at 50,000 links)
    // tell apart by a longer id; the first one keeps the short id.
    for (int chars = kIdChars;; chars += 2) {
        const QString name = base32(hash, chars) + suffix;
        const auto it = m_targetOfId.constFind(name);
        if (it == m_targetOfId.constEnd()) {
            m_targetOfId.insert(name, target);
            m_files[name] = content;
            return m_base + name;
        }
        // The 50 ends the search close to the 51 characters a hash can give; past those the name
        // would stop growing.
        if (*it == target || chars >= 50)
            return m_base + name;
    }
}

// Returns an empty string and sets *why when the URL cannot have a link; *why is untouched
// otherwise.
QString ShortLinks::streamLink(const QString &url, QString *why)
{
    static const QSet<QString> schemes = {
        QStringLiteral("http"),  QStringLiteral("https"),   QStringLiteral("mms"),   QStringLiteral("mmsh"),
        QStringLiteral("mmst"),  QStringLiteral("mmshttp"), QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
        QStringLiteral("rtmp"),  QStringLiteral("rtmps"),   QStringLiteral("rtmpe"), QStringLiteral("rtmpt"),
        QStringLiteral("rtmpts")};
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty() || !schemes.contains(u.scheme().toLower())) {
        *why = QStringLiteral("not a network stream URL");
        return QString();
    }
    // The encoded form is hashed, so a path written with a blank and the same path written with
    // %20 share one link.
    const QByteArray target = u.toEncoded();
    return link(target, QStringLiteral(".m3u"), "#EXTM3U\n" + target + "\n");
}

// Same contract as streamLink, but for web pages: a bare host name is taken as http, and the file
// made is a page that redirects at once.
QString ShortLinks::pageLink(const QString &url, QString *why)
{
    QString text = url;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl u(text, QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        *why = QStringLiteral("not a web site address");
        return QString();
    }
    const QByteArray target = u.toEncoded();
    const QByteArray t = htmlEscaped(target);
    const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                            "<meta name=\"robots\" content=\"noindex\">\n"
                            "<meta http-equiv=\"refresh\" content=\"0; url=" +
                            t + "\">\n<title>Redirect</title></head>\n<body><a href=\"" + t + "\">" + t +
                            "</a></body></html>\n";
    return link(target, QStringLiteral(".html"), page);
}

// Builds one line such as "3 rows written, 1 link made, 2 rows skipped (2 duplicate stream)". The
// first two parts appear even when zero, the others only when there is something to tell.
QString BuildResult::summary() const
{
    const auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList parts{count(rows, "row written", "rows written"),
                      count(qsizetype(linkFiles.size()), "link made", "links made")};
    if (!skipped.isEmpty()) {
        QStringList by;
        for (auto it = skippedBy.cbegin(); it != skippedBy.cend(); ++it)
            by << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        parts << count(skipped.size(), "row skipped", "rows skipped") +
                     QStringLiteral(" (%1)").arg(by.join(QLatin1String(", ")));
    }
    if (transliterated)
        parts << count(transliterated, "row", "rows") + QStringLiteral(" with plain letters for others");
    if (replaced)
        parts << count(replaced, "row", "rows") + QStringLiteral(" with \"?\" for characters");
    if (cut)
        parts << count(cut, "row", "rows") + QStringLiteral(" with texts cut");
    if (!notes.isEmpty())
        parts << count(notes.size(), "row", "rows") + QStringLiteral(" without their player options");
    return parts.join(QLatin1String(", "));
}

namespace {

// These texts are the keys of skippedBy and appear in the summary, so what differs from row to row
// belongs in the detail, not here.
const QString kNoStream = QStringLiteral("without a stream URL");
const QString kDuplicate = QStringLiteral("duplicate stream");
const QString kLongUrl = QStringLiteral("URL longer than 50 bytes");
const QString kNoLink = QStringLiteral("URL that cannot have a link");
const QString kNoByte = QStringLiteral("character without a Windows-1252 byte");
const QString kLongText = QStringLiteral("text longer than 50 bytes");
const QString kUnreadable = QStringLiteral("unreadable row");

} // namespace

BuildResult buildList(const SourceRead &source, const BuildOptions &options)
{
    BuildResult result;
    std::unique_ptr<ShortLinks> links;
    // Without a link base this stays null, and a URL that is too long costs the row.
    if (!options.linkBase.isEmpty())
        links = std::make_unique<ShortLinks>(options.linkBase);
    // The one place that records a skipped row, which keeps the list and the counts by reason in
    // step.
    const auto skip = [&](const SourceError &where, const QString &reason) {
        result.skipped << SkippedRow{where, reason};
        ++result.skippedBy[reason];
    };
    for (const SourceError &e : source.skipped)
        skip(e, kUnreadable);

    QHash<QString, int> streams; // stream URL -> line of its first row
    result.list.reserve(source.entries.size() * ChannelRecord::kBytes);
    for (qsizetype index = 0; index < source.entries.size(); ++index) {
        const SourceEntry &entry = source.entries[index];
        ChannelRecord record = entry.record;
        // Defaults come before cleaning and the stream test: they are cleaned like other texts,
        // and a default stream URL counts. A field with only blanks is not empty yet and gets
        // none.
        for (const auto &d : options.defaults) {
            if (record.text[d.first].isEmpty())
                record.text[d.first] = d.second;
        }
        if (!source.exactTexts) {
            for (QString &t : record.text)
                t = TextFit::clean(t);
        }
        // A copy, because the field loop may put a link in the record; duplicates are compared by
        // the URL as it came.
        const QString stream = record.text[ChannelRecord::url_stream];
        if (stream.isEmpty()) {
            skip({entry.at, QString(), QStringLiteral("no stream URL")}, kNoStream);
            continue;
        }
        const auto seen = streams.constFind(stream);
        if (seen != streams.constEnd()) {
            skip({entry.at, QString(), QStringLiteral("same stream as %1 %2").arg(source.unit).arg(*seen)},
                 kDuplicate);
            continue;
        }

        // Kept per row and added to the totals only once the row is accepted, so each total counts
        // rows, not fields.
        bool ok = true;
        bool transliterated = false, replaced = false, cut = false;
        for (int f = 0; f < ChannelRecord::kFieldCount && ok; ++f) {
            QString &t = record.text[f];
            const auto fail = [&](const QString &detail, const QString &reason) {
                skip({entry.line[f], ChannelRecord::fieldName(f), detail}, reason);
                // Ends the field loop, so a row is skipped once, for its first bad field.
                ok = false;
            };
            if (isUrlField(f)) {
                // An address is never cut or changed in meaning: one that
                // fits as it is (or percent-encoded) stays, else a link.
                if (!Ansi::representable(t))
                    t = QString::fromLatin1(QUrl(t, QUrl::TolerantMode).toEncoded());
                // By now the text is in the code page or percent-encoded, so size() is bytes.
                // Encoding lengthens: U+0151 becomes "%C5%91", six bytes.
                if (t.size() <= ChannelRecord::kMaxTextBytes)
                    continue;
                if (!links) {
                    fail(QStringLiteral("URL of %1 bytes, more than %2")
                             .arg(t.size())
                             .arg(ChannelRecord::kMaxTextBytes),
                         kLongUrl);
                    continue;
                }
                QString why;
                const QString link =
                    f == ChannelRecord::url_stream ? links->streamLink(t, &why) : links->pageLink(t, &why);
                if (link.isEmpty())
                    fail(QStringLiteral("%1 bytes and %2, so no link").arg(t.size()).arg(why), kNoLink);
                else
                    t = link;
                continue;
            }
            bool changed = false;
            // Has to precede the length test, because replacing a ligature can push a text over
            // the limit.
            t = TextFit::transliterate(t, &changed);
            transliterated |= changed;
            if (!Ansi::representable(t)) {
                if (!options.lossy) {
                    fail(ChannelRecord::check(t), kNoByte);
                    continue;
                }
                QString lossy;
                // Going by code points gives one "?" for a character outside the 16-bit range, not
                // two.
                for (char32_t c : t.toUcs4())
                    lossy += representable(c) ? QString(QChar(char16_t(c))) : QStringLiteral("?");
                t = lossy;
                replaced = true;
            }
            if (t.size() > ChannelRecord::kMaxTextBytes) {
                if (!options.truncate) {
                    fail(ChannelRecord::check(t), kLongText);
                    continue;
                }
                t = TextFit::cut(t);
                cut = true;
            }
        }
        if (!ok)
            continue;
        // Entered only after the row passed, so a skipped row does not block a later one with the
        // same stream.
        streams.insert(stream, entry.at);
        result.transliterated += transliterated;
        result.replaced += replaced;
        result.cut += cut;
        for (const QString &note : entry.notes)
            result.notes << SourceError{entry.at, QString(), note};
        result.list += record.encode();
        // Grows together with the list, so a written row's number leads back to its source entry.
        result.entryOfRow << int(index);
        ++result.rows;
    }
    if (links)
        result.linkFiles = links->files();
    return result;
}

// Stops at the first failure with *error set; files written before it stay. Other files in the
// folder are left alone.
bool writeLinkFiles(const QString &dir, const std::map<QString, QByteArray> &files, QString *error)
{
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(dir);
        return false;
    }
    const QDir d(dir);
    for (const auto &[name, content] : files) {
        const QString path = d.filePath(name);
        QFile existing(path);
        // An unchanged file is not rewritten and keeps its date; comparing sizes first avoids
        // reading one that differs anyway.
        if (existing.open(QIODevice::ReadOnly) && existing.size() == content.size() &&
            existing.readAll() == content)
            continue;
        existing.close();
        // A fresh temporary name beside the file (created exclusively, so
        // nothing planted there is written through, and two runs never share
        // one), renamed into place only when every byte is on disk.
        QSaveFile out(path);
        // Without a successful commit() the temporary file is discarded and the old one stays as
        // it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
            return false;
        }
    }
    return true;
}
