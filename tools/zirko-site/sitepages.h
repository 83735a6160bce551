#pragma once

#include "core/channelrecord.h"
#include "sitedescription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The pages zirko-site writes: a channel's ZEZ.ivaz page (400 x 390 in the
// program's ZEZ.ivaz panel), the ZEZ.ivaz help page and the welcome page.
// Every text that comes from a source or the description is HTML-escaped, so
// no source can put markup or script into a page.

// One channel as its page shows it, with what a programme guide needs to
// find it.
struct ChannelFields
{
    SiteKind kind = SiteKind::Radio;
    // The source's texts, cleaned of control characters and runs of blanks
    // but not fitted to the list's 50 bytes: the full station name, the
    // channel's web site as the source wrote it.
    ChannelRecord texts;
    // The playlist's tvg-id (M3U sources), or empty.
    QString tvgId;
    // The guide addresses the channel's source names in its header
    // (url-tvg, x-tvg-url).
    QStringList guideUrls;
    // The page's path in the site ("i/<id>.html") and its full address.
    QString pagePath;
    QString pageUrl;
};

// Writes one channel's ZEZ.ivaz page. The builder calls it for every channel
// that gets a built page, after every list is read and merged, so a writer
// that needs the whole list (a programme guide matching its channels) can be
// set up first in SiteBuildOptions::beforePages. The plain page below is the
// default; a guide library hooks in by passing its own writer in
// SiteBuildOptions::channelPage, falling back to plainChannelPage() for the
// channels it has nothing for (a TV channel's tvgId and guideUrls say which).
using ChannelPageWriter = std::function<QByteArray(const ChannelFields &)>;

// The channel's fields: station, channel, genre, location, stream format,
// speed and web site.
QByteArray plainChannelPage(const ChannelFields &channel);

// The page the START button of the ZEZ.ivaz panel shows before a channel
// is chosen.
QByteArray helpPage(const SiteDescription &site);

// The welcome page: the site's name and how many channels of each kind it has
// (a negative count: that kind has no list).
QByteArray welcomePage(const SiteDescription &site, const std::array<int, 3> &counts);

// text with & < > " ' written as entities.
QString htmlEscaped(const QString &text);
