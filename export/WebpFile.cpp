#include "WebpFile.h"

#include <webp/encode.h>
#include <webp/mux.h>

struct TWebpWriter::TEncoder {
    WebPAnimEncoder* Encoder = nullptr;
    WebPConfig Config;
    int Width, Height, FrameMs;
    int Frames = 0;
    std::optional<std::string> Failed;

    std::string Reason() const {
        const char* text = Encoder ? WebPAnimEncoderGetError(Encoder) : nullptr;
        return std::string("libwebp: ") + (text && *text ? text : "the encoder failed");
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
    if (!e.Encoder) e.Failed = "libwebp: cannot make an encoder (out of memory?)";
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
    WebPPictureFree(&picture);
    if (!added) return e.Failed = e.Reason();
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
