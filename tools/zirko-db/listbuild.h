#pragma once

#include "listsource.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <map>

// Turning what a source says into list records that fit: 50 Windows-1252
// bytes per field, short links for long URLs, and a count of every row that
// could not be made to fit and why.

namespace TextFit {

// Leading and trailing blanks, tabs, line breaks, control and format
// characters removed; inside, each run of them becomes one blank (format
// characters such as zero-width spaces go).
QString clean(const QString &text);

// Characters without a Windows-1252 byte replaced by a plain letter where one
// exists ("ő" gives "o", "Ł" "L", "ﬁ" "fi"). The rest stay; *changed says
// whether anything was replaced.
QString transliterate(const QString &text, bool *changed = nullptr);

// At most maxBytes characters: cut at a word boundary where one is near the
// end, ended with "…" (one Windows-1252 byte).
QString cut(const QString &text, int maxBytes = ChannelRecord::kMaxTextBytes);

} // namespace TextFit

// Short links: a URL too long for a field is stored as base + id, where id is
// the first characters of the base32 of the URL's SHA-256 (so a rebuild gives
// the same link), and the list server keeps a file under that name that sends
// the user on:
//   <id>.m3u   for a stream: a one-entry M3U playlist the player reads;
//   <id>.html  for a web page: a page that redirects the browser at once.
// Only network stream URLs (http, https, mms, rtsp, rtmp and their kin) get a
// stream link and only web sites (http, https, or no scheme, which means
// http) a page link: a link must never lead anywhere the program itself
// would refuse to go.
class ShortLinks
{
public:
    static constexpr int kIdChars = 10;

    // Why base cannot serve as a link base ("http://HOST[:PORT]/PATH/", short
    // enough to leave room for an id and ".html"), or empty when it can.
    static QString checkBase(const QString &base);

    explicit ShortLinks(const QString &base) : m_base(base) {}

    // The first chars characters of the base32 of target's SHA-256 (letters
    // and digits only): the id a link of target gets, also fit for other
    // names that must stay the same from one build to the next.
    static QString idOf(const QByteArray &target, int chars = kIdChars);

    // The link for url, or an empty string with *why set.
    QString streamLink(const QString &url, QString *why);
    QString pageLink(const QString &url, QString *why);

    // File name (relative to the links folder) and content of every link made.
    const std::map<QString, QByteArray> &files() const { return m_files; }

private:
    QString link(const QByteArray &target, const QString &suffix, const QByteArray &content);

    QString m_base;
    std::map<QString, QByteArray> m_files;
    QHash<QString, QByteArray> m_targetOfId; // id + suffix -> target, to notice a clash
};

struct BuildOptions
{
    bool truncate = false;               // cut long texts (never URLs) instead of skipping the row
    bool lossy = false;                  // "?" for characters without a byte instead of skipping the row
    QList<QPair<int, QString>> defaults; // field, value for fields left empty
    QString linkBase;                    // empty: no links; long URLs skip their row
};

// A row that was not written: where, which field, why (detail) and the
// category it is counted under.
struct SkippedRow
{
    SourceError where;
    QString reason;
};

struct BuildResult
{
    QByteArray list; // the records, 663 bytes each
    int rows = 0;
    // For each record written, in order: the index of its entry in the source.
    QVector<int> entryOfRow;
    QVector<SkippedRow> skipped;
    QMap<QString, int> skippedBy; // reason -> rows
    QVector<SourceError> notes;   // rows written, with something left out
    int transliterated = 0;       // texts with characters replaced by plain letters
    int replaced = 0;             // texts with characters replaced by "?"
    int cut = 0;                  // texts cut to 50 bytes
    std::map<QString, QByteArray> linkFiles;

    // "20 rows written, 3 links made, 2 rows skipped (1 duplicate stream, ...)".
    QString summary() const;
};

BuildResult buildList(const SourceRead &source, const BuildOptions &options);

// Writes every link file into dir (made when missing). A file that already
// holds the same bytes is left alone, so a rebuild touches only new links;
// others are written under a fresh temporary name beside theirs and renamed
// into place, so the server never sends half a file. False with *error set
// when a file cannot be written whole.
bool writeLinkFiles(const QString &dir, const std::map<QString, QByteArray> &files, QString *error);
