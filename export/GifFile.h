// Animated GIF, looping forever. Each frame holds only the rectangle that
// changed, with the pixels that did not change transparent. A frame whose
// changed pixels have at most 255 colours has them exactly: in the global
// palette while all such frames' colours fit in it, otherwise in a palette
// of its own; a frame with more is reduced to 255 colours by median cut.
// The file is built in memory and written at the end, by the writer itself
// with its own LZW compression (GifLzw), or through giflib as it was
// before (kept for the benchmark and the tests that compare the two). No Qt.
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

enum class TGifEncoder { Own, Giflib };

class TGifWriter : public TFrameWriter {
public:
    TGifWriter(int Width, int Height, int FrameMs, TGifEncoder Encoder = TGifEncoder::Own);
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
    // Where a frame differs from what is shown: a rectangle of the picture.
    struct TRect {
        int Left = 0, Top = 0, Width = 1, Height = 1;
    };
    // A frame's palette and how its rectangle is written.
    struct TFramePalette {
        enum TKind { InGlobal, Own, Reduced } Kind = InGlobal;
        std::vector<TRgb> Colours;  // Own and Reduced: the frame's own palette
        bool Keeps = false;         // pixels that stay are transparent
        bool DrawAll = false;       // every pixel of the rectangle its own colour
        int Transparent = -1;       // the transparent index, or giflib's none
    };
    // The rectangle where Rows differ from the canvas, with the colours and
    // counts of the pixels that differ in Changed.
    TRect FindChanges(const TPixelRows& Rows);
    // The palette for those pixels: the global one while the colours fit,
    // else the frame's own, exact where the colours fit, else reduced.
    TFramePalette ChoosePalette(const TPixelRows& Rows, const TRect& Rect);
    // The rectangle's palette indices into Indices, and the canvas as shown
    // after the frame.
    void IndexPixels(const TPixelRows& Rows, const TRect& Rect, const TFramePalette& Palette);
    // The frame's control block, descriptor, palette and indices.
    void PutFrame(const TRect& Rect, const TFramePalette& Palette);

    class TFile;
    class TOwnFile;
    class TGiflibFile;
    std::unique_ptr<TFile> Gif;
    int Width, Height, Delay;
    TCounts Frames;
    bool Fresh = true;                  // no frame yet: the first is drawn whole
    bool GlobalUsed = false;            // a frame's colours are in the global palette
    std::vector<std::uint8_t> Canvas;   // what a viewer shows after the frames so far, blue, green, red
    std::vector<std::uint8_t> Indices;  // the frame's rectangle as palette indices
    std::vector<TRgb> Global;       // the global palette's colours so far
    TColorTable GlobalIndex, Changed, LocalIndex;
};
