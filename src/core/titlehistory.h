#pragma once

#include "core/storefile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The now-playing titles the user heard, the newest first, kLimit at the
// most, kept in "titles.json" in the working folder beside channels.json:
//
//   {
//     "version": 1,
//     "titles": [ { "time": "2027-01-03T16:40:00Z", "station": "...", "title": "..." }, ... ]
//   }
//
// "time" is UTC in ISO 8601; "title" is required and not empty; "station" may
// be missing (empty). Names the program does not know are passed over.
// Reading follows the channel store's rules (core/storefile.h): a file that is
// not such JSON as a whole is moved aside to "titles.json.bad" and the history
// starts empty; an unreadable one leaves the history empty and is never
// written. More than kLimit entries are cut to the newest.
//
// A stream repeats its title (ICY metadata comes again every few seconds, and
// again after a reconnect): a title equal to the newest entry of the same
// station is kept once.
//
// Each change writes the whole file at once, atomically. A plain object for
// one thread (the GUI's); no signals.
class TitleHistory
{
public:
    static constexpr int kLimit = 500;
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    // The longest title or station name kept, in characters (longer ones are
    // cut), so a hostile stream cannot grow the file past kMaxFileSize.
    static constexpr int kMaxText = 1024;

    struct Entry
    {
        QDateTime time; // UTC
        QString station;
        QString title;
        bool operator==(const Entry &o) const = default;
    };

    static QString defaultPath() { return QStringLiteral("titles.json"); }

    // Reads the history from path; never throws.
    explicit TitleHistory(const QString &path = defaultPath());

    StoreFile::Loaded loaded() const { return m_file.loaded(); }
    // The last problem in the user's words, empty when all went well.
    QString errorString() const { return m_file.errorString(); }

    // The newest first.
    const QList<Entry> &entries() const { return m_entries; }

    // A title heard on station at time; false when the write fails (the
    // entry is kept in memory all the same). An empty title, or the newest
    // entry's title of the same station again, changes nothing (true).
    bool noteTitle(const QString &station, const QString &title,
                   const QDateTime &time = QDateTime::currentDateTimeUtc());

    // "hh:mm title - station" in local time, as the tray menu shows it.
    static QString menuText(const Entry &entry);

    static QByteArray serialize(const QList<Entry> &entries);
    static std::optional<QList<Entry>> parse(const QByteArray &bytes, QString *why);

private:
    StoreFile m_file;
    QList<Entry> m_entries;
};
