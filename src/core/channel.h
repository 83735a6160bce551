#pragma once

#include <QString>

#include <optional>

// Which directory a channel comes from: it decides the player's look (a radio
// keeps the picture area dark) and where a recording may come from.
enum class ChannelKind { Radio, Tv, Webcam };

// One channel as the program passes it around: what a directory window hands
// to the player, what the player keeps while it plays, and what the channel
// store saves. The texts are used as given (an empty web site or page stays
// empty). A plain value; any thread.
struct Channel
{
    QString stream;   // what the player plays
    QString infoPage; // its ZEZ.ivaz page
    QString name;     // the channel line
    QString website;  // opened by WEBSITE
    QString station;  // the station's name: tray hint, IM status, tray STOP item
    ChannelKind kind = ChannelKind::Radio;

    friend bool operator==(const Channel &, const Channel &) = default;
};

// The kind's name in stored files: "radio", "tv", "webcam".
inline QString channelKindName(ChannelKind kind)
{
    switch (kind) {
    case ChannelKind::Radio:
        return QStringLiteral("radio");
    case ChannelKind::Tv:
        return QStringLiteral("tv");
    case ChannelKind::Webcam:
        return QStringLiteral("webcam");
    }
    return QStringLiteral("radio");
}

// The kind named by channelKindName(); nothing for any other text.
inline std::optional<ChannelKind> channelKindFromName(QStringView name)
{
    if (name == u"radio")
        return ChannelKind::Radio;
    if (name == u"tv")
        return ChannelKind::Tv;
    if (name == u"webcam")
        return ChannelKind::Webcam;
    return std::nullopt;
}
