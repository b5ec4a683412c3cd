/*
 * Refuses sizes and frame counts that are too large, with the reason in words, and makes the white
 * frame that readers draw on.
 */
#include "CharacterLimits.h"

#include "CharacterErrors.h"

#include <cstring>

TDecodedImage BlankFrame(int Width, int Height)
{
    TDecodedImage image;
    image.Width = Width;
    image.Height = Height;
    image.Stride = RowStride24(Width);
    // Only Stride x Height bytes turn to 255, white in all three channels; whatever PixelBytes
    // adds past the rows stays zero.
    image.Pixels.assign(PixelBytes(image.Stride, std::size_t(Height)), 0);
    std::memset(image.Pixels.data(), 255, image.Stride * std::size_t(Height));
    return image;
}

void CheckFrameSize(int Width, int Height, std::int64_t MaxPixels)
{
    if (Width <= 0 || Height <= 0)
        throw EDamagedCharacter("a frame without pixels");
    if (Width > MaxImageSide || Height > MaxImageSide || std::int64_t(Width) * Height > MaxPixels)
        throw EDamagedCharacter("frames of " + std::to_string(Width) + " x " + std::to_string(Height)
            + " pixels are larger than an image may be");
}

std::string TooManyFrames() { return "more than " + std::to_string(MaxCharacterFrames) + " frames"; }

void CheckFramesFit(int Frames, int Width, int Height, std::int64_t MaxPixels)
{
    if (Frames > MaxCharacterFrames)
        throw EDamagedCharacter(TooManyFrames());
    // Widened before multiplying: 1000 frames of 2000 x 2000 are 4,000,000,000 pixels, more than a
    // 32-bit int holds.
    if (std::int64_t(Frames) * Width * Height > MaxPixels)
        throw EDamagedCharacter(std::to_string(Frames) + " frames of " + std::to_string(Width) + " x "
            + std::to_string(Height) + " pixels are more than an image may hold");
}
