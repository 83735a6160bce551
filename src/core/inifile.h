#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Reads values from an INI file by the rules of the Windows profile-string
// reader:
// - "[name]" opens a section; "key=value" inside a section gives a value; lines
//   of any other form give nothing. Lines end at LF, CR LF or a lone CR.
// - Section and key names match without regard to (ASCII) letter case; blanks
//   around names and values are dropped; a value enclosed in a pair of double or
//   single quotation marks loses them.
// - The first matching section, and in it the first matching key, wins.
// - At most 2047 characters of a value are seen; a NUL byte ends a value.
// - Texts are Windows-1252, or UTF-8 after a UTF-8 byte order mark.
// The file is read from disk at every call; nothing is cached. Any bytes are
// read safely; a missing or unreadable file is an absent value.
namespace IniFile {

constexpr int kMaxValueLength = 2047;

std::optional<QString> value(const QString &path, const QString &section, const QString &key);
QString readString(const QString &path, const QString &section, const QString &key, const QString &def);

// The same rules on bytes already in memory (the fuzzer and the tests use it).
std::optional<QString> valueIn(QByteArrayView data, const QString &section, const QString &key);

} // namespace IniFile
