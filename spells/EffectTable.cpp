#include "EffectTable.h"

#include "SpellRun.h"

#include <algorithm>
#include <stdexcept>

namespace {

void StirStep(const TPixelAt& Pixel, const TSpellStep& Step, TDraw& Draw) { Stir(Pixel, Step.Channel, Draw); }

void InvertStep(TBitmap& Sprite, const PixelArray&, const TSpellStep&) { InvertImage(Sprite, MakeRGBKey(255, 255, 255)); }

void GreyStep(TBitmap& Sprite, const PixelArray& Rows, const TSpellStep&)
{
    GrayscaleImage(Sprite, Rows, MakeRGBKey(255, 255, 255));
}

bool TintStep(TBitmap& Look, const TSpellStep& Step, int T, TLookScratch&)
{
    TintImage(Look, Step.Colour, Step.Amount.WeightAt(T), Step.Blend);
    return true;
}

bool RampStep(TBitmap& Look, const TSpellStep& Step, int, TLookScratch&)
{
    RampImage(Look, Step.Colours);
    return true;
}

bool OutlineStep(TBitmap& Look, const TSpellStep& Step, int, TLookScratch& Scratch)
{
    OutlineImage(Look, Scratch.OutlineRows, Step.Colour, Step.Connect, Step.Width, Step.Inside);
    return true;
}

bool SwapStep(TBitmap& Look, const TSpellStep& Step, int, TLookScratch&)
{
    SwapImage(Look, Step.Pairs);
    return true;
}

bool ShadowStep(TBitmap& Look, const TSpellStep& Step, int, TLookScratch& Scratch)
{
    ShadowImage(Look, Scratch.OutlineRows, Step.Colour, Step.Dx, Step.Dy);
    return true;
}

bool ShakeStep(TBitmap& Look, const TSpellStep& Step, int T, TLookScratch& Scratch)
{
    const auto [dx, dy] = ShakeOffset(Step.Seed, Step.Distance, T);
    ShiftImage(Look, Scratch.Source, dx, dy);
    return true;
}

bool HueStep(TBitmap& Look, const TSpellStep& Step, int T, TLookScratch&)
{
    HueImage(Look, Step.Degrees.WeightAt(T));
    return true;
}

bool DissolveStep(TBitmap& Look, const TSpellStep& Step, int T, TLookScratch&)
{
    DissolveImage(Look, Step.Amount.WeightAt(T), Step.Seed, Step.Edge, Step.EdgeWeight);
    return true;
}

bool BlinkStep(TBitmap&, const TSpellStep& Step, int T, TLookScratch&) { return T % Step.Period < Step.On; }

void ReadColour(const TSettingValue& Value, TSpellStep& Into) { Into.Colour = Value.Colour(); }
void ReadAmount(const TSettingValue& Value, TSpellStep& Into) { Into.Amount = Value.Amount(); }

std::vector<TEffectEntry> MakeTable()
{
    std::vector<TEffectEntry> table;
    TEffectEntry cycle { TEffect::Cycle, "cycle", TEffectKind::PerPixel, {} };
    cycle.PerPixel = [](const TPixelAt& Pixel, const TSpellStep&, TDraw&) { CycleColours(Pixel.P); };
    table.push_back(cycle);

    TEffectEntry stir { TEffect::Stir, "stir", TEffectKind::PerPixel,
        { { "channel", false, [](const TSettingValue& Value, TSpellStep& Into) {
               Into.Channel = 2 - Value.OneOf({ "red", "green", "blue" }); // bytes are blue, green, red
           } } } };
    stir.PerPixel = StirStep;
    table.push_back(stir);

    TEffectEntry invert { TEffect::Invert, "invert", TEffectKind::WholeImage, {} };
    invert.WholeImage = InvertStep;
    table.push_back(invert);

    TEffectEntry grey { TEffect::Grey, "grey", TEffectKind::WholeImage, {} };
    grey.WholeImage = GreyStep;
    table.push_back(grey);

    TEffectEntry tint { TEffect::Tint, "tint", TEffectKind::Look,
        { { "colour", true, ReadColour }, { "amount", true, ReadAmount },
            { "blend", false, [](const TSettingValue& Value, TSpellStep& Into) {
                 Into.Blend = TBlend(Value.OneOf({ "mix", "add", "multiply" }));
             } } } };
    tint.Look = TintStep;
    table.push_back(tint);

    TEffectEntry ramp { TEffect::Ramp, "ramp", TEffectKind::Look,
        { { "colours", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Colours = Value.Colours(2, 16); } } } };
    ramp.Look = RampStep;
    table.push_back(ramp);

    TEffectEntry outline { TEffect::Outline, "outline", TEffectKind::Look,
        { { "colour", true, ReadColour },
            { "connect", false,
                [](const TSettingValue& Value, TSpellStep& Into) {
                    Into.Connect = int(Value.Integer(4, 8));
                    if (Into.Connect != 4 && Into.Connect != 8)
                        Value.Fail("'connect' must be 4 or 8");
                } },
            { "width", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.Width = int(Value.Integer(1, 8)); } },
            { "inside", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.Inside = Value.Boolean(); } } } };
    outline.Look = OutlineStep;
    table.push_back(outline);

    TEffectEntry dissolve { TEffect::Dissolve, "dissolve", TEffectKind::Look,
        { { "amount", true, ReadAmount },
            { "seed", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.Seed = std::uint32_t(Value.Integer(0, 0xFFFFFFFFLL)); } },
            { "edge", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.Edge = Value.Colour(); } },
            { "edge_width", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.EdgeWeight = WeightOf(Value.Fraction()); } } } };
    dissolve.Look = DissolveStep;
    table.push_back(dissolve);

    TEffectEntry blink { TEffect::Blink, "blink", TEffectKind::Look,
        { { "period", true,
              [](const TSettingValue& Value, TSpellStep& Into) {
                  Into.Period = int(Value.Integer(2, 10000));
                  Into.On = std::max(1, Into.Period / 2);
              } },
            { "on", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.On = int(Value.Integer(1, Into.Period)); } } } };
    blink.Look = BlinkStep;
    table.push_back(blink);

    TEffectEntry swap { TEffect::Swap, "swap", TEffectKind::Look,
        { { "pairs", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Pairs = Value.ColourPairs(1, 64); } } } };
    swap.Look = SwapStep;
    table.push_back(swap);

    TEffectEntry shadow { TEffect::Shadow, "shadow", TEffectKind::Look,
        { { "colour", true, ReadColour },
            { "dx", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Dx = int(Value.Integer(-16, 16)); } },
            { "dy", true, [](const TSettingValue& Value, TSpellStep& Into) {
                 Into.Dy = int(Value.Integer(-16, 16));
                 if (Into.Dx == 0 && Into.Dy == 0)
                     Value.Fail("'dx' and 'dy' must not both be 0");
             } } } };
    shadow.Look = ShadowStep;
    table.push_back(shadow);

    TEffectEntry shake { TEffect::Shake, "shake", TEffectKind::Look,
        { { "distance", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Distance = int(Value.Integer(1, 8)); } },
            { "seed", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.Seed = std::uint32_t(Value.Integer(0, 0xFFFFFFFFLL)); } } } };
    shake.Look = ShakeStep;
    table.push_back(shake);

    TEffectEntry hue { TEffect::Hue, "hue", TEffectKind::Look,
        { { "degrees", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Degrees = Value.Whole(-360, 360); } } } };
    hue.Look = HueStep;
    table.push_back(hue);
    return table;
}

} // namespace

void CycleColours(std::uint8_t* P)
{
    const std::uint8_t blue = P[0], green = P[1], red = P[2];
    P[0] = green;
    P[1] = red;
    P[2] = blue;
}

const std::vector<TEffectEntry>& EffectTable()
{
    static const std::vector<TEffectEntry> table = MakeTable();
    return table;
}

const TEffectEntry& EntryOf(TEffect Effect)
{
    // One entry an effect, found by its value, so that the table's order is free.
    static const std::vector<const TEffectEntry*> byEffect = [] {
        std::vector<const TEffectEntry*> index;
        for (const TEffectEntry& entry : EffectTable()) {
            const auto at = std::size_t(entry.Effect);
            if (index.size() <= at)
                index.resize(at + 1, nullptr);
            index[at] = &entry;
        }
        return index;
    }();
    const auto at = std::size_t(Effect);
    if (at >= byEffect.size() || !byEffect[at])
        throw std::logic_error("an effect without an entry in the effect table");
    return *byEffect[at];
}

const TEffectEntry* EffectNamed(std::string_view Name)
{
    for (const TEffectEntry& entry : EffectTable())
        if (SameNameInAnyCase(Name, entry.Name))
            return &entry;
    return nullptr;
}

std::string EffectNameList()
{
    std::string list;
    for (const TEffectEntry& entry : EffectTable())
        list += (list.empty() ? "" : ", ") + std::string(entry.Name);
    return list;
}
