// PNG encoding of the pictures the run paints: the default torus and the
// other seven examples, each way of filtering and compressing timed over
// all eight and its total size given as a counter. The baseline is libpng's
// own default (adaptive filtering, level 6, Z_FILTERED), which is what the
// Qt writer used before.
#include <benchmark/benchmark.h>

#include <png.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "Examples.h"
#include "BenchHost.h"
#include "PictureFile.h"
#include "Run.h"

namespace {

const std::vector<TPixelRows>& Pictures() {
    static const std::vector<TPixelRows> pictures = [] {
        std::vector<TPixelRows> all;
        for (const TExample& example : Examples()) {
            PanelTexts texts = DefaultPanelTexts();
            ApplyExample(example, texts);
            TDraw3D view;
            view.SetViewSize(500, 500);
            BenchHost host;
            Plocha(view, texts, host);
            all.push_back(view.Pixels());
        }
        return all;
    }();
    return pictures;
}

// Bytes of all eight pictures in PNG, written into memory.
double TotalBytes(const TPngOptions& Options) {
    const int fd = ::memfd_create("png", 0);
    {
        TByteSink sink(fd);
        for (const TPixelRows& rows : Pictures()) WritePng(sink, rows, Options);
        sink.Flush();
    }
    const double bytes = static_cast<double>(::lseek(fd, 0, SEEK_CUR));
    ::close(fd);
    return bytes;
}

void BM_Png(benchmark::State& state, TPngOptions Options) {
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TByteSink sink(null);
        for (const TPixelRows& rows : Pictures()) benchmark::DoNotOptimize(WritePng(sink, rows, Options));
    }
    ::close(null);
    state.counters["bytes_all_8"] = TotalBytes(Options);
    state.counters["pictures_per_s"] = benchmark::Counter(8.0 * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Png, libpng_default_baseline, TPngOptions{PNG_ALL_FILTERS, 6, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
// What the writers use: no filtering, level 6.
BENCHMARK_CAPTURE(BM_Png, chosen, DefaultPngOptions())->Unit(benchmark::kMillisecond);

// No filtering at every zlib level: levels 1-3 use zlib's fast matcher,
// 4-9 its lazy one.
void NoFilterLevels(benchmark::internal::Benchmark* b) {
    for (int level = 1; level <= 9; ++level) b->Arg(level);
}
void BM_PngNoFilter(benchmark::State& state) {
    BM_Png(state, TPngOptions{PNG_FILTER_NONE, static_cast<int>(state.range(0)), Z_DEFAULT_STRATEGY});
}
BENCHMARK(BM_PngNoFilter)->Apply(NoFilterLevels)->Unit(benchmark::kMillisecond);

// Other filters and strategies.
BENCHMARK_CAPTURE(BM_Png, none_rle, TPngOptions{PNG_FILTER_NONE, 6, Z_RLE})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png, sub_level6, TPngOptions{PNG_FILTER_SUB, 6, Z_DEFAULT_STRATEGY})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png, up_level6, TPngOptions{PNG_FILTER_UP, 6, Z_DEFAULT_STRATEGY})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png, all_level1, TPngOptions{PNG_ALL_FILTERS, 1, Z_FILTERED})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png, all_rle, TPngOptions{PNG_ALL_FILTERS, 6, Z_RLE})->Unit(benchmark::kMillisecond);
