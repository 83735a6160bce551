#pragma once
// What every zirko-db reader target does with its input: read it in one form,
// then fit the rows into records with the options the first byte picks, and
// check what the list server would get.
#include "listbuild.h"
#include "listsource.h"

#include <cstddef>
#include <cstdint>

inline int fuzzZirkoDb(SourceFormat format, const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const SourceRead read = readSource(format, bytes);
    if (!read.ok)
        return 0;
    BuildOptions options;
    options.truncate = pick & 1;
    options.lossy = pick & 2;
    if (pick & 4)
        options.linkBase = QStringLiteral("http://lists.test:8080/l/");
    const BuildResult result = buildList(read, options);
    if (result.list.size() != qsizetype(result.rows) * ChannelRecord::kBytes ||
        result.rows + result.skipped.size() != read.entries.size() + read.skipped.size())
        __builtin_trap();
    for (qsizetype i = 0; i < result.list.size(); i += ChannelRecord::kBytes) {
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            if (uchar(result.list[i + ChannelRecord::offset(f)]) > ChannelRecord::kMaxTextBytes)
                __builtin_trap();
        }
    }
    for (const auto &file : result.linkFiles) {
        if (file.first.contains(QLatin1Char('/')) || file.first.startsWith(QLatin1Char('.')))
            __builtin_trap();
    }
    return 0;
}
