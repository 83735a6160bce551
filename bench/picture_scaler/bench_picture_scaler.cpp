// Enlarging one video frame for the full-screen software picture: the demo
// TV channels' 320 x 240 to 1280 x 960 (a 1280 x 1024 screen), a 640 x 360
// stream to 1920 x 1080 and a 160 x 120 webcam to 1280 x 960. Milliseconds
// per frame; at 25 frames a second, 1 ms a frame is 2.5 % of one core.
//
//   ninja -C build bench_picture_scaler && build/bench/picture_scaler/bench_picture_scaler

#include "core/picturescaler.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

void enlarge(benchmark::State &state)
{
    const int sw = int(state.range(0)), sh = int(state.range(1));
    const int dw = int(state.range(2)), dh = int(state.range(3));
    std::vector<std::uint32_t> src(std::size_t(sw) * sh), dst(std::size_t(dw) * dh);
    std::uint32_t x = 12345;
    for (auto &p : src)
        p = (x = x * 1664525u + 1013904223u) | 0xff000000u;
    PictureScaler scaler;
    for (auto _ : state) {
        scaler.scale(reinterpret_cast<const std::uint8_t *>(src.data()), sw, sh, sw * 4,
                     reinterpret_cast<std::uint8_t *>(dst.data()), dw, dh, dw * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * dw * dh);
}
BENCHMARK(enlarge)
    ->Args({320, 240, 1280, 960})
    ->Args({640, 360, 1920, 1080})
    ->Args({160, 120, 1280, 960})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
