/*
 * Converts between single bytes and UTF-16 units around one 32-entry table for 0x80..0x9F; the
 * other bytes equal their code point. decode() reads a 256-entry table built from toUnicode(),
 * while encode() and representable() go through its inverse, fromUnicode(), so both directions
 * rest on the same data.
 */
#include "core/ansi.h"

#include <array>

namespace {
// 0x80..0x9F; zero marks the undefined bytes, which map to themselves.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t toUnicode(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

// Returns false and leaves out untouched when no byte fits. U+20AC is entry 0 and gives 0x80;
// U+0081 meets a zero entry and gives 0x81; U+0080 fails, since its slot belongs to U+20AC.
bool fromUnicode(char16_t c, char &out)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = char(c);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        const char16_t m = kHigh[i] ? kHigh[i] : char16_t(0x80 + i);
        if (m == c) {
            out = char(0x80 + i);
            return true;
        }
    }
    return false;
}
} // namespace

namespace Ansi {

QString decode(QByteArrayView bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    decode(bytes, reinterpret_cast<char16_t *>(s.data()));
    return s;
}

void decode(QByteArrayView bytes, char16_t *out)
{
    // By table: a list load decodes millions of bytes.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = toUnicode(static_cast<unsigned char>(b));
        return t;
    }();
    // Read as unsigned: where char is signed, bytes from 0x80 up would give negative indexes.
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[in[i]];
}

QByteArray encode(const QString &text, bool *ok)
{
    QByteArray out;
    out.reserve(text.size());
    bool good = true;
    for (QChar c : text) {
        char b;
        if (!fromUnicode(c.unicode(), b)) {
            good = false;
            b = '?';
        }
        out.append(b);
    }
    if (ok)
        *ok = good;
    return out;
}

bool representable(const QString &text)
{
    char b;
    for (QChar c : text)
        if (!fromUnicode(c.unicode(), b))
            return false;
    return true;
}

} // namespace Ansi
