// The animated WebP, through libwebp: each frame encoded losslessly on its
// own, and the frames put together by libwebp's muxer.
//
// libwebp's animation encoder would merge a frame equal to the one before
// it into that one's duration, so that a spell which settles (Stone) gave
// one long frame; here every tick stays a frame of its own, as in the
// other outputs.
#include "FrameSink.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "SystemFiles.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int FrameMilliseconds = 75;

// Lossless at low effort: exact pixels, and fast enough for long renders;
// pixel art of flat colours compresses well at any effort.
constexpr int LosslessLevel = 1;

class TWebpSink : public TFrameSink {
public:
    TWebpSink(const std::filesystem::path& File, TLooping Looping)
        : out_(File)
        , mux_(WebPMuxNew(), WebPMuxDelete)
    {
        if (!mux_ || !WebPConfigInit(&config_) || !WebPConfigLosslessPreset(&config_, LosslessLevel))
            throw EExportFailed("cannot set up the WebP encoder");
        config_.exact = 1;
        // A white background; a loop count of 0 plays for ever, 1 once.
        const WebPMuxAnimParams looping { 0xFFFFFFFF, Looping == TLooping::Forever ? 0 : 1 };
        if (WebPMuxSetAnimationParams(mux_.get(), &looping) != WEBP_MUX_OK)
            throw EExportFailed("cannot set up the WebP encoder");
    }

    void Add(const TRgbFrame& Frame) override
    {
        CheckOutputSize(TOutputFormat::Webp, Frame.Width, Frame.Height);
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            throw EExportFailed("cannot set up the WebP encoder");
        WebPMemoryWriter encoded;
        WebPMemoryWriterInit(&encoded);
        picture.use_argb = 1;
        picture.width = Frame.Width;
        picture.height = Frame.Height;
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &encoded;
        bool imported = false;
        if (Frame.Alpha.empty()) {
            imported = WebPPictureImportRGB(&picture, Frame.Rgb.data(), Frame.Width * 3);
        } else {
            const std::size_t pixels = std::size_t(Frame.Width) * Frame.Height;
            std::vector<std::uint8_t> rgba(pixels * 4);
            for (std::size_t i = 0; i < pixels; ++i) {
                std::copy_n(Frame.Rgb.data() + 3 * i, 3, rgba.data() + 4 * i);
                rgba[4 * i + 3] = Frame.Alpha[i];
            }
            imported = WebPPictureImportRGBA(&picture, rgba.data(), Frame.Width * 4);
        }
        const bool done = imported && WebPEncode(&config_, &picture);
        const WebPEncodingError error = picture.error_code;
        WebPPictureFree(&picture);
        if (!done) {
            WebPMemoryWriterClear(&encoded);
            throw EExportFailed(error == VP8_ENC_ERROR_OUT_OF_MEMORY ? "not enough memory for a WebP frame"
                                                                     : "cannot encode a WebP frame");
        }
        WebPMuxFrameInfo frame {};
        frame.bitstream = { encoded.mem, encoded.size };
        frame.duration = FrameMilliseconds;
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_NO_BLEND;
        const WebPMuxError pushed = WebPMuxPushFrame(mux_.get(), &frame, 1);
        WebPMemoryWriterClear(&encoded);
        if (pushed != WEBP_MUX_OK)
            throw EExportFailed("not enough memory for the WebP");
    }

    void Finish() override
    {
        WebPData data;
        WebPDataInit(&data);
        if (WebPMuxAssemble(mux_.get(), &data) != WEBP_MUX_OK)
            throw EExportFailed("cannot put the WebP together");
        const std::unique_ptr<WebPData, void (*)(WebPData*)> owned(&data, WebPDataClear);
        std::FILE* file = OpenFile(out_.TemporaryPath(), "wb");
        const bool written = file && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        const int writeError = errno;
        const bool closed = file && std::fclose(file) == 0;
        if (!written || !closed)
            throw EExportFailed("cannot write " + PrintableText(ShownName(out_.FinalPath())) + ": " + std::strerror(written ? errno : writeError));
        out_.Commit();
    }

    void Undo() noexcept override { out_.Undo(); }

private:
    TOutputFile out_;
    std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux_;
    WebPConfig config_ {};
};

} // namespace

std::unique_ptr<TFrameSink> MakeWebpSink(const std::filesystem::path& File, TLooping Looping)
{
    return std::make_unique<TWebpSink>(File, Looping);
}
