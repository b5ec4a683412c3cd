/*
 * Writes a spell out as the source text of a shader that works out one pixel at one tick without
 * any state. SpellShader refuses what cannot be written, then builds a chain of functions:
 * built_up gives the sprite after the build-up steps, look steps that read around a pixel call the
 * function before them, and spell_colour applies the rest. Header and EntryPoint wrap that chain
 * for the language chosen. WGSL and HLSL get the same GLSL passed through TranslatedGlsl. The
 * counting of runs here has to match that of TSpellRun, or the shader and the program would draw
 * different pictures.
 */
#include "SpellShader.h"

#include "EffectTable.h"
#include "GlslTranslation.h"
#include "PrintableText.h"
#include "ShaderText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

std::string Lower(std::string Text)
{
    for (char& c : Text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// The end is exclusive, so a step without one gets INT_MAX, from which the shader's runs can still
// take 1 without overflow.
std::string Until(const TSpellStep& Step) { return GlslInt(Step.Until ? *Step.Until : INT_MAX); }

// The same count in the shader, of t.
std::string RunsByT(const TSpellStep& Step)
{
    // The t in the text is a local of the function it lands in, so that function must declare t
    // first. From 2, Until 10 and Every 3 give runs(t, 2, 10, 3), which at t = 9 is (9 - 2) / 3 +
    // 1 = 3, for ticks 2, 5 and 8.
    return "runs(t, " + GlslInt(Step.From) + ", " + Until(Step) + ", " + GlslInt(Step.Every) + ")";
}

std::string RunsAtT(const TSpellStep& Step)
{
    return "runs_at(t, " + GlslInt(Step.From) + ", " + Until(Step) + ", " + GlslInt(Step.Every) + ")";
}

// Functions take the texture, its size in texels, the frame and a pixel of it.
constexpr const char* Parameters = "(sampler2D sprite, ivec2 size, ivec4 area, ivec2 q)";
// Call("built_up", "q") gives built_up(sprite, size, area, q). The calling function must have
// those first three names in scope, as Parameters gives them.
std::string Call(const std::string& Function, const std::string& At)
{
    return Function + "(sprite, size, area, " + At + ")";
}

// Every before(p) of a look snippet, as a call of the function before it.
std::string CallingBefore(const std::string& Body, const std::string& Before)
{
    std::string out;
    std::size_t from = 0;
    // The 7 is the length of "before(". With picture_1 as the function before, before(q + d)
    // becomes picture_1(sprite, size, area, q + d), the closing bracket being the snippet's own.
    // The search goes on inside the arguments, so a nested before( is replaced too.
    for (std::size_t at; (at = Body.find("before(", from)) != std::string::npos; from = at + 7) {
        // Leaves a longer name that merely ends in before, such as is_before(, as it stands.
        const bool partOfAName = at > 0 && (std::isalnum(static_cast<unsigned char>(Body[at - 1])) || Body[at - 1] == '_');
        out += Body.substr(from, at - from) + (partOfAName ? "before(" : Before + "(sprite, size, area, ");
    }
    return out + Body.substr(from);
}

// By also follows a line break at the very end of Text, so such a text ends in spaces, which the
// shader languages ignore.
std::string Indented(const std::string& Text, const std::string& By = "    ")
{
    std::string out = By;
    for (char c : Text) {
        out += c;
        if (c == '\n')
            out += By;
    }
    return out;
}

// Placed ahead of the other functions, which call these. GLSL division drops the fraction towards
// zero, so imod(-1, 4) would be -1, not 3: callers keep a at 0 or above. fdiv takes negatives:
// fdiv(-5, 4) is -((3 + 5) / 4) = -2, and fdiv(-4, 4) is -1. SpellShader looks for the words "for
// what GLSL 1.20 lacks" in the first line to replace them, so a change there has to be made in
// both places.
constexpr const char* Helpers = R"(// Whole-number helpers for what GLSL 1.20 lacks; every a here is >= 0 but fdiv's.
int imod(int a, int b) { return a - a / b * b; }
int fdiv(int a, int b) { return a >= 0 ? a / b : -((b - 1 - a) / b); } // rounding down, b > 0
int imin(int a, int b) { return a < b ? a : b; }
int imax(int a, int b) { return a > b ? a : b; }
int iabs(int a) { return a < 0 ? -a : a; }
bool white(ivec3 c) { return c == ivec3(255); } // background
bool outside(ivec4 area, ivec2 q) { return q.x < 0 || q.y < 0 || q.x >= area.z || q.y >= area.w; }
ivec3 shown(ivec3 c) { return white(c) ? ivec3(254, 255, 255) : c; } // a colour a step writes is never background

// How many times a step of ticks from <= t < until, every every, has run by tick t; and whether it runs at t.
int runs(int t, int from, int until, int every) {
    int last = imin(t, until - 1);
    return last < from ? 0 : (last - from) / every + 1;
}
bool runs_at(int t, int from, int until, int every) { return t >= from && t < until && imod(t - from, every) == 0; }

)";

// The hash of dissolve and shake, mix(base + n) on 32-bit numbers: with
// uint where the language has it, else on 16-bit halves in ints.
constexpr const char* UintHash = R"(ivec2 hash_of(ivec2 base, int n) {
    uint x = uint(base.x) * 65536u + uint(base.y) + uint(n);
    x = x ^ (x >> 16u);
    x = x * 2146121005u;
    x = x ^ (x >> 15u);
    x = x * 2221713035u;
    x = x ^ (x >> 16u);
    return ivec2(int(x >> 16u), int(x - (x >> 16u) * 65536u));
}

)";

// Must give the same result as UintHash. Its multipliers are those of UintHash in halves: 32747 *
// 65536 + 13613 = 2146121005, and 33900 * 65536 + 42635 = 2221713035. times32 splits a into bytes
// first, which keeps each product below 2^24 and so within a signed int. In hash_of the low half
// carries into the high one: base.y 65535 with n 1 gives low 65536, which leaves 0 and adds 1 to
// base.x. n must not be negative, as imod takes it.
constexpr const char* HalvesHash = R"(// 32-bit numbers as ivec2(high 16 bits, low 16 bits), for GLSL without bit operations.
int xor16(int a, int b) {
    int r = 0;
    int bit = 1;
    for (int i = 0; i < 16; i++) {
        if (imod(a / bit, 2) != imod(b / bit, 2)) r += bit;
        bit *= 2;
    }
    return r;
}
ivec2 xor_shift16(ivec2 x) { return ivec2(x.x, xor16(x.y, x.x)); }
ivec2 xor_shift15(ivec2 x) { return ivec2(xor16(x.x, x.x / 32768), xor16(x.y, imod(x.x * 2, 65536) + x.y / 32768)); }
int times16(int a, int k) { return imod(imod((a / 256) * k, 256) * 256 + imod(a, 256) * k, 65536); } // a k mod 2^16
ivec2 times32(ivec2 a, ivec2 k) {
    int p0 = imod(a.y, 256) * k.y, p1 = (a.y / 256) * k.y; // a.y k.y = p1 256 + p0
    int t0 = p0 + imod(p1, 256) * 256;
    return ivec2(imod(t0 / 65536 + p1 / 256 + times16(a.x, k.y) + times16(a.y, k.x), 65536), imod(t0, 65536));
}
ivec2 hash_of(ivec2 base, int n) {
    int low = base.y + imod(n, 65536);
    ivec2 x = ivec2(imod(base.x + n / 65536 + low / 65536, 65536), imod(low, 65536));
    x = xor_shift16(x);
    x = times32(x, ivec2(32747, 13613));
    x = xor_shift15(x);
    x = times32(x, ivec2(33900, 42635));
    return xor_shift16(x);
}

)";

// The sprite's pixel at q of the frame: background (white) outside it and
// where alpha is below 128, as the program reads a sprite. Sample is the
// language's texture lookup (texture, texture2D).
std::string SpriteAt(const std::string& Sample)
{
    // The frame test comes before the lookup, so that a neighbouring frame of a sheet is never
    // read. Adding 0.5 aims at the texel's centre: texel 3 of 16 is read at 3.5 / 16 = 0.21875,
    // where linear filtering also gives that texel alone. The second 0.5 rounds the channel back
    // to its whole byte.
    return "ivec3 sprite_at(sampler2D sprite, ivec2 size, ivec4 area, ivec2 q) {\n"
           "    if (outside(area, q)) return ivec3(255);\n"
           "    ivec4 c = ivec4(floor("
        + Sample + "(sprite, (vec2(area.xy + q) + 0.5) / vec2(size)) * 255.0 + 0.5));\n"
                   "    return c.a < 128 ? ivec3(255) : c.rgb;\n}\n\n";
}

// The same for the languages written from the GLSL, whose sprite_texel
// reads a texel as the language does.
constexpr const char* TranslatedSpriteAt = R"(ivec3 sprite_at(sampler2D sprite, ivec2 size, ivec4 area, ivec2 q) {
    if (outside(area, q)) return ivec3(255);
    ivec4 c = ivec4(floor(sprite_texel(sprite, area.xy + q) * 255.0 + 0.5));
    return c.a < 128 ? ivec3(255) : c.rgb;
}

)";

// Both pointers are borrowed, Step from the spell and Snippet from the effect table, and serve
// only while BuiltUp writes its text.
struct TBuildUp {
    const TSpellStep* Step;
    const TShaderSnippet* Snippet;
    bool PerPixel; // runs on pixels of the frame's inner part only
};

// c after Runs runs of a build-up step, where it has any and c is not white.
std::string Applied(const TBuildUp& Step, const std::string& Runs)
{
    // The outer braces give each step a scope of its own, so that int n can be declared again for
    // the next one. The snippet finds the count in n and changes c. The n > 0 test is needed
    // because Runs may be a difference that comes to 0.
    return "{\n    int n = " + Runs + ";\n    if (n > 0 && !white(c)" + (Step.PerPixel ? " && inner" : "") + ") {\n"
        + Indented(std::string(Step.Snippet->Runs), "        ") + "\n    }\n}\n";
}

// The built-up sprite at q, tick t: each step's runs by t in closed form.
// Steps that commute are applied by their counts in any order; the first
// run of a settling step splits them into those before it and those after.
std::string BuiltUp(const TSpellDefinition& Spell)
{
    std::vector<TBuildUp> steps;
    for (const TSpellStep& step : Spell.Steps) {
        const TEffectEntry& entry = EntryOf(step.Effect);
        if (entry.Kind != TEffectKind::Look)
            steps.push_back({ &step, &entry.Shader, entry.Kind == TEffectKind::PerPixel });
    }
    // The first run of a settling step: its tick and its place in the list.
    int settleTick = INT_MAX;
    // steps.size() stands for no settling step.
    std::size_t settler = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TSpellStep& step = *steps[i].Step;
        // A step whose Until is not past its From never runs and so cannot settle anything. Of two
        // with the same From, the one listed first is kept, as in TSpellRun::BuildUpTo.
        if (steps[i].Snippet->Settles && (!step.Until || step.From < *step.Until) && step.From < settleTick) {
            settleTick = step.From;
            settler = i;
        }
    }
    // Background leaves at once, as the program's per-pixel loop passes it over. inner repeats the
    // bounds of that loop: in a frame of 10 by 8, x from 1 to 8 and y from 0 to 6.
    std::string body = "ivec3 c = sprite_at(sprite, size, area, q);\nif (white(c)) return c;\n"
                       "bool inner = q.x >= 1 && q.x + 1 < area.z && q.y + 1 < area.w; // the per-pixel steps' reach\n"
                       "int t = spell_tick();\n";
    // The steps for a tick before the first settling run. Settling steps are left out, as they
    // have no runs by then.
    std::string allRuns;
    for (const TBuildUp& step : steps)
        if (!step.Snippet->Settles)
            allRuns += Applied(step, RunsByT(*step.Step));
    if (settler < steps.size()) {
        // This branch comes ahead of allRuns and returns from within, so the counts in allRuns are
        // never added to those of the split.
        std::string split = "if (t >= " + GlslInt(settleTick) + ") {\n";
        std::string after;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].Snippet->Settles)
                continue;
            const TSpellStep& step = *steps[i].Step;
            // The same count as before() in TSpellRun::BuildUpTo. With the settling run at tick 4,
            // a step from tick 0 at every fourth tick that is listed after it has RunsBy(3) = 1
            // and gets nothing for tick 4 itself. At t = 4 its 2 runs less that 1 leave one run
            // after the settling.
            const int before = step.RunsBy(settleTick - 1) + (i < settler && step.RunsAt(settleTick) ? 1 : 0);
            // This count is known now, so a block that would do nothing is not written. The one
            // after the split depends on t and is written regardless.
            if (before > 0)
                split += Indented(Applied(steps[i], GlslInt(before)));
            after += Applied(steps[i], RunsByT(step) + " - " + GlslInt(before));
        }
        // The order of the text is the order of the runs: what came before, one settling run, then
        // the rest.
        split += Indented(Applied(steps[settler], "1")) + Indented(after) + "    return c;\n}\n";
        body += split;
    }
    return "ivec3 built_up" + std::string(Parameters) + " {\n" + Indented(body + allRuns + "return c;") + "\n}\n\n";
}

std::string SpellTick(const TSpellDefinition& Spell)
{
    // Where the tick makes no difference, Header declares no tick in the languages with uniforms,
    // so this function must not name it. Both ask ShaderUsesTick and so agree.
    if (!ShaderUsesTick(Spell))
        return "// The spell's own tick: every tick draws the same.\nint spell_tick() { return 0; }\n\n";
    // A host tick below 0 counts as 0, which imod needs as well. With Ticks 12, host tick 30
    // becomes 6 for a repeating spell and 11 for one that stops.
    std::string body = "int t = imax(tick, 0);\n";
    if (Spell.Ticks && Spell.Repeat)
        body += "t = imod(t, " + GlslInt(*Spell.Ticks) + "); // the spell starts over\n";
    else if (Spell.Ticks)
        body += "t = imin(t, " + GlslInt(*Spell.Ticks - 1) + "); // the spell shows its last tick from then on\n";
    return "// The spell's own tick at the host's tick.\nint spell_tick() {\n" + Indented(body + "return t;") + "\n}\n\n";
}

// Whether Step, run at the ticks of the spell (from 0 to Last), looks the
// same at every one of them.
bool SameAtEveryTick(const TSpellStep& Step, int Last)
{
    const TEffectEntry& entry = EntryOf(Step.Effect);
    if (entry.Kind != TEffectKind::Look) {
        // Its runs by each tick are as many at the first as at the last, or
        // it settles from the first.
        const int first = Step.RunsBy(0), last = Step.RunsBy(Last);
        // A build-up step that runs once, at tick 0, has 1 run at the first tick and at the last,
        // so nothing moves. One that settles at tick 0 may run again without a change.
        return first == last || (entry.Shader.Settles && first > 0);
    }
    // A look step missing from the first or the last tick cannot look the same throughout, and a
    // spell of one tick has both at 0.
    for (int t : { 0, Last })
        if (!Step.RunsAt(t))
            return false;
    const bool everyTick = Step.Every == 1 && (!Step.Until || *Step.Until > Last) && Step.From == 0;
    // An effect without Steady is taken as independent of t; with it, the step's own values
    // decide.
    return everyTick && (!entry.Shader.Steady || entry.Shader.Steady(Step));
}

// What a per-pixel look step, and the steps that read around, are called.
std::string StepName(int Index, const TEffectEntry& Entry) { return "look_" + std::to_string(Index) + "_" + std::string(Entry.Name); }

struct TLanguageNames {
    std::string Sprite; // the texture, as the entry point has it
    std::string Sample; // the texture lookup
    bool Uint; // has unsigned integers and their bit operations
};

// Sample is empty for WGSL and HLSL, because they take TranslatedSpriteAt, which calls
// sprite_texel, in place of SpriteAt.
TLanguageNames NamesOf(TShaderLanguage Language)
{
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        return { "sprite", "texture", true };
    case TShaderLanguage::GlslEs100:
        return { "texture0", "texture2D", false };
    case TShaderLanguage::GameMaker:
        return { "gm_BaseTexture", "texture2D", false };
    case TShaderLanguage::Godot4:
        return { "TEXTURE", "texture", true };
    case TShaderLanguage::Godot3:
        return { "TEXTURE", "texture", false }; // GLES2 has no uint
    case TShaderLanguage::Love:
        return { "image", "texture", true };
    case TShaderLanguage::Wgsl:
    case TShaderLanguage::Hlsl:
        return { "sprite", "", true }; // read by sprite_texel, each language's own
    }
    return {};
}

// These two are written by way of TranslatedGlsl and take the tick and frame as arguments instead
// of uniforms.
bool Translated(TShaderLanguage Language) { return Language == TShaderLanguage::Wgsl || Language == TShaderLanguage::Hlsl; }

// The header's lines on what the shader takes from the host.
std::string Inputs(const TSpellDefinition& Spell, TShaderLanguage Language)
{
    const bool tick = ShaderUsesTick(Spell);
    if (Translated(Language)) {
        const bool wgsl = Language == TShaderLanguage::Wgsl;
        // tick stays in the argument list whether or not the spell uses it, so that a host can
        // call every spell in the same way.
        return std::string("// It uses ") + (wgsl ? "spell_pixel's sprite (texture_2d<f32>), texel (vec2<i32>), "
                                                  : "SpellPixel's sprite (Texture2D<float4>), texel (int2), ")
            + (tick ? (wgsl ? "tick (i32), " : "tick (int), ") : "") + (wgsl ? "frame (vec4<i32>)" : "frame (int4)") + ".\n"
            + (tick ? "" : "// It does not use tick, which it takes and leaves: every tick draws the same.\n");
    }
    // size stays empty where the entry point can ask for the texture's size itself, and coordinate
    // where the host language supplies it.
    std::string sprite, size, coordinate;
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        sprite = "sprite (sampler2D)", coordinate = "spell_uv, the texture coordinate (in)";
        break;
    case TShaderLanguage::GlslEs100:
        sprite = "texture0 (sampler2D)", size = "texture_size (vec2, the texture's width and height in texels), ",
        coordinate = "fragTexCoord (varying)";
        break;
    case TShaderLanguage::GameMaker:
        sprite = "gm_BaseTexture (GameMaker's)", size = "texture_size (vec2, the texture page's width and height in texels), ",
        coordinate = "v_vTexcoord (varying)";
        break;
    case TShaderLanguage::Godot4:
    case TShaderLanguage::Godot3:
        sprite = "the node's own TEXTURE";
        break;
    case TShaderLanguage::Love:
        sprite = "the image drawn";
        break;
    case TShaderLanguage::Wgsl:
    case TShaderLanguage::Hlsl:
        break;
    }
    std::string line = "// It uses " + sprite + ", " + size + (tick ? "tick (int), " : "") + "frame (ivec4)"
        + (coordinate.empty() ? "" : " and " + coordinate) + ".\n";
    if (!tick)
        line += "// It does not use tick, which it does not declare: every tick draws the same.\n";
    return line;
}

// How far the spell draws past the art, where it does: a shader draws
// only within its sprite's frame, so the art needs that much room there.
std::string Reach(const TSpellDefinition& Spell)
{
    // Empty for a spell that stays within the art, so that the header has no such lines.
    const int reach = SpellReach(Spell);
    if (reach == 0)
        return {};
    return "// It draws up to " + std::to_string(reach) + (reach == 1 ? " pixel" : " pixels")
        + " past the art (outlines, shadows, shakes): give the sprite that much\n"
          "// transparent room around it in its texture or frame.\n";
}

std::string Header(const TSpellDefinition& Spell, TShaderLanguage Language)
{
    // Names the steps in the order listed, for instance "cycle, stir; 12 ticks, repeating".
    std::string steps;
    for (const TSpellStep& step : Spell.Steps)
        steps += (steps.empty() ? "" : ", ") + std::string(EntryOf(step.Effect).Name);
    const std::string ticks = Spell.Ticks
        ? std::to_string(*Spell.Ticks) + " ticks" + (Spell.Repeat ? ", repeating" : ", then its last")
        : "no end";
    const std::uint64_t reads = ShaderTexelReads(Spell);
    const bool tick = ShaderUsesTick(Spell);
    // The caption lands in a line comment, where a line break would turn its remainder into code;
    // SafeCaption writes such characters as codes.
    const std::string about = "// The spell \"" + SafeCaption(Spell.Caption) + "\" (" + steps + "; " + ticks
        + "), written by spell-frames.\n"
          "// At tick t (shown from 75 t ms after the spell starts) each pixel of the sprite is what\n"
          "// spell-frames --alone draws in frame t: alpha 0 for background, else its exact colour.\n"
        + (tick ? "// Set tick from whole milliseconds (ms / 75). " : "// ")
        + "A texel of alpha below 128, or pure white, is background.\n"
          "// frame = (x, y, w, h) in texels draws one frame of a sheet; all 0, the whole texture.\n"
          "// A pixel reads at most "
        + std::to_string(reads) + (reads == 1 ? " texel" : " texels") + " of the sprite.\n" + Reach(Spell) + Inputs(Spell, Language);
    // Declared under the same condition under which spell_tick reads it.
    const std::string declared = std::string(tick ? "uniform int tick;\n" : "") + "uniform ivec4 frame;\n";
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        // The version line first, as the language asks; a host that writes
        // its own (three.js) drops this one.
        return "#version 300 es\n" + about
            + "precision highp float;\nprecision highp int;\n\nuniform highp sampler2D sprite;\n" + declared
            + "in vec2 spell_uv;\nout vec4 colour;\n\n";
    // GLSL ES 1.00 has no textureSize, so the host has to pass the size of the texture.
    case TShaderLanguage::GlslEs100:
        return about + "precision highp float;\nprecision highp int;\n\nuniform sampler2D texture0;\n" + declared
            + "uniform vec2 texture_size;\nvarying vec2 fragTexCoord;\n\n";
    case TShaderLanguage::GameMaker:
        // GameMaker puts its own header (gm_BaseTexture among it) in front.
        return about + "precision highp float;\nprecision highp int;\n\n" + declared
            + "uniform vec2 texture_size;\nvarying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\n\n";
    case TShaderLanguage::Godot4:
        // Each node its own tick and frame, however many share the material.
        return "shader_type canvas_item;\nrender_mode unshaded;\n\n" + about
            + (tick ? "// The node's own texture is the sprite; tick and frame are instance parameters, each node's\n"
                      "// own, and tick is set each frame.\n"
                    : "// The node's own texture is the sprite; frame is an instance parameter, each node's own.\n")
            + (tick ? "instance uniform int tick;\n" : "")
            + "instance uniform ivec4 frame;\n\n";
    // Godot 3 has no instance uniforms, so tick and frame are plain uniforms, shared by the nodes
    // that share the material.
    case TShaderLanguage::Godot3:
        return "shader_type canvas_item;\nrender_mode unshaded;\n\n" + about
            + "// The node's own texture is the sprite" + (tick ? "; set the shader parameter tick each frame" : "")
            + ".\n" + declared + "\n";
    case TShaderLanguage::Love:
        return "#pragma language glsl3\n" + about + "// Draw the sprite with this shader"
            + (tick ? " and send tick each frame" : "")
            + "; the window needs gamma\n// correction off (LOVE's default).\n" + declared + "\n";
    // spell_tick and spell_colour take no tick or frame argument, as in the GLSL they come from,
    // so the inputs pass through private variables that spell_pixel sets first.
    case TShaderLanguage::Wgsl:
        return about
            + "// spell_pixel(sprite, texel, tick, frame) is the spell's pixel at texel (whole texels, row 0\n"
              "// the image's top row), read with textureLoad: no sampler. A host calls it from a fragment\n"
              "// shader of its own; a plain WebGPU page can take spell_fragment, at the end.\n\n"
              "// The inputs of the pixel being drawn, as spell_pixel was given them.\n"
              "var<private> spell_tick_in: i32;\nvar<private> spell_frame_in: vec4<i32>;\n\n"
              "fn sprite_texel(sprite: texture_2d<f32>, p: vec2<i32>) -> vec4<f32> {\n"
              "    return textureLoad(sprite, p, 0);\n}\n\n";
    // As in WGSL, the inputs travel in static variables. With spell_rows_up, the row is turned
    // over at the read alone: in a texture 8 rows high, image row 0 is read from row 7, while the
    // code above it goes on counting from the top.
    case TShaderLanguage::Hlsl:
        return about
            + "// SpellPixel(sprite, texel, tick, frame) is the spell's pixel at texel (whole texels, row 0\n"
              "// the image's top row), read with Load: no sampler. Where the texture holds the image's bottom\n"
              "// row first (Unity), define SPELL_ROWS_BOTTOM_UP before including this file. SpellPixel_float\n"
              "// is the same for Shader Graph's Custom Function node (File mode, name SpellPixel).\n\n"
              "// The inputs of the pixel being drawn, as SpellPixel was given them.\n"
              "static int spell_tick_in;\nstatic int4 spell_frame_in;\nstatic bool spell_rows_up; // the texture's row 0 is the image's bottom row\n\n"
              "float4 sprite_texel(Texture2D<float4> sprite, int2 p) {\n"
              "    if (spell_rows_up) {\n"
              "        uint width, height;\n"
              "        sprite.GetDimensions(width, height);\n"
              "        p.y = int(height) - 1 - p.y;\n"
              "    }\n"
              "    return sprite.Load(int3(p, 0));\n}\n\n";
    }
    return about;
}

// The last piece of the text. It turns the host's coordinate into a whole texel: 0.21875 across 16
// texels is 3.5, and floor makes it texel 3.
std::string EntryPoint(TShaderLanguage Language)
{
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        return "void main() {\n    ivec2 size = textureSize(sprite, 0);\n"
               "    colour = spell_colour(sprite, size, ivec2(floor(spell_uv * vec2(size))));\n}\n";
    case TShaderLanguage::GlslEs100:
        // The size arrives as floats, so it is rounded, not cut off: 47.9999 has to become 48.
        return "void main() {\n    ivec2 size = ivec2(floor(texture_size + 0.5));\n"
               "    gl_FragColor = spell_colour(texture0, size, ivec2(floor(fragTexCoord * vec2(size))));\n}\n";
    case TShaderLanguage::GameMaker:
        return "void main() {\n    ivec2 size = ivec2(floor(texture_size + 0.5));\n"
               "    gl_FragColor = spell_colour(gm_BaseTexture, size, ivec2(floor(v_vTexcoord * vec2(size))));\n}\n";
    case TShaderLanguage::Godot4:
    case TShaderLanguage::Godot3:
        // Godot gives the size of one texel, whose inverse may fall just short of a whole number;
        // adding 0.5 before floor puts that right.
        return "void fragment() {\n    ivec2 size = ivec2(floor(1.0 / TEXTURE_PIXEL_SIZE + 0.5));\n"
               "    COLOR = spell_colour(TEXTURE, size, ivec2(floor(UV * vec2(size))));\n}\n";
    case TShaderLanguage::Love:
        return "vec4 effect(vec4 tint, Image image, vec2 uv, vec2 screen) {\n    ivec2 size = textureSize(image, 0);\n"
               "    return spell_colour(image, size, ivec2(floor(uv * vec2(size))));\n}\n";
    case TShaderLanguage::Wgsl:
        // The two private variables are set before spell_colour is called, which reads them. In
        // SpellInputs, frame starts at byte 16 because a vec4<i32> is aligned to 16 bytes, which
        // leaves 12 bytes unused after tick.
        return "// The spell's pixel at texel of sprite, at tick, within frame (all 0: the whole texture).\n"
               "fn spell_pixel(sprite: texture_2d<f32>, texel: vec2<i32>, tick: i32, frame: vec4<i32>) -> vec4<f32> {\n"
               "    spell_tick_in = tick;\n"
               "    spell_frame_in = frame;\n"
               "    return spell_colour(sprite, vec2<i32>(textureDimensions(sprite)), texel);\n"
               "}\n\n"
            + std::string(WgslPlainEntryMark)
            + ": the sprite at binding 0 of group 0, the\n"
              "// inputs at binding 1 (tick at byte 0, frame at byte 16), and spell_uv at location 0, the\n"
              "// texture coordinate across the sprite.\n"
              "struct SpellInputs {\n    tick: i32,\n    frame: vec4<i32>,\n}\n\n"
              "@group(0) @binding(0) var spell_sprite: texture_2d<f32>;\n"
              "@group(0) @binding(1) var<uniform> spell_inputs: SpellInputs;\n\n"
              "@fragment\n"
              "fn spell_fragment(@location(0) spell_uv: vec2<f32>) -> @location(0) vec4<f32> {\n"
              "    let size = vec2<f32>(textureDimensions(spell_sprite));\n"
              "    return spell_pixel(spell_sprite, vec2<i32>(floor(spell_uv * size)), spell_inputs.tick, spell_inputs.frame);\n"
              "}\n";
    case TShaderLanguage::Hlsl:
        // spell_rows_up has to be set before spell_colour, whose reads depend on it. The Shader
        // Graph way always passes true and turns uv.y over: at height 8, uv.y 0.9375 gives (1 -
        // 0.9375) * 8 = 0.5, so image row 0, which sprite_texel then reads from row 7.
        // SPELL_ROWS_BOTTOM_UP affects SpellPixel alone.
        return "float4 spell_pixel_of(Texture2D<float4> sprite, int2 texel, int tick, int4 frame, bool rowsUp) {\n"
               "    spell_tick_in = tick;\n"
               "    spell_frame_in = frame;\n"
               "    spell_rows_up = rowsUp;\n"
               "    uint width, height;\n"
               "    sprite.GetDimensions(width, height);\n"
               "    return spell_colour(sprite, int2(width, height), texel);\n"
               "}\n\n"
               "// The spell's pixel at texel of sprite, at tick, within frame (all 0: the whole texture).\n"
               "float4 SpellPixel(Texture2D<float4> sprite, int2 texel, int tick, int4 frame) {\n"
               "#ifdef SPELL_ROWS_BOTTOM_UP\n"
               "    return spell_pixel_of(sprite, texel, tick, frame, true);\n"
               "#else\n"
               "    return spell_pixel_of(sprite, texel, tick, frame, false);\n"
               "#endif\n"
               "}\n\n"
               "// Shader Graph's Custom Function node: inputs Sprite (Texture 2D), UV (Vector 2, the texture\n"
               "// coordinate), Tick and Frame (Float and Vector 4, whole numbers; Frame's y counted from the\n"
               "// texture's top), output Colour (Vector 4). Unity's UV and rows start at the bottom.\n"
               "float4 spell_pixel_at_uv(Texture2D<float4> sprite, float2 uv, float tick, float4 frame) {\n"
               "    uint width, height;\n"
               "    sprite.GetDimensions(width, height);\n"
               "    int2 texel = int2(floor(float2(uv.x, 1.0 - uv.y) * float2(width, height)));\n"
               "    return spell_pixel_of(sprite, texel, int(round(tick)), int4(round(frame)), true);\n"
               "}\n"
               "#ifdef UNITY_TEXTURE_INCLUDED\n"
               "void SpellPixel_float(UnityTexture2D Sprite, float2 UV, float Tick, float4 Frame, out float4 Colour) {\n"
               "    Colour = spell_pixel_at_uv(Sprite.tex, UV, Tick, Frame);\n"
               "}\n"
               "#else\n"
               "void SpellPixel_float(Texture2D<float4> Sprite, float2 UV, float Tick, float4 Frame, out float4 Colour) {\n"
               "    Colour = spell_pixel_at_uv(Sprite, UV, Tick, Frame);\n"
               "}\n"
               "#endif\n";
    }
    return {};
}

// The steps that read around a pixel, for a message: "1, outline (289), and 3, shadow (2)".
std::string ReadingSteps(const TSpellDefinition& Spell)
{
    std::vector<std::string> named;
    for (std::size_t i = 0; i < Spell.Steps.size(); ++i) {
        const TShaderSnippet& snippet = EntryOf(Spell.Steps[i].Effect).Shader;
        // Steps that read a single texel do not add to the product and are not named. The number
        // counts from 1 over all the spell's steps, build-up steps included.
        if (snippet.Reads && snippet.Reads(Spell.Steps[i]) > 1)
            named.push_back(std::to_string(i + 1) + ", " + std::string(EntryOf(Spell.Steps[i].Effect).Name) + " ("
                + std::to_string(snippet.Reads(Spell.Steps[i])) + ")");
    }
    std::string text;
    for (std::size_t i = 0; i < named.size(); ++i)
        text += (i == 0 ? "" : i + 1 == named.size() ? ", and " : ", ") + named[i];
    return text;
}
} // namespace

// Goes by the last extension alone, whatever its case: a.frag.GLSL is taken for LOVE. A name
// without an extension gives nullopt.
std::optional<TShaderLanguage> ShaderLanguageOf(const std::filesystem::path& File)
{
    // As UTF-8 bytes, which never fail to convert as a Windows path's
    // narrow string may; an extension of other letters matches none.
    const std::u8string utf8 = File.extension().u8string();
    const std::string extension = Lower(std::string(utf8.begin(), utf8.end()));
    if (extension == ".frag")
        return TShaderLanguage::GlslEs300;
    if (extension == ".fs")
        return TShaderLanguage::GlslEs100;
    if (extension == ".fsh")
        return TShaderLanguage::GameMaker;
    if (extension == ".gdshader")
        return TShaderLanguage::Godot4;
    if (extension == ".shader")
        return TShaderLanguage::Godot3;
    if (extension == ".glsl")
        return TShaderLanguage::Love;
    if (extension == ".wgsl")
        return TShaderLanguage::Wgsl;
    if (extension == ".hlsl")
        return TShaderLanguage::Hlsl;
    return std::nullopt;
}

// The counts multiply because each step that reads around calls the function before it once per
// read, and that one does the same in turn. An outline of 289 reads followed by a shadow of 2
// makes 578. The result is an upper bound, as a pixel may return early.
std::uint64_t ShaderTexelReads(const TSpellDefinition& Spell)
{
    std::uint64_t reads = 1;
    for (const TSpellStep& step : Spell.Steps) {
        const TShaderSnippet& snippet = EntryOf(step.Effect).Shader;
        if (!snippet.Reads)
            continue;
        const auto times = std::uint64_t(snippet.Reads(step));
        // Tested by division before multiplying, so that the product cannot wrap round to a small
        // number and slip under the limit; UINT64_MAX then means too many to count. Reads has to
        // give at least 1, as it is the divisor here.
        reads = reads > UINT64_MAX / times ? UINT64_MAX : reads * times;
    }
    return reads;
}

// One step that changes between tick 0 and the last is enough. Header, Inputs and SpellTick all
// ask this, and the text they write fits together only while they get the same answer.
bool ShaderUsesTick(const TSpellDefinition& Spell)
{
    // A spell of its own ticks shows those alone; without, every tick on.
    const int last = Spell.Ticks ? *Spell.Ticks - 1 : INT_MAX - 1;
    for (const TSpellStep& step : Spell.Steps)
        if (!SameAtEveryTick(step, last))
            return true;
    return false;
}

// Leaves ASCII letters, digits and a few marks, and writes other characters as their code: a line
// break becomes {U+000A} and a backslash {U+005C}, so the caption can neither end nor prolong the
// comment it stands in.
std::string SafeCaption(const std::string& Caption)
{
    std::string out;
    for (std::size_t i = 0; i < Caption.size();) {
        const auto lead = static_cast<unsigned char>(Caption[i]);
        // Reads UTF-8 by its lead byte. For the bytes C3 A9 the length is 2, the mask 0x7F >> 2 =
        // 0x1F leaves 3, and (3 << 6) | 0x29 is 0xE9, written {U+00E9}.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut off by the end of the caption is read as far as it goes; i then passes
        // the end and the loop stops.
        for (std::size_t k = 1; k < length && i + k < Caption.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(Caption[i + k]) & 0x3F);
        i += length;
        // Plain ranges instead of isalnum, so that the locale has no say in what is kept.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || (c < 0x80 && std::string_view(" -_.'").find(char(c)) != std::string_view::npos)) {
            out += char(c);
            continue;
        }
        // Large enough: four bytes give at most 21 bits, so six hex digits, 11 characters with the
        // closing zero.
        char code[16];
        std::snprintf(code, sizeof code, "{U+%04X}", unsigned(c));
        out += code;
    }
    return out;
}

std::string GameMakerVertexShader()
{
    // The varyings must keep the names and types that Header declares for GameMaker, as the two
    // shaders are linked by them.
    return "// The passthrough vertex shader that goes beside the spell's .fsh, as GameMaker's own\n"
           "// template writes it.\n"
           "attribute vec3 in_Position;\n"
           "attribute vec4 in_Colour;\n"
           "attribute vec2 in_TextureCoord;\n"
           "\n"
           "varying vec2 v_vTexcoord;\n"
           "varying vec4 v_vColour;\n"
           "\n"
           "void main() {\n"
           "    vec4 object_space_pos = vec4(in_Position.x, in_Position.y, in_Position.z, 1.0);\n"
           "    gl_Position = gm_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * object_space_pos;\n"
           "    v_vColour = in_Colour;\n"
           "    v_vTexcoord = in_TextureCoord;\n"
           "}\n";
}

std::string SpellShader(const TSpellDefinition& Spell, TShaderLanguage Language, std::uint64_t MostTexelReads)
{
    // Refusals come before any text is made, so the caller gets a whole shader or an
    // EShaderRefused. This check is first because the snippets of a step without a shader cannot
    // be used further down.
    for (std::size_t i = 0; i < Spell.Steps.size(); ++i) {
        const TEffectEntry& entry = EntryOf(Spell.Steps[i].Effect);
        if (!entry.Shader.Exists())
            throw EShaderRefused("\"" + QuotedText(Spell.Caption) + "\" cannot be a shader: its step " + std::to_string(i + 1)
                + ", " + std::string(entry.Name) + ", " + std::string(entry.Shader.WhyNot));
    }
    if (const std::uint64_t reads = ShaderTexelReads(Spell); reads > MostTexelReads)
        throw EShaderRefused("\"" + QuotedText(Spell.Caption) + "\" cannot be a shader: a pixel would read "
            + (reads == UINT64_MAX ? "more texels than 64 bits count" : std::to_string(reads) + " texels")
            + " of the sprite through its steps " + ReadingSteps(Spell) + ", and a shader reads at most "
            + std::to_string(MostTexelReads));
    const TLanguageNames names = NamesOf(Language);
    // Collects the helper functions that the snippets ask for along the way, so Helpers() is read
    // only after the loop over the steps.
    TShaderText text;
    // The picture so far is a function of q: the built-up sprite, then each
    // step that reads around; the steps since that change a pixel by its
    // own colour wait in Pending, to be applied to it in turn.
    std::string functions, picture = "built_up", hides;
    std::vector<std::string> pending;
    // count numbers the look steps, which keeps the function names apart when an effect is used
    // twice. pictures numbers the functions that join pending steps.
    int count = 0, pictures = 0;
    bool hashed = false;
    const auto applied = [&](const std::string& Indent) {
        std::string calls;
        // The calls nest in the order listed, each taking the c the one before left. c, q, area
        // and t must be locals where this text is put.
        for (const std::string& step : pending)
            calls += Indent + "c = " + step + "(c, q, area, t);\n";
        return calls;
    };
    for (const TSpellStep& step : Spell.Steps) {
        const TEffectEntry& entry = EntryOf(step.Effect);
        if (entry.Kind != TEffectKind::Look)
            continue;
        const std::string name = StepName(++count, entry);
        // Hiding is decided in spell_colour, for the whole sprite, before a texel is read; the
        // step may still change colours below.
        if (entry.Shader.Hides)
            hides += "    if (" + RunsAtT(step) + " && " + entry.Shader.Hides(step) + ") return vec4(0.0); // "
                + std::string(entry.Name) + "\n";
        if (entry.Shader.Pixel) {
            const std::string body = entry.Shader.Pixel(step, text);
            // The hash is added to the shader only when a snippet calls it, which is found by its
            // name in the text.
            hashed = hashed || body.find("hash_of(") != std::string::npos;
            // At a tick where the step does not run, its function hands the colour back, so the
            // calls to it need no test.
            functions += "ivec3 " + name + "(ivec3 c, ivec2 q, ivec4 area, int t) {\n    if (!" + RunsAtT(step)
                + ") return c;\n" + Indented(body) + "\n}\n\n";
            pending.push_back(name);
            continue;
        }
        // A step that reads around needs its neighbours with the earlier colour steps already
        // applied, so these are joined into a function of q. For tint, outline, swap: picture_1 is
        // built_up with the tint, the outline reads picture_1, and swap waits for spell_colour.
        if (!pending.empty()) {
            const std::string next = "picture_" + std::to_string(++pictures);
            functions += "// The picture as the steps before look " + std::to_string(count) + " leave it.\nivec3 " + next
                + Parameters + " {\n    ivec3 c = " + Call(picture, "q") + ";\n    int t = spell_tick();\n" + applied("    ")
                + "    return c;\n}\n\n";
            picture = next;
            pending.clear();
        }
        // Unlike a colour step, this function has no colour to hand back at a tick where the step
        // is off. The snippet is given on instead and has to return a pixel in both cases.
        const std::string body = CallingBefore(entry.Shader.Around(step, text), picture);
        hashed = hashed || body.find("hash_of(") != std::string::npos;
        // Outside the frame there is no picture, whatever a step draws.
        functions += "ivec3 " + name + Parameters + " {\n    if (outside(area, q)) return ivec3(255);\n    int t = spell_tick();\n"
            + "    bool on = " + RunsAtT(step) + ";\n" + Indented(body) + "\n}\n\n";
        picture = name;
    }
    // A frame without width or height means the whole texture. With frame (32, 0, 16, 16), texel
    // (35, 4) is q (3, 4), and texel (50, 4) lies outside and is transparent. White becomes alpha
    // 0 here, at the very end, since until then it marks the background for the steps.
    const std::string colour = "// The spell's pixel at p of the texture.\n"
                               "vec4 spell_colour(sampler2D sprite, ivec2 size, ivec2 p) {\n"
                               "    ivec4 area = frame.z > 0 && frame.w > 0 ? frame : ivec4(0, 0, size.x, size.y);\n"
                               "    ivec2 q = p - area.xy;\n"
                               "    if (outside(area, q)) return vec4(0.0);\n"
                               "    int t = spell_tick();\n"
        + hides + "    ivec3 c = " + Call(picture, "q") + ";\n" + applied("    ")
        + "    return white(c) ? vec4(0.0) : vec4(vec3(c) / 255.0, 1.0);\n}\n\n";
    const std::string hash = hashed ? (names.Uint ? UintHash : HalvesHash) : "";
    // GLSL needs a function declared before its use, which fixes this order: helpers, tick, hash,
    // the snippets' helpers, sprite_at, built_up, the look functions, spell_colour and the entry
    // point.
    if (!Translated(Language))
        return Header(Spell, Language) + Helpers + SpellTick(Spell) + hash + text.Helpers() + SpriteAt(names.Sample)
            + BuiltUp(Spell) + functions + colour + EntryPoint(Language);
    // WGSL and HLSL: the same code, read back and written out; the inputs
    // are the private copies of what spell_pixel was given.
    const std::string code = Helpers + SpellTick(Spell) + hash + text.Helpers() + TranslatedSpriteAt + BuiltUp(Spell)
        + functions + colour;
    // tick and frame are renamed to the variables that Header declares and EntryPoint sets; the
    // three have to use the same names.
    std::string translated = TranslatedGlsl(code,
        Language == TShaderLanguage::Wgsl ? TTranslatedLanguage::Wgsl : TTranslatedLanguage::Hlsl,
        { { "tick", "spell_tick_in" }, { "frame", "spell_frame_in" } });
    const std::string glslNote = "for what GLSL 1.20 lacks";
    // The comment taken over from Helpers speaks of GLSL, so its wording is changed for the
    // translated languages. If the words are not found, the text stays as it is.
    if (const std::size_t at = translated.find(glslNote); at != std::string::npos)
        translated.replace(at, glslNote.size(), "(the GLSL they are written from has no integer min, max, abs or %)");
    // Header and EntryPoint are already in the target language and must not go through the
    // translation.
    return Header(Spell, Language) + translated + "\n" + EntryPoint(Language);
}
