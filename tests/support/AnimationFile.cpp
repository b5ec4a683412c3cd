#include "AnimationFile.h"

#include <QImage>
#include <QString>

#include <gif_lib.h>
#include <webp/demux.h>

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
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return animation;
    }
    animation.Read = true;
    // The looping block: NETSCAPE2.0, then a sub-block 1, count (little-endian).
    for (int i = 0; gif->ImageCount > 0 && i + 1 < gif->SavedImages[0].ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = gif->SavedImages[0].ExtensionBlocks[i];
        const ExtensionBlock& data = gif->SavedImages[0].ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
            && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1)
            animation.LoopCount = data.Bytes[1] | data.Bytes[2] << 8;
    }
    // Each frame drawn onto the canvas, which every frame here covers whole.
    TRgbFrame canvas { gif->SWidth, gif->SHeight, std::vector<std::uint8_t>(std::size_t(gif->SWidth) * gif->SHeight * 3), {} };
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int index = image.RasterBits[y * image.ImageDesc.Width + x];
                const GifColorType c = map && index < map->ColorCount ? map->Colors[index] : GifColorType {};
                std::uint8_t* p = canvas.Rgb.data()
                    + (std::size_t(image.ImageDesc.Top + y) * canvas.Width + image.ImageDesc.Left + x) * 3;
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        animation.Frames.push_back(canvas);
        GraphicsControlBlock control {};
        DGifSavedExtensionToGCB(gif, f, &control);
        animation.DelaysMs.push_back(control.DelayTime * 10);
    }
    DGifCloseFile(gif, &error);
    return animation;
}

TAnimation ReadWebp(const std::filesystem::path& File)
{
    TAnimation animation;
    std::ifstream in(File, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
            std::uint8_t* rgba = nullptr;
            int timestamp = 0; // when the frame ends
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
                animation.Read = false;
                break;
            }
            TRgbFrame frame { int(info.canvas_width), int(info.canvas_height), {}, {} };
            for (std::size_t i = 0; i < std::size_t(frame.Width) * frame.Height; ++i)
                frame.Rgb.insert(frame.Rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
            animation.Frames.push_back(std::move(frame));
            animation.DelaysMs.push_back(timestamp - previous);
            previous = timestamp;
        }
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}

TRgbFrame ReadPng(const std::filesystem::path& File)
{
    const QImage image = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_RGB888);
    TRgbFrame frame { image.width(), image.height(), {}, {} };
    for (int y = 0; y < image.height(); ++y)
        frame.Rgb.insert(frame.Rgb.end(), image.constScanLine(y), image.constScanLine(y) + 3 * image.width());
    return frame;
}
