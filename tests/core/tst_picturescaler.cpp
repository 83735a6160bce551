// The full-screen picture's enlarging: every pixel within two of exact
// bilinear filtering (pixel centres aligned, edges clamped), flat colours and
// opaque alpha kept exactly, and not a byte written outside the target's
// pixels (the target is a window's image: what lies beside the picture in
// the row or past its end belongs to the window).

#include "core/picturescaler.h"
#include "support/testmain.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kGuard = 0xa5;

struct Picture
{
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0; // bytes
    std::ptrdiff_t offset = 0; // bytes before the first pixel
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, int padPixels, int offsetBytes)
        : width(w), height(h), stride(std::ptrdiff_t(qMax(w, 0) + padPixels) * 4), offset(offsetBytes),
          bytes(std::size_t(offset + stride * qMax(h, 0) + 64), kGuard)
    {}
    std::uint8_t *at(int x, int y) { return bytes.data() + offset + y * stride + x * 4; }
    const std::uint8_t *at(int x, int y) const { return bytes.data() + offset + y * stride + x * 4; }
};

// The bilinear value of channel c at target pixel (x, y), in floating point.
double exact(const Picture &src, int dw, int dh, int x, int y, int c)
{
    auto axis = [](int i, int from, int to, int &first, int &second, double &weight) {
        double at = (i + 0.5) * from / to - 0.5;
        at = std::clamp(at, 0.0, double(from - 1));
        first = int(std::floor(at));
        second = std::min(first + 1, from - 1);
        weight = at - first;
    };
    int x0, x1, y0, y1;
    double fx, fy;
    axis(x, src.width, dw, x0, x1, fx);
    axis(y, src.height, dh, y0, y1, fy);
    auto p = [&](int px, int py) { return double(src.at(px, py)[c]); };
    const double top = p(x0, y0) * (1 - fx) + p(x1, y0) * fx;
    const double bottom = p(x0, y1) * (1 - fx) + p(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

} // namespace

class TestPictureScaler : public QObject
{
    Q_OBJECT

    // One scaler for all rows: its tables and rows, kept from the row
    // before at other sizes, must not leak into the next.
    PictureScaler m_scaler;

private slots:
    void matchesBilinear_data();
    void matchesBilinear();
};

void TestPictureScaler::matchesBilinear_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("padPixels");   // after each target row
    QTest::addColumn<int>("offsetBytes"); // before the target's first pixel
    QTest::addColumn<bool>("flat");       // one colour (else noise)

    QTest::newRow("demo TV to full screen") << QSize(320, 240) << QSize(1280, 960) << 0 << 0 << false;
    QTest::newRow("twice, in a wider row") << QSize(7, 5) << QSize(14, 10) << 3 << 64 << false;
    QTest::newRow("one and a half") << QSize(10, 6) << QSize(15, 9) << 0 << 0 << false;
    QTest::newRow("uneven, unaligned start") << QSize(13, 7) << QSize(41, 23) << 1 << 4 << false;
    QTest::newRow("target row not a whole vector") << QSize(3, 3) << QSize(7, 6) << 0 << 12 << false;
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(5, 3) << 2 << 0 << false;
    QTest::newRow("one row") << QSize(9, 1) << QSize(27, 4) << 0 << 0 << false;
    QTest::newRow("one column") << QSize(1, 9) << QSize(4, 27) << 0 << 0 << false;
    QTest::newRow("same size") << QSize(6, 4) << QSize(6, 4) << 0 << 0 << false;
    QTest::newRow("smaller") << QSize(20, 20) << QSize(7, 5) << 0 << 0 << false;
    QTest::newRow("flat, opaque") << QSize(160, 120) << QSize(1280, 960) << 0 << 0 << true;
    QTest::newRow("no target") << QSize(4, 4) << QSize(0, 4) << 0 << 0 << false;
    QTest::newRow("no source") << QSize(4, 0) << QSize(8, 8) << 0 << 0 << false;
}

void TestPictureScaler::matchesBilinear()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, padPixels);
    QFETCH(int, offsetBytes);
    QFETCH(bool, flat);

    Picture src(from.width(), from.height(), 0, 0);
    std::uint32_t seed = 2027;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            std::uint8_t *p = src.at(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = flat ? std::uint8_t(40 + 90 * c)
                            : std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            p[3] = 255;
        }
    Picture dst(to.width(), to.height(), padPixels, offsetBytes);
    m_scaler.scale(src.at(0, 0), src.width, src.height, src.stride, dst.at(0, 0), dst.width, dst.height,
                   dst.stride);

    const bool drawn = !from.isEmpty() && !to.isEmpty();
    int worst = 0;
    for (int y = 0; y < qMax(dst.height, 0); ++y)
        for (int x = 0; x < qMax(dst.width, 0); ++x)
            for (int c = 0; c < 4; ++c) {
                const int got = dst.at(x, y)[c];
                if (!drawn) {
                    QCOMPARE(got, int(kGuard));
                    continue;
                }
                const double want = exact(src, dst.width, dst.height, x, y, c);
                const int off = int(std::ceil(std::abs(got - want) - 1e-9));
                if (off > 2 || ((flat || c == 3) && off != 0))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 channel %3: %4, want %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(c)
                                         .arg(got)
                                         .arg(want)));
                worst = qMax(worst, off);
            }
    // Every byte that is not a target pixel still holds what it held.
    for (std::size_t i = 0; i < dst.bytes.size(); ++i) {
        const std::ptrdiff_t rel = std::ptrdiff_t(i) - dst.offset;
        const bool pixel =
            rel >= 0 && dst.stride > 0 && rel / dst.stride < dst.height && rel % dst.stride < dst.width * 4;
        if (!pixel && dst.bytes[i] != kGuard)
            QFAIL(qPrintable(QStringLiteral("byte %1 from the first pixel was written").arg(rel)));
    }
    if (drawn)
        qDebug("largest difference from exact: %d", worst);
}

ZIRKO_TEST_MAIN(TestPictureScaler)
#include "tst_picturescaler.moc"
