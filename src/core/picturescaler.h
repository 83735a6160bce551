#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Enlarges a picture of 32-bit pixels (four 8-bit channels in any order; each
// channel is scaled alike) with bilinear filtering, the way a GPU samples a
// texture with linear filtering: pixel centres aligned, the edges clamped. The
// software picture enlarges each video frame with it in full screen, so that
// libmpv converts only the frame's own pixels (a sixteenth of the screen's for
// 320 x 240 on 1280 x 960) and the enlarging costs a pass of integer
// arithmetic over the screen.
//
// Meant for enlarging: a smaller target is sampled from the two nearest source
// pixels in each direction, without averaging the rest.
//
// Weights have 8 bits and each of the two passes rounds: a channel is off by
// at most two from the exact bilinear value, a flat colour not at all. Alpha
// is scaled like the other channels, so opaque pixels stay opaque.
//
// Thread: any, one call at a time per object. The object keeps the sampling
// tables and two scaled rows between calls, so frames of the same sizes reuse
// them.
class PictureScaler
{
public:
    // Scales src (srcWidth x srcHeight pixels, srcStride bytes from one row
    // to the next) to dst (dstWidth x dstHeight pixels, dstStride bytes a
    // row). The two must not overlap. Sizes of 0 or less draw nothing.
    void scale(const std::uint8_t *src, int srcWidth, int srcHeight, std::ptrdiff_t srcStride,
               std::uint8_t *dst, int dstWidth, int dstHeight, std::ptrdiff_t dstStride);

private:
    struct Tap
    {
        int first;  // the nearer source pixel (or row) on the left (above)
        int second; // the next one, the same at the last
        int weight; // of the second, 0 to 255 out of 256
    };
    static void makeTaps(std::vector<Tap> &taps, int from, int to);
    void scaleRow(const std::uint32_t *src, std::uint32_t *out) const;

    int m_srcWidth = 0, m_srcHeight = 0, m_dstWidth = 0, m_dstHeight = 0;
    std::vector<Tap> m_columns, m_rows;
    // For each target column the weights of its two source pixels, each
    // four times (one per channel), in 16 bits.
    std::vector<std::int16_t> m_columnWeights;
    // The source row being scaled, and one pixel more: the second of a pair
    // is read even where its weight is 0.
    std::vector<std::uint32_t> m_line;
    // Two source rows scaled across, and which source row each holds.
    std::vector<std::uint32_t> m_scaled[2];
    int m_scaledRow[2] = {-1, -1};
};
