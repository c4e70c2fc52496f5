#include "WebpFile.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <charconv>
#include <string_view>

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

}  // namespace

struct TWebpWriter::TEncoder {
    WebPAnimEncoder* Encoder = nullptr;
    WebPConfig Config;
    int Width, Height, FrameMs;
    int Frames = 0;
    std::optional<std::string> Failed;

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
    ~TEncoder() {
        if (Encoder) WebPAnimEncoderDelete(Encoder);
    }
};

TWebpWriter::TWebpWriter(int Width, int Height, int FrameMs, int Effort) : Encoder(std::make_unique<TEncoder>()) {
    TEncoder& e = *Encoder;
    e.Width = Width;
    e.Height = Height;
    e.FrameMs = FrameMs;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&e.Config) ||
        !WebPConfigLosslessPreset(&e.Config, Effort)) {
        e.Failed = "libwebp: a version other than the one built with";
        return;
    }
    options.anim_params.loop_count = 0;            // forever
    options.anim_params.bgcolor = 0xFFFFFFFF;      // white, as the run clears to
    e.Encoder = WebPAnimEncoderNew(Width, Height, &options);
    if (!e.Encoder) e.Failed = "out of memory";  // all that can fail with valid options
}

TWebpWriter::~TWebpWriter() = default;

std::optional<std::string> TWebpWriter::AddFrame(const TPixelRows& Rows) {
    TEncoder& e = *Encoder;
    if (e.Failed) return e.Failed;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return e.Failed = "libwebp: a version other than the one built with";
    picture.use_argb = 1;  // lossless
    picture.width = e.Width;
    picture.height = e.Height;
    const bool added = WebPPictureImportBGR(&picture, Rows.ScanLine(0), Rows.Stride()) &&
                       WebPAnimEncoderAdd(e.Encoder, &picture, e.Frames * e.FrameMs, &e.Config);
    const int code = picture.error_code;
    WebPPictureFree(&picture);
    if (!added) return e.Failed = e.Reason(code);
    ++e.Frames;
    return std::nullopt;
}

std::optional<std::string> TWebpWriter::WriteTo(TByteSink& Sink) {
    TEncoder& e = *Encoder;
    if (e.Failed) return e.Failed;
    // The end of the last frame's time, then the file.
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(e.Encoder, nullptr, e.Frames * e.FrameMs, nullptr) ||
        !WebPAnimEncoderAssemble(e.Encoder, &data))
        return e.Failed = e.Reason();
    Sink.Write(data.bytes, data.size);
    WebPDataClear(&data);
    return std::nullopt;
}
