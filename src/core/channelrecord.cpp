/*
 * Converts between the fixed byte layout of a record and its texts, and between field numbers and
 * names. encode() shortens what does not fit without reporting it, so check() is the call that
 * tells beforehand whether a text survives.
 */
#include "core/channelrecord.h"

#include "core/ansi.h"

#include <cstring>

namespace {
// Indexed by Field value, so the order must follow that enum.
const char *const kNames[ChannelRecord::kFieldCount] = {
    "url_stream", "p1",           "p2",    "p3",       "p4",    "url_net_info",  "channel",
    "url_www",    "station_name", "genre", "location", "speed", "stream_format",
};
} // namespace

QString ChannelRecord::fieldName(int field)
{
    if (field < 0 || field >= kFieldCount)
        return QString();
    return QString::fromLatin1(kNames[field]);
}

int ChannelRecord::fieldByName(const QString &name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (name == QLatin1String(kNames[i]))
            return i;
    }
    return -1;
}

QStringList ChannelRecord::fieldNames()
{
    QStringList names;
    for (int i = 0; i < kFieldCount; ++i)
        names << QString::fromLatin1(kNames[i]);
    return names;
}

ChannelRecord ChannelRecord::decode(const char *record)
{
    ChannelRecord r;
    for (int f = 0; f < kFieldCount; ++f)
        r.text[f] = Ansi::decode(QByteArrayView(textStart(record, f), textLength(record, f)));
    return r;
}

QByteArray ChannelRecord::encode() const
{
    QByteArray out(kBytes, '\0');
    for (int f = 0; f < kFieldCount; ++f) {
        // The cut keeps the length byte and text within the field's 51 bytes: field 8 has its
        // length at 408 and text in 409..458.
        const QByteArray bytes = Ansi::encode(text[f]).left(kMaxTextBytes);
        out[offset(f)] = char(bytes.size());
        std::memcpy(out.data() + offset(f) + 1, bytes.constData(), size_t(bytes.size()));
    }
    return out;
}

QString ChannelRecord::check(const QString &text)
{
    for (char32_t c : text.toUcs4()) {
        // Going by code point makes a surrogate pair one value above 0xFFFF, rejected before the
        // cast to char16_t could truncate it.
        if (c > 0xFFFF || !Ansi::representable(QString(QChar(char16_t(c)))))
            return QStringLiteral("character U+%1 has no Windows-1252 byte")
                .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    // Each character left is one byte, so size() counts bytes.
    if (text.size() > kMaxTextBytes)
        return QStringLiteral("%1 bytes, more than %2").arg(text.size()).arg(kMaxTextBytes);
    return QString();
}
