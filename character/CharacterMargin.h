#pragma once
// Room around a character's art: every frame widened by background on
// each side, so that what a spell draws past the art's edge (an outline,
// a shadow, a shake) has somewhere to go. Slices move with the art.
#include "TCharacter.h"

// Throws EDamagedCharacter where the wider frames pass the pixel limit.
TCharacter WithMargin(TCharacter Character, int Margin, std::int64_t MaxPixels = MaxImagePixels);
