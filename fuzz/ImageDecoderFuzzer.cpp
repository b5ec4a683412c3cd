// libFuzzer target for the function that decodes every image file the
// programs load (BMP through our decoder, PNG through libpng): any bytes
// either decode into a consistent image or throw EInvalidBitmap; nothing
// else may happen.
#include "BitmapErrors.h"
#include "ImageDecoder.h"

#include <cstdlib>

namespace {
// Far below the programs' budget: inputs that claim large images would
// otherwise spend the run filling megabytes instead of finding paths.
constexpr std::int64_t FuzzMaxPixels = std::int64_t(1) << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    try {
        const TDecodedImage image = DecodeImage({ Data, Size }, clBtnFace, FuzzMaxPixels);
        const bool consistent = image.Width > 0 && image.Height > 0
            && std::int64_t(image.Width) * image.Height <= FuzzMaxPixels && image.Stride == RowStride24(image.Width)
            && image.Pixels.size() == image.Stride * std::size_t(image.Height);
        if (!consistent)
            std::abort();
    } catch (const EInvalidBitmap&) {
    }
    return 0;
}
