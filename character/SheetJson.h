#pragma once
// The JSON beside a sheet, read as far as a sheet needs it: "frames" (an
// array, or an object keyed by name) and "meta.frameTags". Everything else
// is parsed and let go, so that what a read holds follows the frames, not
// the file. The read takes time in proportion to the file, checks its
// nesting before it builds anything, stops at the frame after the last a
// character may have, and gives way to Ctrl+C.
//
// Throws EDamagedCharacter with the reason.
#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <vector>

struct TSheetJson {
    bool HasFrames = false;
    nlohmann::json Frames; // the "frames" value as the file has it
    // Of frames keyed by name: the names in the file's order (a name given
    // twice where it first stands, with the value it is given last).
    std::vector<std::string> FrameNames;
    nlohmann::json FrameTags; // "meta.frameTags", or null
};

TSheetJson ReadSheetJson(std::span<const std::uint8_t> Json);

// How deep the arrays and objects of Json nest, strings left out, however
// well formed it is.
std::int64_t JsonNesting(std::span<const std::uint8_t> Json);
