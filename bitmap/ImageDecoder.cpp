/*
 * Reads an image file into memory, turning each read failure into an exception, and separately
 * picks the decoder for bytes already in memory.
 */
#include "ImageDecoder.h"

#include "BitmapErrors.h"
#include "BmpDecoder.h"
#include "FileBytes.h"
#include "PngDecoder.h"

namespace {

// Files larger than this are not images a preview can show.
constexpr std::int64_t MaxImageFileSize = std::int64_t(1) << 31;

} // namespace

std::vector<std::uint8_t> ReadImageFile(const std::string& FileName)
{
    std::vector<std::uint8_t> bytes;
    switch (ReadRegularFile(FileName, MaxImageFileSize, bytes)) {
    case TReadResult::Read:
        return bytes;
    case TReadResult::TooLarge:
        throw EInvalidBitmap("file too large");
    case TReadResult::CannotOpen:
        break;
    }
    throw ECannotOpenFile(FileName);
}

// Rounds three bytes per pixel up to a multiple of four: width 5 gives 15, plus 3 is 18, masked
// down to 16.
std::size_t RowStride24(int Width) { return (std::size_t(Width) * 3 + 3) & ~std::size_t(3); }

TDecodedImage DecodeImage(std::span<const std::uint8_t> File, TColor Matte, std::int64_t MaxPixels)
{
    if (HasPngSignature(File))
        return DecodePng(File, Matte, MaxPixels);
    return DecodeBmp(File, MaxPixels);
}
