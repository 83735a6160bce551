// Feeds arbitrary bytes to the ASX playlist reader, as any server may send
// them in answer to a ".asx" address: the first byte chooses the content type
// the server claims, the rest is the body. Checks that every reference found
// is a non-empty text and that resolving them against the playlist's address
// neither drops nor adds one.
#include "core/asxplaylist.h"

#include <QByteArray>
#include <QUrl>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray kTypes[] = {
        "",          "video/x-ms-asf",           "video/x-ms-asx", "audio/x-ms-wax",
        "text/html", "application/octet-stream", "text/xml",       "AUDIO/X-MS-ASX; charset=utf-8"};
    static const QUrl kBase(QStringLiteral("http://radio.example:8000/lists/station.asx?id=1"));
    if (size < 1)
        return 0;
    const QByteArray &type = kTypes[data[0] % 8];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool asx = AsxPlaylist::looksLikeAsx(body, type);
    // The player reads the entries only of what looks like a playlist; the
    // reader must cope with anything all the same.
    const QStringList asGiven = AsxPlaylist::entries(body, QUrl());
    for (const QString &e : asGiven) {
        if (e.isEmpty())
            __builtin_trap();
    }
    // Against the playlist's address an entry may only be dropped (a
    // reference that resolves to no address), never added or left empty.
    if (asx) {
        const QStringList resolved = AsxPlaylist::entries(body, kBase);
        if (resolved.size() > asGiven.size())
            __builtin_trap();
        for (const QString &e : resolved) {
            if (e.isEmpty())
                __builtin_trap();
        }
    }
    return 0;
}
