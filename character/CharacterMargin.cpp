/*
 * Builds each widened frame as a blank one with the old rows copied into its middle, then shifts
 * the slice keys by the same margin.
 */
#include "CharacterMargin.h"

#include "CharacterLimits.h"

#include <cstring>

TCharacter WithMargin(TCharacter Character, int Margin, std::int64_t MaxPixels)
{
    if (Margin <= 0)
        return Character;
    const int width = Character.Width + 2 * Margin, height = Character.Height + 2 * Margin;
    CheckFrameSize(width, height, MaxPixels);
    CheckFramesFit(int(Character.Frames.size()), width, height, MaxPixels);
    for (TDecodedImage& frame : Character.Frames) {
        TDecodedImage wider = BlankFrame(width, height);
        // Rows are copied singly because the two strides differ. Pixels take 3 bytes: with a
        // Margin of 2, row 0 lands in row 2, starting at byte 6.
        for (int y = 0; y < frame.Height; ++y)
            std::memcpy(wider.Pixels.data() + std::size_t(y + Margin) * wider.Stride + std::size_t(3 * Margin),
                frame.Pixels.data() + std::size_t(y) * frame.Stride, std::size_t(3 * frame.Width));
        frame = std::move(wider);
    }
    Character.Width = width;
    Character.Height = height;
    for (TSlice& slice : Character.Slices)
        for (TSliceKey& key : slice.Keys) {
            key.X += Margin;
            key.Y += Margin;
        }
    return Character;
}
