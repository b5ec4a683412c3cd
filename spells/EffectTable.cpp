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
    OutlineImage(Look, Scratch.OutlineRows, Step.Colour, Step.Connect);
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
        { { "colour", true, ReadColour }, { "connect", false, [](const TSettingValue& Value, TSpellStep& Into) {
               Into.Connect = int(Value.Integer(4, 8));
               if (Into.Connect != 4 && Into.Connect != 8)
                   Value.Fail("'connect' must be 4 or 8");
           } } } };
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
