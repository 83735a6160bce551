#include "core/picturescaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Both pairs of channels of a pixel at once, each in 16 bits of a 32-bit
// word: 255 * 256 + 128 still fits in 16 bits, so no channel spills into the
// next.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight)
{
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t low = ((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight + 0x00800080u) >> 8;
    const std::uint32_t high =
        ((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight + 0x00800080u;
    return (low & 0x00ff00ffu) | (high & 0xff00ff00u);
}

// One row of the target from two rows scaled across: the whole screen's
// bytes go through here, 16 at a time where the processor has SSE2 (every
// x86-64 does). The target is written past the caches: it is a window's
// image, read next by the display server, and the processor need not read
// each line of it first only to overwrite it.
void mixRows(const std::uint32_t *a, const std::uint32_t *b, int weight, std::uint8_t *out, int pixels)
{
    auto onePixel = [&](int i) {
        const std::uint32_t v = mix(a[i], b[i], std::uint32_t(weight));
        std::memcpy(out + std::size_t(i) * 4, &v, sizeof v);
    };
    int i = 0;
#if defined(__SSE2__)
    for (; i < pixels && (reinterpret_cast<std::uintptr_t>(out + std::size_t(i) * 4) & 15) != 0; ++i)
        onePixel(i);
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(short(256 - weight));
    const __m128i take = _mm_set1_epi16(short(weight));
    const __m128i half = _mm_set1_epi16(128);
    for (; i + 4 <= pixels; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), keep),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), take));
        __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), keep),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), take));
        low = _mm_srli_epi16(_mm_add_epi16(low, half), 8);
        high = _mm_srli_epi16(_mm_add_epi16(high, half), 8);
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + std::size_t(i) * 4), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < pixels; ++i)
        onePixel(i);
}

} // namespace

void PictureScaler::makeTaps(std::vector<Tap> &taps, int from, int to)
{
    taps.resize(std::size_t(to));
    for (int i = 0; i < to; ++i) {
        // The centre of target pixel i in source pixels, (i + 1/2) * from /
        // to - 1/2, in 256ths, rounded to the nearest.
        const std::int64_t num = (2 * std::int64_t(i) + 1) * from - to;
        std::int64_t at = num * 256 + to;
        at = at >= 0 ? at / (2 * std::int64_t(to))
                     : -((-at + 2 * std::int64_t(to) - 1) / (2 * std::int64_t(to)));
        Tap tap;
        if (at <= 0) {
            tap = {0, 0, 0};
        } else if (at >= std::int64_t(from - 1) * 256) {
            tap = {from - 1, from - 1, 0};
        } else {
            tap.first = int(at >> 8);
            tap.second = tap.first + 1;
            tap.weight = int(at & 255);
        }
        taps[std::size_t(i)] = tap;
    }
}

void PictureScaler::scaleRow(const std::uint32_t *src, std::uint32_t *out) const
{
    int i = 0;
#if defined(__SSE2__)
    // A pixel and the next are read as one: weighed channel by channel and
    // the two halves added, four target pixels to a store.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    auto one = [&](int k) {
        const auto *pair = reinterpret_cast<const __m128i *>(src + m_columns[std::size_t(k)].first);
        const auto *weights = reinterpret_cast<const __m128i *>(m_columnWeights.data() + std::size_t(k) * 8);
        const __m128i m =
            _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(pair), zero), _mm_loadu_si128(weights));
        return _mm_add_epi16(m, _mm_srli_si128(m, 8));
    };
    for (; i + 4 <= m_dstWidth; i += 4) {
        const __m128i a = _mm_add_epi16(_mm_unpacklo_epi64(one(i), one(i + 1)), half);
        const __m128i b = _mm_add_epi16(_mm_unpacklo_epi64(one(i + 2), one(i + 3)), half);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
#endif
    for (; i < m_dstWidth; ++i) {
        const Tap &t = m_columns[std::size_t(i)];
        out[i] = t.weight ? mix(src[t.first], src[t.second], std::uint32_t(t.weight)) : src[t.first];
    }
}

void PictureScaler::scale(const std::uint8_t *src, int srcWidth, int srcHeight, std::ptrdiff_t srcStride,
                          std::uint8_t *dst, int dstWidth, int dstHeight, std::ptrdiff_t dstStride)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth != m_srcWidth || dstWidth != m_dstWidth) {
        makeTaps(m_columns, srcWidth, dstWidth);
        m_columnWeights.resize(std::size_t(dstWidth) * 8);
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            for (std::size_t c = 0; c < 4; ++c) {
                m_columnWeights[i * 8 + c] = std::int16_t(256 - m_columns[i].weight);
                m_columnWeights[i * 8 + 4 + c] = std::int16_t(m_columns[i].weight);
            }
        for (auto &row : m_scaled)
            row.resize(std::size_t(dstWidth));
    }
    if (srcHeight != m_srcHeight || dstHeight != m_dstHeight)
        makeTaps(m_rows, srcHeight, dstHeight);
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
    // The source is new with every call.
    m_scaledRow[0] = m_scaledRow[1] = -1;

    // A source row is scaled across once, when the first target row needs
    // it: rows go down the picture, so two kept rows are enough.
    m_line.assign(std::size_t(srcWidth) + 1, 0);
    auto scaled = [&](int row, int keep) -> const std::uint32_t * {
        for (int k = 0; k < 2; ++k)
            if (m_scaledRow[k] == row)
                return m_scaled[k].data();
        const int k = m_scaledRow[0] == keep ? 1 : 0;
        std::memcpy(m_line.data(), src + row * srcStride, std::size_t(srcWidth) * 4);
        scaleRow(m_line.data(), m_scaled[k].data());
        m_scaledRow[k] = row;
        return m_scaled[k].data();
    };
    for (int y = 0; y < dstHeight; ++y) {
        const Tap &t = m_rows[std::size_t(y)];
        std::uint8_t *out = dst + y * dstStride;
        const std::uint32_t *a = scaled(t.first, t.second);
        if (t.weight == 0) {
            std::memcpy(out, a, std::size_t(dstWidth) * 4);
            continue;
        }
        const std::uint32_t *b = scaled(t.second, t.first);
        mixRows(a, b, t.weight, out, dstWidth);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
