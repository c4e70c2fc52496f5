#include "GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "GifLzw.h"
#include "RowSpan.h"

// The file being formed, by the writer itself or through giflib: the
// screen with room for a global palette of 256 colours, filled in at the
// end, and the loop extension first; then the frames.
class TGifWriter::TFile {
public:
    virtual ~TFile() = default;
    virtual void PutFrame(const TRect& Rect, const TFramePalette& Palette, int Delay, const std::uint8_t* Indices) = 0;
    // The whole file into the sink, with the global palette, or without
    // one where no frame used it.
    virtual std::optional<std::string> WriteTo(TByteSink& Sink, const std::vector<TRgb>& Global, bool GlobalUsed) = 0;
    std::optional<std::string> Failed;
};

namespace {

// The global colour table: after the signature and the screen descriptor,
// 256 entries, the last index kept for transparency.
constexpr std::size_t GlobalTableAt = 6 + 7;
constexpr int GlobalColours = 255, GlobalTransparent = 255;

// The bits of a palette's entries: Entries rounded up to a power of two,
// at least 2.
int PaletteBits(int Entries) {
    int bits = 1;
    while ((1 << bits) < Entries) ++bits;
    return bits;
}

// The entries a frame's own palette has.
int OwnEntries(const std::vector<TRgb>& Colours, bool Reduced, bool Keeps) {
    return Reduced ? 256 : static_cast<int>(Colours.size()) + (Keeps ? 1 : 0);
}

// A palette's colours as its table's red, green, blue bytes.
void PutColours(std::uint8_t* Table, const std::vector<TRgb>& Colours) {
    for (std::size_t i = 0; i < Colours.size(); ++i) {
        Table[3 * i] = static_cast<std::uint8_t>(Colours[i] >> 16);
        Table[3 * i + 1] = static_cast<std::uint8_t>(Colours[i] >> 8);
        Table[3 * i + 2] = static_cast<std::uint8_t>(Colours[i]);
    }
}

}  // namespace

// The frames' LZW compression goes on a thread of its own, frame after
// frame, while the writer finds the next frame's changes and palette; where
// no thread can be had it is done in turn.
class TGifWriter::TOwnFile : public TFile {
public:
    TOwnFile(int W, int H) {
        Put("GIF89a");
        Put16(W);
        Put16(H);
        // A global table of 256 entries, 8 bits of colour resolution.
        Bytes.insert(Bytes.end(), {0xF7, 0, 0});
        Bytes.resize(Bytes.size() + 3 * 256);
        // Loop forever: the application extension browsers read, a count of 0.
        Bytes.insert(Bytes.end(), {0x21, 0xFF, 11});
        Put("NETSCAPE2.0");
        Bytes.insert(Bytes.end(), {3, 1, 0, 0, 0});
        try {
            Worker = std::thread([this] { Compress(); });
        } catch (const std::system_error&) {
        }
    }

    ~TOwnFile() override { Finish(); }

    void PutFrame(const TRect& Rect, const TFramePalette& Palette, int Delay, const std::uint8_t* Indices) override {
        TJob job;
        {
            std::unique_lock lock(Mutex);
            // A few frames ahead at most, which bounds the memory held.
            Changed.wait(lock, [&] { return Jobs.size() < 4 || Broken; });
            if (Broken) throw std::bad_alloc();
            if (!Spare.empty()) {
                job.Indices = std::move(Spare.back());
                Spare.pop_back();
            }
        }
        // The control block: shown until the next frame covers it, the transparent index.
        const bool transparent = Palette.Transparent >= 0;
        std::vector<std::uint8_t>& head = job.Head;
        head.insert(head.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(1 << 2 | (transparent ? 1 : 0)),
                                 static_cast<std::uint8_t>(Delay), static_cast<std::uint8_t>(Delay >> 8),
                                 static_cast<std::uint8_t>(Palette.Transparent), 0, 0x2C});
        for (const int v : {Rect.Left, Rect.Top, Rect.Width, Rect.Height})
            head.insert(head.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        job.Bits = 8;
        if (Palette.Kind == TFramePalette::InGlobal) {
            head.push_back(0);
        } else {
            job.Bits = PaletteBits(OwnEntries(Palette.Colours, Palette.Kind == TFramePalette::Reduced, Palette.Keeps));
            head.push_back(static_cast<std::uint8_t>(0x80 | (job.Bits - 1)));
            const std::size_t table = head.size();
            head.resize(table + 3 * (std::size_t{1} << job.Bits));
            PutColours(head.data() + table, Palette.Colours);
        }
        job.Indices.assign(Indices, Indices + static_cast<std::size_t>(Rect.Width) * static_cast<std::size_t>(Rect.Height));
        if (!Worker.joinable()) return Encode(job);
        std::lock_guard lock(Mutex);
        Jobs.push_back(std::move(job));
        Changed.notify_all();
    }

    std::optional<std::string> WriteTo(TByteSink& Sink, const std::vector<TRgb>& Global, bool GlobalUsed) override {
        Finish();
        if (Broken) return "out of memory";
        Bytes.push_back(0x3B);
        if (GlobalUsed) {
            PutColours(Bytes.data() + GlobalTableAt, Global);
            Sink.Write(Bytes.data(), Bytes.size());
        } else {
            // Every frame has its own palette: no global table (its flag and
            // size are the low and high bits of the screen's packed byte).
            Bytes[10] &= 0x70;
            Sink.Write(Bytes.data(), GlobalTableAt);
            Sink.Write(Bytes.data() + GlobalTableAt + 3 * 256, Bytes.size() - GlobalTableAt - 3 * 256);
        }
        return std::nullopt;
    }

private:
    // A frame: its control block, descriptor and palette, its indices and
    // the bits of its palette's indices.
    struct TJob {
        std::vector<std::uint8_t> Head, Indices;
        int Bits = 8;
    };

    void Put(std::string_view Text) { Bytes.insert(Bytes.end(), Text.begin(), Text.end()); }
    void Put16(int Value) {
        Bytes.push_back(static_cast<std::uint8_t>(Value));
        Bytes.push_back(static_cast<std::uint8_t>(Value >> 8));
    }

    // The frame into the file; only one thread at a time appends.
    void Encode(TJob& Job) {
        Bytes.insert(Bytes.end(), Job.Head.begin(), Job.Head.end());
        Lzw.Encode(Job.Indices.data(), Job.Indices.size(), std::max(2, Job.Bits), Bytes);
    }

    void Compress() {
        std::unique_lock lock(Mutex);
        for (;;) {
            Changed.wait(lock, [&] { return !Jobs.empty() || Closing; });
            if (Jobs.empty()) return;
            TJob job = std::move(Jobs.front());
            Jobs.pop_front();
            lock.unlock();
            bool failed = false;
            try {
                if (!Broken) Encode(job);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            lock.lock();
            Broken = Broken || failed;
            Spare.push_back(std::move(job.Indices));
            Changed.notify_all();
        }
    }

    // Every frame given is in the file once the thread has ended.
    void Finish() {
        if (!Worker.joinable()) return;
        {
            std::lock_guard lock(Mutex);
            Closing = true;
            Changed.notify_all();
        }
        Worker.join();
    }

    std::vector<std::uint8_t> Bytes;
    TGifLzw Lzw;
    std::thread Worker;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TJob> Jobs;
    std::vector<std::vector<std::uint8_t>> Spare;  // indices' buffers to use again
    bool Closing = false, Broken = false;
};

// giflib writes into memory.
class TGifWriter::TGiflibFile : public TFile {
public:
    TGiflibFile(int W, int H) {
        int error = 0;
        File = EGifOpen(this, Write, &error);
        if (!File) {
            Failed = std::string("giflib: ") + GifErrorString(error);
            return;
        }
        EGifSetGifVersion(File, true);
        const TMap global = MapOf({}, 256);
        if (!global) {
            Failed = "out of memory";
            return;
        }
        if (!Check(EGifPutScreenDesc(File, W, H, 8, 0, global.get()))) return;
        static const GifByteType Netscape[] = "NETSCAPE2.0";
        static const GifByteType Loop[] = {1, 0, 0};
        Check(EGifPutExtensionLeader(File, APPLICATION_EXT_FUNC_CODE)) && Check(EGifPutExtensionBlock(File, 11, Netscape)) &&
            Check(EGifPutExtensionBlock(File, 3, Loop)) && Check(EGifPutExtensionTrailer(File));
    }

    ~TGiflibFile() override {
        int error = 0;
        if (File) EGifCloseFile(File, &error);
    }

    void PutFrame(const TRect& Rect, const TFramePalette& Palette, int Delay, const std::uint8_t* Indices) override {
        const GraphicsControlBlock control{DISPOSE_DO_NOT, false, Delay, Palette.Transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        TMap map;
        if (Palette.Kind != TFramePalette::InGlobal) {
            map = MapOf(Palette.Colours,
                        OwnEntries(Palette.Colours, Palette.Kind == TFramePalette::Reduced, Palette.Keeps));
            if (!map) throw std::bad_alloc();
        } else if (File->Image.ColorMap) {
            // giflib 5.2 keeps a copy of the last frame's own palette and drops
            // it without freeing it when the next frame has none.
            GifFreeMapObject(File->Image.ColorMap);
            File->Image.ColorMap = nullptr;
        }
        Check(EGifPutExtension(File, GRAPHICS_EXT_FUNC_CODE, 4, extension)) &&
            Check(EGifPutImageDesc(File, Rect.Left, Rect.Top, Rect.Width, Rect.Height, false, map.get())) &&
            Check(EGifPutLine(File, const_cast<GifPixelType*>(Indices), Rect.Width * Rect.Height));
    }

    std::optional<std::string> WriteTo(TByteSink& Sink, const std::vector<TRgb>& Global, bool GlobalUsed) override {
        int error = 0;
        const int closed = EGifCloseFile(File, &error);
        File = nullptr;
        if (closed != GIF_OK)
            return OutOfMemory ? std::string("out of memory") : std::string("giflib: ") + GifErrorString(error);
        // The signature, the screen and the global table come in the first block.
        std::vector<std::uint8_t>& head = Blocks.front();
        std::size_t from = 0;
        if (GlobalUsed) {
            PutColours(head.data() + GlobalTableAt, Global);
        } else {
            head[10] &= 0x70;
            Sink.Write(head.data(), GlobalTableAt);
            from = GlobalTableAt + 3 * 256;
        }
        Sink.Write(head.data() + from, head.size() - from);
        for (std::size_t b = 1; b < Blocks.size(); ++b) Sink.Write(Blocks[b].data(), Blocks[b].size());
        return std::nullopt;
    }

private:
    struct TMapDeleter {
        void operator()(ColorMapObject* Map) const { GifFreeMapObject(Map); }
    };
    using TMap = std::unique_ptr<ColorMapObject, TMapDeleter>;

    // A colour map of Entries rounded up to a power of two, the colours first.
    static TMap MapOf(const std::vector<TRgb>& Colors, int Entries) {
        const int size = 1 << PaletteBits(Entries);
        std::vector<GifColorType> table(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < Colors.size(); ++i)
            table[i] = {static_cast<GifByteType>(Colors[i] >> 16), static_cast<GifByteType>(Colors[i] >> 8),
                        static_cast<GifByteType>(Colors[i])};
        return TMap(GifMakeMapObject(size, table.data()));
    }

    static int Write(GifFileType* File, const GifByteType* Data, int Length) {
        auto* self = static_cast<TGiflibFile*>(File->UserData);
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

    GifFileType* File = nullptr;
    // The file so far, in blocks that are never moved as it grows.
    std::vector<std::vector<std::uint8_t>> Blocks;
    bool OutOfMemory = false;
};

int GifDelay(int FrameMs) { return std::max(1, (FrameMs + 5) / 10); }

TGifWriter::TGifWriter(int W, int H, int FrameMs, TGifEncoder Encoder) : Width(W), Height(H), Delay(GifDelay(FrameMs)) {
    const std::size_t pixels = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    Canvas.resize(3 * pixels + 1);  // a byte beyond the last pixel, for reading four at a time
    Indices.resize(pixels);
    if (Encoder == TGifEncoder::Own)
        Gif = std::make_unique<TOwnFile>(W, H);
    else
        Gif = std::make_unique<TGiflibFile>(W, H);
}

TGifWriter::~TGifWriter() = default;

namespace {

TRgb ColourAt(const std::uint8_t* Bgr) { return TRgb{Bgr[2]} << 16 | TRgb{Bgr[1]} << 8 | Bgr[0]; }

// The same, reading a byte beyond the pixel, which must be there.
TRgb ColourBefore(const std::uint8_t* Bgr) {
    std::uint32_t v;
    std::memcpy(&v, Bgr, 4);
    return v & 0xFFFFFF;
}


}  // namespace

TGifWriter::TRect TGifWriter::FindChanges(const TPixelRows& Rows) {
    const int W = Width, H = Height;
    const std::size_t stride = 3 * static_cast<std::size_t>(W);
    // All pixels differ in the first frame. Runs of one colour are common:
    // a run is counted at its end.
    const bool fresh = Fresh;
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
            // The row's last pixel may end the rows' memory; the canvas has a byte more.
            const TRgb colour = x + 1 < W ? ColourBefore(p + 3 * x) : ColourAt(p + 3 * x);
            if (!fresh && colour == ColourBefore(c + 3 * x)) continue;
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
    const TRgb* const colours = global ? Global.data() : Palette.Colours.data();
    const std::size_t stride = 3 * static_cast<std::size_t>(Width);
    // Held apart from the palette, which the stores below might overlap.
    const bool exact = Palette.Kind != TFramePalette::Reduced, drawAll = Palette.DrawAll, keeps = Palette.Keeps;
    const auto see = static_cast<std::uint8_t>(Palette.Transparent);
    // Runs of one colour are common: the last lookup is kept.
    TRgb last = 0xFFFFFFFF;
    std::uint8_t lastIndex = 0;
    std::uint8_t* out = Indices.data();
    for (int y = Rect.Top; y < Rect.Top + Rect.Height; ++y) {
        const std::uint8_t* const row = Rows.ScanLine(y) + 3 * Rect.Left;
        std::uint8_t* const shown = Canvas.data() + y * stride + 3 * Rect.Left;
        const std::uint8_t* p = row;
        std::uint8_t* c = shown;
        const int beforeEnd = std::min(Rect.Width, Width - 1 - Rect.Left);  // where 4 bytes can be read
        for (int x = 0; x < Rect.Width; ++x, p += 3, c += 3) {
            const TRgb colour = x < beforeEnd ? ColourBefore(p) : ColourAt(p), before = ColourBefore(c);
            if (!drawAll && colour == before) {
                *out++ = see;
                continue;
            }
            if (colour != last) {
                last = colour;
                lastIndex = static_cast<std::uint8_t>(*index.Find(colour));
            }
            if (exact) {
                *out++ = lastIndex;
                continue;
            }
            const TRgb reduced = colours[lastIndex];
            // A reduced colour may be what is shown already.
            *out++ = keeps && reduced == before ? see : lastIndex;
            c[0] = static_cast<std::uint8_t>(reduced);
            c[1] = static_cast<std::uint8_t>(reduced >> 8);
            c[2] = static_cast<std::uint8_t>(reduced >> 16);
        }
        // Exact colours: what is shown is the frame.
        if (exact) std::memcpy(shown, row, 3 * static_cast<std::size_t>(Rect.Width));
    }
}

void TGifWriter::PutFrame(const TRect& Rect, const TFramePalette& Palette) {
    Gif->PutFrame(Rect, Palette, Delay, Indices.data());
}

std::optional<std::string> TGifWriter::AddFrame(const TPixelRows& Rows) {
    TFile& gif = *Gif;
    if (gif.Failed) return gif.Failed;
    try {
        const TRect rect = FindChanges(Rows);
        const TFramePalette palette = ChoosePalette(Rows, rect);
        IndexPixels(Rows, rect, palette);
        Fresh = false;
        ++(palette.Kind == TFramePalette::InGlobal ? Frames.GlobalPalette
           : palette.Kind == TFramePalette::Own    ? Frames.OwnPalette
                                                   : Frames.Reduced);
        GlobalUsed |= palette.Kind == TFramePalette::InGlobal;
        PutFrame(rect, palette);
        return gif.Failed;
    } catch (const std::bad_alloc&) {
        gif.Failed = "out of memory";
        return gif.Failed;
    }
}

std::optional<std::string> TGifWriter::WriteTo(TByteSink& Sink) {
    if (Gif->Failed) return Gif->Failed;
    try {
        return Gif->WriteTo(Sink, Global, GlobalUsed);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}
