// libFuzzer target for the BMP decoder: any bytes either decode into a
// consistent image or throw EInvalidBitmap; nothing else may happen.
#include "BitmapErrors.h"
#include "BmpDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    try {
        const TDecodedBmp image = DecodeBmp({ Data, Size });
        const bool consistent = image.Width > 0 && image.Height > 0 && image.Stride == RowStride24(image.Width)
            && image.Pixels.size() == image.Stride * std::size_t(image.Height);
        if (!consistent)
            std::abort();
    } catch (const EInvalidBitmap&) {
    }
    return 0;
}
