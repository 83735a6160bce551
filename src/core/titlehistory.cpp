/*
 * Keeps the heard titles in memory, newest first, and mirrors them to a JSON file through
 * StoreFile. The constructor fills the list by passing parse() to the file's read; noteTitle()
 * puts new entries in front and writes the whole list as serialize() gives it. Both directions
 * share kVersion and the key names, so a change to the written form needs its match in parse().
 */
#include "core/titlehistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kVersion = 1;
const QString kTitles = QStringLiteral("titles");
const QString kTime = QStringLiteral("time");
const QString kStation = QStringLiteral("station");
const QString kTitle = QStringLiteral("title");

// Cuts by the same measure parse() checks, so an entry shortened here is not refused for its
// length at the next start.
QString cut(const QString &text)
{
    return text.size() > TitleHistory::kMaxText ? text.left(TitleHistory::kMaxText) : text;
}

} // namespace

TitleHistory::TitleHistory(const QString &path) : m_file(path)
{
    // Read in the body because m_entries is constructed after m_file. When parse() refuses the
    // bytes, m_entries stays empty.
    m_file.read(kMaxFileSize, [this](const QByteArray &bytes, QString *why) {
        auto entries = parse(bytes, why);
        if (!entries)
            return false;
        m_entries = std::move(*entries);
        return true;
    });
}

bool TitleHistory::noteTitle(const QString &station, const QString &title, const QDateTime &time)
{
    const QString t = cut(title.trimmed());
    const QString s = cut(station);
    if (t.isEmpty())
        return true;
    // Only the station's newest entry counts: after A:x, B:y a second A:x is dropped, but after
    // A:x, A:z it is added again.
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.station != s)
            continue;
        if (e.title == t)
            return true;
        break;
    }
    // Whole seconds, as the file keeps them.
    const QDateTime utc = time.toUTC();
    // 16:40:07.350 becomes 16:40:07, so the entry in memory equals the one read back.
    m_entries.prepend(Entry{utc.addMSecs(-utc.time().msec()), s, t});
    if (m_entries.size() > kLimit)
        m_entries.resize(kLimit);
    return m_file.write(serialize(m_entries));
}

QString TitleHistory::menuText(const Entry &entry)
{
    const QString time = entry.time.toLocalTime().toString(QStringLiteral("hh:mm"));
    if (entry.station.isEmpty())
        return time + QLatin1Char(' ') + entry.title;
    return time + QLatin1Char(' ') + entry.title + QStringLiteral(" - ") + entry.station;
}

QByteArray TitleHistory::serialize(const QList<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &e : entries)
        array.append(QJsonObject{
            {kTime, e.time.toUTC().toString(Qt::ISODate)}, {kStation, e.station}, {kTitle, e.title}});
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), kVersion}, {kTitles, array}})
        .toJson(QJsonDocument::Indented);
}

std::optional<QList<TitleHistory::Entry>> TitleHistory::parse(const QByteArray &bytes, QString *why)
{
    QString reason;
    if (!why)
        why = &reason;
    QList<Entry> entries;
    // A blank file is an empty history, not a damaged one, so it is not moved aside.
    if (bytes.trimmed().isEmpty())
        return entries;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(QStringLiteral("version")) != QJsonValue(kVersion)) {
        *why = QStringLiteral("not a version %1 object").arg(kVersion);
        return std::nullopt;
    }
    const QJsonValue list = top.value(kTitles);
    if (!list.isUndefined() && !list.isArray()) {
        *why = QStringLiteral("\"titles\" is not a list");
        return std::nullopt;
    }
    for (const QJsonValue &v : list.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue station = o.value(kStation);
        const QDateTime time = QDateTime::fromString(o.value(kTime).toString(), Qt::ISODate);
        const QString title = o.value(kTitle).toString();
        // One bad entry refuses the whole file. With two good entries before it, the reason names
        // entry 3.
        if (!v.isObject() || !time.isValid() || title.isEmpty() || title.size() > kMaxText ||
            !(station.isUndefined() || station.isString()) || station.toString().size() > kMaxText) {
            *why = QStringLiteral("entry %1 is not a title with its time").arg(entries.size() + 1);
            return std::nullopt;
        }
        entries.append(Entry{time.toUTC(), station.toString(), title});
    }
    // The file's order is taken as newest first; times are not compared.
    if (entries.size() > kLimit)
        entries.resize(kLimit);
    return entries;
}
