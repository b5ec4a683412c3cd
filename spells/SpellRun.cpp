#include "SpellRun.h"

#include "Random.h"

#include <array>

namespace {

bool IsWhite(const std::uint8_t* Pixel) { return Pixel[0] == 255 && Pixel[1] == 255 && Pixel[2] == 255; }

// The per-pixel loop: rows 0 to Height - 2, columns 1 to Width - 2, every
// pixel that is not white, for any source of draws: Draw(n) gives [0, n).
// PerPixel(p, x, sources, rowLoss) changes pixel p, x of its row; sources
// are this row and the one below, untouched yet this tick.
template <class TPerPixel>
void EachPixel(TBitmap& Sprite, const PixelArray& Rows, TPerPixel&& PerPixel)
{
    const int width = Sprite.Width(), height = Sprite.Height();
    for (int y = 0; y + 1 < height; ++y) {
        std::uint8_t* row = Rows[std::size_t(y)];
        const std::uint8_t* const sources[2] = { row, Rows[std::size_t(y) + 1] };
        const auto rowLoss = std::uint8_t(y);
        for (int x = 1; x + 1 < width; ++x) {
            std::uint8_t* p = row + 3 * x;
            if (!IsWhite(p))
                PerPixel(p, x, sources, rowLoss);
        }
    }
}

void CycleColours(std::uint8_t* P)
{
    const std::uint8_t blue = P[0], green = P[1], red = P[2];
    P[0] = green;
    P[1] = red;
    P[2] = blue;
}

// The stir: the channel's byte of a neighbour drawn at random (this row or
// the next, one pixel left, at or right), less the row's number. Left of x
// this row already holds this tick's values. The row is picked by index: a
// branch on a coin flip mispredicts.
template <class TDraw>
void Stir(std::uint8_t* P, int X, const std::uint8_t* const* Sources, std::uint8_t RowLoss, int Channel, TDraw& Draw)
{
    const std::uint32_t dy = Draw(2);
    const int dx = int(Draw(3)) - 1;
    P[Channel] = std::uint8_t(Sources[dy][3 * (X + dx) + Channel] - RowLoss);
}

// One pass of consecutive cycle and stir steps, in their order. The
// built-in spells' shapes ([cycle], [stir red], [cycle, stir red]) have
// loops of their own, the others go through the steps at every pixel.
constexpr int MaxPassSteps = 32;

struct TPass {
    std::array<const TSpellStep*, MaxPassSteps> Steps {};
    int Count = 0;
};

template <class TDraw>
void RunPass(TBitmap& Sprite, const PixelArray& Rows, const TPass& Pass, TDraw&& Draw)
{
    const auto is = [&](int I, TEffect Effect, int Channel = 2) {
        return Pass.Steps[std::size_t(I)]->Effect == Effect && Pass.Steps[std::size_t(I)]->Channel == Channel;
    };
    if (Pass.Count == 1 && is(0, TEffect::Cycle)) {
        EachPixel(Sprite, Rows, [](std::uint8_t* P, int, const std::uint8_t* const*, std::uint8_t) { CycleColours(P); });
    } else if (Pass.Count == 1 && is(0, TEffect::Stir)) {
        EachPixel(Sprite, Rows, [&](std::uint8_t* P, int X, const std::uint8_t* const* Sources, std::uint8_t Loss) {
            Stir(P, X, Sources, Loss, 2, Draw);
        });
    } else if (Pass.Count == 2 && is(0, TEffect::Cycle) && is(1, TEffect::Stir)) {
        EachPixel(Sprite, Rows, [&](std::uint8_t* P, int X, const std::uint8_t* const* Sources, std::uint8_t Loss) {
            CycleColours(P);
            Stir(P, X, Sources, Loss, 2, Draw);
        });
    } else {
        EachPixel(Sprite, Rows, [&](std::uint8_t* P, int X, const std::uint8_t* const* Sources, std::uint8_t Loss) {
            for (int i = 0; i < Pass.Count; ++i) {
                const TSpellStep& step = *Pass.Steps[std::size_t(i)];
                if (step.Effect == TEffect::Cycle)
                    CycleColours(P);
                else
                    Stir(P, X, Sources, Loss, step.Channel, Draw);
            }
        });
    }
}

void RunPass(TBitmap& Sprite, const PixelArray& Rows, const TPass& Pass)
{
    if (Pass.Count == 0)
        return;
    if (TPcg32* generator = CurrentPcg32())
        RunPass(Sprite, Rows, Pass, [generator](std::uint32_t N) { return generator->RandomInt(N); });
    else
        RunPass(Sprite, Rows, Pass, [](std::uint32_t N) { return std::uint32_t(RandomInt(int(N))); });
}

} // namespace

TSpellRun::TSpellRun()
{
    for (TBitmap* keyed : { &look_, &loaded_ }) {
        keyed->SetTransparentColor(clWhite);
        keyed->SetTransparent(true);
    }
}

void TSpellRun::Start(const TSpellDefinition* Spell, const TBitmap& Loaded)
{
    hasSpell_ = Spell != nullptr;
    if (Spell)
        spell_ = *Spell;
    t_ = 0;
    ended_ = false;
    lastShown_ = nullptr;
    lastHidden_ = false;
    if (hasSpell_ && spell_.Ticks && spell_.Repeat)
        loaded_.Assign(Loaded);
}

void TSpellRun::Stop()
{
    hasSpell_ = false;
    t_ = 0;
    ended_ = false;
}

const TBitmap* TSpellRun::Tick(TBitmap& Sprite, PixelArray& Rows)
{
    if (!hasSpell_ || Sprite.Height() == 0 || Rows.size() != std::size_t(Sprite.Height()))
        return &Sprite;
    if (spell_.Ticks && t_ >= *spell_.Ticks) {
        if (!spell_.Repeat)
            ended_ = true;
        else {
            // Starts over from the sprite as last loaded, without reading the file.
            Sprite.Assign(loaded_);
            FillPixelArray(Rows, Sprite);
            t_ = 0;
        }
    }
    if (ended_)
        return lastHidden_ ? nullptr : lastShown_ ? lastShown_ : &Sprite;
    RunBuildUpSteps(Sprite, Rows);
    bool looked = false;
    for (const TSpellStep& step : spell_.Steps)
        looked = looked || (!IsBuildUp(step.Effect) && step.RunsAt(t_));
    const bool shown = !looked || RunLookSteps(Sprite);
    ++t_;
    lastHidden_ = !shown;
    lastShown_ = looked ? &look_ : &Sprite;
    return shown ? lastShown_ : nullptr;
}

void TSpellRun::RunBuildUpSteps(TBitmap& Sprite, const PixelArray& Rows)
{
    const TRGBKey white = MakeRGBKey(255, 255, 255);
    TPass pass;
    for (const TSpellStep& step : spell_.Steps) {
        if (!IsBuildUp(step.Effect) || !step.RunsAt(t_))
            continue;
        if ((step.Effect == TEffect::Cycle || step.Effect == TEffect::Stir) && pass.Count < MaxPassSteps) {
            pass.Steps[std::size_t(pass.Count++)] = &step;
            continue;
        }
        RunPass(Sprite, Rows, pass);
        pass.Count = 0;
        if (step.Effect == TEffect::Invert)
            InvertImage(Sprite, white);
        else if (step.Effect == TEffect::Grey)
            GrayscaleImage(Sprite, Rows, white);
    }
    RunPass(Sprite, Rows, pass);
}

bool TSpellRun::RunLookSteps(const TBitmap& Sprite)
{
    look_.Assign(Sprite);
    bool shown = true;
    for (const TSpellStep& step : spell_.Steps) {
        if (IsBuildUp(step.Effect) || !step.RunsAt(t_))
            continue;
        switch (step.Effect) {
        case TEffect::Tint:
            TintImage(look_, step.Colour, step.Amount.WeightAt(t_), step.Blend);
            break;
        case TEffect::Ramp:
            RampImage(look_, step.Colours);
            break;
        case TEffect::Outline:
            OutlineImage(look_, outlineRows_, step.Colour, step.Connect);
            break;
        case TEffect::Dissolve:
            DissolveImage(look_, step.Amount.WeightAt(t_), step.Seed, step.Edge, step.EdgeWeight);
            break;
        case TEffect::Blink:
            shown = shown && t_ % step.Period < step.On;
            break;
        default:
            break;
        }
    }
    return shown;
}
