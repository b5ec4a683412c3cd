#pragma once
// An animated GIF as a character, through giflib: every frame composed on
// the logical screen by the disposal method of the frame before it (none,
// background, previous), transparent pixels and the screen's first state
// as background, each frame's delay in hundredths of a second (0 or 1 count
// as 100 ms, as browsers show them). Throws EDamagedCharacter.
#include "TCharacter.h"

#include <span>

bool HasGifSignature(std::span<const std::uint8_t> File);

TCharacter DecodeGifCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels = MaxImagePixels);
