#pragma once

#include "sitebuild.h"

#include <QString>

// The programme guide of a site build: the TV channels that get a built
// ZEZ.ivaz page get the guide page (guidepage.h) when a guide has programmes
// for them, the plain page otherwise.
//
// Once the lists are merged (SiteBuildOptions::beforePages) the guide reads,
// in order and each once, the description's [tv] guide values and the guide
// addresses the TV sources name in their M3U headers (url-tvg, x-tvg-url).
// An address on the site being built (http://ADDRESS/...) is read from the
// new version's own files, never fetched; "demo" first writes the demo guide
// (made-up programmes for the TV channels with a tvg-id, timed around the
// build) into the site as epg.xml and reads it from there. Other addresses
// are downloaded with the guide library's own cap (2 GiB) into a temporary
// folder of the output folder.
//
// A guide source that fails never fails the build: the lists are published,
// and a channel left without programmes keeps the guide data of the page the
// previous version served for it, if any. The report (options.say) gives
// how many channels got a guide, those that did not, every source that
// failed and the guide's messages.
//
// Installs its hooks in options (replacing beforePages and channelPage);
// now is the build's clock (seconds since the epoch).
void useProgrammeGuide(SiteBuildOptions &options, qint64 now);

// The name of the demo guide in the site.
inline QString demoGuideName()
{
    return QStringLiteral("epg.xml");
}
