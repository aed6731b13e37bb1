// The pixel routines on sprite-sized pictures: a blended copy, a keyed copy, a stretched
// copy, and a window outline made from a picture. Goals: the 256 x 256 keyed copy under
// 1 ms, the 512 x 512 outline (runs and region) under 5 ms.
#include <benchmark/benchmark.h>

#include <QImage>

#include "windows/outline.h"
#include "windows/pixels.h"

namespace {

namespace px = vyr::gui::pixels;
namespace ol = vyr::gui::outline;

// A 24-bit picture with a different colour in every pixel.
QImage gradient(int w, int h) {
    QImage img(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uchar(x);
            row[3 * x + 1] = uchar(y);
            row[3 * x + 2] = uchar(x ^ y);
        }
    }
    return img;
}

// A white disc on black, as a window shape would be drawn.
QImage disc(int side) {
    QImage img(side, side, QImage::Format_BGR888);
    img.fill(Qt::black);
    const qint64 r = side / 2;
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const qint64 ddx = x - r, ddy = y - r;
            if (ddx * ddx + ddy * ddy < r * r) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
        }
    }
    return img;
}

void BM_EffectCopyBlend50(benchmark::State& state) {
    QImage src = gradient(256, 256), dst = gradient(256, 256).mirrored();
    px::EffectSettings fx;
    fx.blue = fx.green = fx.red = 50;
    for (auto _ : state) {
        px::effect_copy(src, dst, {0, 0, 256, 256}, {0, 0, 256, 256}, false, 0, fx);
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_EffectCopyBlend50)->Unit(benchmark::kMicrosecond);

void BM_EffectCopyKeyed(benchmark::State& state) {
    QImage src = disc(256), dst = gradient(256, 256);
    const px::EffectSettings fx;
    for (auto _ : state) {
        px::effect_copy(src, dst, {0, 0, 256, 256}, {0, 0, 256, 256}, true, -1, fx);
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_EffectCopyKeyed)->Unit(benchmark::kMicrosecond);

void BM_ScaledCopy256To512(benchmark::State& state) {
    QImage src = gradient(256, 256), dst(512, 512, QImage::Format_RGB32);
    dst.fill(Qt::black);
    px::to_32(src);
    const px::EffectSettings fx;
    for (auto _ : state) {
        px::scaled_copy(src, dst, {0, 0, 256, 256}, {0, 0, 512, 512}, fx);
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_ScaledCopy256To512)->Unit(benchmark::kMicrosecond);

void BM_OutlineDisc512(benchmark::State& state) {
    QImage pic = disc(512);
    for (auto _ : state) {
        ol::Outline out;
        ol::add_runs(pic, 0, 0, 512, 512, 0, 0, -1, out);
        QRegion region = ol::to_region(out);
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_OutlineDisc512)->Unit(benchmark::kMicrosecond);

// The region alone, from runs made once.
void BM_OutlineDisc512RegionOnly(benchmark::State& state) {
    QImage pic = disc(512);
    ol::Outline out;
    ol::add_runs(pic, 0, 0, 512, 512, 0, 0, -1, out);
    for (auto _ : state) {
        QRegion region = ol::to_region(out);
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_OutlineDisc512RegionOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
