/*
 * Decodes GIF, WebP and PNG files into plain red, green, blue frames that a test can compare. Both
 * animation readers return with Read still false when the decoder cannot open the file, and
 * otherwise fill Frames and DelaysMs in step, one entry in each per frame. giflib hands over
 * separate images, so ReadGif composes them on a canvas itself, while libwebp's decoder already
 * returns whole canvases. Alpha stays empty unless the source has transparency or, for a PNG, an
 * alpha channel.
 */
#include "AnimationFile.h"

#include <QImage>
#include <QString>

#include <gif_lib.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

TAnimation ReadGif(const std::filesystem::path& File)
{
    TAnimation animation;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(File.c_str(), &error);
    if (!gif)
        return animation;
    // DGifSlurp decodes the whole file into SavedImages, so a failure in a late image also gives
    // an empty result. The handle is open by now and has to be closed on this path too.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return animation;
    }
    animation.Read = true;
    // The looping block: NETSCAPE2.0, then a sub-block 1, count (little-endian).
    for (int i = 0; gif->ImageCount > 0 && i + 1 < gif->SavedImages[0].ExtensionBlockCount; ++i) {
        // The name and the count arrive as two neighbouring extension blocks of the first image,
        // hence the pair i and i + 1. Without a matching pair LoopCount keeps its -1.
        const ExtensionBlock& block = gif->SavedImages[0].ExtensionBlocks[i];
        const ExtensionBlock& data = gif->SavedImages[0].ExtensionBlocks[i + 1];
        // Lengths are compared before any byte is read. Data bytes 1, 44, 1 give 44 | 1 << 8 =
        // 300.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
            && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1)
            animation.LoopCount = data.Bytes[1] | data.Bytes[2] << 8;
    }
    // Each frame drawn onto the canvas, which every frame here covers whole.
    // A GIF with a transparent index reads with alpha: see-through pixels
    // white and alpha 0, as the canvas starts and as disposal to the
    // background leaves it.
    bool seeThrough = false;
    // This pass runs before the canvas exists because one transparent frame anywhere decides the
    // starting colour and whether Alpha has entries at all.
    for (int f = 0; f < gif->ImageCount; ++f) {
        GraphicsControlBlock control {};
        DGifSavedExtensionToGCB(gif, f, &control);
        seeThrough = seeThrough || control.TransparentColor != NO_TRANSPARENT_COLOR;
    }
    const std::size_t pixels = std::size_t(gif->SWidth) * gif->SHeight;
    TRgbFrame canvas { gif->SWidth, gif->SHeight, std::vector<std::uint8_t>(pixels * 3, seeThrough ? 255 : 0),
        std::vector<std::uint8_t>(seeThrough ? pixels : 0, 0) };
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        GraphicsControlBlock control {};
        DGifSavedExtensionToGCB(gif, f, &control);
        // A frame's own colour table takes precedence over the file's shared one, and both may be
        // absent.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int index = image.RasterBits[y * image.ImageDesc.Width + x];
                // A frame without a transparent index has NO_TRANSPARENT_COLOR here, which no
                // index equals. A skipped pixel keeps what earlier frames left on the canvas.
                if (index == control.TransparentColor)
                    continue;
                // An index past the table's end, or no table at all, draws black instead of
                // reading out of bounds.
                const GifColorType c = map && index < map->ColorCount ? map->Colors[index] : GifColorType {};
                // On a canvas 100 wide, pixel (3, 1) of an image placed at Left 10, Top 2 lands at
                // 3 * 100 + 13 = 313.
                const std::size_t at = std::size_t(image.ImageDesc.Top + y) * canvas.Width + image.ImageDesc.Left + x;
                std::uint8_t* p = canvas.Rgb.data() + at * 3;
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
                if (seeThrough)
                    canvas.Alpha[at] = 255;
            }
        // The copy is taken before disposal, which affects only what the next frame is drawn over.
        animation.Frames.push_back(canvas);
        // GIF counts delays in hundredths of a second, so 7 becomes 70 ms.
        animation.DelaysMs.push_back(control.DelayTime * 10);
        if (control.DisposalMode == DISPOSE_BACKGROUND && seeThrough)
            for (int y = 0; y < image.ImageDesc.Height; ++y)
                for (int x = 0; x < image.ImageDesc.Width; ++x) {
                    const std::size_t at
                        = std::size_t(image.ImageDesc.Top + y) * canvas.Width + image.ImageDesc.Left + x;
                    std::fill_n(canvas.Rgb.data() + at * 3, 3, 255);
                    canvas.Alpha[at] = 0;
                }
    }
    DGifCloseFile(gif, &error);
    return animation;
}

TAnimation ReadWebp(const std::filesystem::path& File)
{
    TAnimation animation;
    std::ifstream in(File, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This only points into bytes, and the decoder keeps reading through it, so bytes must outlive
    // the decoder.
    const WebPData data { bytes.data(), bytes.size() };
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return animation;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        animation.Read = true;
        animation.LoopCount = int(info.loop_count);
        int previous = 0;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            // Will point at the decoder's own buffer, which the next call overwrites, so the
            // pixels are copied out below.
            std::uint8_t* rgba = nullptr;
            int timestamp = 0; // when the frame ends
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
                // Frames decoded before the failure stay in the result, so a caller has to look at
                // Read, not at the frame count.
                animation.Read = false;
                break;
            }
            // Alpha starts empty. The first pixel that is not opaque copies the whole channel at
            // once, and the filled Alpha then ends that scan.
            TRgbFrame frame { int(info.canvas_width), int(info.canvas_height), {}, {} };
            const std::size_t pixels = std::size_t(frame.Width) * frame.Height;
            for (std::size_t i = 0; i < pixels; ++i)
                frame.Rgb.insert(frame.Rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
            // A frame with see-through pixels reads with its alpha.
            for (std::size_t i = 0; i < pixels && frame.Alpha.empty(); ++i)
                if (rgba[4 * i + 3] != 255)
                    for (std::size_t j = 0; j < pixels; ++j)
                        frame.Alpha.push_back(rgba[4 * j + 3]);
            animation.Frames.push_back(std::move(frame));
            // Timestamps run from the animation's start: frames ending at 100 and 250 show for 100
            // and 150 ms.
            animation.DelaysMs.push_back(timestamp - previous);
            previous = timestamp;
        }
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}

TRgbFrame ReadPng(const std::filesystem::path& File)
{
    // A file Qt cannot read gives a null image, which has no alpha channel and comes out as a 0 x
    // 0 frame without pixels.
    const QImage read(QString::fromStdString(File.string()));
    if (read.hasAlphaChannel()) {
        const QImage image = read.convertToFormat(QImage::Format_RGBA8888);
        TRgbFrame frame { image.width(), image.height(), {}, {} };
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uchar* p = image.constScanLine(y) + 4 * x;
                frame.Rgb.insert(frame.Rgb.end(), p, p + 3);
                frame.Alpha.push_back(p[3]);
            }
        return frame;
    }
    const QImage image = read.convertToFormat(QImage::Format_RGB888);
    TRgbFrame frame { image.width(), image.height(), {}, {} };
    // QImage pads its rows to four bytes, so they are copied one by one without the padding: at
    // width 5, 15 bytes out of 16.
    for (int y = 0; y < image.height(); ++y)
        frame.Rgb.insert(frame.Rgb.end(), image.constScanLine(y), image.constScanLine(y) + 3 * image.width());
    return frame;
}
