#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

// One record of a channel list file ("db_radio_net.db" and its kin).
//
// A list file is a plain run of 663-byte records with no header or trailer.
// A record is 13 fields of 51 bytes each: a length byte L, then L bytes of
// Windows-1252 text, then 50 - L bytes that mean nothing. A length byte above
// 50 is read as 50, so a text never runs into the next field.
//
// This header uses Qt Core only, so the list tool builds without the GUI.
struct ChannelRecord
{
    // The fields in file order; the value is also the list column.
    enum Field {
        url_stream,
        p1,
        p2,
        p3,
        p4,
        url_net_info,
        channel,
        url_www,
        station_name,
        genre,
        location,
        speed,
        stream_format,
    };

    static constexpr int kFieldCount = 13;
    static constexpr int kFieldBytes = 51;
    static constexpr int kMaxTextBytes = 50;
    static constexpr int kBytes = kFieldCount * kFieldBytes; // 663

    static constexpr int offset(int field) { return field * kFieldBytes; }

    // "url_stream", "p1", ..., "stream_format".
    static QString fieldName(int field);
    // The field of a name, or -1.
    static int fieldByName(const QString &name);
    static QStringList fieldNames();

    // The length of field `field` of the record at `record` (kBytes readable),
    // cut to kMaxTextBytes.
    static int textLength(const char *record, int field)
    {
        const int n = static_cast<unsigned char>(record[offset(field)]);
        return n > kMaxTextBytes ? kMaxTextBytes : n;
    }
    static const char *textStart(const char *record, int field) { return record + offset(field) + 1; }

    // The texts of one record, decoded from Windows-1252.
    static ChannelRecord decode(const char *record);

    // The 663 bytes of this record; unused bytes are zero. Every text must be
    // representable in Windows-1252 and at most kMaxTextBytes long (see check()).
    QByteArray encode() const;

    // Why text cannot be stored in a field, or an empty string when it can.
    static QString check(const QString &text);

    std::array<QString, kFieldCount> text;
};
