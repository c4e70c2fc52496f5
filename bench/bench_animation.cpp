// Turntable animations of the default torus, 72 frames of 500 x 500: the
// GIF palette's reduction (median cut here against giflib's own
// GifQuantizeBuffer, with the colour error as counters), the GIF writer on
// frames drawn beforehand (its own LZW on a thread of its own against
// giflib's EGifPutLine, the baseline, in wall time), the WebP writer (at
// several lossless efforts), and the whole turntable, drawing included.
#include <benchmark/benchmark.h>

#include <gif_lib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GifFile.h"
#include "BenchHost.h"
#include "Palette.h"
#include "Run.h"
#include "Turntable.h"
#include "WebpFile.h"

namespace {

constexpr int Frames = 72;

struct Keep : TFrameWriter {
    std::vector<TPixelRows> Frames;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        Frames.push_back(Rows);
        return std::nullopt;
    }
};

const std::vector<TPixelRows>& Turntable() {
    static const std::vector<TPixelRows> frames = [] {
        BenchHost host;
        Keep keep;
        DrawTurntable(DefaultPanelTexts(), {}, Frames, host, keep);
        return std::move(keep.Frames);
    }();
    return frames;
}

// The squared colour error summed over every pixel, and the largest error
// in a channel.
struct TError {
    double Squares = 0;
    int Largest = 0;
    void Add(const std::uint8_t* Bgr, TRgb Shown) {
        const int e[3] = {Bgr[2] - static_cast<int>(Shown >> 16 & 0xFF), Bgr[1] - static_cast<int>(Shown >> 8 & 0xFF),
                          Bgr[0] - static_cast<int>(Shown & 0xFF)};
        for (const int d : e) {
            Squares += d * d;
            Largest = std::max(Largest, std::abs(d));
        }
    }
};

void Report(benchmark::State& state, const TError& Error, double Pixels) {
    state.counters["rms"] = std::sqrt(Error.Squares / (3 * Pixels));
    state.counters["max"] = Error.Largest;
}

// Each frame reduced to 255 colours as the GIF writer does, by median cut
// over its colour counts and the nearest entry for each colour.
void BM_ReduceMedianCut(benchmark::State& state) {
    const auto& frames = Turntable();
    TError error;
    for (auto _ : state) {
        error = {};
        for (const TPixelRows& rows : frames) {
            TColorTable counts;
            for (int y = 0; y < rows.Height(); ++y)
                for (int x = 0; x < rows.Width(); ++x) {
                    const std::uint8_t* p = rows.ScanLine(y) + 3 * x;
                    ++counts[TRgb{p[2]} << 16 | TRgb{p[1]} << 8 | p[0]];
                }
            std::vector<TColorCount> counted;
            counts.ForEach([&](TRgb c, std::uint32_t n) { counted.push_back({c, n}); });
            const std::vector<TRgb> palette = MedianCut(counted, 255);
            const TNearestEntry entry(palette);
            TColorTable nearest;
            for (const TColorCount& c : counted) nearest[c.Color] = entry(c.Color);
            for (int y = 0; y < rows.Height(); ++y)
                for (int x = 0; x < rows.Width(); ++x) {
                    const std::uint8_t* p = rows.ScanLine(y) + 3 * x;
                    error.Add(p, palette[*nearest.Find(TRgb{p[2]} << 16 | TRgb{p[1]} << 8 | p[0])]);
                }
        }
    }
    Report(state, error, Frames * 500.0 * 500.0);
}
BENCHMARK(BM_ReduceMedianCut)->Unit(benchmark::kMillisecond);

// giflib's reduction: median cut on colours cut to five bits a channel.
void BM_ReduceGiflib(benchmark::State& state) {
    const auto& frames = Turntable();
    TError error;
    std::vector<GifByteType> red(500 * 500), green(500 * 500), blue(500 * 500), out(500 * 500);
    for (auto _ : state) {
        error = {};
        for (const TPixelRows& rows : frames) {
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 500; ++x) {
                    const std::uint8_t* p = rows.ScanLine(y) + 3 * x;
                    blue[y * 500 + x] = p[0];
                    green[y * 500 + x] = p[1];
                    red[y * 500 + x] = p[2];
                }
            int size = 255;
            GifColorType map[256];
            GifQuantizeBuffer(500, 500, &size, red.data(), green.data(), blue.data(), out.data(), map);
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 500; ++x) {
                    const GifColorType& c = map[out[y * 500 + x]];
                    error.Add(rows.ScanLine(y) + 3 * x, TRgb{c.Red} << 16 | TRgb{c.Green} << 8 | c.Blue);
                }
        }
    }
    Report(state, error, Frames * 500.0 * 500.0);
}
BENCHMARK(BM_ReduceGiflib)->Unit(benchmark::kMillisecond);

// The GIF writer on the 72 frames drawn beforehand, with its own LZW and,
// the baseline, through giflib as before; the file's size as a counter.
void BM_GifWriter(benchmark::State& state, TGifEncoder Encoder) {
    const auto& frames = Turntable();
    double bytes = 0;
    for (auto _ : state) {
        TGifWriter gif(500, 500, 40, Encoder);
        for (const TPixelRows& rows : frames) gif.AddFrame(rows);
        state.counters["global"] = gif.Counts().GlobalPalette;
        state.counters["own"] = gif.Counts().OwnPalette;
        state.counters["reduced"] = gif.Counts().Reduced;
        const int fd = ::memfd_create("gif", 0);
        {
            TByteSink sink(fd);
            gif.WriteTo(sink);
            sink.Flush();
        }
        bytes = static_cast<double>(::lseek(fd, 0, SEEK_CUR));
        ::close(fd);
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK_CAPTURE(BM_GifWriter, own, TGifEncoder::Own)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GifWriter, giflib_baseline, TGifEncoder::Giflib)->Unit(benchmark::kMillisecond)->UseRealTime();

// The WebP writer on the same frames at each lossless effort tried, and
// through WebPAnimEncoder as before, the baseline.
void BM_WebpWriter(benchmark::State& state, TWebpEncoder Encoder) {
    const auto& frames = Turntable();
    double bytes = 0;
    for (auto _ : state) {
        TWebpWriter webp(500, 500, 40, static_cast<int>(state.range(0)), Encoder);
        for (const TPixelRows& rows : frames) webp.AddFrame(rows);
        const int fd = ::memfd_create("webp", 0);
        {
            TByteSink sink(fd);
            webp.WriteTo(sink);
            sink.Flush();
        }
        bytes = static_cast<double>(::lseek(fd, 0, SEEK_CUR));
        ::close(fd);
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK_CAPTURE(BM_WebpWriter, own, TWebpEncoder::Own)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WebpWriter, animencoder_baseline, TWebpEncoder::AnimEncoder)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Drawing the 72 frames alone, and drawing and writing them as a GIF.
void BM_TurntableDrawing(benchmark::State& state) {
    struct Drop : TFrameWriter {
        std::optional<std::string> AddFrame(const TPixelRows&) override { return std::nullopt; }
    } drop;
    BenchHost host;
    for (auto _ : state) DrawTurntable(DefaultPanelTexts(), {}, Frames, host, drop);
}
BENCHMARK(BM_TurntableDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurntableGif(benchmark::State& state) {
    BenchHost host;
    for (auto _ : state) {
        TGifWriter gif(500, 500, 40);
        DrawTurntable(DefaultPanelTexts(), {}, Frames, host, gif);
    }
}
BENCHMARK(BM_TurntableGif)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
