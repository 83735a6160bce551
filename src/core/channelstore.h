#pragma once

#include "core/channel.h"
#include "core/storefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// The user's favourite channels (in the user's order) and the channels played
// last (the newest first, ten at the most), each kept whole so that it plays
// again without a channel list. They live in "channels.json" in the working
// folder:
//
//   {
//     "version": 1,
//     "favourites": [ <channel>, ... ],
//     "recent": [ <channel>, ... ],
//     "alarm": { "time": "07:30", "channel": <channel> }
//   }
//   <channel> = { "stream": "http://...", "name": "...", "station": "...",
//                 "website": "...", "infoPage": "...", "kind": "radio" }
//
// "stream" is required and must be a network stream (Urls::isStreamUrl);
// the other texts may be missing (empty); "kind" is "radio", "tv" or
// "webcam" and may be missing ("radio"). Names the program does not know are
// passed over (and not written back). "alarm" is the wake-up alarm, set
// while it is there (a version 1 reader that does not know it passes it
// over); its time is a time of day, "hh:mm" or "hh:mm:ss".
//
// Reading is strict: the file is written only by the program, so anything
// else in it means it was damaged or written by a newer version, and keeping
// the sound entries while dropping the rest would lose the others on the next
// write. A file that is not such JSON as a whole (not JSON, another version, a
// wrong type anywhere, an unknown kind, an entry without a valid stream, over
// kMaxFileSize bytes) gives an empty store, and the file is renamed to
// "channels.json.bad" (replacing an older one) before anything is written. A
// stream twice in a list is kept once (the first); more than kRecentLimit
// recent channels are cut to the newest ones. A missing or empty file (or
// blanks alone) gives an empty store.
//
// A file that cannot be read (no permission, a folder in its place) or that
// cannot be moved aside also gives an empty store, and the store then never
// writes, so the file stays as it is; errorString() says why.
//
// Each change writes the whole file at once, atomically (QSaveFile: a crash or
// a full disk leaves the old file). The change is kept in memory even when the
// write fails; the next change writes it again.
//
// A plain object for one thread (the GUI's); no signals, no event loop.
class ChannelStore
{
public:
    static constexpr int kRecentLimit = 10;
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // What the constructor found.
    enum class Loaded {
        Channels,   // a sound file (perhaps with no channel in it)
        NoFile,     // no file, an empty one or blanks alone
        MovedAside, // a damaged file, now "<path>.bad"
        Failed      // unreadable, or damaged and not moved aside: nothing is written
    };

    // "channels.json" in the working folder (the current directory).
    static QString defaultPath() { return QStringLiteral("channels.json"); }

    // Reads the store from path (see above); never throws.
    explicit ChannelStore(const QString &path = defaultPath());

    QString path() const { return m_file.path(); }
    Loaded loaded() const { return m_loaded; }
    // The last problem in the user's words ("Cannot write channels.json: ..."),
    // empty when reading and the last write went well.
    QString errorString() const { return m_file.errorString(); }

    const QList<Channel> &favourites() const { return m_favourites; }
    const QList<Channel> &recent() const { return m_recent; }

    // The wake-up alarm: the time of day it rings at and its channel.
    struct Alarm
    {
        QTime time;
        Channel channel;
        bool operator==(const Alarm &o) const = default;
    };
    const std::optional<Alarm> &alarm() const { return m_alarm; }
    // Sets (or, with nothing, clears) the alarm; one without a valid time or
    // network stream is passed over (true, no change).
    bool setAlarm(const std::optional<Alarm> &alarm);

    bool isFavourite(const QString &stream) const;
    // The caption of a menu item that toggles a channel (toggleFavourite):
    // "REMOVE FROM FAVOURITES" for a favourite, "ADD TO FAVOURITES" otherwise.
    static QString favouriteCaption(bool favourite);
    // The channel on air last, if any.
    std::optional<Channel> mostRecent() const;
    // The favourite after (before) the one with this stream, wrapping around
    // at the ends; the first favourite when stream is no favourite (nothing
    // on air, or a channel from a list); nothing without favourites.
    std::optional<Channel> nextFavourite(const QString &stream) const;
    std::optional<Channel> previousFavourite(const QString &stream) const;

    // The changes. Each writes the file when it changes something and
    // returns false when that write fails (errorString() says why). A channel
    // whose stream is no network stream is passed over (true, no change).

    // Appends a favourite; one with the same stream is replaced in its place.
    bool addFavourite(const Channel &channel);
    bool removeFavourite(const QString &stream);
    // Removes the favourite with the channel's stream, or appends the channel
    // when it is none: what a favourite menu item does.
    bool toggleFavourite(const Channel &channel);
    // Moves the favourite one place up (by -1) or down (by +1); at the end
    // of the list nothing moves.
    bool moveFavourite(const QString &stream, int by);
    // A channel went on air: it becomes the first recent channel (an older
    // entry with its stream goes), and the oldest beyond kRecentLimit drop.
    bool noteOnAir(const Channel &channel);

    // The file format alone, for tests and tools. parse() gives nothing for a
    // damaged file and says why in *why.
    struct Lists
    {
        QList<Channel> favourites;
        QList<Channel> recent;
        std::optional<Alarm> alarm;
    };
    static QByteArray serialize(const Lists &lists);
    static std::optional<Lists> parse(const QByteArray &bytes, QString *why);

private:
    void read();
    bool write();

    StoreFile m_file;
    Loaded m_loaded = Loaded::NoFile;
    QList<Channel> m_favourites;
    QList<Channel> m_recent;
    std::optional<Alarm> m_alarm;
};
