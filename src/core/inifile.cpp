/*
 * Finds one key in INI text with a single forward scan that stops at the first hit, so no table of
 * the contents is built. readString calls value, which loads the whole file and hands its bytes to
 * valueIn, where the parsing is done. Names are compared as bytes, with the wanted ones encoded to
 * match the file, and only the value found is decoded.
 */
#include "core/inifile.h"

#include "core/ansi.h"

#include <QFile>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool equalsNoCase(QByteArrayView a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded, so bytes of accented letters must match exactly in either encoding.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Names are compared in the file's own encoding.
QByteArray nameBytes(const QString &name, bool utf8)
{
    return utf8 ? name.toUtf8() : Ansi::encode(name);
}

} // namespace

namespace IniFile {

std::optional<QString> valueIn(QByteArrayView data, const QString &section, const QString &key)
{
    bool utf8 = false;
    if (data.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        utf8 = true;
        data = data.sliced(3);
    }
    const QByteArray wantSection = nameBytes(section.trimmed(), utf8);
    const QByteArray wantKey = nameBytes(key.trimmed(), utf8);

    enum { Before, Inside, After } where = Before;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n && where != After) {
        qsizetype end = pos;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArrayView line = trimmed(data.sliced(pos, end - pos));
        pos = end;
        // Testing CR before LF takes CR LF as one line end, while either byte alone also ends a
        // line.
        if (pos < n && data[pos] == '\r')
            ++pos;
        if (pos < n && data[pos] == '\n')
            ++pos;

        if (line.isEmpty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The last bracket closes the name: "[a]b] x" opens section "a]b". As line[0] is '[',
            // close is at least 1 and the length below cannot be negative.
            const qsizetype close = line.lastIndexOf(']');
            if (close < 0)
                continue;
            const bool match = equalsNoCase(trimmed(line.sliced(1, close - 1)), wantSection);
            if (where == Inside)
                where = After; // only the first matching section counts
            else if (match)
                where = Inside;
            continue;
        }
        if (where != Inside)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || !equalsNoCase(trimmed(line.first(eq)), wantKey))
            continue;
        QByteArrayView v = line.sliced(eq + 1);
        // Cut before trimming, so blanks ahead of the NUL go too and the quote test sees the
        // value's real last character.
        const qsizetype nul = v.indexOf('\0');
        if (nul >= 0)
            v = trimmed(v.first(nul));
        else
            v = trimmed(v);
        // The size test keeps a lone quote from matching itself. Blanks inside the quotes survive,
        // as trimming came first.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v[v.size() - 1] == v[0])
            v = v.sliced(1, v.size() - 2);
        QString text = utf8 ? QString::fromUtf8(v) : Ansi::decode(v);
        if (text.size() > kMaxValueLength)
            text.truncate(kMaxValueLength);
        return text;
    }
    return std::nullopt;
}

std::optional<QString> value(const QString &path, const QString &section, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.readAll();
    return valueIn(data, section, key);
}

QString readString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    // The default stands in only for an absent value; "key=" yields an empty string.
    return value(path, section, key).value_or(def);
}

} // namespace IniFile
