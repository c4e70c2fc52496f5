#include "WebpFile.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "RowSpan.h"

namespace {

// libwebp's errors (WebPEncodingError) in words; running out of memory
// reads as everywhere else.
std::string ErrorText(int Code) {
    switch (Code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "libwebp: a picture size it cannot take";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "libwebp: the file would be too large";
    default: return "libwebp: error " + std::to_string(Code);
    }
}

constexpr const char* OtherVersion = "libwebp: a version other than the one built with";

void Put16(std::vector<std::uint8_t>& Out, std::uint32_t V) {
    Out.insert(Out.end(), {static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8)});
}
void Put24(std::vector<std::uint8_t>& Out, std::uint32_t V) {
    Out.insert(Out.end(), {static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8),
                           static_cast<std::uint8_t>(V >> 16)});
}
void Put32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
    Put16(Out, V);
    Put16(Out, V >> 16);
}
void PutTag(std::vector<std::uint8_t>& Out, const char* Tag) { Out.insert(Out.end(), Tag, Tag + 4); }

}  // namespace

class TWebpWriter::TEncoder {
public:
    virtual ~TEncoder() = default;
    virtual std::optional<std::string> AddFrame(const TPixelRows& Rows) = 0;
    virtual std::optional<std::string> WriteTo(TByteSink& Sink) = 0;
};

// The frames encoded on threads of their own, each with its buffers kept
// from frame to frame, while the writer finds the next frame's changes; the
// file is laid out at the end: RIFF, VP8X (an animation with alpha), ANIM
// (white, looping forever), then an ANMF chunk a frame around the image
// chunks WebPEncode made. Where no thread can be had a frame is encoded in
// turn.
class TWebpWriter::TOwn : public TEncoder {
public:
    TOwn(int W, int H, int FrameMs, int Effort) : Width(W), Height(H), FrameMs(FrameMs) {
        if (!WebPConfigInit(&Config) || !WebPConfigLosslessPreset(&Config, Effort)) {
            Failed = OtherVersion;
            return;
        }
        const int processors = static_cast<int>(std::thread::hardware_concurrency());
        const int encoders = std::clamp(processors / 3, 1, 4);
        for (int i = 0; i < encoders; ++i) {
            try {
                Threads.emplace_back([this] { Encode(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~TOwn() override { Finish(); }

    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        try {
            {
                std::unique_lock lock(Mutex);
                // A few frames ahead at most, which bounds the memory held.
                Changed.wait(lock, [&] { return Threads.empty() || Jobs.size() < 2 * Threads.size() || Failed; });
                if (Failed) return Failed;
            }
            return Add(Rows);
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(Mutex);
            return Failed = "out of memory";
        }
    }

    std::optional<std::string> WriteTo(TByteSink& Sink) override {
        Finish();
        if (Failed) return Failed;
        try {
            std::vector<std::uint8_t> head;
            std::size_t body = 4 + 18 + 14;  // "WEBP", VP8X, ANIM
            for (const TFrame& f : Frames) body += 8 + 16 + f.Image.size();
            if (body > 0xFFFFFFF0u) return Failed = ErrorText(VP8_ENC_ERROR_FILE_TOO_BIG);
            PutTag(head, "RIFF");
            Put32(head, static_cast<std::uint32_t>(body));
            PutTag(head, "WEBP");
            PutTag(head, "VP8X");
            Put32(head, 10);
            head.insert(head.end(), {0x12, 0, 0, 0});  // alpha, animation
            Put24(head, static_cast<std::uint32_t>(Width - 1));
            Put24(head, static_cast<std::uint32_t>(Height - 1));
            PutTag(head, "ANIM");
            Put32(head, 6);
            Put32(head, 0xFFFFFFFF);  // white, as the run clears to
            Put16(head, 0);           // forever
            Sink.Write(head.data(), head.size());
            for (const TFrame& f : Frames) {
                head.clear();
                PutTag(head, "ANMF");
                Put32(head, static_cast<std::uint32_t>(16 + f.Image.size()));
                Put24(head, static_cast<std::uint32_t>(f.X / 2));
                Put24(head, static_cast<std::uint32_t>(f.Y / 2));
                Put24(head, static_cast<std::uint32_t>(f.W - 1));
                Put24(head, static_cast<std::uint32_t>(f.H - 1));
                Put24(head, static_cast<std::uint32_t>(f.Duration));
                head.push_back(f.Blend ? 0 : 2);  // blended or not, never disposed
                Sink.Write(head.data(), head.size());
                Sink.Write(f.Image.data(), f.Image.size());
            }
            return std::nullopt;
        } catch (const std::bad_alloc&) {
            return Failed = "out of memory";
        }
    }

private:
    // A frame in the file: its rectangle, how long it shows and its image
    // chunks, once encoded.
    struct TFrame {
        int X, Y, W, H, Duration;
        bool Blend;
        std::vector<std::uint8_t> Image;
    };
    // A frame to encode: its place in Frames and its pixels.
    struct TJob {
        std::size_t Frame;
        int W, H;
        std::vector<std::uint32_t> Argb;
    };
    static constexpr int LongestDuration = 0xFFFFFF;  // 24 bits of milliseconds

    std::optional<std::string> Add(const TPixelRows& Rows) {
        const std::size_t stride = 3 * static_cast<std::size_t>(Width);
        const bool fresh = Last.empty();
        if (fresh) Last.resize(stride * static_cast<std::size_t>(Height));
        // The rectangle of the pixels that differ from the last frame's.
        int left = Width, right = -1, top = Height, bottom = -1;
        for (int y = 0; y < Height; ++y) {
            int first = 0, last = Width - 1;
            if (!fresh && !DifferingSpan(Rows.ScanLine(y), Last.data() + y * stride, Width, first, last)) continue;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        std::unique_lock lock(Mutex);
        if (right < 0) {
            // Like the last frame: it shows longer, up to what the file holds.
            if (Frames.back().Duration + FrameMs <= LongestDuration) {
                Frames.back().Duration += FrameMs;
                return std::nullopt;
            }
            left = right = top = bottom = 0;
        }
        // Frames start at even pixels.
        left &= ~1;
        top &= ~1;
        const int w = right - left + 1, h = bottom - top + 1;
        TJob job{Frames.size(), w, h, {}};
        if (!Spare.empty()) {
            job.Argb = std::move(Spare.back());
            Spare.pop_back();
        }
        Frames.push_back({left, top, w, h, FrameMs, !fresh, {}});
        lock.unlock();
        // What did not change is transparent, and blends into what is shown.
        job.Argb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::uint32_t* out = job.Argb.data();
        for (int y = top; y <= bottom; ++y) {
            const std::uint8_t* p = Rows.ScanLine(y) + 3 * left;
            std::uint8_t* q = Last.data() + y * stride + 3 * left;
            for (int x = 0; x < w; ++x, p += 3, q += 3) {
                const bool same = !fresh && p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
                *out++ = same ? 0 : 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            }
            std::memcpy(q - 3 * w, p - 3 * w, 3 * static_cast<std::size_t>(w));
        }
        if (Threads.empty()) {
            TCoder coder;
            return Encoded(coder, job);
        }
        lock.lock();
        Jobs.push_back(std::move(job));
        Changed.notify_all();
        return std::nullopt;
    }

    // A thread's picture and the memory WebPEncode writes into, both kept.
    struct TCoder {
        WebPPicture Picture;
        WebPMemoryWriter Memory;
        TCoder() {
            WebPPictureInit(&Picture);
            WebPMemoryWriterInit(&Memory);
            Picture.use_argb = 1;
            Picture.writer = WebPMemoryWrite;
            Picture.custom_ptr = &Memory;
        }
        ~TCoder() { WebPMemoryWriterClear(&Memory); }
    };

    // Encodes the job into its frame: the image chunks after the RIFF
    // header, without a VP8X of their own.
    std::optional<std::string> Encoded(TCoder& Coder, TJob& Job) {
        WebPPicture& picture = Coder.Picture;
        picture.width = Job.W;
        picture.height = Job.H;
        picture.argb = Job.Argb.data();
        picture.argb_stride = Job.W;
        Coder.Memory.size = 0;  // its buffer is kept
        std::optional<std::string> failed;
        std::vector<std::uint8_t> image;
        if (!WebPEncode(&Config, &picture)) {
            failed = ErrorText(picture.error_code);
        } else {
            const std::uint8_t* const mem = Coder.Memory.mem;
            const std::size_t size = Coder.Memory.size;
            for (std::size_t at = 12; at + 8 <= size;) {
                const std::uint8_t* chunk = mem + at;
                const std::size_t length =
                    8 + ((chunk[4] | chunk[5] << 8 | chunk[6] << 16 | std::size_t{chunk[7]} << 24) + 1) / 2 * 2;
                if (std::memcmp(chunk, "VP8X", 4) != 0)
                    image.insert(image.end(), chunk, chunk + std::min(length, size - at));
                at += length;
            }
        }
        std::lock_guard lock(Mutex);
        if (failed) {
            if (!Failed) Failed = failed;
        } else {
            Frames[Job.Frame].Image = std::move(image);
        }
        Spare.push_back(std::move(Job.Argb));
        Changed.notify_all();
        return failed;
    }

    void Encode() {
        TCoder coder;
        std::unique_lock lock(Mutex);
        for (;;) {
            Changed.wait(lock, [&] { return !Jobs.empty() || Closing; });
            if (Jobs.empty()) return;
            TJob job = std::move(Jobs.front());
            Jobs.pop_front();
            lock.unlock();
            try {
                Encoded(coder, job);
            } catch (const std::bad_alloc&) {
                std::lock_guard failed(Mutex);
                if (!Failed) Failed = "out of memory";
            }
            lock.lock();
        }
    }

    // Every frame given is encoded once the threads have ended.
    void Finish() {
        {
            std::lock_guard lock(Mutex);
            Closing = true;
            Changed.notify_all();
        }
        for (std::thread& t : Threads) t.join();
        Threads.clear();
    }

    int Width, Height, FrameMs;
    WebPConfig Config;
    std::vector<std::uint8_t> Last;  // the last frame's pixels, blue, green, red
    std::vector<std::thread> Threads;
    std::mutex Mutex;  // over what follows
    std::condition_variable Changed;
    std::vector<TFrame> Frames;
    std::deque<TJob> Jobs;
    std::vector<std::vector<std::uint32_t>> Spare;  // pixels' buffers to use again
    bool Closing = false;
    std::optional<std::string> Failed;
};

// libwebp's WebPAnimEncoder, which keeps the encoded frames and assembles
// the file at the end.
class TWebpWriter::TAnim : public TEncoder {
public:
    TAnim(int W, int H, int FrameMs, int Effort) : Width(W), Height(H), FrameMs(FrameMs) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&Config) ||
            !WebPConfigLosslessPreset(&Config, Effort)) {
            Failed = OtherVersion;
            return;
        }
        options.anim_params.loop_count = 0;        // forever
        options.anim_params.bgcolor = 0xFFFFFFFF;  // white, as the run clears to
        Encoder = WebPAnimEncoderNew(W, H, &options);
        if (!Encoder) Failed = "out of memory";  // all that can fail with valid options
    }
    ~TAnim() override {
        if (Encoder) WebPAnimEncoderDelete(Encoder);
    }

    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        if (Failed) return Failed;
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return Failed = OtherVersion;
        picture.use_argb = 1;  // lossless
        picture.width = Width;
        picture.height = Height;
        const bool added = WebPPictureImportBGR(&picture, Rows.ScanLine(0), Rows.Stride()) &&
                           WebPAnimEncoderAdd(Encoder, &picture, Frames * FrameMs, &Config);
        const int code = picture.error_code;
        WebPPictureFree(&picture);
        if (!added) return Failed = Reason(code);
        ++Frames;
        return std::nullopt;
    }

    std::optional<std::string> WriteTo(TByteSink& Sink) override {
        if (Failed) return Failed;
        // The end of the last frame's time, then the file.
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAdd(Encoder, nullptr, Frames * FrameMs, nullptr) ||
            !WebPAnimEncoderAssemble(Encoder, &data))
            return Failed = Reason();
        Sink.Write(data.bytes, data.size);
        WebPDataClear(&data);
        return std::nullopt;
    }

private:
    // Why a call failed: the frame's error where it has one, else the
    // encoder's text, whose "WebPEncodingError: N" is the same code.
    std::string Reason(int Code = VP8_ENC_OK) const {
        if (Code != VP8_ENC_OK) return ErrorText(Code);
        const std::string text = Encoder && WebPAnimEncoderGetError(Encoder) ? WebPAnimEncoderGetError(Encoder) : "";
        constexpr std::string_view Coded = "WebPEncodingError: ";
        if (const std::size_t at = text.find(Coded); at != std::string::npos) {
            int code = VP8_ENC_OK;
            std::from_chars(text.data() + at + Coded.size(), text.data() + text.size(), code);
            if (code != VP8_ENC_OK) return ErrorText(code);
        }
        return "libwebp: " + (text.empty() ? std::string("the encoder failed") : text);
    }

    WebPAnimEncoder* Encoder = nullptr;
    WebPConfig Config;
    int Width, Height, FrameMs;
    int Frames = 0;
    std::optional<std::string> Failed;
};

TWebpWriter::TWebpWriter(int Width, int Height, int FrameMs, int Effort, TWebpEncoder Encoder) {
    if (Encoder == TWebpEncoder::Own)
        this->Encoder = std::make_unique<TOwn>(Width, Height, FrameMs, Effort);
    else
        this->Encoder = std::make_unique<TAnim>(Width, Height, FrameMs, Effort);
}

TWebpWriter::~TWebpWriter() = default;

std::optional<std::string> TWebpWriter::AddFrame(const TPixelRows& Rows) { return Encoder->AddFrame(Rows); }

std::optional<std::string> TWebpWriter::WriteTo(TByteSink& Sink) { return Encoder->WriteTo(Sink); }
