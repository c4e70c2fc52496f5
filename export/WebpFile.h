// Animated WebP, lossless, so that every frame reads back with its exact
// colours; looping forever. Each frame is the rectangle that changed (its
// corner at even pixels, as the format wants), the pixels in it that did
// not change transparent and blended over the last, encoded by libwebp's
// WebPEncode into buffers kept from frame to frame; a frame like the last
// lengthens the last. The writer lays out the file itself and writes it at
// the end. libwebp's WebPAnimEncoder, which tries several encodings of
// each frame and keeps the smallest, is kept as the benchmark's baseline.
// No Qt.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "FrameWriter.h"

// The lossless preset, 0 fastest to 9 smallest: 0 takes a seventh of the
// time of 1 for a fifth more bytes (bench/bench_animation.cpp).
inline constexpr int WebpEffort = 0;

enum class TWebpEncoder { Own, AnimEncoder };

class TWebpWriter : public TFrameWriter {
public:
    TWebpWriter(int Width, int Height, int FrameMs, int Effort = WebpEffort,
                TWebpEncoder Encoder = TWebpEncoder::Own);
    ~TWebpWriter() override;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override;
    // Writes the animation after its last frame, once.
    std::optional<std::string> WriteTo(TByteSink& Sink);

private:
    class TEncoder;
    class TOwn;
    class TAnim;
    std::unique_ptr<TEncoder> Encoder;
};
