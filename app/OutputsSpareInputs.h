#pragma once
// spell-frames never writes over what it reads, nor one output over
// another: an output that is the sprite, the tile or the spells file
// itself, or --data that is --out, is refused before anything is written.
#include "SpellFramesOptions.h"

#include <optional>
#include <string>

// The reason why an output of Options would replace the sprite, the tile,
// the spells file or the other output, or nothing when the outputs spare
// them. The --out
// and --data files, and every
// frame file that --frames writes or takes away, count as the same file as
// an input when both exist with the same device and inode (links and other
// spellings of one file included), or else when their normalised paths are
// equal.
std::optional<std::string> OutputReplacingAnInput(const TSpellFramesOptions& Options);
