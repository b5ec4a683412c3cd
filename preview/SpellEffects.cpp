#include "SpellEffects.h"

#include "Random.h"

namespace {

bool IsWhite(const std::uint8_t* Pixel) { return Pixel[0] == 255 && Pixel[1] == 255 && Pixel[2] == 255; }

} // namespace

int SpellIndexOf(std::string_view Name)
{
    for (std::size_t i = 0; i < SpellList.size(); ++i)
        if (SpellList[i].Name == Name)
            return int(i);
    return -1;
}

TSpellEffect SpellEffectOf(const std::string& Name)
{
    const int index = SpellIndexOf(Name);
    return index < 0 ? TSpellEffect {} : SpellList[std::size_t(index)].Effect;
}

namespace {

// The per-pixel loop, for any source of draws: Draw(n) gives [0, n).
template <class TDraw>
void PixelEffects(TBitmap& Sprite, const PixelArray& Rows, TSpellEffect Effect, TDraw&& Draw)
{
    const int width = Sprite.Width(), height = Sprite.Height();
    for (int y = 0; y + 1 < height; ++y) {
        std::uint8_t* row = Rows[std::size_t(y)];
        // This row and the one below, which has not been touched yet this tick.
        const std::uint8_t* const sources[2] = { row, Rows[std::size_t(y) + 1] };
        const auto rowLoss = std::uint8_t(y);
        for (int x = 1; x + 1 < width; ++x) {
            std::uint8_t* p = row + 3 * x;
            if (IsWhite(p))
                continue;
            if (Effect.CycleColours) {
                const std::uint8_t blue = p[0], green = p[1], red = p[2];
                p[0] = green;
                p[1] = red;
                p[2] = blue;
            }
            if (Effect.Fire) {
                const std::uint32_t dy = Draw(2);
                const int dx = int(Draw(3)) - 1;
                // Left of x this row already holds this tick's values. The row
                // is picked by index: a branch on a coin flip mispredicts.
                const std::uint8_t v = sources[dy][3 * (x + dx) + 2];
                p[2] = std::uint8_t(v - rowLoss);
            }
        }
    }
}

} // namespace

void ApplyPixelEffects(TBitmap& Sprite, const PixelArray& Rows, TSpellEffect Effect)
{
    if (!Effect.CycleColours && !Effect.Fire)
        return;
    if (TPcg32* generator = CurrentPcg32())
        PixelEffects(Sprite, Rows, Effect, [generator](std::uint32_t N) { return generator->RandomInt(N); });
    else
        PixelEffects(Sprite, Rows, Effect, [](std::uint32_t N) { return std::uint32_t(RandomInt(int(N))); });
}

void ApplyWholeImageEffect(TBitmap& Sprite, const PixelArray& Rows, TSpellEffect Effect)
{
    const TRGBKey white = MakeRGBKey(255, 255, 255);
    switch (Effect.WholeImage) {
    case TWholeImageEffect::Invert:
        InvertImage(Sprite, white);
        break;
    case TWholeImageEffect::Grayscale:
        GrayscaleImage(Sprite, Rows, white);
        break;
    case TWholeImageEffect::None:
        break;
    }
}
