#pragma once

#include "guide.h"

#include <QByteArray>
#include <QString>

// A TV channel's ZEZ.ivaz page with its programme guide, for the ZEZ.ivaz
// panel's 400 x 390 browser.
//
// The page is one self-contained HTML file: no request to any host (no fonts,
// scripts or pictures from outside; a Content-Security-Policy allows only its
// own inline script and style). It carries the schedule as JSON in
// <script type="application/json" id="zirko-guide-data">, written with "<",
// ">", "&", U+2028 and U+2029 as \u escapes, so no text of a guide can end
// the script or the page. A small inline script reads it, puts every text in
// with textContent (never as markup), shows the programme on now (title,
// start and end, how far it has run as a bar, its description), the next
// ones and the rest of the day, in the viewer's local time zone, and moves on
// with timers as programmes end, without reloading or navigating. Once the
// last programme has ended the page shows the channel's fields and says that
// no guide data is left. "#now=<epoch seconds>" in the address sets the
// page's clock (it then runs on from there), for tests. The policy names the
// script by its hash: the page is to be served byte for byte as made.

namespace guide {

// The channel's fields as its list record holds them; each is HTML-escaped
// into the page, an empty one is left out.
struct PageFields
{
    QString station;
    QString channel;
    QString genre;
    QString location;
    QString format;
    QString speed;
    QString website;
};

// The page for a channel with guide data (a channel without any keeps its
// plain page: the builder decides). builtAt goes into the page's data.
QByteArray guidePage(const PageFields &fields, const Schedule &schedule, qint64 builtAt);

// The schedule a page made by guidePage() carries, for a build that keeps
// the previous build's guide where a source failed; empty when html carries
// none or it cannot be read.
Schedule scheduleFromPage(const QByteArray &html);

// The JSON of a schedule as the page embeds it (safe inside a <script>).
QByteArray scheduleJson(const Schedule &schedule, qint64 builtAt);

} // namespace guide
