/*
 * Turns the favourites, the recent channels and the alarm into JSON text and back, and keeps them
 * in memory between changes. Construction reads once: StoreFile hands the file's bytes to parse(),
 * and the members are filled only when the whole text is accepted. After that the changing methods
 * return true early where nothing would change; otherwise they edit the member first and then call
 * write(), which serializes all three members together. In both lists the stream text identifies a
 * channel, and it is matched exactly.
 */
#include "core/channelstore.h"

#include "core/urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// parse() demands this very number, so raising it makes every file written before count as damaged
// unless parse() learns to take the old one too.
constexpr int kVersion = 1;

// The writer and the readers share these keys. Changing the text of kFavourites, say, would make
// the list in an existing file look missing, so it would load as empty and be lost on the next
// write.
const QString kStream = QStringLiteral("stream");
const QString kInfoPage = QStringLiteral("infoPage");
const QString kName = QStringLiteral("name");
const QString kWebsite = QStringLiteral("website");
const QString kStation = QStringLiteral("station");
const QString kKind = QStringLiteral("kind");
const QString kFavourites = QStringLiteral("favourites");
const QString kRecent = QStringLiteral("recent");
const QString kAlarm = QStringLiteral("alarm");
const QString kTime = QStringLiteral("time");
const QString kChannel = QStringLiteral("channel");

QJsonObject toJson(const Channel &c)
{
    return QJsonObject{{kStream, c.stream},   {kInfoPage, c.infoPage}, {kName, c.name},
                       {kWebsite, c.website}, {kStation, c.station},   {kKind, channelKindName(c.kind)}};
}

QJsonArray toJson(const QList<Channel> &channels)
{
    QJsonArray array;
    for (const Channel &c : channels)
        array.append(toJson(c));
    return array;
}

// A text field: missing is empty, anything but a string is damage.
bool readText(const QJsonObject &o, const QString &key, QString *out)
{
    // Only an absent key counts as missing. A JSON null is a value that is not a string, so
    // "name": null fails the whole file.
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return true;
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

// Reads one entry for the lists and the alarm alike. One bad entry gives nothing, and the callers
// then reject the whole file instead of skipping the entry.
std::optional<Channel> readChannel(const QJsonValue &value, QString *why)
{
    if (!value.isObject()) {
        *why = QStringLiteral("a channel is not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    Channel c;
    if (!readText(o, kStream, &c.stream) || !readText(o, kInfoPage, &c.infoPage) ||
        !readText(o, kName, &c.name) || !readText(o, kWebsite, &c.website) ||
        !readText(o, kStation, &c.station)) {
        *why = QStringLiteral("a channel's field is not a text");
        return std::nullopt;
    }
    // addFavourite(), noteOnAir() and setAlarm() make the same test before storing. If one of them
    // let another stream in, the file it wrote would be refused here on the next start.
    if (!Urls::isStreamUrl(c.stream)) {
        *why = QStringLiteral("a channel has no valid stream");
        return std::nullopt;
    }
    const QJsonValue kind = o.value(kKind);
    if (!kind.isUndefined()) {
        // A kind of the wrong type takes the same path as an unknown name. When the key is absent,
        // c.kind keeps the default that Channel gives it.
        const auto k = kind.isString() ? channelKindFromName(kind.toString()) : std::nullopt;
        if (!k) {
            *why = QStringLiteral("a channel has an unknown kind");
            return std::nullopt;
        }
        c.kind = *k;
    }
    return c;
}

// A list of channels: missing is empty; a stream twice is kept once.
std::optional<QList<Channel>> readChannels(const QJsonObject &top, const QString &key, QString *why)
{
    const QJsonValue value = top.value(key);
    QList<Channel> channels;
    if (value.isUndefined())
        return channels;
    if (!value.isArray()) {
        *why = QStringLiteral("\"%1\" is not a list").arg(key);
        return std::nullopt;
    }
    for (const QJsonValue &v : value.toArray()) {
        const auto c = readChannel(v, why);
        if (!c)
            return std::nullopt;
        // Only the streams are compared, so a later entry with the same stream but another name is
        // dropped too.
        const bool seen = std::any_of(channels.cbegin(), channels.cend(),
                                      [&](const Channel &o) { return o.stream == c->stream; });
        if (!seen)
            channels.append(*c);
    }
    return channels;
}

qsizetype indexOf(const QList<Channel> &channels, const QString &stream)
{
    for (qsizetype i = 0; i < channels.size(); ++i)
        if (channels[i].stream == stream)
            return i;
    return -1;
}

} // namespace

QByteArray ChannelStore::serialize(const Lists &lists)
{
    const QJsonObject top{{QStringLiteral("version"), kVersion},
                          {kFavourites, toJson(lists.favourites)},
                          {kRecent, toJson(lists.recent)}};
    QJsonObject file = top;
    // The key is left out when no alarm is set, because parse() takes its absence as "no alarm"
    // and a null as damage. The time is written to the second, so milliseconds do not survive a
    // reload.
    if (lists.alarm)
        file.insert(kAlarm, QJsonObject{{kTime, lists.alarm->time.toString(QStringLiteral("hh:mm:ss"))},
                                        {kChannel, toJson(lists.alarm->channel)}});
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

std::optional<ChannelStore::Lists> ChannelStore::parse(const QByteArray &bytes, QString *why)
{
    QString reason;
    // A caller may pass null; pointing why at a local text lets every step below write its reason
    // without a test.
    if (!why)
        why = &reason;
    if (bytes.size() > kMaxFileSize) {
        *why = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
        return std::nullopt;
    }
    // Must come before the JSON parser, which reports an error for empty input and would turn a
    // blank file into a damaged one.
    if (bytes.trimmed().isEmpty())
        return Lists{};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject top = doc.object();
    const QJsonValue version = top.value(QStringLiteral("version"));
    // Compared as a double: 1 and 1.0 pass, while 1.5, the text "1" and a missing version do not.
    if (!version.isDouble() || version.toDouble() != kVersion) {
        *why = QStringLiteral("not version %1").arg(kVersion);
        return std::nullopt;
    }
    auto favourites = readChannels(top, kFavourites, why);
    // Skipped when the favourites failed, so *why keeps the first reason and the one test below
    // covers both lists.
    auto recent = favourites ? readChannels(top, kRecent, why) : std::nullopt;
    if (!recent)
        return std::nullopt;
    // Cut after readChannels() has dropped repeats, so the limit counts different streams. The
    // newest come first, so the tail that goes is the oldest.
    if (recent->size() > kRecentLimit)
        recent->resize(kRecentLimit);
    std::optional<Alarm> alarm;
    const QJsonValue a = top.value(kAlarm);
    if (!a.isUndefined()) {
        const QJsonValue t = a.toObject().value(kTime);
        // "07:30:00" matches here; "07:30" fails and is tried again with the shorter format,
        // giving the same time.
        QTime time = QTime::fromString(t.toString(), QStringLiteral("hh:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(t.toString(), QStringLiteral("hh:mm"));
        const auto channel = readChannel(a.toObject().value(kChannel), why);
        // If "alarm" is not an object, toObject() gives an empty one, so the reads above are
        // harmless and the case is caught here. This message replaces any reason readChannel()
        // left.
        if (!a.isObject() || !time.isValid() || !channel) {
            *why = QStringLiteral("\"alarm\" is not a time with a channel");
            return std::nullopt;
        }
        alarm = Alarm{time, *channel};
    }
    return Lists{std::move(*favourites), std::move(*recent), std::move(alarm)};
}

ChannelStore::ChannelStore(const QString &path) : m_file(path)
{
    read();
}

void ChannelStore::read()
{
    bool blank = true;
    const StoreFile::Loaded loaded =
        m_file.read(kMaxFileSize, [this, &blank](const QByteArray &bytes, QString *why) {
            const auto lists = parse(bytes, why);
            if (!lists)
                return false;
            // Reached only after a full parse, so a refused file leaves the members empty as
            // constructed.
            m_favourites = lists->favourites;
            m_recent = lists->recent;
            m_alarm = lists->alarm;
            blank = bytes.trimmed().isEmpty();
            return true;
        });
    switch (loaded) {
    case StoreFile::Loaded::Read:
        // A file of blanks is accepted by the callback as empty lists, so StoreFile alone cannot
        // tell it from a sound file; the flag does.
        m_loaded = blank ? Loaded::NoFile : Loaded::Channels;
        break;
    case StoreFile::Loaded::NoFile:
        m_loaded = Loaded::NoFile;
        break;
    case StoreFile::Loaded::MovedAside:
        m_loaded = Loaded::MovedAside;
        break;
    case StoreFile::Loaded::Failed:
        m_loaded = Loaded::Failed;
        break;
    }
}

bool ChannelStore::write()
{
    // The order must follow the fields of Lists: favourites and recent have the same type, so
    // swapping them would still compile.
    return m_file.write(serialize({m_favourites, m_recent, m_alarm}));
}

bool ChannelStore::isFavourite(const QString &stream) const
{
    return indexOf(m_favourites, stream) >= 0;
}

QString ChannelStore::favouriteCaption(bool favourite)
{
    return favourite ? QStringLiteral("REMOVE FROM FAVOURITES") : QStringLiteral("ADD TO FAVOURITES");
}

std::optional<Channel> ChannelStore::mostRecent() const
{
    if (m_recent.isEmpty())
        return std::nullopt;
    return m_recent.first();
}

std::optional<Channel> ChannelStore::nextFavourite(const QString &stream) const
{
    if (m_favourites.isEmpty())
        return std::nullopt;
    const qsizetype i = indexOf(m_favourites, stream);
    // With three favourites, index 2 gives (2 + 1) % 3 = 0, the first again. A single favourite is
    // its own successor.
    return i < 0 ? m_favourites.first() : m_favourites[(i + 1) % m_favourites.size()];
}

std::optional<Channel> ChannelStore::previousFavourite(const QString &stream) const
{
    if (m_favourites.isEmpty())
        return std::nullopt;
    const qsizetype n = m_favourites.size();
    const qsizetype i = indexOf(m_favourites, stream);
    // Adding n keeps the index from going negative: with three favourites, index 0 gives (0 + 3 -
    // 1) % 3 = 2, the last.
    return i < 0 ? m_favourites.first() : m_favourites[(i + n - 1) % n];
}

bool ChannelStore::addFavourite(const Channel &channel)
{
    if (!Urls::isStreamUrl(channel.stream))
        return true;
    // An equal entry needs no write. One with the same stream but other details is overwritten
    // where it stands, which keeps the user's order.
    const qsizetype i = indexOf(m_favourites, channel.stream);
    if (i >= 0 && m_favourites[i] == channel)
        return true;
    if (i >= 0)
        m_favourites[i] = channel;
    else
        m_favourites.append(channel);
    return write();
}

bool ChannelStore::removeFavourite(const QString &stream)
{
    const qsizetype i = indexOf(m_favourites, stream);
    if (i < 0)
        return true;
    m_favourites.removeAt(i);
    return write();
}

bool ChannelStore::toggleFavourite(const Channel &channel)
{
    // Decided by the stream alone, so a favourite is removed even when the other fields of channel
    // differ from the stored ones.
    return isFavourite(channel.stream) ? removeFavourite(channel.stream) : addFavourite(channel);
}

bool ChannelStore::moveFavourite(const QString &stream, int by)
{
    const qsizetype i = indexOf(m_favourites, stream);
    // Only the sign of by counts, so 5 also moves one place. An unknown stream has i = -1, and
    // moving down would give to = 0, a valid place; hence the separate test of i below.
    const qsizetype to = i + (by < 0 ? -1 : 1);
    if (i < 0 || by == 0 || to < 0 || to >= m_favourites.size())
        return true;
    m_favourites.move(i, to);
    return write();
}

bool ChannelStore::noteOnAir(const Channel &channel)
{
    if (!Urls::isStreamUrl(channel.stream))
        return true;
    // Spares a write when the same channel is reported again. If only its details changed, the
    // code below replaces the first entry with the new one.
    if (!m_recent.isEmpty() && m_recent.first() == channel)
        return true;
    // Taking out the older entry keeps each stream in the list once: with A, B, C stored, B on air
    // gives B, A, C.
    const qsizetype i = indexOf(m_recent, channel.stream);
    if (i >= 0)
        m_recent.removeAt(i);
    m_recent.prepend(channel);
    // The list held at most kRecentLimit entries before, so at most one, the oldest, falls off
    // here.
    if (m_recent.size() > kRecentLimit)
        m_recent.resize(kRecentLimit);
    return write();
}

bool ChannelStore::setAlarm(const std::optional<Alarm> &alarm)
{
    // An empty alarm skips these checks, since it means "clear".
    if (alarm && (!alarm->time.isValid() || !Urls::isStreamUrl(alarm->channel.stream)))
        return true;
    // Two empty optionals are equal, so clearing an alarm that is not set writes nothing.
    if (alarm == m_alarm)
        return true;
    m_alarm = alarm;
    return write();
}
