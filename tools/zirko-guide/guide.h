#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

// The programme guide: XMLTV guides read into a schedule per TV channel of a
// site, for the channels' ZEZ.ivaz pages (guidepage.h). Qt Core and zlib only,
// no widget; everything here runs on the calling thread, except that reading
// a guide decompresses on a second thread of its own while the calling thread
// parses.
//
// How a site build uses it:
//   GuideSet guides(tvChannels, mappingSection, now);
//   for each guide source: guides.readSource(pathOrUrl, tempDir)  (or
//       guides.read(input, name) on any GuideInput; an M3U header names
//       guides through guideUrlsFromM3uHeader())
//   guides.finish();
//   for each TV channel i: guides.schedule(i) empty -> keep the plain page, or
//       when guides.failedSources() is not empty take the previous build's
//       schedule back with scheduleFromPage(previous page) and
//       guides.keepPrevious(i, ...);
//       else write guidePage(fields, guides.schedule(i), now).
//   report guides.matchedCount(), guides.unmatched(), guides.messages().
//
// Times are seconds since the epoch (UTC) throughout. Texts are UTF-8.

namespace guide {

// One programme of a channel: [start, stop) with its texts (valid UTF-8, at
// most kTitleCap and kDescCap bytes; a longer text is cut and ends with "…").
struct Programme
{
    qint64 start = 0;
    qint64 stop = 0;
    std::string title;
    std::string desc;
};
using Schedule = std::vector<Programme>;

constexpr int kTitleCap = 4 * 1024;
constexpr int kDescCap = 16 * 1024;
// The window kept around a build's time: from one day before it to seven days
// after it. A programme that ends before the window or starts after it is
// dropped; one that overlaps its edge is kept whole.
constexpr qint64 kWindowBefore = 24 * 3600;
constexpr qint64 kWindowAfter = 7 * 24 * 3600;
// At most this many messages per source; the rest are counted in one line.
constexpr int kMessageCap = 40;

// A TV channel of the site's list, as the guide matches it.
struct ListChannel
{
    QString tvgId; // the playlist's tvg-id, may be empty
    QString name;  // the channel's name as the list shows it
};

// The folded form used to match names: case-folded, accents dropped,
// punctuation and blanks removed, a trailing quality tag ("(720p)", "HD",
// "FHD", "4K", "[1080i]", ...) dropped. "Aurora TV (720p)" and "aurora-tv"
// give the same key.
QString normaliseName(const QString &name);

// An XMLTV time, "YYYYMMDDhhmmss +hhmm"; seconds, minutes and the offset may
// be left out ("YYYYMMDDhhmm", "YYYYMMDDhh"); the offset may also be "+hh:mm",
// "Z", "UTC" or "GMT". No offset means UTC. Returns false for an impossible
// date or time (month 13, 30 February, 25 o'clock) or an offset it cannot read
// (a zone name, more than 14 hours); *error then says which.
bool parseXmltvTime(std::string_view text, qint64 *epoch, const char **error = nullptr);

// A source of bytes, pulled: fills up to size bytes and returns how many it
// gave, 0 at the end, -1 on a read error (errorText() then says why).
class GuideInput
{
public:
    virtual ~GuideInput() = default;
    virtual qint64 read(char *data, qint64 size) = 0;
    virtual QString errorText() const { return {}; }
};

// A file (plain or gzip, told apart by its first bytes, not its name). Never
// null; a file that cannot be opened reads as an error.
std::unique_ptr<GuideInput> openGuideFile(const QString &path);
// Any open QIODevice, read as it is (wrap it in gunzipInput() for gzip, or use
// sniffedInput() to tell). The device must outlive the input.
std::unique_ptr<GuideInput> deviceInput(QIODevice *device);
// Decompresses gzip from inner (several members in a row are one stream). A
// stream cut short reads as an error ("the gzip data ends early") after the
// bytes that could be decompressed.
std::unique_ptr<GuideInput> gunzipInput(std::unique_ptr<GuideInput> inner);
// inner as it is, or through gunzipInput() when it starts with the gzip magic.
std::unique_ptr<GuideInput> sniffedInput(std::unique_ptr<GuideInput> inner);

// Guide downloads: http and https only (redirects too, at most 5), to path
// through a temporary file beside it that is renamed into place only when the
// whole body came. Fails when the body would pass maxBytes, when it cannot
// connect within 15 s, or when fewer than 1024 bytes a second arrive over any
// 60 s. Blocks the calling thread (any thread, no event loop needed). Larger
// than the lists' cap: one country's week runs to hundreds of megabytes.
constexpr qint64 kGuideDownloadCap = 2LL << 30;
bool downloadGuide(const QString &url, const QString &path, QString *error,
                   qint64 maxBytes = kGuideDownloadCap);

// The guide addresses an IPTV M3U names in its #EXTM3U header (url-tvg and
// x-tvg-url, each possibly a comma-separated list), in order, without
// repeats. Empty when there is none.
QStringList guideUrlsFromM3uHeader(const QByteArray &m3u);

// What an IPTV M3U says of each stream for the guide: its address (the line
// after "#EXTINF"), tvg-id, tvg-name, group-title and title (the text after
// the #EXTINF comma), in playlist order. A builder whose list records lost
// the tvg-id finds a record's entry by its stream address.
struct M3uEntry
{
    QString url;
    QString tvgId;
    QString tvgName;
    QString group;
    QString title;
};
QList<M3uEntry> m3uEntries(const QByteArray &m3u);

// The guides of one site build. Each read() goes through a guide once, front
// to back; it keeps only programmes of matched channels within the window,
// so its memory grows with what it keeps, never with the guide.
//
// Matching a guide channel (an XMLTV <channel id=...>, or the channel
// attribute of a <programme>) to a list channel, strongest first:
//   1. the mapping: guide channel id -> list channel (its tvg-id or its name,
//      compared by normaliseName);
//   2. the guide channel id equal to the list channel's tvg-id (case ignored);
//   3. one of the guide channel's display names equal, by normaliseName, to
//      the list channel's name.
// Each list channel takes its programmes from one guide channel: the first
// one that matched it, unless a stronger match comes later in the same guide
// (its programmes replace the weaker one's). A channel that got programmes
// from one source is not filled again by a later source.
class GuideSet
{
public:
    GuideSet(QList<ListChannel> channels, QHash<QString, QString> mapping, qint64 now);
    ~GuideSet();

    // Reads one guide; sourceName names it in messages. Damage is skipped or
    // cut with a message; the programmes read up to it are kept. Returns false
    // when the source failed: it could not be read to its end (a read error,
    // a gzip stream cut short) or held no guide at all (no <tv> element).
    bool read(GuideInput &input, const QString &sourceName);

    // Reads a guide as a site description names it: a file path, or an http
    // or https address, first fetched with downloadGuide() into a file in
    // tempDir (an existing folder; the file is removed afterwards). A failed
    // download is a failed source with downloadGuide()'s message. Returns as
    // read() does.
    bool readSource(const QString &source, const QString &tempDir, qint64 maxBytes = kGuideDownloadCap);

    // The sources whose read() or readSource() failed, in order.
    const QStringList &failedSources() const;

    // Puts a previous build's schedule for channel index in place of the
    // (empty) one read, cut to this build's window; returns whether anything
    // of it is left. Call after finish().
    bool keepPrevious(int index, const Schedule &previous);

    // Sorts every channel's programmes and settles them, in this order:
    //   - by start; of programmes with the same start the first read stays;
    //   - a stop missing, or not after the start: the next programme's start
    //     ends it (the last one ends an hour after it started);
    //   - overlaps: a programme's start cuts the end of the one before it;
    //   - programmes outside the window are dropped.
    void finish();

    int channelCount() const;
    const Schedule &schedule(int index) const;
    // TV channels with at least one programme, and the names of those without.
    int matchedCount() const;
    QStringList unmatched() const;
    // Everything worth a line in the build's report, each naming its source.
    const QStringList &messages() const;

    qint64 now() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace guide
