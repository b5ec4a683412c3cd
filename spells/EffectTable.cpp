#include "EffectTable.h"

#include "SpellRun.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

void StirStep(const TPixelAt& Pixel, const TSpellStep& Step, TDraw& Draw) { Stir(Pixel, Step.Channel, Draw); }

void InvertStep(TBitmap& Sprite, const PixelArray&, const TSpellStep&) { InvertImage(Sprite, MakeRGBKey(255, 255, 255)); }

void GreyStep(TBitmap& Sprite, const PixelArray& Rows, const TSpellStep&)
{
    GrayscaleImage(Sprite, Rows, MakeRGBKey(255, 255, 255));
}

// The weight is worked out for tick T, so an amount that varies over time needs no state here. The
// result tells whether the sprite is shown at this tick; among the look steps only BlinkStep can
// return false.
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

// The offset is computed from the seed, the distance and the tick alone, with no draw from the
// random stream, so the shake leaves that stream where it was for other steps.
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

// With a period of 5 and On at 2, ticks 0 and 1 of each period show the sprite and ticks 2 to 4
// hide it. If On equals the period it is never hidden.
bool BlinkStep(TBitmap&, const TSpellStep& Step, int T, TLookScratch&) { return T % Step.Period < Step.On; }

// The steps in a shader, each the C++ function above it in GLSL.

constexpr std::string_view CycleRuns = R"(int k = imod(n, 3);
if (k == 1) c = c.brg; else if (k == 2) c = c.gbr;)";
// A black pixel turns white, background, and stays so.
constexpr std::string_view InvertRuns = R"(if (c == ivec3(0)) c = ivec3(255); else if (imod(n, 2) == 1) c = ivec3(255) - c;)";
// Adding 1 before the division rounds the mean to the nearest whole number: 10, 10 and 12 give 33
// / 3 = 11. White stays white, since 766 / 3 is 255.
constexpr std::string_view GreyRuns = "c = ivec3((c.r + c.g + c.b + 1) / 3);";

std::string TintShader(const TSpellStep& Step, TShaderText& Text)
{
    const std::string into = GlslColour(Step.Colour);
    std::string body = "if (white(c)) return c;\nint w = " + Text.WeightAt(Step.Amount) + ";\n";
    switch (Step.Blend) {
    case TBlend::Mix:
        return body + "return shown((c * (256 - w) + " + into + " * w + 128) / 256);";
    case TBlend::Add:
        return body + "ivec3 s = c + (" + into + " * w + 128) / 256;\n"
            + "return shown(ivec3(imin(s.r, 255), imin(s.g, 255), imin(s.b, 255)));";
    case TBlend::Multiply:
        break;
    }
    return body + "return shown((c * (65280 - w * (255 - " + into + ")) + 32640) / 65280);";
}

std::string RampShader(const TSpellStep& Step, TShaderText&)
{
    std::string body = "if (white(c)) return c;\n"
                       "int i = (77 * c.r + 150 * c.g + 29 * c.b + 128) / 256 * "
        + GlslInt(long(Step.Colours.size())) + " / 256;\n";
    for (std::size_t i = 0; i + 1 < Step.Colours.size(); ++i)
        body += "if (i == " + GlslInt(long(i)) + ") return " + GlslShown(Step.Colours[i]) + ";\n";
    return body + "return " + GlslShown(Step.Colours.back()) + ";";
}

// The pixels the outline grows from: not white, or white inside (where the
// frame's surroundings, white, count too); the ring within the metric's
// distance of them takes the colour.
std::string OutlineShader(const TSpellStep& Step, TShaderText&)
{
    const std::string from = Step.Inside ? "white" : "!white", width = GlslInt(Step.Width);
    return "ivec3 c = before(q);\nif (!on || " + from + "(c)) return c;\n"
        + "for (int dy = -" + width + "; dy <= " + width + "; dy++)\n"
        + "    for (int dx = -" + width + "; dx <= " + width + "; dx++)\n"
        + "        if ((dx != 0 || dy != 0)" + (Step.Connect == 4 ? " && iabs(dx) + iabs(dy) <= " + width : std::string())
        + " && " + from + "(before(q + ivec2(dx, dy)))) return " + GlslShown(Step.Colour) + ";\n"
        + "return c;";
}

// The pixel itself and each other within the metric's distance.
int OutlineReads(const TSpellStep& Step)
{
    const int w = Step.Width;
    return Step.Connect == 8 ? (2 * w + 1) * (2 * w + 1) : 2 * w * w + 2 * w + 1;
}

std::string SwapShader(const TSpellStep& Step, TShaderText&)
{
    std::string body = "if (white(c)) return c;\n";
    for (const auto& [from, to] : Step.Pairs)
        body += "if (c == " + GlslColour(from) + ") return " + GlslShown(to) + ";\n";
    return body + "return c;";
}

std::string ShadowShader(const TSpellStep& Step, TShaderText&)
{
    return "ivec3 c = before(q);\nif (!on || !white(c)) return c;\nreturn white(before(q - ivec2(" + GlslInt(Step.Dx) + ", "
        + GlslInt(Step.Dy) + "))) ? c : " + GlslShown(Step.Colour) + ";";
}

int ShadowReads(const TSpellStep&) { return 2; }

std::string ShakeShader(const TSpellStep& Step, TShaderText&)
{
    // ShakeOffset's h % m, with h as its two 16-bit halves; no move when
    // the step does not run, so that the picture is read in one place.
    const std::string m = GlslInt(2 * Step.Distance + 1), distance = GlslInt(Step.Distance);
    return "ivec2 h = hash_of(" + GlslHashBase(Step.Seed * 2654435769u) + ", t);\n"
        + "ivec2 d = ivec2(imod(imod(h.x, " + m + ") * imod(65536, " + m + ") + h.y, " + m + "), imod(h.x, " + m + ")) - "
        + distance + ";\nreturn before(on ? q - d : q);";
}

std::string HueShader(const TSpellStep& Step, TShaderText& Text)
{
    return "int turn = " + Text.WeightAt(Step.Degrees) + ";\n"
        + R"(if (imod(iabs(turn), 360) == 0) return c;
int high = imax(c.r, imax(c.g, c.b)), low = imin(c.r, imin(c.g, c.b)), chroma = high - low;
if (chroma == 0) return c;
int h = 1024 + fdiv(256 * (c.r - c.g), chroma);
if (high == c.r) h = fdiv(256 * (c.g - c.b), chroma);
else if (high == c.g) h = 512 + fdiv(256 * (c.b - c.r), chroma);
if (h < 0) h += 1536;
h = imod(h + fdiv(3072 * turn + 360, 720) + 1536, 1536);
int k = h / 256, part = (chroma * imod(h, 256) + 128) / 256, up = low + part, down = high - part;
if (k == 0) return shown(ivec3(high, up, low));
if (k == 1) return shown(ivec3(down, high, low));
if (k == 2) return shown(ivec3(low, high, up));
if (k == 3) return shown(ivec3(low, down, high));
if (k == 4) return shown(ivec3(up, low, high));
return shown(ivec3(high, low, down));)";
}

std::string DissolveShader(const TSpellStep& Step, TShaderText& Text)
{
    std::string body = "if (white(c)) return c;\nint w = " + Text.WeightAt(Step.Amount) + ";\n"
        + "int v = hash_of(" + GlslHashBase(Step.Seed * 0x9E3779B9u) + ", q.y * area.z + q.x).x / 256;\n"
        + "if (v < w) return ivec3(255);\n";
    if (Step.Edge)
        body += "if (v < w + " + GlslInt(Step.EdgeWeight) + ") return " + GlslShown(*Step.Edge) + ";\n";
    return body + "return c;";
}

std::string BlinkShader(const TSpellStep&, TShaderText&) { return "return c;"; }
std::string BlinkHides(const TSpellStep& Step) { return "imod(t, " + GlslInt(Step.Period) + ") >= " + GlslInt(Step.On); }

bool SteadyAmount(const TSpellStep& Step) { return Step.Amount.Keys.size() <= 1; }

void ReadColour(const TSettingValue& Value, TSpellStep& Into) { Into.Colour = Value.Colour(); }
void ReadAmount(const TSettingValue& Value, TSpellStep& Into) { Into.Amount = Value.Amount(); }

std::vector<TEffectEntry> MakeTable()
{
    std::vector<TEffectEntry> table;
    TEffectEntry cycle { TEffect::Cycle, "cycle", TEffectKind::PerPixel, {} };
    cycle.PerPixel = [](const TPixelAt& Pixel, const TSpellStep&, TDraw&) { CycleColours(Pixel.P); };
    cycle.Shader.Runs = CycleRuns;
    cycle.FewestRuns = [](int Runs) { return Runs % 3; }; // a turn of three
    table.push_back(cycle);

    TEffectEntry stir { TEffect::Stir, "stir", TEffectKind::PerPixel,
        { { "channel", false, [](const TSettingValue& Value, TSpellStep& Into) {
               Into.Channel = 2 - Value.OneOf({ "red", "green", "blue" }); // bytes are blue, green, red
           } } } };
    stir.PerPixel = StirStep;
    stir.Shader.WhyNot = "draws from one random stream in pixel order";
    table.push_back(stir);

    TEffectEntry invert { TEffect::Invert, "invert", TEffectKind::WholeImage, {} };
    invert.WholeImage = InvertStep;
    invert.Shader.Runs = InvertRuns;
    // The second run puts back all but black, which the first made white.
    invert.FewestRuns = [](int Runs) { return 2 - Runs % 2; };
    table.push_back(invert);

    TEffectEntry grey { TEffect::Grey, "grey", TEffectKind::WholeImage, {} };
    grey.WholeImage = GreyStep;
    grey.Shader = { .Runs = GreyRuns, .Settles = true };
    grey.FewestRuns = [](int) { return 1; };
    table.push_back(grey);

    TEffectEntry tint { TEffect::Tint, "tint", TEffectKind::Look,
        { { "colour", true, ReadColour }, { "amount", true, ReadAmount },
            { "blend", false, [](const TSettingValue& Value, TSpellStep& Into) {
                 Into.Blend = TBlend(Value.OneOf({ "mix", "add", "multiply" }));
             } } } };
    tint.Look = TintStep;
    tint.Shader = { .Pixel = TintShader, .Steady = SteadyAmount };
    table.push_back(tint);

    TEffectEntry ramp { TEffect::Ramp, "ramp", TEffectKind::Look,
        { { "colours", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Colours = Value.Colours(2, 16); } } } };
    ramp.Look = RampStep;
    ramp.Shader.Pixel = RampShader;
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
    outline.Shader = { .Around = OutlineShader, .Reads = OutlineReads };
    outline.Reach = [](const TSpellStep& Step) { return Step.Inside ? 0 : Step.Width; };
    table.push_back(outline);

    TEffectEntry dissolve { TEffect::Dissolve, "dissolve", TEffectKind::Look,
        { { "amount", true, ReadAmount },
            { "seed", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.Seed = std::uint32_t(Value.Integer(0, 0xFFFFFFFFLL)); } },
            { "edge", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.Edge = Value.Colour(); } },
            { "edge_width", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.EdgeWeight = WeightOf(Value.Fraction()); } } } };
    dissolve.Look = DissolveStep;
    dissolve.Shader = { .Pixel = DissolveShader, .Steady = SteadyAmount };
    table.push_back(dissolve);

    TEffectEntry blink { TEffect::Blink, "blink", TEffectKind::Look,
        { { "period", true,
              [](const TSettingValue& Value, TSpellStep& Into) {
                  Into.Period = int(Value.Integer(2, 10000));
                  Into.On = std::max(1, Into.Period / 2);
              } },
            { "on", false, [](const TSettingValue& Value, TSpellStep& Into) { Into.On = int(Value.Integer(1, Into.Period)); } } } };
    blink.Look = BlinkStep;
    blink.Shader = { .Pixel = BlinkShader, .Hides = BlinkHides,
        .Steady = [](const TSpellStep& Step) { return Step.On >= Step.Period; } };
    table.push_back(blink);

    TEffectEntry swap { TEffect::Swap, "swap", TEffectKind::Look,
        { { "pairs", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Pairs = Value.ColourPairs(1, 64); } } } };
    swap.Look = SwapStep;
    swap.Shader.Pixel = SwapShader;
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
    shadow.Shader = { .Around = ShadowShader, .Reads = ShadowReads };
    shadow.Reach = [](const TSpellStep& Step) { return std::max(std::abs(Step.Dx), std::abs(Step.Dy)); };
    table.push_back(shadow);

    TEffectEntry shake { TEffect::Shake, "shake", TEffectKind::Look,
        { { "distance", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Distance = int(Value.Integer(1, 8)); } },
            { "seed", false,
                [](const TSettingValue& Value, TSpellStep& Into) { Into.Seed = std::uint32_t(Value.Integer(0, 0xFFFFFFFFLL)); } } } };
    shake.Look = ShakeStep;
    shake.Shader = { .Around = ShakeShader, .Reads = [](const TSpellStep&) { return 1; },
        .Steady = [](const TSpellStep&) { return false; } };
    shake.Reach = [](const TSpellStep& Step) { return Step.Distance; };
    table.push_back(shake);

    TEffectEntry hue { TEffect::Hue, "hue", TEffectKind::Look,
        { { "degrees", true, [](const TSettingValue& Value, TSpellStep& Into) { Into.Degrees = Value.Whole(-360, 360); } } } };
    hue.Look = HueStep;
    hue.Shader = { .Pixel = HueShader, .Steady = [](const TSpellStep& Step) { return Step.Degrees.Keys.size() <= 1; } };
    table.push_back(hue);
    return table;
}

} // namespace

// All three bytes are read before any is written, since each is overwritten by another. Pure red
// turns green, then blue, then red again, which is why the shader needs only the number of runs
// modulo 3.
void CycleColours(std::uint8_t* P)
{
    const std::uint8_t blue = P[0], green = P[1], red = P[2];
    P[0] = green;
    P[1] = red;
    P[2] = blue;
}

// A function-local static is built on the first call, whatever the order in which other static
// objects are initialised, and the reference stays valid for the rest of the run.
const std::vector<TEffectEntry>& EffectTable()
{
    static const std::vector<TEffectEntry> table = MakeTable();
    return table;
}

int SpellReach(const TSpellDefinition& Spell)
{
    int reach = 0;
    for (const TSpellStep& step : Spell.Steps)
        if (const TEffectEntry& entry = EntryOf(step.Effect); entry.Reach)
            reach += entry.Reach(step);
    return reach;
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
            // Values without an entry keep the null that resize filled in, which the lookup below
            // turns into an exception. Were two entries to share an effect, the later would win.
            index[at] = &entry;
        }
        return index;
    }();
    const auto at = std::size_t(Effect);
    if (at >= byEffect.size() || !byEffect[at])
        throw std::logic_error("an effect without an entry in the effect table");
    return *byEffect[at];
}

// Returns null for an unknown name, so the caller must test the result. The pointer refers to the
// static table and is not to be deleted.
const TEffectEntry* EffectNamed(std::string_view Name)
{
    for (const TEffectEntry& entry : EffectTable())
        if (SameNameInAnyCase(Name, entry.Name))
            return &entry;
    return nullptr;
}

// The names stand in table order, separated by commas: "cycle, stir, invert" and so on. Reordering
// the table changes this text but not what EntryOf finds.
std::string EffectNameList()
{
    std::string list;
    for (const TEffectEntry& entry : EffectTable())
        list += (list.empty() ? "" : ", ") + std::string(entry.Name);
    return list;
}
