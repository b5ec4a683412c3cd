#include "ArtImages.h"

TRefImage FigureSprite(int Width, int Height)
{
    TRefImage image { Width, Height, {} };
    const double cx = (Width - 1) / 2.0, cy = (Height - 1) / 2.0;
    const double rx = Width * 0.45, ry = Height * 0.45;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy > 1.0)
                image.Pixels.push_back({ 255, 255, 255 });
            else
                image.Pixels.push_back({ std::uint8_t(40 + 7 * x % 200), std::uint8_t(30 + 5 * y % 200),
                    std::uint8_t(200 - (3 * x + 2 * y) % 150) });
        }
    return image;
}

TRefImage PatternTile(int Width, int Height)
{
    static constexpr TBgrPixel Browns[4] = { { 60, 100, 140 }, { 70, 110, 150 }, { 50, 90, 130 }, { 80, 120, 160 } };
    TRefImage image { Width, Height, {} };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const bool border = x == 0 || y == 0 || x == Width - 1 || y == Height - 1;
            image.Pixels.push_back(border ? TBgrPixel { 20, 30, 40 } : Browns[(x + 2 * y) / 3 % 4]);
        }
    return image;
}
