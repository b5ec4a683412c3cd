#pragma once
// How deep the files we read may nest: JSON arrays and objects, TOML tables
// and arrays, an .aseprite file's groups. The libraries we call build and
// free such trees by recursion, and the composition of groups recurses
// too, so a small file nested a hundred thousand deep would overflow the
// stack; every reader measures the nesting before anything recurses.
#include <cstdint>
#include <string>

constexpr int MaxNesting = 256;

// "its arrays and objects nest 100000 levels deep; at most 256 are read"
inline std::string TooDeeplyNested(const std::string& What, std::int64_t Depth)
{
    return What + " nest " + std::to_string(Depth) + " levels deep; at most " + std::to_string(MaxNesting)
        + " are read";
}
