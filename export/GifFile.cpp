#include "GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

// giflib writes into memory; the palette of the first frames is known only
// at the end, so the global colour table is filled in then.
struct TGifWriter::TGif {
    GifFileType* File = nullptr;
    // The file so far, in blocks that are never moved as it grows.
    std::vector<std::vector<std::uint8_t>> Blocks;
    bool OutOfMemory = false;
    std::optional<std::string> Failed;
    bool GlobalUsed = false;

    static int Write(GifFileType* File, const GifByteType* Data, int Length) {
        auto* self = static_cast<TGif*>(File->UserData);
        try {
            constexpr std::size_t Block = 1 << 20;
            if (self->Blocks.empty() || self->Blocks.back().size() + Length > self->Blocks.back().capacity()) {
                self->Blocks.emplace_back();
                self->Blocks.back().reserve(std::max<std::size_t>(Block, Length));
            }
            self->Blocks.back().insert(self->Blocks.back().end(), Data, Data + Length);
        } catch (const std::bad_alloc&) {
            self->OutOfMemory = true;
            return 0;
        }
        return Length;
    }

    // Keeps the first failure of a giflib call.
    bool Check(int Result) {
        if (Result == GIF_OK || Failed) return !Failed;
        Failed = OutOfMemory ? std::string("out of memory") : std::string("giflib: ") + GifErrorString(File->Error);
        return false;
    }

    ~TGif() {
        int error = 0;
        if (File) EGifCloseFile(File, &error);
    }
};

namespace {

// The global colour table: after the signature and the screen descriptor,
// 256 entries, the last index kept for transparency.
constexpr std::size_t GlobalTableAt = 6 + 7;
constexpr int GlobalColours = 255, GlobalTransparent = 255;

struct TMapDeleter {
    void operator()(ColorMapObject* Map) const { GifFreeMapObject(Map); }
};
using TMap = std::unique_ptr<ColorMapObject, TMapDeleter>;

// A colour map of Entries rounded up to a power of two (giflib's rule), the
// colours first.
TMap MapOf(const std::vector<TRgb>& Colors, int Entries) {
    int size = 2;
    while (size < Entries) size *= 2;
    std::vector<GifColorType> table(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < Colors.size(); ++i)
        table[i] = {static_cast<GifByteType>(Colors[i] >> 16), static_cast<GifByteType>(Colors[i] >> 8),
                    static_cast<GifByteType>(Colors[i])};
    return TMap(GifMakeMapObject(size, table.data()));
}

}  // namespace

int GifDelay(int FrameMs) { return std::max(1, (FrameMs + 5) / 10); }

TGifWriter::TGifWriter(int W, int H, int FrameMs)
    : Gif(std::make_unique<TGif>()), Width(W), Height(H), Delay(GifDelay(FrameMs)) {
    const std::size_t pixels = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    Canvas.resize(3 * pixels);
    Indices.resize(pixels);

    TGif& gif = *Gif;
    int error = 0;
    gif.File = EGifOpen(&gif, TGif::Write, &error);
    if (!gif.File) {
        gif.Failed = std::string("giflib: ") + GifErrorString(error);
        return;
    }
    EGifSetGifVersion(gif.File, true);
    const TMap global = MapOf({}, 256);
    if (!global) {
        gif.Failed = "out of memory";
        return;
    }
    if (!gif.Check(EGifPutScreenDesc(gif.File, W, H, 8, 0, global.get()))) return;
    // Loop forever: the application extension browsers read, a count of 0.
    static const GifByteType Netscape[] = "NETSCAPE2.0";
    static const GifByteType Loop[] = {1, 0, 0};
    gif.Check(EGifPutExtensionLeader(gif.File, APPLICATION_EXT_FUNC_CODE)) &&
        gif.Check(EGifPutExtensionBlock(gif.File, 11, Netscape)) &&
        gif.Check(EGifPutExtensionBlock(gif.File, 3, Loop)) && gif.Check(EGifPutExtensionTrailer(gif.File));
}

TGifWriter::~TGifWriter() = default;

namespace {

TRgb ColourAt(const std::uint8_t* Bgr) { return TRgb{Bgr[2]} << 16 | TRgb{Bgr[1]} << 8 | Bgr[0]; }

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The first and last pixel where two rows of Width pixels differ, found a
// word at a time from either end; false where they are alike.
bool DifferingSpan(const std::uint8_t* a, const std::uint8_t* b, int Width, int& First, int& Last) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(Width);
    std::size_t i = 0;
    for (std::uint64_t x, y; i + 8 <= bytes; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < bytes && a[i] == b[i]) ++i;
    if (i == bytes) return false;
    std::size_t j = bytes;
    for (std::uint64_t x, y; j >= i + 8; j -= 8) {
        std::memcpy(&x, a + j - 8, 8);
        std::memcpy(&y, b + j - 8, 8);
        if (x != y) break;
    }
    while (a[j - 1] == b[j - 1]) --j;
    First = static_cast<int>(i / 3);
    Last = static_cast<int>((j - 1) / 3);
    return true;
}

}  // namespace

TGifWriter::TRect TGifWriter::FindChanges(const TPixelRows& Rows) {
    const int W = Width, H = Height;
    const std::size_t stride = 3 * static_cast<std::size_t>(W);
    // All pixels differ in the first frame. Runs of one colour are common:
    // a run is counted at its end.
    Changed.Clear();
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* const p = Rows.ScanLine(y);
        const std::uint8_t* const c = Canvas.data() + y * stride;
        int first = 0, last = W - 1;
        if (!Fresh && !DifferingSpan(p, c, W, first, last)) continue;
        TRgb run = ColourAt(p + 3 * first);
        std::uint32_t length = 0;
        for (int x = first; x <= last; ++x) {
            if (!Fresh && SamePixel(p + 3 * x, c + 3 * x)) continue;
            const TRgb colour = ColourAt(p + 3 * x);
            if (colour != run) {
                Changed[run] += length;
                run = colour;
                length = 0;
            }
            ++length;
        }
        Changed[run] += length;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return {};  // nothing changed: one transparent pixel
    return {left, top, right - left + 1, bottom - top + 1};
}

TGifWriter::TFramePalette TGifWriter::ChoosePalette(const TPixelRows& Rows, const TRect& Rect) {
    TFramePalette palette;
    // Every pixel that differs lies in the rectangle: the rest stays.
    std::size_t differing = 0;
    Changed.ForEach([&](TRgb, std::uint32_t n) { differing += n; });
    palette.Keeps = differing < static_cast<std::size_t>(Rect.Width) * static_cast<std::size_t>(Rect.Height);
    palette.DrawAll = Fresh;

    std::size_t fresh = 0;
    Changed.ForEach([&](TRgb c, std::uint32_t) { fresh += GlobalIndex.Find(c) == nullptr; });
    if (Global.size() + fresh <= GlobalColours) {
        palette.Kind = TFramePalette::InGlobal;
        Changed.ForEach([&](TRgb c, std::uint32_t) {
            if (!GlobalIndex.Find(c)) {
                GlobalIndex[c] = static_cast<std::uint32_t>(Global.size());
                Global.push_back(c);
            }
        });
        palette.Transparent = palette.Keeps ? GlobalTransparent : NO_TRANSPARENT_COLOR;
        return palette;
    }
    if (palette.Keeps && Changed.Size() == 256) {
        // 256 colours and no index left for transparency: exact all the
        // same when the rectangle as a whole has no more.
        Changed.Clear();
        for (int y = Rect.Top; y < Rect.Top + Rect.Height; ++y)
            for (int x = Rect.Left; x < Rect.Left + Rect.Width; ++x) ++Changed[ColourAt(Rows.ScanLine(y) + 3 * x)];
        palette.DrawAll = Changed.Size() <= 256;
        palette.Keeps = !palette.DrawAll;
    }
    LocalIndex.Clear();
    if (Changed.Size() + (palette.Keeps ? 1 : 0) <= 256) {
        palette.Kind = TFramePalette::Own;
        Changed.ForEach([&](TRgb c, std::uint32_t) {
            LocalIndex[c] = static_cast<std::uint32_t>(palette.Colours.size());
            palette.Colours.push_back(c);
        });
        palette.Transparent = palette.Keeps ? static_cast<int>(palette.Colours.size()) : NO_TRANSPARENT_COLOR;
    } else {
        palette.Kind = TFramePalette::Reduced;
        std::vector<TColorCount> counted;
        counted.reserve(Changed.Size());
        Changed.ForEach([&](TRgb c, std::uint32_t n) { counted.push_back({c, n}); });
        palette.Colours = MedianCut(counted, 255);
        const TNearestEntry nearest(palette.Colours);
        for (const TColorCount& c : counted) LocalIndex[c.Color] = static_cast<std::uint32_t>(nearest(c.Color));
        palette.Transparent = palette.Keeps ? 255 : NO_TRANSPARENT_COLOR;
    }
    return palette;
}

void TGifWriter::IndexPixels(const TPixelRows& Rows, const TRect& Rect, const TFramePalette& Palette) {
    const bool global = Palette.Kind == TFramePalette::InGlobal;
    const TColorTable& index = global ? GlobalIndex : LocalIndex;
    const std::vector<TRgb>& colours = global ? Global : Palette.Colours;
    const std::size_t stride = 3 * static_cast<std::size_t>(Width);
    // Runs of one colour are common: the last lookup is kept.
    TRgb last = 0xFFFFFFFF;
    std::uint8_t lastIndex = 0;
    const auto see = static_cast<std::uint8_t>(Palette.Transparent);
    std::uint8_t* out = Indices.data();
    for (int y = Rect.Top; y < Rect.Top + Rect.Height; ++y) {
        const std::uint8_t* p = Rows.ScanLine(y) + 3 * Rect.Left;
        std::uint8_t* c = Canvas.data() + y * stride + 3 * Rect.Left;
        for (int x = 0; x < Rect.Width; ++x, p += 3, c += 3) {
            if (!Palette.DrawAll && SamePixel(p, c)) {
                *out++ = see;
                continue;
            }
            const TRgb colour = ColourAt(p);
            if (colour != last) {
                last = colour;
                lastIndex = static_cast<std::uint8_t>(*index.Find(colour));
            }
            const TRgb shown = colours[lastIndex];
            const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(shown), static_cast<std::uint8_t>(shown >> 8),
                                         static_cast<std::uint8_t>(shown >> 16)};
            // A reduced colour may be what is shown already.
            *out++ = Palette.Keeps && SamePixel(bgr, c) ? see : lastIndex;
            std::memcpy(c, bgr, 3);
        }
    }
}

void TGifWriter::PutFrame(const TRect& Rect, const TFramePalette& Palette) {
    TGif& gif = *Gif;
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, Delay, Palette.Transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    TMap map;
    if (Palette.Kind != TFramePalette::InGlobal) {
        const int entries = Palette.Kind == TFramePalette::Reduced
                                ? 256
                                : static_cast<int>(Palette.Colours.size()) + (Palette.Keeps ? 1 : 0);
        map = MapOf(Palette.Colours, entries);
        if (!map) throw std::bad_alloc();
    } else if (gif.File->Image.ColorMap) {
        // giflib 5.2 keeps a copy of the last frame's own palette and drops
        // it without freeing it when the next frame has none.
        GifFreeMapObject(gif.File->Image.ColorMap);
        gif.File->Image.ColorMap = nullptr;
    }
    gif.Check(EGifPutExtension(gif.File, GRAPHICS_EXT_FUNC_CODE, 4, extension)) &&
        gif.Check(EGifPutImageDesc(gif.File, Rect.Left, Rect.Top, Rect.Width, Rect.Height, false, map.get())) &&
        gif.Check(EGifPutLine(gif.File, Indices.data(), Rect.Width * Rect.Height));
}

std::optional<std::string> TGifWriter::AddFrame(const TPixelRows& Rows) {
    TGif& gif = *Gif;
    if (gif.Failed) return gif.Failed;
    try {
        const TRect rect = FindChanges(Rows);
        const TFramePalette palette = ChoosePalette(Rows, rect);
        IndexPixels(Rows, rect, palette);
        Fresh = false;
        ++(palette.Kind == TFramePalette::InGlobal ? Frames.GlobalPalette
           : palette.Kind == TFramePalette::Own    ? Frames.OwnPalette
                                                   : Frames.Reduced);
        gif.GlobalUsed |= palette.Kind == TFramePalette::InGlobal;
        PutFrame(rect, palette);
        return gif.Failed;
    } catch (const std::bad_alloc&) {
        gif.Failed = "out of memory";
        return gif.Failed;
    }
}

std::optional<std::string> TGifWriter::WriteTo(TByteSink& Sink) {
    TGif& gif = *Gif;
    if (gif.Failed) return gif.Failed;
    int error = 0;
    const int closed = EGifCloseFile(gif.File, &error);
    gif.File = nullptr;
    if (closed != GIF_OK)
        return gif.OutOfMemory ? std::string("out of memory") : std::string("giflib: ") + GifErrorString(error);
    // The signature, the screen and the global table come in the first block.
    std::vector<std::uint8_t>& head = gif.Blocks.front();
    std::size_t from = 0;
    if (gif.GlobalUsed) {
        for (std::size_t i = 0; i < Global.size(); ++i) {
            head[GlobalTableAt + 3 * i] = static_cast<std::uint8_t>(Global[i] >> 16);
            head[GlobalTableAt + 3 * i + 1] = static_cast<std::uint8_t>(Global[i] >> 8);
            head[GlobalTableAt + 3 * i + 2] = static_cast<std::uint8_t>(Global[i]);
        }
    } else {
        // Every frame has its own palette: no global table (its flag and
        // size are the low and high bits of the screen's packed byte).
        head[10] &= 0x70;
        Sink.Write(head.data(), GlobalTableAt);
        from = GlobalTableAt + 3 * 256;
    }
    Sink.Write(head.data() + from, head.size() - from);
    for (std::size_t b = 1; b < gif.Blocks.size(); ++b) Sink.Write(gif.Blocks[b].data(), gif.Blocks[b].size());
    return std::nullopt;
}
