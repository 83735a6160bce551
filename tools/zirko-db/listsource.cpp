/*
 * Turns a channel list in CSV, M3U, PLS or JSON into one common shape, a SourceRead, and writes
 * records back out as CSV. detectFormat picks the format from the bytes and the file name;
 * readSource decodes the text and hands it to the matching reader. Each reader fills a record's
 * texts by field index and notes beside them the line or record they came from, so that later
 * messages can point there. Two kinds of fault are kept apart: one that spoils the whole source
 * sets ok to false with error, one that spoils a single row goes into skipped and reading goes on.
 */
#include "listsource.h"

#include <cmath>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

QString SourceError::text(const QString &unit) const
{
    QString s = QStringLiteral("%1 %2").arg(unit).arg(line);
    if (!field.isEmpty())
        s += QStringLiteral(", field %1").arg(field);
    return s + QStringLiteral(": ") + message;
}

QString formatName(SourceFormat format)
{
    switch (format) {
    case SourceFormat::Csv:
        return QStringLiteral("csv");
    case SourceFormat::M3u:
        return QStringLiteral("m3u");
    case SourceFormat::Pls:
        return QStringLiteral("pls");
    case SourceFormat::Json:
        return QStringLiteral("json");
    }
    return QString();
}

// Compares against formatName, so the spelling of each name lives in one place. A new format has
// to be added to this list as well as to the switch there, or its name will not be found.
std::optional<SourceFormat> formatByName(const QString &name)
{
    for (SourceFormat f : {SourceFormat::Csv, SourceFormat::M3u, SourceFormat::Pls, SourceFormat::Json}) {
        if (name.compare(formatName(f), Qt::CaseInsensitive) == 0)
            return f;
    }
    return std::nullopt;
}

// Content is tried before the file name, so a playlist saved with a .csv suffix is still read as a
// playlist. The order of the tests matters, as the comments below show.
SourceFormat detectFormat(const QByteArray &bytes, const QString &fileName)
{
    // A UTF-8 byte order mark takes three bytes; it and leading blanks are stepped over so that
    // the startsWith tests see the first real character.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    const QByteArray rest = bytes.mid(i, 4096);
    const qsizetype eol = rest.indexOf('\n');
    const QByteArray firstLine = (eol < 0 ? rest : rest.left(eol)).trimmed();
    // Must come before the JSON test: "[playlist]" also starts with a bracket and would be taken
    // for an array.
    if (firstLine.toLower().startsWith("[playlist]"))
        return SourceFormat::Pls;
    if (rest.startsWith("[") || rest.startsWith("{"))
        return SourceFormat::Json;
    if (firstLine.startsWith("#EXTM3U") || firstLine.startsWith("#EXTINF"))
        return SourceFormat::M3u;
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    // Without a dot, section() returns the whole name, so a file called just "json" would pass for
    // one with that suffix.
    if (fileName.contains(QLatin1Char('.'))) {
        if (suffix == QLatin1String("json"))
            return SourceFormat::Json;
        if (suffix == QLatin1String("pls"))
            return SourceFormat::Pls;
        if (suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8"))
            return SourceFormat::M3u;
        if (suffix == QLatin1String("csv"))
            return SourceFormat::Csv;
    }
    // A bare list of stream URLs is a playlist without directives.
    if (firstLine.contains("://") && !firstLine.contains(','))
        return SourceFormat::M3u;
    // Empty input without a telling suffix ends up here too, and readCsv then reports the missing
    // header row.
    return SourceFormat::Csv;
}

namespace {

// One CSV row, the line it starts on, and what is wrong with it (if anything).
struct CsvRow
{
    // A quoted value may run over several lines; this is the first of them.
    int line = 0;
    QStringList values;
    // Holds the first fault found in the row; later ones do not replace it.
    QString problem;
};

// Splits CSV text into rows. A fault inside a row ends that row at its line's
// end and marks it; only a quote never closed stops the split.
bool splitCsv(const QString &text, QVector<CsvRow> &rows, SourceError &error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    // Steps over one line break, be it CR LF, LF or a lone CR. At the end of the text i stays
    // where it is.
    const auto endOfLine = [&] {
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
        ++line;
    };
    while (i < n) {
        // Comment and empty lines between rows.
        if (text[i] == QLatin1Char('#') || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            // "#" starts a comment only as the very first character of a row. A first value that
            // begins with it has to be quoted, which quoted() does on writing.
            if (text[i] == QLatin1Char('#')) {
                while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                    ++i;
            }
            endOfLine();
            continue;
        }
        CsvRow row;
        row.line = line;
        QString value;
        // One pass per value. The row a,"b,""c""" gives two values: a and b,"c".
        for (;;) {
            value.clear();
            // A quote opens a quoted value only directly after the comma or line start; with a
            // blank before it, the value counts as unquoted and the quote marks the row as broken.
            if (i < n && text[i] == QLatin1Char('"')) {
                // Kept so that the error names the line where the quote opened, not the end of the
                // text where the loop ran out.
                const int startLine = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = {startLine, QString(), QStringLiteral("quoted value not closed")};
                        return false;
                    }
                    if (text[i] == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            value += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks stay in the value unchanged. Counting only "\n" makes a CR LF
                    // count once.
                    if (text[i] == QLatin1Char('\n'))
                        ++line;
                    value += text[i++];
                }
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                    text[i] != QLatin1Char('\n') && row.problem.isEmpty())
                    row.problem = QStringLiteral("text after a closing quote");
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                       text[i] != QLatin1Char('\n')) {
                    if (text[i] == QLatin1Char('"') && row.problem.isEmpty())
                        row.problem = QStringLiteral("quote inside an unquoted value");
                    value += text[i++];
                }
            }
            // Skipping to the line's end also passes over any quote further along, so a broken row
            // cannot open a quoted value that swallows the rows after it.
            if (!row.problem.isEmpty()) {
                // The rest of the line belongs to the broken row.
                while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                    ++i;
            }
            row.values << value;
            // After a comma another value is due even if nothing follows, so "a," gives two
            // values, the second one empty.
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            endOfLine();
            break;
        }
        rows << row;
    }
    return true;
}

// The counterpart of splitCsv: what it returns is split back into the same value. For instance,
// say "hi" becomes "say ""hi""". A "#" matters only in the first column, where it would turn the
// row into a comment.
QString quoted(const QString &value, bool firstColumn)
{
    const bool needs = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                       (firstColumn && value.startsWith(QLatin1Char('#')));
    if (!needs)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// The attributes of an #EXTINF line (key="value" or key=value) and its title,
// the text after the first comma outside quotes.
void parseExtinf(QStringView body, QHash<QString, QString> &attributes, QString &title)
{
    // In -1 group-title="News, World",Radio One the comma after News lies inside quotes, so the
    // title is Radio One. -1 means no such comma was found, and the title stays empty.
    qsizetype comma = -1;
    bool inQuotes = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (body[i] == QLatin1Char(',') && !inQuotes) {
            comma = i;
            break;
        }
    }
    const QString head = (comma < 0 ? body : body.left(comma)).toString();
    title = comma < 0 ? QString() : body.mid(comma + 1).toString();
    // Group 3 is the quoted value without its quotes, group 4 the bare one, which ends at a blank
    // or a quote. A quote never closed leaves an empty value.
    static const QRegularExpression re(QStringLiteral("([A-Za-z0-9_-]+)=(\"([^\"]*)\"|([^\\s\"]*))"));
    auto it = re.globalMatch(head);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool isQuoted = m.captured(2).startsWith(QLatin1Char('"'));
        // Keys are stored in lower case, so look them up that way. A key given twice keeps its
        // last value.
        attributes.insert(m.captured(1).toLower(), isQuoted ? m.captured(3) : m.captured(4));
    }
}

QString decodeText(const QByteArray &bytes, bool &notUtf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder returns a lazy result; assigning it to a QString is what runs the decoding. With
    // auto here, hasError() below would be asked before any byte was read.
    QString text = decoder(bytes);
    notUtf8 = decoder.hasError();
    // trimmed() does not remove this character, so left in place it would become part of the first
    // CSV field name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A JSON value as text: strings as they are, numbers without a fraction as
// integers; anything else is empty.
QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Only a whole number within qint64's range is cast; a larger one
        // (or a fraction) is written as a number with an exponent.
        if (std::abs(d) < 9.0e18 && d == std::trunc(d))
            return QString::number(qint64(d));
        // The default format keeps six significant digits: 0.5 gives "0.5", 1e19 gives "1e+19".
        return QString::number(d);
    }
    // Reached for true, false, null, arrays, objects and keys that do not exist, so callers need
    // not check that a key is there.
    return QString();
}

} // namespace

SourceRead readSource(SourceFormat format, const QByteArray &bytes)
{
    // JSON gets the raw bytes, since QJsonDocument decodes UTF-8 itself; notUtf8 is therefore not
    // set for it here.
    if (format == SourceFormat::Json)
        return readJson(bytes);
    bool notUtf8 = false;
    const QString text = decodeText(bytes, notUtf8);
    SourceRead r = format == SourceFormat::M3u   ? readM3u(text)
                   : format == SourceFormat::Pls ? readPls(text)
                                                 : readCsv(text);
    // Set after the reader has run, because each reader returns a SourceRead of its own.
    r.notUtf8 = notUtf8;
    return r;
}

// The header row decides which column fills which field, so any fault in it fails the whole read.
// A fault in a later row costs only that row.
SourceRead readCsv(const QString &text)
{
    SourceRead read;
    // Values go into the record just as splitCsv cut them, outer blanks included.
    read.exactTexts = true;
    QVector<CsvRow> rows;
    if (!splitCsv(text, rows, read.error)) {
        read.ok = false;
        return read;
    }
    // A text of nothing but comments and empty lines also yields no rows.
    if (rows.isEmpty()) {
        read.ok = false;
        read.error = {1, QString(), QStringLiteral("no header row naming the fields")};
        return read;
    }
    const CsvRow &header = rows.first();
    if (!header.problem.isEmpty()) {
        read.ok = false;
        read.error = {header.line, QString(), header.problem};
        return read;
    }
    // A header of three columns whose second is "#remark" gives field, -1, field. Such a column
    // must still have a value in each row, as it counts towards the number of columns. As the
    // first column it needs quotes, or the header itself is taken for a comment.
    QVector<int> fieldOf; // per column: the field, or -1 for a note column
    QVector<bool> seen(ChannelRecord::kFieldCount, false);
    for (const QString &name : header.values) {
        const QString trimmed = name.trimmed();
        if (trimmed.startsWith(QLatin1Char('#'))) {
            fieldOf << -1;
            continue;
        }
        const int field = ChannelRecord::fieldByName(trimmed);
        if (field < 0) {
            read.ok = false;
            read.error = {header.line, QString(),
                          QStringLiteral("unknown field \"%1\" in the header (fields: %2)")
                              .arg(trimmed, ChannelRecord::fieldNames().join(QLatin1String(", ")))};
            return read;
        }
        // Two columns for one field are refused, because the later one would overwrite the earlier
        // in each record.
        if (seen[field]) {
            read.ok = false;
            read.error = {header.line, trimmed, QStringLiteral("named twice in the header")};
            return read;
        }
        seen[field] = true;
        fieldOf << field;
    }
    for (int r = 1; r < rows.size(); ++r) {
        const CsvRow &row = rows[r];
        if (!row.problem.isEmpty()) {
            read.skipped << SourceError{row.line, QString(), row.problem};
            continue;
        }
        // Too few values are refused as well as too many: a stray or missing comma shifts the
        // values after it into the wrong fields.
        if (row.values.size() != fieldOf.size()) {
            read.skipped << SourceError{row.line, QString(),
                                        QStringLiteral("%1 values, but the header names %2 columns")
                                            .arg(row.values.size())
                                            .arg(fieldOf.size())};
            continue;
        }
        SourceEntry entry;
        // All fields get the row's first line, even one whose quoted value ends further down.
        entry.line.fill(row.line);
        entry.at = row.line;
        for (int c = 0; c < fieldOf.size(); ++c) {
            if (fieldOf[c] >= 0)
                entry.record.text[fieldOf[c]] = row.values[c];
        }
        read.entries << entry;
    }
    return read;
}

// Works line by line with three pieces of held state: pending (from #EXTINF), group and options.
// They wait for the next stream URL, which turns them into an entry and clears them.
SourceRead readM3u(const QString &text)
{
    SourceRead read;
    const QStringList lines = text.split(QLatin1Char('\n'));
    SourceEntry pending;
    bool havePending = false;
    QStringList options; // player options since the last stream URL
    QString group;
    // Counts stream URLs, including those that bring a channel number of their own.
    int number = 0;
    // Matches a picture size in brackets with the blanks before it: "News (720p)" gives the title
    // "News" and the stream format "720p"; "(4K)" works too.
    static const QRegularExpression resolution(QStringLiteral("\\s*\\((\\d{3,4}[pPiI]|[48][kK])\\)"));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        const int lineNo = i + 1;
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1String("#EXTINF:"))) {
            // A second #EXTINF before any URL replaces the first, which is reported under its own
            // line.
            if (havePending)
                read.skipped << SourceError{pending.at, QString(),
                                            QStringLiteral("#EXTINF without a stream URL after it")};
            pending = SourceEntry();
            pending.at = lineNo;
            havePending = true;
            QHash<QString, QString> attributes;
            QString title;
            parseExtinf(QStringView(trimmed).mid(8), attributes, title);
            const auto set = [&](int field, const QString &value) {
                pending.record.text[field] = value;
                pending.line[field] = lineNo;
            };
            // Done before the match below, so a picture size is taken out of tvg-name as well.
            if (title.trimmed().isEmpty())
                title = attributes.value(QStringLiteral("tvg-name"));
            const auto res = resolution.match(title);
            if (res.hasMatch()) {
                set(ChannelRecord::stream_format, res.captured(1));
                title.remove(res.capturedStart(), res.capturedLength());
            }
            set(ChannelRecord::station_name, title);
            if (attributes.contains(QStringLiteral("tvg-chno")))
                set(ChannelRecord::channel, attributes.value(QStringLiteral("tvg-chno")));
            if (attributes.contains(QStringLiteral("group-title")))
                set(ChannelRecord::genre, attributes.value(QStringLiteral("group-title")));
            if (attributes.contains(QStringLiteral("tvg-country")))
                set(ChannelRecord::location, attributes.value(QStringLiteral("tvg-country")));
            pending.tvgId = attributes.value(QStringLiteral("tvg-id")).trimmed();
            // Runs last on purpose of order: an attribute named like a record field overrides what
            // the title, tvg-chno, group-title or tvg-country put there. Of user agent and
            // referrer attributes only the key is kept, for the note about dropped options.
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                const int field = ChannelRecord::fieldByName(it.key());
                if (field >= 0)
                    set(field, it.value());
                else if (it.key().endsWith(QLatin1String("user-agent")) ||
                         it.key().endsWith(QLatin1String("referrer")) ||
                         it.key().endsWith(QLatin1String("referer")))
                    options << it.key();
            }
            continue;
        }
        // May stand before or after #EXTINF. Here it fills an empty genre at once; standing
        // before, it waits in group until the URL. A group-title that is not empty wins either
        // way.
        if (trimmed.startsWith(QLatin1String("#EXTGRP:"))) {
            group = trimmed.mid(8).trimmed();
            if (havePending && pending.record.text[ChannelRecord::genre].isEmpty()) {
                pending.record.text[ChannelRecord::genre] = group;
                pending.line[ChannelRecord::genre] = lineNo;
            }
            continue;
        }
        if (trimmed.startsWith(QLatin1String("#EXTVLCOPT:")) ||
            trimmed.startsWith(QLatin1String("#KODIPROP:"))) {
            // Keeps the part before the first "=", so the note names the option but not its value.
            options << trimmed.section(QLatin1Char('='), 0, 0);
            continue;
        }
        // Goes through parseExtinf too, so several guide URLs in one attribute must be quoted: an
        // unquoted comma ends the attributes. An address already listed is not added again.
        if (trimmed.startsWith(QLatin1String("#EXTM3U"))) {
            QHash<QString, QString> attributes;
            QString rest;
            parseExtinf(QStringView(trimmed).mid(7), attributes, rest);
            for (const char *key : {"url-tvg", "x-tvg-url"}) {
                for (const QString &url : attributes.value(QLatin1String(key)).split(QLatin1Char(','))) {
                    if (!url.trimmed().isEmpty() && !read.guideUrls.contains(url.trimmed()))
                        read.guideUrls << url.trimmed();
                }
            }
            continue;
        }
        // Has to follow the tests for known directives, which also start with "#".
        if (trimmed.startsWith(QLatin1Char('#')))
            continue; // other directives
        // A stream URL ends the entry.
        ++number;
        SourceEntry entry = havePending ? pending : SourceEntry();
        for (int &l : entry.line) {
            if (l == 0)
                l = lineNo;
        }
        if (!havePending)
            entry.at = lineNo;
        entry.record.text[ChannelRecord::url_stream] = trimmed;
        entry.line[ChannelRecord::url_stream] = lineNo;
        // An entry without a number takes its position among the URLs: the third one gets "3",
        // whatever numbers the first two brought along.
        if (entry.record.text[ChannelRecord::channel].isEmpty())
            entry.record.text[ChannelRecord::channel] = QString::number(number);
        if (entry.record.text[ChannelRecord::genre].isEmpty() && !group.isEmpty())
            entry.record.text[ChannelRecord::genre] = group;
        if (!options.isEmpty())
            entry.notes
                << QStringLiteral("player options not kept: %1").arg(options.join(QLatin1String(", ")));
        read.entries << entry;
        havePending = false;
        // A group and the options apply to one URL only; left in place they would spill over to
        // the next entry.
        group.clear();
        options.clear();
    }
    // The text ended while an #EXTINF was still waiting for its URL.
    if (havePending)
        read.skipped << SourceError{pending.at, QString(),
                                    QStringLiteral("#EXTINF without a stream URL after it")};
    return read;
}

// FileN and TitleN lines are first collected by their number N, because they may come in any
// order, and only then turned into entries.
SourceRead readPls(const QString &text)
{
    SourceRead read;
    struct Item
    {
        QString file, title;
        int fileLine = 0, titleLine = 0;
    };
    // Sorted by number, so File10 comes after File2 and entries follow the numbers, not the order
    // of the lines.
    QMap<qint64, Item> items;
    // At most nine digits, which toLongLong() can hold without overflow; a key with more does not
    // match and is passed over.
    static const QRegularExpression key(QStringLiteral("^(file|title)(\\d{1,9})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue; // "[playlist]", blank lines, comments
        const auto m = key.match(line.left(eq).trimmed());
        if (!m.hasMatch())
            continue; // NumberOfEntries, Version, LengthN
        Item &item = items[m.captured(2).toLongLong()];
        // Everything after the first "=", so a URL with "?id=1" in it stays whole.
        const QString value = line.mid(eq + 1);
        if (m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            item.file = value;
            item.fileLine = i + 1;
        } else {
            item.title = value;
            item.titleLine = i + 1;
        }
    }
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const Item &item = it.value();
        // Line numbers start at 1, so 0 means no FileN was seen. The single arg() fills both
        // places of "%1" in the message.
        if (item.fileLine == 0) {
            read.skipped << SourceError{item.titleLine, QString(),
                                        QStringLiteral("Title%1 without File%1").arg(it.key())};
            continue;
        }
        SourceEntry entry;
        entry.at = item.fileLine;
        entry.line.fill(item.fileLine);
        entry.record.text[ChannelRecord::url_stream] = item.file;
        // The number comes from the key, so gaps remain: File1 and File3 become channels 1 and 3.
        entry.record.text[ChannelRecord::channel] = QString::number(it.key());
        if (item.titleLine) {
            entry.record.text[ChannelRecord::station_name] = item.title;
            entry.line[ChannelRecord::station_name] = item.titleLine;
        }
        read.entries << entry;
    }
    return read;
}

// Takes an array of objects, or one object alone. Known keys are mapped to fields first; keys that
// bear a field's own name are applied last.
SourceRead readJson(const QByteArray &bytes)
{
    SourceRead read;
    // JSON gives no line numbers, so places are counted as records from 1.
    read.unit = QStringLiteral("record");
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull()) {
        read.ok = false;
        read.error = {
            1, QString(),
            QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset)};
        return read;
    }
    const QJsonArray array = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    // Counts objects, while at counts array elements. In an array of object, 5, object the last
    // one is record 3 but channel 2.
    int number = 0;
    read.entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const int at = int(i + 1);
        if (!array[i].isObject()) {
            read.skipped << SourceError{at, QString(), QStringLiteral("not an object")};
            continue;
        }
        const QJsonObject o = array[i].toObject();
        SourceEntry entry;
        entry.at = at;
        entry.line.fill(at);
        auto &t = entry.record.text;
        // url_resolved is preferred; url steps in when it is missing or blank.
        QString url = jsonText(o.value(QLatin1String("url_resolved")));
        if (url.trimmed().isEmpty())
            url = jsonText(o.value(QLatin1String("url")));
        t[ChannelRecord::url_stream] = url;
        t[ChannelRecord::station_name] = jsonText(o.value(QLatin1String("name")));
        t[ChannelRecord::url_www] = jsonText(o.value(QLatin1String("homepage")));
        QStringList tags;
        // Empty tags are dropped and the rest trimmed: "pop,, rock" becomes "pop, rock".
        for (const QString &tag : jsonText(o.value(QLatin1String("tags"))).split(QLatin1Char(','))) {
            if (!tag.trimmed().isEmpty())
                tags << tag.trimmed();
        }
        t[ChannelRecord::genre] = tags.join(QLatin1String(", "));
        QString country = jsonText(o.value(QLatin1String("country")));
        if (country.trimmed().isEmpty())
            country = jsonText(o.value(QLatin1String("countrycode")));
        t[ChannelRecord::location] = country;
        // Going through text accepts both 128 and "128", giving "128 kbps". Text that is no whole
        // number converts to 0 and leaves the field empty, as do 0 and negative values.
        const qint64 bitrate = jsonText(o.value(QLatin1String("bitrate"))).toLongLong();
        if (bitrate > 0)
            t[ChannelRecord::speed] = QStringLiteral("%1 kbps").arg(bitrate);
        const QString codec = jsonText(o.value(QLatin1String("codec")));
        if (codec.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0)
            t[ChannelRecord::stream_format] = codec;
        t[ChannelRecord::channel] = QString::number(++number);
        static const QStringList fieldNames = ChannelRecord::fieldNames();
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            const auto v = o.constFind(fieldNames[f]);
            // Presence alone decides: a key that is there with an empty or null value clears what
            // was set above, including the channel number.
            if (v != o.constEnd())
                t[f] = jsonText(*v);
        }
        read.entries << entry;
    }
    return read;
}

// Writes the header row readCsv needs, then one row per record with the fields in the same order,
// so the output can be read back in.
QString writeCsv(const QVector<ChannelRecord> &records)
{
    QString out = ChannelRecord::fieldNames().join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const ChannelRecord &r : records) {
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            if (f)
                out += QLatin1Char(',');
            // Only the first column can be mistaken for a comment, hence the f == 0.
            out += quoted(r.text[f], f == 0);
        }
        out += QLatin1Char('\n');
    }
    return out;
}
