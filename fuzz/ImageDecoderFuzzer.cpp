// libFuzzer target for the function that decodes every image file the
// programs load (BMP through our decoder, PNG through libpng): any bytes
// either decode into a consistent image or throw EInvalidBitmap; nothing
// else may happen.
#include "BitmapErrors.h"
#include "ImageDecoder.h"
#include "PngDecoder.h"

#include <zlib.h>

#include <cstdlib>

namespace {

// Far below the programs' budget: inputs that claim large images would
// otherwise spend the run filling megabytes instead of finding paths.
constexpr std::int64_t FuzzMaxPixels = std::int64_t(1) << 16;

std::uint32_t Read32(const std::uint8_t* P) { return std::uint32_t(P[0]) << 24 | P[1] << 16 | P[2] << 8 | P[3]; }

// Gives every whole chunk of a PNG the CRC of its bytes.
void FixPngCrcs(std::uint8_t* Data, std::size_t Size)
{
    std::size_t at = 8;
    while (at + 12 <= Size) {
        const std::uint32_t length = Read32(Data + at);
        if (length > Size - at - 12)
            return;
        const std::uint32_t crc = std::uint32_t(::crc32(0, Data + at + 4, length + 4));
        for (int i = 0; i < 4; ++i)
            Data[at + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* Data, std::size_t Size, std::size_t MaxSize);

// Nearly every mutation of a PNG breaks a chunk's CRC, which libpng checks
// before it looks at the chunk. Most mutants get right CRCs again, so that
// the fuzzer reaches the header, palette, inflate and row code behind them;
// the rest keep their broken CRCs, which stay tested too.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* Data, std::size_t Size, std::size_t MaxSize, unsigned Seed)
{
    Size = LLVMFuzzerMutate(Data, Size, MaxSize);
    if (Seed % 8 != 0 && HasPngSignature({ Data, Size }))
        FixPngCrcs(Data, Size);
    return Size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    try {
        const TDecodedImage image = DecodeImage({ Data, Size }, clBtnFace, FuzzMaxPixels);
        const bool consistent = image.Width > 0 && image.Height > 0
            && std::int64_t(image.Width) * image.Height <= FuzzMaxPixels && image.Stride == RowStride24(image.Width)
            && image.Pixels.size() == PixelBytes(image.Stride, std::size_t(image.Height));
        if (!consistent)
            std::abort();
    } catch (const EInvalidBitmap&) {
    }
    return 0;
}
