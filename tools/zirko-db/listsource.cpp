#include "listsource.h"

#include <QHash>
#include <QRegularExpression>

QString SourceError::text() const
{
    QString s = QStringLiteral("line %1").arg(line);
    if (!field.isEmpty())
        s += QStringLiteral(", field %1").arg(field);
    return s + QStringLiteral(": ") + message;
}

namespace {

// One CSV row and the line it starts on.
struct CsvRow
{
    int line = 0;
    QStringList values;
};

bool splitCsv(const QString &text, QVector<CsvRow> &rows, SourceError &error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        // Comment and empty lines between rows.
        if (text[i] == QLatin1Char('#') || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            const bool comment = text[i] == QLatin1Char('#');
            if (comment) {
                while (i < n && text[i] != QLatin1Char('\n'))
                    ++i;
            }
            if (i < n && text[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && text[i] == QLatin1Char('\n'))
                ++i;
            ++line;
            continue;
        }
        CsvRow row;
        row.line = line;
        QString value;
        bool endOfRow = false;
        while (!endOfRow) {
            value.clear();
            if (i < n && text[i] == QLatin1Char('"')) {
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
                    if (text[i] == QLatin1Char('\n'))
                        ++line;
                    value += text[i++];
                }
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                    text[i] != QLatin1Char('\n')) {
                    error = {line, QString(), QStringLiteral("text after a closing quote")};
                    return false;
                }
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') &&
                       text[i] != QLatin1Char('\n')) {
                    if (text[i] == QLatin1Char('"')) {
                        error = {line, QString(), QStringLiteral("quote inside an unquoted value")};
                        return false;
                    }
                    value += text[i++];
                }
            }
            row.values << value;
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            endOfRow = true;
            if (i < n && text[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && text[i] == QLatin1Char('\n'))
                ++i;
            ++line;
        }
        rows << row;
    }
    return true;
}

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
    title = comma < 0 ? QString() : body.mid(comma + 1).trimmed().toString();
    static const QRegularExpression re(QStringLiteral("([A-Za-z0-9_-]+)=(\"([^\"]*)\"|([^\\s\"]*))"));
    auto it = re.globalMatch(head);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool isQuoted = m.captured(2).startsWith(QLatin1Char('"'));
        attributes.insert(m.captured(1), isQuoted ? m.captured(3) : m.captured(4));
    }
}

} // namespace

bool readCsv(const QString &text, QVector<SourceEntry> &entries, SourceError &error)
{
    QVector<CsvRow> rows;
    if (!splitCsv(text, rows, error))
        return false;
    if (rows.isEmpty()) {
        error = {1, QString(), QStringLiteral("no header row naming the fields")};
        return false;
    }
    const CsvRow &header = rows.first();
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
            error = {header.line, QString(),
                     QStringLiteral("unknown field \"%1\" in the header (fields: %2)")
                         .arg(trimmed, ChannelRecord::fieldNames().join(QLatin1String(", ")))};
            return false;
        }
        if (seen[field]) {
            error = {header.line, trimmed, QStringLiteral("named twice in the header")};
            return false;
        }
        seen[field] = true;
        fieldOf << field;
    }
    for (int r = 1; r < rows.size(); ++r) {
        const CsvRow &row = rows[r];
        if (row.values.size() != fieldOf.size()) {
            error = {row.line, QString(),
                     QStringLiteral("%1 values, but the header names %2 columns")
                         .arg(row.values.size())
                         .arg(fieldOf.size())};
            return false;
        }
        SourceEntry entry;
        entry.line.fill(row.line);
        for (int c = 0; c < fieldOf.size(); ++c) {
            if (fieldOf[c] >= 0)
                entry.record.text[fieldOf[c]] = row.values[c];
        }
        entries << entry;
    }
    return true;
}

bool readM3u(const QString &text, QVector<SourceEntry> &entries, SourceError &error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    SourceEntry pending;
    bool havePending = false;
    QString group;
    int number = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        const int lineNo = i + 1;
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1String("#EXTINF:"))) {
            pending = SourceEntry();
            havePending = true;
            QHash<QString, QString> attributes;
            QString title;
            parseExtinf(QStringView(trimmed).mid(8), attributes, title);
            pending.record.text[ChannelRecord::station_name] = title;
            pending.line[ChannelRecord::station_name] = lineNo;
            const auto set = [&](int field, const QString &value) {
                pending.record.text[field] = value;
                pending.line[field] = lineNo;
            };
            if (attributes.contains(QStringLiteral("tvg-chno")))
                set(ChannelRecord::channel, attributes.value(QStringLiteral("tvg-chno")));
            if (attributes.contains(QStringLiteral("group-title")))
                set(ChannelRecord::genre, attributes.value(QStringLiteral("group-title")));
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                const int field = ChannelRecord::fieldByName(it.key());
                if (field >= 0)
                    set(field, it.value());
            }
            continue;
        }
        if (trimmed.startsWith(QLatin1String("#EXTGRP:"))) {
            group = trimmed.mid(8).trimmed();
            if (havePending && pending.record.text[ChannelRecord::genre].isEmpty()) {
                pending.record.text[ChannelRecord::genre] = group;
                pending.line[ChannelRecord::genre] = lineNo;
            }
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('#')))
            continue; // #EXTM3U and other directives
        // A stream URL ends the entry.
        ++number;
        SourceEntry entry = havePending ? pending : SourceEntry();
        for (int &l : entry.line) {
            if (l == 0)
                l = lineNo;
        }
        entry.record.text[ChannelRecord::url_stream] = trimmed;
        entry.line[ChannelRecord::url_stream] = lineNo;
        if (entry.record.text[ChannelRecord::channel].isEmpty())
            entry.record.text[ChannelRecord::channel] = QString::number(number);
        if (entry.record.text[ChannelRecord::genre].isEmpty() && !group.isEmpty())
            entry.record.text[ChannelRecord::genre] = group;
        entries << entry;
        havePending = false;
        group.clear();
    }
    if (havePending) {
        error = {int(lines.size()), QString(), QStringLiteral("#EXTINF without a stream URL after it")};
        return false;
    }
    return true;
}

QString writeCsv(const QVector<ChannelRecord> &records)
{
    QString out = ChannelRecord::fieldNames().join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const ChannelRecord &r : records) {
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            if (f)
                out += QLatin1Char(',');
            out += quoted(r.text[f], f == 0);
        }
        out += QLatin1Char('\n');
    }
    return out;
}
