/*
 * Computes the expected images pixel by pixel on TRefImage values. RefSpellTick changes a sprite
 * for one tick, using RefInvert and RefGrey for two of the spells; RefComposeFrame draws tile and
 * sprite with RefDraw and ends with RefBlur; RefWindow places such a frame on the tiles of
 * RefFloor. Functions that take an image by value work on their own copy, while RefDraw changes
 * its target in place.
 */
#include "ReferenceModel.h"

#include <cmath>

void PrintTo(const TRefImage& Image, std::ostream* Out)
{
    // A 32-bit FNV-1a hash over the pixel bytes, wrapping on overflow, tells apart images of the
    // same size in a failure message. std::dec at the end puts the stream back for later output.
    std::uint32_t hash = 2166136261u;
    for (TBgrPixel p : Image.Pixels)
        for (std::uint8_t byte : { p.B, p.G, p.R })
            hash = (hash ^ byte) * 16777619u;
    *Out << Image.Width << "x" << Image.Height << " image, hash " << std::hex << hash << std::dec;
}

TRefImage RefFromBitmap(const TBitmap& Image) { return { Image.Width(), Image.Height(), PixelsOf(Image) }; }

TRefImage RefCrop(const TRefImage& Image, int Left, int Top, int Width, int Height)
{
    TRefImage out { Width, Height, {} };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            out.Pixels.push_back(Image.At(Left + x, Top + y));
    return out;
}

bool RefIsWhite(TBgrPixel P) { return P.B == 255 && P.G == 255 && P.R == 255; }

namespace {
bool MatchesKey(TBgrPixel P, TRGBKey Key) { return P.B == Key.B && P.G == Key.G && P.R == Key.R; }
} // namespace

TRefImage RefInvert(TRefImage Image, TRGBKey Key)
{
    for (TBgrPixel& p : Image.Pixels)
        if (!MatchesKey(p, Key))
            p = { std::uint8_t(255 - p.B), std::uint8_t(255 - p.G), std::uint8_t(255 - p.R) };
    return Image;
}

TRefImage RefGrey(TRefImage Image, TRGBKey Key)
{
    for (TBgrPixel& p : Image.Pixels) {
        if (MatchesKey(p, Key))
            continue;
        // The mean is rounded to the nearest value: 10, 20, 32 sum to 62 and give 21.
        const auto grey = std::uint8_t(std::lround((p.B + p.G + p.R) / 3.0));
        p = { grey, grey, grey };
    }
    return Image;
}

TRefImage RefBlur(const TRefImage& Image)
{
    TRefImage out = Image;
    for (int y = 1; y + 1 < Image.Height; ++y) {
        // Each result needs the two pixels to its right, so the last two columns keep their
        // values, as do the first column and the first and last rows. Reading from Image and
        // writing to out keeps blurred pixels out of later sums.
        for (int x = 1; x + 2 < Image.Width; ++x) {
            const TBgrPixel a = Image.At(x, y), b = Image.At(x + 1, y), c = Image.At(x + 2, y);
            // The weights 3, 2, 1 add up to 6 and the division truncates: 100, 50, 0 gives 400 / 6
            // = 66.
            out.At(x, y) = { std::uint8_t((3 * a.B + 2 * b.B + c.B) / 6), std::uint8_t((3 * a.G + 2 * b.G + c.G) / 6),
                std::uint8_t((3 * a.R + 2 * b.R + c.R) / 6) };
        }
    }
    return out;
}

TRefImage RefSpellTick(TRefImage Sprite, const std::string& Spell, const std::function<int(int)>& Random)
{
    const bool cycle = Spell == "Healing" || Spell == "Shield";
    const bool fire = Spell == "Healing" || Spell == "HolyFire";
    const TRefImage before = Sprite;
    for (int y = 0; y + 1 < Sprite.Height; ++y) {
        // These bounds keep x - 1, x + 1 and y + 1 inside the sprite for the reads below.
        for (int x = 1; x + 1 < Sprite.Width; ++x) {
            TBgrPixel& p = Sprite.At(x, y);
            if (RefIsWhite(p))
                continue;
            if (cycle)
                p = { p.G, p.R, p.B };
            if (fire) {
                // The row is drawn before the column, and white pixels draw nothing; a comparison
                // with the same random sequence depends on this order.
                const int dy = Random(2);
                const int dx = Random(3) - 1;
                // In the same row the neighbour comes from Sprite, so the left one may already
                // have changed in this tick; the row below comes from the copy made before the
                // tick.
                const int v = dy == 0 ? Sprite.At(x + dx, y).R : before.At(x + dx, y + 1).R;
                // Subtracts the row number and wraps into 0 to 255: 3 in row 10 gives -7, which
                // becomes 249.
                p.R = std::uint8_t(((v - y) % 256 + 256) % 256);
            }
        }
    }
    if (Spell == "Strength")
        Sprite = RefInvert(Sprite, { 255, 255, 255 });
    if (Spell == "Stone")
        Sprite = RefGrey(Sprite, { 255, 255, 255 });
    return Sprite;
}

void RefDraw(TRefImage& Target, const TRefImage& Source, int X, int Y, bool Keyed)
{
    for (int y = 0; y < Source.Height; ++y) {
        for (int x = 0; x < Source.Width; ++x) {
            const int tx = X + x, ty = Y + y;
            if (tx < 0 || ty < 0 || tx >= Target.Width || ty >= Target.Height)
                continue;
            if (Keyed && RefIsWhite(Source.At(x, y)))
                continue;
            Target.At(tx, ty) = Source.At(x, y);
        }
    }
}

TRefImage RefComposeFrame(TRefImage Frame, const TRefImage& Tile, const TRefImage& Sprite)
{
    // Frame shows through only where neither the tile nor a non-white sprite pixel covers it. The
    // blur comes last, so the sprite's edges mix with the tile.
    RefDraw(Frame, Tile, 0, 0, false);
    RefDraw(Frame, Sprite, 0, 0, true);
    return RefBlur(Frame);
}

TRefImage RefFloor(const TRefImage& Tile, TBgrPixel FormColour)
{
    TRefImage client { 343, 263, std::vector<TBgrPixel>(343 * 263, FormColour) };
    // Six columns by five rows of tiles, 40 pixels apart: the last one starts at (216, 176).
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 4; ++j)
            RefDraw(client, Tile, 16 + 40 * i, 16 + 40 * j, false);
    return client;
}

TRefImage RefWindow(const TRefImage& Tile, const TRefImage& Frame)
{
    TRefImage client = RefFloor(Tile);
    RefDraw(client, Frame, 100, 100, true);
    return client;
}
