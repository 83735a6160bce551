#pragma once

// Channel list files for the directory tests, built byte by byte so a test can
// also make records that the list tool would refuse.

#include "core/channelrecord.h"
#include "support/files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace ListFixture {

// One record with the given texts (fields in file order; missing ones empty).
inline QByteArray record(const QStringList &texts)
{
    ChannelRecord r;
    for (int f = 0; f < ChannelRecord::kFieldCount && f < texts.size(); ++f)
        r.text[f] = texts[f];
    return r.encode();
}

// A record whose five handed-over fields and the labels' fields carry tag.
inline QByteArray channel(const QString &tag, const QString &speed = QString())
{
    QStringList t;
    for (int f = 0; f < ChannelRecord::kFieldCount; ++f)
        t << QString();
    t[ChannelRecord::url_stream] = QStringLiteral("http://streams.test/%1.mp3").arg(tag);
    t[ChannelRecord::url_net_info] = QStringLiteral("http://info.test/%1.html").arg(tag);
    t[ChannelRecord::channel] = QStringLiteral("ch-%1").arg(tag);
    t[ChannelRecord::url_www] = QStringLiteral("http://www.test/%1").arg(tag);
    t[ChannelRecord::station_name] = QStringLiteral("Station %1").arg(tag);
    t[ChannelRecord::genre] = QStringLiteral("Genre %1").arg(tag);
    t[ChannelRecord::location] = QStringLiteral("Town %1").arg(tag);
    t[ChannelRecord::speed] = speed.isEmpty() ? QStringLiteral("128 kbps") : speed;
    t[ChannelRecord::stream_format] = QStringLiteral("MP3 %1").arg(tag);
    return record(t);
}

} // namespace ListFixture
