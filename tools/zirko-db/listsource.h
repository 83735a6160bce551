#pragma once

#include "directories/channelrecord.h"

#include <QString>
#include <QVector>
#include <array>

// The readable forms of a channel list that zirko-db converts from and to.
//
// CSV (RFC 4180; UTF-8, an optional byte order mark; comma separated; fields
// with commas, quotes or line breaks in double quotes, a quote doubled): the
// first row names the fields by their record names ("url_stream", "p1", ...,
// "stream_format"), in any order and any subset; a missing field is empty.
// Columns whose name starts with '#' are notes and are not stored. Lines
// starting with '#' before a row are comments; empty lines are skipped.
//
// M3U/M3U8: "#EXTINF:<duration> <attributes>,<title>" before each stream URL.
// The title becomes station_name; the attribute tvg-chno (else the running
// number) channel; group-title or a "#EXTGRP:" line genre; an attribute named
// like a record field sets that field.

// One channel read from a source, with the line each text came from.
struct SourceEntry
{
    ChannelRecord record;
    std::array<int, ChannelRecord::kFieldCount> line{};
};

// A reason to refuse a source: its line, the field (may be empty) and what is wrong.
struct SourceError
{
    int line = 0;
    QString field;
    QString message;
    QString text() const;
};

bool readCsv(const QString &text, QVector<SourceEntry> &entries, SourceError &error);
bool readM3u(const QString &text, QVector<SourceEntry> &entries, SourceError &error);

// A CSV text with a header row of all field names and one row per record.
QString writeCsv(const QVector<ChannelRecord> &records);
