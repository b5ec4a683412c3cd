#pragma once
// Small files whose headers claim far more than they hold, as a hostile
// sender makes them, at a size Side that a test keeps small and the
// benchmark makes full.
#include <cstdint>
#include <vector>

// A 1 x 1 .aseprite whose one compressed cel claims Side x Side, in Frames
// frames that link to it.
std::vector<std::uint8_t> AsepriteWithOneLargeCel(int Side, int Frames = 1);
// A 1 x 1 .aseprite of Count compressed cels of Side x Side, one a layer.
std::vector<std::uint8_t> AsepriteWithManyLargeCels(int Side, int Count);
// A 1 x 1 .aseprite whose cel claims Side x Side with a few bytes of data.
std::vector<std::uint8_t> AsepriteWithDamagedLargeCel(int Side);
// A Side x Side PNG sheet, all background but its last pixel: cut 1 x 1,
// Side * Side cells.
std::vector<std::uint8_t> SheetWithALastPixel(int Side);
// A GIF whose screen is Side x Side, with one 1 x 1 frame.
std::vector<std::uint8_t> GifWithALargeScreen(int Side);
// A 1 x 1 .aseprite whose one image layer stands Depth groups deep.
std::vector<std::uint8_t> AsepriteWithNestedGroups(int Depth);
// A Side x Side .aseprite whose groups have an opacity, Count of them, none
// holding a cel.
std::vector<std::uint8_t> AsepriteWithEmptyGroups(int Side, int Count);
// A Side x Side .aseprite of Layers full-canvas cels in its first frame,
// each linked from every one of Frames frames.
std::vector<std::uint8_t> AsepriteWithLinkedCels(int Side, int Layers, int Frames);
// Sheet data of Count frames keyed by name.
std::vector<std::uint8_t> SheetDataWithKeyedFrames(int Count);
// A GIF whose screen is 1 x 1, with one frame of Side x Side of one colour.
std::vector<std::uint8_t> GifWithALargeFrame(int Side);
