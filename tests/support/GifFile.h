#pragma once
// Builds GIF files for tests through giflib's writer: frames on a logical
// screen, each with its own place, palette, disposal, delay and
// transparent index.
#include <array>
#include <cstdint>
#include <vector>

struct TGifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::array<std::uint8_t, 3>> Palette; // red, green, blue; a power of two, 2 to 256
    std::vector<std::uint8_t> Indices; // row by row
    int Disposal = 1; // 0 unspecified, 1 none, 2 background, 3 previous
    int DelayHundredths = 10;
    int Transparent = -1;
    bool Interlaced = false;
};

std::vector<std::uint8_t> BuildGif(int ScreenWidth, int ScreenHeight, const std::vector<TGifFrame>& Frames);
