// PNG encoding of the pictures the run paints, each way of filtering and
// compressing timed with the bytes it gives as a counter: the default torus
// and the other seven examples at 500 x 500, and the default torus at
// 2000 x 2000 and 4000 x 4000. The baseline is libpng's own default
// (adaptive filtering, level 6, Z_FILTERED), which is what the Qt writer
// used before; "chosen" is what the writers use at each size. Then SVG:
// the direct writer against cairo's, the way SVG was written before.
#include <benchmark/benchmark.h>

#include <png.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "Examples.h"
#include "BenchHost.h"
#include "PictureFile.h"
#include "Run.h"
#include "VectorFile.h"

namespace {

TPixelRows Drawn(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    BenchHost host;
    Plocha(view, Texts, host, Settings);
    return view.Pixels();
}

// The pictures of one size: all eight examples at 500; larger, the default
// torus and the torus as a large picture is likely drawn, on a finer grid
// and smoothed, its edges antialiased.
const std::vector<TPixelRows>& Pictures(int Side) {
    static std::map<int, std::vector<TPixelRows>> drawn;
    std::vector<TPixelRows>& pictures = drawn[Side];
    if (!pictures.empty()) return pictures;
    TRenderSettings settings;
    settings.Width = settings.Height = Side;
    if (Side == 500) {
        for (const TExample& example : Examples()) {
            PanelTexts texts = DefaultPanelTexts();
            ApplyExample(example, texts);
            pictures.push_back(Drawn(texts, settings));
        }
    } else {
        pictures.push_back(Drawn(DefaultPanelTexts(), settings));
        settings.Columns = 320;
        settings.Cells = 80;
        settings.Smooth = 2;
        pictures.push_back(Drawn(DefaultPanelTexts(), settings));
    }
    return pictures;
}

// Bytes of the pictures in PNG, written into memory.
double TotalBytes(const std::vector<TPixelRows>& Pictures, const TPngOptions& Options) {
    const int fd = ::memfd_create("png", 0);
    {
        TByteSink sink(fd);
        for (const TPixelRows& rows : Pictures) WritePng(sink, rows, Options);
        sink.Flush();
    }
    const double bytes = static_cast<double>(::lseek(fd, 0, SEEK_CUR));
    ::close(fd);
    return bytes;
}

// state.range(0): the picture's side.
void BM_Png(benchmark::State& state, TPngOptions Options) {
    const auto& pictures = Pictures(static_cast<int>(state.range(0)));
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TByteSink sink(null);
        for (const TPixelRows& rows : pictures) benchmark::DoNotOptimize(WritePng(sink, rows, Options));
    }
    ::close(null);
    state.counters["bytes"] = TotalBytes(pictures, Options);
    state.counters["pictures_per_s"] =
        benchmark::Counter(static_cast<double>(pictures.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PngChosen(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    BM_Png(state, PngOptionsFor(side, side));
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond); }

}  // namespace

BENCHMARK_CAPTURE(BM_Png, libpng_default_baseline, TPngOptions{PNG_ALL_FILTERS, 6, Z_FILTERED})->Apply(Sizes);
BENCHMARK(BM_PngChosen)->Apply(Sizes);
// What the writers used before choosing by size: no filtering, level 6.
BENCHMARK_CAPTURE(BM_Png, none_level6, TPngOptions{PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY})->Apply(Sizes);

// Levels 1-3 use zlib's fast matcher, 4-9 its lazy one; Z_RLE finds only
// repeats of the byte before, which the up and sub filters make of flat
// rows and runs.
BENCHMARK_CAPTURE(BM_Png, none_level1, TPngOptions{PNG_FILTER_NONE, 1, Z_DEFAULT_STRATEGY})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, none_level3, TPngOptions{PNG_FILTER_NONE, 3, Z_DEFAULT_STRATEGY})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, up_level1, TPngOptions{PNG_FILTER_UP, 1, Z_DEFAULT_STRATEGY})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, sub_level1, TPngOptions{PNG_FILTER_SUB, 1, Z_DEFAULT_STRATEGY})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, none_rle, TPngOptions{PNG_FILTER_NONE, 6, Z_RLE})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, up_rle, TPngOptions{PNG_FILTER_UP, 6, Z_RLE})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, sub_rle, TPngOptions{PNG_FILTER_SUB, 6, Z_RLE})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, up_level6, TPngOptions{PNG_FILTER_UP, 6, Z_DEFAULT_STRATEGY})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Png, all_rle, TPngOptions{PNG_ALL_FILTERS, 6, Z_RLE})->Apply(Sizes);

// --- SVG -----------------------------------------------------------------------

namespace {

// The default torus's walk and its SVG written into memory, through the
// writer given: directly, or cairo triangle by triangle as before (the
// baseline). The file's size as a counter.
void BM_Svg(benchmark::State& state, TSvgWriter Writer) {
    TRenderSettings settings;
    settings.Columns = static_cast<std::int32_t>(state.range(0));
    settings.Cells = static_cast<std::int32_t>(state.range(1));
    double bytes = 0;
    for (auto _ : state) {
        TDraw3D view;
        view.SetViewSize(settings.Width, settings.Height);
        BenchHost host;
        TVectorPicture picture(TOutputFormat::Svg, settings.Width, settings.Height, VectorStrokeWidth, Writer);
        WalkPaint(view, DefaultPanelTexts(), host, settings, [&](const TPaintedPolygon& p) { picture.Add(p); });
        const int fd = ::memfd_create("svg", 0);
        {
            TByteSink sink(fd);
            picture.WriteTo(sink);
            sink.Flush();
        }
        bytes = static_cast<double>(::lseek(fd, 0, SEEK_CUR));
        ::close(fd);
    }
    state.counters["bytes"] = bytes;
}

}  // namespace

// The classic grid, and a finer one.
BENCHMARK_CAPTURE(BM_Svg, direct, TSvgWriter::Direct)->Args({80, 20})->Args({320, 80})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Svg, cairo_baseline, TSvgWriter::CairoTriangles)
    ->Args({80, 20})
    ->Args({320, 80})
    ->Unit(benchmark::kMillisecond);
