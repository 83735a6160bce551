#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The demo site's guide: made up programmes for the demo TV channels, timed
// around the moment it is built so that the demo always has a programme on.

namespace guide {

struct DemoChannel
{
    QString id;    // the guide channel id (the playlist's tvg-id)
    QString name;  // its display name
    QString genre; // picks the kind of programme titles
};

// The channels of an IPTV M3U that carry a tvg-id, with their names (the
// text after the #EXTINF comma) and group-title as the genre.
QList<DemoChannel> demoChannelsFromM3u(const QByteArray &m3u);

// An XMLTV guide (UTF-8) for channels from one day before now to seven days
// after it: programmes of 30 to 90 minutes back to back, on half hours.
QByteArray demoGuide(const QList<DemoChannel> &channels, qint64 now);

} // namespace guide
