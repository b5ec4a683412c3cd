/*
 * Computes sprites and tiles of any size from formulas, so layout tests need no image files, and
 * checks a drawn floor against its tile. The sizes listed here feed both the generators and the
 * check.
 */
#include "ArtImages.h"

TRefImage FigureSprite(int Width, int Height)
{
    TRefImage image { Width, Height, {} };
    const double cx = (Width - 1) / 2.0, cy = (Height - 1) / 2.0;
    // Slightly under half the size, which leaves a white margin: at width 40 the centre is 19.5
    // and the radius 18, so column 1 is outside and column 2 inside.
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
            // Each stripe is three pixels wide and moves two pixels left per row: (5, 2) gives 9 /
            // 3 % 4 = 3, the last brown.
            image.Pixels.push_back(border ? TBgrPixel { 20, 30, 40 } : Browns[(x + 2 * y) / 3 % 4]);
        }
    return image;
}

std::vector<TArtSize> EveryArtSize()
{
    std::vector<TArtSize> sizes;
    for (int tile : { 16, 40, 64 })
        for (const auto& [width, height] : { std::pair { 8, 8 }, std::pair { 40, 40 }, std::pair { 200, 150 } })
            sizes.push_back({ tile, width, height });
    return sizes;
}

std::string ArtSizeName(const TArtSize& Size)
{
    // Letters and digits only, as GoogleTest requires of parameter names.
    return "Tile" + std::to_string(Size.Tile) + "Sprite" + std::to_string(Size.SpriteWidth) + "x"
        + std::to_string(Size.SpriteHeight);
}

std::optional<std::pair<int, int>> FirstFloorPixelAmiss(
    const TRefImage& Window, const TRefImage& Tile, const TArtSize& Size)
{
    // The same offset serves as left and top: 100 for 40-pixel tiles, whose floor spans x 16 to
    // 255 and y 16 to 215.
    const int frame = 16 + 2 * Size.Tile + 4;
    for (int y = 16; y < 16 + 5 * Size.Tile; ++y)
        for (int x = 16; x < 16 + 6 * Size.Tile; ++x) {
            const bool inFrame = x >= frame && x < frame + Size.SpriteWidth && y >= frame && y < frame + Size.SpriteHeight;
            if (!inFrame && !(Window.At(x, y) == Tile.At((x - 16) % Size.Tile, (y - 16) % Size.Tile)))
                return std::pair { x, y };
        }
    return std::nullopt;
}
