// Animated WebP through libwebp's WebPAnimEncoder, lossless, so that every
// frame reads back with its exact colours; looping forever. libwebp keeps
// the encoded frames and assembles the file at the end. No Qt.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "FrameWriter.h"

// The lossless preset, 0 fastest to 9 smallest: 0 takes a seventh of the
// time of 1 for a fifth more bytes (bench/bench_animation.cpp).
inline constexpr int WebpEffort = 0;

class TWebpWriter : public TFrameWriter {
public:
    TWebpWriter(int Width, int Height, int FrameMs, int Effort = WebpEffort);
    ~TWebpWriter() override;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override;
    // Writes the animation after its last frame, once.
    std::optional<std::string> WriteTo(TByteSink& Sink);

private:
    struct TEncoder;
    std::unique_ptr<TEncoder> Encoder;
};
