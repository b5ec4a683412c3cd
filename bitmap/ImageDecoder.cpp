#include "ImageDecoder.h"

#include "BmpDecoder.h"
#include "PngDecoder.h"

std::size_t RowStride24(int Width) { return (std::size_t(Width) * 3 + 3) & ~std::size_t(3); }

TDecodedImage DecodeImage(std::span<const std::uint8_t> File, TColor Matte, std::int64_t MaxPixels)
{
    if (HasPngSignature(File))
        return DecodePng(File, Matte, MaxPixels);
    return DecodeBmp(File, MaxPixels);
}
