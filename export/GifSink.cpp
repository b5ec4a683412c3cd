// The animated GIF, through giflib.
#include "FrameSink.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "SystemFiles.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// GIF counts delays in hundredths of a second: alternating 8 and 7 keeps
// every two frames at the window's 2 x 75 ms.
int DelayOf(int Frame) { return Frame % 2 == 0 ? 8 : 7; }

std::string GifError(int Code)
{
    // giflib returns null for a code it has no text for, and a std::string cannot be built from
    // null.
    const char* text = GifErrorString(Code);
    return text ? text : "unknown error";
}

// The colours of a frame as indices into a map of at most 256: exact when
// the frame has that few, from giflib's quantiser otherwise.
struct TIndexedFrame {
    std::vector<GifColorType> Colours;
    // One index a pixel, row by row from the top.
    std::vector<GifByteType> Indices;
    bool Reduced = false;
    // Becomes 0 for a frame that has alpha at all, even when none of its pixels is see-through.
    int Transparent = NO_TRANSPARENT_COLOR;
};

// A frame with alpha keeps index 0 for its see-through pixels.
bool SeeThrough(const TRgbFrame& Frame, std::size_t Pixel) { return !Frame.Alpha.empty() && Frame.Alpha[Pixel] < 128; }

// Gives each new colour the next free index as it is met. False means that the map was full when
// another colour came, and Out is then only half filled, so the caller must not use it.
bool ExactColours(const TRgbFrame& Frame, TIndexedFrame& Out)
{
    std::unordered_map<std::uint32_t, GifByteType> index;
    const std::size_t pixels = std::size_t(Frame.Width) * Frame.Height;
    Out.Indices.resize(pixels);
    if (!Frame.Alpha.empty()) {
        // This white is not entered in the lookup, so an opaque white pixel gets an index of its
        // own and stays visible. It takes one entry, which leaves 255 for the opaque colours.
        Out.Colours.push_back({ 255, 255, 255 });
        Out.Transparent = 0;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        if (SeeThrough(Frame, i)) {
            Out.Indices[i] = 0;
            continue;
        }
        const std::uint8_t* p = Frame.Rgb.data() + 3 * i;
        // Packs the colour into one number, so that equal colours give equal keys: 255, 128, 0
        // becomes 0xFF8000.
        const std::uint32_t key = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        auto found = index.find(key);
        if (found == index.end()) {
            // Tested before the colour is added: the 256th entry gets index 255, the largest a
            // byte holds, and one more ends the attempt.
            if (Out.Colours.size() == 256)
                return false;
            found = index.emplace(key, GifByteType(Out.Colours.size())).first;
            Out.Colours.push_back({ p[0], p[1], p[2] });
        }
        Out.Indices[i] = found->second;
    }
    return true;
}

TIndexedFrame Indexed(const TRgbFrame& Frame)
{
    TIndexedFrame out;
    if (ExactColours(Frame, out))
        return out;
    // Drops the colours, indices and transparent index that the failed attempt left behind.
    out = {};
    const std::size_t pixels = std::size_t(Frame.Width) * Frame.Height;
    // The quantiser takes the three channels as separate planes, while the frame holds them
    // interleaved.
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        red[i] = Frame.Rgb[3 * i];
        green[i] = Frame.Rgb[3 * i + 1];
        blue[i] = Frame.Rgb[3 * i + 2];
    }
    const bool withAlpha = !Frame.Alpha.empty();
    // Goes in as the most colours allowed and comes back as the number the quantiser used, by
    // which the map is cut below.
    int size = withAlpha ? 255 : 256;
    out.Colours.assign(256, {});
    out.Indices.assign(pixels, 0);
    // With alpha the colours are written from entry 1 on, which keeps entry 0 free. The quantiser
    // still numbers them from 0, so the indices are shifted afterwards. It sees the colours under
    // see-through pixels too.
    if (GifQuantizeBuffer(unsigned(Frame.Width), unsigned(Frame.Height), &size, red.data(), green.data(), blue.data(),
            out.Indices.data(), out.Colours.data() + (withAlpha ? 1 : 0))
        != GIF_OK)
        throw EExportFailed("cannot reduce a frame to 256 colours");
    out.Colours.resize(std::size_t(size) + (withAlpha ? 1 : 0));
    if (withAlpha) {
        out.Colours[0] = { 255, 255, 255 };
        out.Transparent = 0;
        // With at most 255 colours the highest index is 254, so adding 1 still fits a byte.
        for (std::size_t i = 0; i < pixels; ++i)
            out.Indices[i] = SeeThrough(Frame, i) ? 0 : GifByteType(out.Indices[i] + 1);
    }
    out.Reduced = true;
    return out;
}

// Encodes each frame into the temporary file as it is added, so that no earlier frame stays in
// memory. gif_ is set from construction until Finish takes it, and Add needs it, so no frame may
// be added after Finish.
class TGifSink : public TFrameSink {
public:
    TGifSink(const std::filesystem::path& File, TLooping Looping)
        : out_(File)
        , looping_(Looping)
    {
        int error = 0;
        // giflib opens names in the ANSI code page on Windows: it gets an
        // open file instead, which it then owns.
        const int file = OpenForWriting(out_.TemporaryPath());
        if (file < 0)
            throw EExportFailed("cannot write " + PrintableText(ShownName(File)) + ": " + std::strerror(errno));
        gif_ = EGifOpenFileHandle(file, &error);
        if (!gif_)
            throw EExportFailed("cannot write " + PrintableText(ShownName(File)) + ": " + GifError(error));
        EGifSetGifVersion(gif_, true); // 89a: delays and looping
    }

    // The body runs before out_ is destroyed, so giflib has closed the file by the time out_
    // removes it; Windows would not normally delete a file still open.
    ~TGifSink() override { Close(); }

    void Add(const TRgbFrame& Frame) override
    {
        CheckOutputSize(TOutputFormat::Gif, Frame.Width, Frame.Height);
        // The first frame sets the size of the whole picture. No global colour map is given, so
        // each frame brings its own. The loop extension has to stand here, ahead of the first
        // image.
        if (frames_ == 0) {
            Check(EGifPutScreenDesc(gif_, Frame.Width, Frame.Height, 8, 0, nullptr));
            if (looping_ == TLooping::Forever)
                PutLoopForever(); // without it, a GIF plays once
        }
        const TIndexedFrame indexed = Indexed(Frame);
        lossy_ += indexed.Reduced;

        // The map's size must be a power of two; the unused entries stay black.
        int bits = 1;
        // Five colours need 3 bits and a map of 8 entries. Starting at 1 gives a frame of a single
        // colour a map of 2.
        while ((1 << bits) < int(indexed.Colours.size()))
            ++bits;
        ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
        if (!map)
            throw EExportFailed("not enough memory for a GIF frame");
        std::copy(indexed.Colours.begin(), indexed.Colours.end(), map->Colors);

        GraphicsControlBlock control {};
        // A see-through frame is cleared before the next, or the frames
        // before it would show through.
        control.DisposalMode = indexed.Transparent == NO_TRANSPARENT_COLOR ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
        control.DelayTime = DelayOf(frames_);
        control.TransparentColor = indexed.Transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control extension applies to the image that follows it, so it is written just
        // before the descriptor.
        const bool written = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK
            && EGifPutImageDesc(gif_, 0, 0, Frame.Width, Frame.Height, false, map) == GIF_OK;
        // giflib keeps its own copy of the map. Freeing ours before the result is looked at keeps
        // it from leaking when Fail throws.
        GifFreeMapObject(map);
        if (!written)
            Fail();
        // The descriptor promised Height lines, so exactly that many follow, top to bottom.
        // EGifPutLine takes a pointer to non-const, hence the cast.
        for (int y = 0; y < Frame.Height; ++y)
            Check(EGifPutLine(gif_, const_cast<GifByteType*>(indexed.Indices.data()) + std::size_t(y) * Frame.Width,
                Frame.Width));
        ++frames_;
    }

    void Finish() override
    {
        int error = 0;
        // gif_ is emptied before the close, so that the destructor cannot close the same handle
        // again if the close fails and this throws.
        GifFileType* gif = std::exchange(gif_, nullptr);
        // Closing writes the end of the GIF and flushes the file, so a full disk may show only
        // here. The commit has to wait for it, or a cut-off file could take the final name.
        if (EGifCloseFile(gif, &error) != GIF_OK)
            throw EExportFailed("cannot write " + PrintableText(ShownName(out_.FinalPath())) + ": " + GifError(error));
        out_.Commit();
    }

    void Undo() noexcept override { out_.Undo(); }

    std::string Note() const override
    {
        if (lossy_ == 0)
            return {};
        return std::to_string(lossy_) + " of " + std::to_string(frames_)
            + " frames had more than 256 colours and were reduced to 256 in the GIF";
    }

private:
    // The NETSCAPE2.0 application extension with a loop count of 0: forever.
    void PutLoopForever()
    {
        static const GifByteType application[] = { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' };
        // The 1 marks the block as the loop count, and the two zeros are that count in 16 bits,
        // low byte first.
        static const GifByteType loop[] = { 1, 0, 0 };
        Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        Check(EGifPutExtensionBlock(gif_, sizeof application, application));
        Check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        Check(EGifPutExtensionTrailer(gif_));
    }

    void Check(int Result)
    {
        if (Result != GIF_OK)
            Fail();
    }

    [[noreturn]] void Fail()
    {
        // giflib leaves the code of its last failure in the handle, so this is read before
        // anything else uses the handle.
        const int error = gif_ ? gif_->Error : 0;
        throw EExportFailed("cannot write " + PrintableText(ShownName(out_.FinalPath())) + ": " + GifError(error));
    }

    void Close()
    {
        if (gif_) {
            int ignored = 0;
            EGifCloseFile(std::exchange(gif_, nullptr), &ignored);
        }
    }

    TOutputFile out_;
    TLooping looping_;
    GifFileType* gif_ = nullptr;
    int frames_ = 0;
    // Frames that went through the quantiser; Note reports them out of frames_.
    int lossy_ = 0;
};

} // namespace

std::unique_ptr<TFrameSink> MakeGifSink(const std::filesystem::path& File, TLooping Looping)
{
    return std::make_unique<TGifSink>(File, Looping);
}
