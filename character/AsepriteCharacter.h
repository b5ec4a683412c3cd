#pragma once
// An .aseprite / .ase file as a character, read from the format's published
// description: its frames with their durations, layers (groups included),
// cels (raw, linked, zlib-compressed), palettes and tags, in RGBA,
// greyscale or indexed colour. Each frame is its visible layers composed
// bottom to top with the normal blend mode, weighed by layer opacity (where
// the header says it is valid) and cel opacity; hidden layers and their
// children, and reference layers, are left out. A pixel that ends up less
// than half opaque is background, as in a PNG. Layers of another blend mode
// are composed as normal and named in the character's Notes. Tilemap layers
// are refused. Throws EDamagedCharacter.
#include "TCharacter.h"

#include <span>

bool HasAsepriteSignature(std::span<const std::uint8_t> File);

TCharacter DecodeAsepriteCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels = MaxImagePixels);
