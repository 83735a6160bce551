#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The single-byte code page of channel list texts and of the IM status file:
// Windows-1252 as the WHATWG encoding standard maps it, with the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to the
// control characters of the same number, so every byte round-trips.
namespace Ansi {

QString decode(QByteArrayView bytes);
// The same into out, which has room for bytes.size() characters: every byte
// is one UTF-16 unit.
void decode(QByteArrayView bytes, char16_t *out);

// Encodes text; characters without a byte in the code page make *ok false
// (when given) and come out as '?'.
QByteArray encode(const QString &text, bool *ok = nullptr);

// Whether every character of text has a byte in the code page.
bool representable(const QString &text);

} // namespace Ansi
