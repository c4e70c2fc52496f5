// Animated GIF through giflib, looping forever. Each frame holds only the
// rectangle that changed, with the pixels that did not change transparent.
// A frame whose changed pixels have at most 255 colours has them exactly:
// in the global palette while all such frames' colours fit in it, otherwise
// in a palette of its own; a frame with more is reduced to 255 colours by
// median cut. The file is built in memory and written at the end. No Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "FrameWriter.h"
#include "Palette.h"

// GIF counts delays in hundredths of a second: FrameMs to the nearest ten
// milliseconds, at least ten.
int GifDelay(int FrameMs);

class TGifWriter : public TFrameWriter {
public:
    TGifWriter(int Width, int Height, int FrameMs);
    ~TGifWriter() override;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override;
    // Writes the animation after its last frame, once.
    std::optional<std::string> WriteTo(TByteSink& Sink);

    // How the frames so far were written, for the tests and benchmarks.
    struct TCounts {
        int GlobalPalette = 0, OwnPalette = 0, Reduced = 0;
    };
    const TCounts& Counts() const { return Frames; }

private:
    struct TGif;
    std::unique_ptr<TGif> Gif;
    int Width, Height, Delay;
    TCounts Frames;
    bool Fresh = true;                  // no frame yet: the first is drawn whole
    std::vector<std::uint8_t> Canvas;   // what a viewer shows after the frames so far, blue, green, red
    std::vector<std::uint8_t> Indices;  // the frame's rectangle as palette indices
    std::vector<TRgb> Global;       // the global palette's colours so far
    TColorTable GlobalIndex, Changed, LocalIndex;
};
