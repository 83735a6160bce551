#pragma once

#include "core/channelrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

// The readable forms of a channel list that zirko-db converts from and to.
// Every reader takes the source's bytes as they are (UTF-8, an optional byte
// order mark; bytes that are not UTF-8 read as U+FFFD), never fails on a
// single bad row (that row is reported in SourceRead::skipped) and refuses the
// whole source only where nothing after the fault can be trusted.
//
// CSV (RFC 4180; comma separated; fields with commas, quotes or line breaks in
// double quotes, a quote doubled): the first row names the fields by their
// record names ("url_stream", "p1", ..., "stream_format"), in any order and any
// subset; a missing field is empty. Columns whose name starts with '#' are
// notes and are not stored. Lines starting with '#' before a row are comments;
// empty lines are skipped. The values are the texts exactly as written. A
// header that names an unknown field or one field twice, and a quoted value
// that is never closed, refuse the source.
//
// M3U/M3U8 (also IPTV playlists): "#EXTINF:<duration> <attributes>,<title>"
// before each stream URL. The title becomes station_name (tvg-name when the
// title is empty), and a resolution in it such as "(720p)" moves to
// stream_format; tvg-chno (else the running number) gives channel,
// group-title or a "#EXTGRP:" line genre, tvg-country location; an attribute
// named like a record field sets that field. Player options ("#EXTVLCOPT:",
// "#KODIPROP:", user-agent and referrer attributes) cannot be kept in a list:
// they are noted on the entry and left out.
//
// PLS: "FileN=", "TitleN=" (keys in any case) give url_stream and
// station_name of entry N, N the channel; entries in the order of N.
//
// Station JSON (an array of objects, or one object, as public radio
// directories publish them): url_resolved, else url, to url_stream; name to
// station_name; homepage to url_www; tags ("a,b") to genre ("a, b"); country,
// else countrycode, to location; bitrate to speed ("128 kbps"); codec to
// stream_format; the running number to channel. A key named like a record
// field sets that field. JSON that does not parse refuses the source.

enum class SourceFormat { Csv, M3u, Pls, Json };

QString formatName(SourceFormat format);
std::optional<SourceFormat> formatByName(const QString &name);

// The form of a source by its content (JSON, "[playlist]", "#EXTM3U" or
// "#EXTINF", a first line that is a URL), else by the file name's suffix
// (.json, .pls, .m3u, .m3u8), else CSV.
SourceFormat detectFormat(const QByteArray &bytes, const QString &fileName);

// One channel read from a source, with the place each text came from.
struct SourceEntry
{
    ChannelRecord record;
    // Per field, the line (JSON: the record number) its text came from.
    std::array<int, ChannelRecord::kFieldCount> line{};
    // The line (JSON: the record number) of the entry as a whole.
    int at = 0;
    // Things the source says about this entry that a list cannot hold.
    QStringList notes;
    // The playlist's tvg-id of the channel (M3U), which programme guides use
    // to name it; empty where the source gives none.
    QString tvgId;
};

// A place in a source, the field (may be empty) and what is wrong there.
struct SourceError
{
    int line = 0;
    QString field;
    QString message;
    // "line 4, field genre: ..." (unit "record" for JSON).
    QString text(const QString &unit = QStringLiteral("line")) const;
};

struct SourceRead
{
    // False: the whole source is refused, for the reason in error.
    bool ok = true;
    SourceError error;
    QVector<SourceEntry> entries;
    // Rows the reader could not take; the other rows stand.
    QVector<SourceError> skipped;
    // "line", or "record" for JSON.
    QString unit = QStringLiteral("line");
    // The text was not all UTF-8; the bad bytes read as U+FFFD.
    bool notUtf8 = false;
    // Texts are exact (CSV) and are not cleaned of blanks and control characters.
    bool exactTexts = false;
    // The programme guide addresses an M3U header names (url-tvg, x-tvg-url;
    // each may hold several, separated by commas), in the order given.
    QStringList guideUrls;
};

SourceRead readSource(SourceFormat format, const QByteArray &bytes);
SourceRead readCsv(const QString &text);
SourceRead readM3u(const QString &text);
SourceRead readPls(const QString &text);
SourceRead readJson(const QByteArray &bytes);

// A CSV text with a header row of all field names and one row per record.
QString writeCsv(const QVector<ChannelRecord> &records);
