// Animations read back for the tests: every frame of a GIF or a WebP
// composed as a viewer shows it (through giflib's and libwebp's decoders),
// with its delay and the loop count.
#pragma once

#include <gif_lib.h>
#include <webp/demux.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "PictureFiles.h"

// Frames and DelaysMs run in parallel, one entry per frame, and each frame is the whole canvas as
// composed up to that point.
struct TAnimation {
    std::vector<TPicture> Frames;
    std::vector<int> DelaysMs;
    std::optional<int> Loops;  // 0 for forever; nothing when the file does not say
    int OwnPalettes = 0;       // frames with a colour table of their own
    bool GlobalPalette = false;
};

// Decodes from memory and composes each frame over one canvas. It returns nothing when giflib
// fails, or when a frame has no palette, lies outside the screen, uses an index past its palette,
// or asks for background or previous disposal.
inline std::optional<TAnimation> ReadGif(const std::string& Bytes) {
    struct TReader {
        const std::string& Bytes;
        std::size_t At = 0;
        // Hands giflib at most what is left. Because n never exceeds the remaining bytes, At never
        // passes the end, and a short count marks the end of the data.
        static int Read(GifFileType* File, GifByteType* Out, int Length) {
            auto* self = static_cast<TReader*>(File->UserData);
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(Length), self->Bytes.size() - self->At);
            std::memcpy(Out, self->Bytes.data() + self->At, n);
            self->At += n;
            return static_cast<int>(n);
        }
    } reader{Bytes};
    int error = 0;
    // The reader's address reaches Read through UserData.
    GifFileType* gif = DGifOpen(&reader, TReader::Read, &error);
    if (!gif) return std::nullopt;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    TAnimation animation;
    animation.GlobalPalette = gif->SColorMap != nullptr;
    const int W = gif->SWidth, H = gif->SHeight;
    // The canvas starts black and is never cleared. Each frame paints over the last, and Frames
    // gets a copy after each one.
    TPicture canvas{W, H, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * 3, 0)};
    bool ok = true;
    for (int i = 0; i < gif->ImageCount && ok; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // NETSCAPE2.0, then its sub-block: 1, the count (little-endian).
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount &&
                image.ExtensionBlocks[e + 1].ByteCount == 3 && image.ExtensionBlocks[e + 1].Bytes[0] == 1)
                animation.Loops = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
        }
        // These defaults (no transparency, delay 0) stand for a frame whose control block fills
        // nothing in.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &control);
        // GIF delays are hundredths of a second: 4 becomes 40 ms.
        animation.DelaysMs.push_back(control.DelayTime * 10);
        // A frame's own colour table wins over the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        animation.OwnPalettes += image.ImageDesc.ColorMap != nullptr;
        const GifImageDesc& d = image.ImageDesc;
        // Only the disposals that leave the canvas as it is are composed. Any other disposal ends
        // the read.
        ok = map && d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= W && d.Top + d.Height <= H &&
             control.DisposalMode != DISPOSE_BACKGROUND && control.DisposalMode != DISPOSE_PREVIOUS;
        // The inner break leaves only the row; ok stops this outer loop too.
        for (int y = 0; y < d.Height && ok; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // NO_TRANSPARENT_COLOR is negative, so no raster index matches it. A transparent
                // pixel keeps what earlier frames drew.
                if (index == control.TransparentColor) continue;
                if (index >= map->ColorCount) {
                    ok = false;
                    break;
                }
                const GifColorType& c = map->Colors[index];
                // Canvas offset of the frame pixel. With W 40, Top 2, y 1, Left 3, x 4, this is
                // (3·40 + 7)·3 = 381.
                std::uint8_t* p = canvas.Bgr.data() + (static_cast<std::size_t>(d.Top + y) * W + d.Left + x) * 3;
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
            }
        animation.Frames.push_back(canvas);
    }
    // Closed on both paths, before ok decides the result.
    DGifCloseFile(gif, &error);
    if (!ok) return std::nullopt;
    return animation;
}

// libwebp's animation decoder gives each frame composed, with the time it ends.
inline std::optional<TAnimation> ReadWebp(const std::string& Bytes) {
    // The data points into Bytes without a copy, so Bytes must outlive the decoder.
    WebPData data{reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    // In BGRA the first three bytes of each pixel are TPicture's blue, green and red. The loop
    // below drops the alpha.
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return std::nullopt;
    WebPAnimInfo info;
    TAnimation animation;
    bool ok = WebPAnimDecoderGetInfo(decoder, &info);
    if (ok) animation.Loops = static_cast<int>(info.loop_count);
    int before = 0;
    while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* bgra = nullptr;
        int end = 0;
        // The buffer belongs to the decoder and is copied at once. The end value is the time, in
        // ms, at which this frame ends.
        ok = WebPAnimDecoderGetNext(decoder, &bgra, &end);
        if (!ok) break;
        TPicture frame{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), {}};
        for (std::size_t i = 0; i < static_cast<std::size_t>(frame.Width) * frame.Height; ++i)
            frame.Bgr.insert(frame.Bgr.end(), bgra + 4 * i, bgra + 4 * i + 3);
        animation.Frames.push_back(std::move(frame));
        // A delay is the difference of successive end times: ends 70, 140, 280 give delays 70, 70,
        // 140.
        animation.DelaysMs.push_back(end - before);
        before = end;
    }
    WebPAnimDecoderDelete(decoder);
    if (!ok) return std::nullopt;
    return animation;
}

// The largest difference of a channel between two pictures of one size.
inline int LargestDifference(const TPicture& A, const TPicture& B) {
    int largest = 0;
    // Only the shorter picture's length is compared. The bytes promote to int, so the difference
    // can be negative before abs.
    for (std::size_t i = 0; i < A.Bgr.size() && i < B.Bgr.size(); ++i)
        largest = std::max(largest, std::abs(A.Bgr[i] - B.Bgr[i]));
    return largest;
}

// The mean difference of a channel.
inline double MeanDifference(const TPicture& A, const TPicture& B) {
    double sum = 0;
    for (std::size_t i = 0; i < A.Bgr.size() && i < B.Bgr.size(); ++i) sum += std::abs(A.Bgr[i] - B.Bgr[i]);
    // The sum is divided by A's size. An empty A gives 0 instead of 0/0.
    return A.Bgr.empty() ? 0 : sum / static_cast<double>(A.Bgr.size());
}
