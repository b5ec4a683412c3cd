#include "SpellShader.h"

#include "EffectTable.h"
#include "ShaderText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

namespace {

std::string Lower(std::string Text)
{
    for (char& c : Text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

std::string Until(const TSpellStep& Step) { return GlslInt(Step.Until ? *Step.Until : INT_MAX); }

// The same count in the shader, of t.
std::string RunsByT(const TSpellStep& Step)
{
    return "runs(t, " + GlslInt(Step.From) + ", " + Until(Step) + ", " + GlslInt(Step.Every) + ")";
}

std::string RunsAtT(const TSpellStep& Step)
{
    return "runs_at(t, " + GlslInt(Step.From) + ", " + Until(Step) + ", " + GlslInt(Step.Every) + ")";
}

// Functions take the texture, its size in texels, the frame and a pixel of it.
constexpr const char* Parameters = "(sampler2D sprite, ivec2 size, ivec4 area, ivec2 q)";
std::string Call(const std::string& Function, const std::string& At)
{
    return Function + "(sprite, size, area, " + At + ")";
}

// Every before(p) of a look snippet, as a call of the function before it.
std::string CallingBefore(const std::string& Body, const std::string& Before)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = Body.find("before(", from)) != std::string::npos; from = at + 7) {
        const bool partOfAName = at > 0 && (std::isalnum(static_cast<unsigned char>(Body[at - 1])) || Body[at - 1] == '_');
        out += Body.substr(from, at - from) + (partOfAName ? "before(" : Before + "(sprite, size, area, ");
    }
    return out + Body.substr(from);
}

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
// where alpha is below 128, as the program reads a sprite.
constexpr const char* SpriteAt = R"(ivec3 sprite_at(sampler2D sprite, ivec2 size, ivec4 area, ivec2 q) {
    if (outside(area, q)) return ivec3(255);
    ivec4 c = ivec4(floor(texture(sprite, (vec2(area.xy + q) + 0.5) / vec2(size)) * 255.0 + 0.5));
    return c.a < 128 ? ivec3(255) : c.rgb;
}

)";

struct TBuildUp {
    const TSpellStep* Step;
    const TShaderSnippet* Snippet;
    bool PerPixel; // runs on pixels of the frame's inner part only
};

// c after Runs runs of a build-up step, where it has any and c is not white.
std::string Applied(const TBuildUp& Step, const std::string& Runs)
{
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
    std::size_t settler = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TSpellStep& step = *steps[i].Step;
        if (steps[i].Snippet->Settles && (!step.Until || step.From < *step.Until) && step.From < settleTick) {
            settleTick = step.From;
            settler = i;
        }
    }
    std::string body = "ivec3 c = sprite_at(sprite, size, area, q);\nif (white(c)) return c;\n"
                       "bool inner = q.x >= 1 && q.x + 1 < area.z && q.y + 1 < area.w; // the per-pixel steps' reach\n"
                       "int t = spell_tick();\n";
    std::string allRuns;
    for (const TBuildUp& step : steps)
        if (!step.Snippet->Settles)
            allRuns += Applied(step, RunsByT(*step.Step));
    if (settler < steps.size()) {
        std::string split = "if (t >= " + GlslInt(settleTick) + ") {\n";
        std::string after;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].Snippet->Settles)
                continue;
            const TSpellStep& step = *steps[i].Step;
            const int before = step.RunsBy(settleTick - 1) + (i < settler && step.RunsAt(settleTick) ? 1 : 0);
            if (before > 0)
                split += Indented(Applied(steps[i], GlslInt(before)));
            after += Applied(steps[i], RunsByT(step) + " - " + GlslInt(before));
        }
        split += Indented(Applied(steps[settler], "1")) + Indented(after) + "    return c;\n}\n";
        body += split;
    }
    return "ivec3 built_up" + std::string(Parameters) + " {\n" + Indented(body + allRuns + "return c;") + "\n}\n\n";
}

std::string SpellTick(const TSpellDefinition& Spell)
{
    std::string body = "int t = imax(tick, 0);\n";
    if (Spell.Ticks && Spell.Repeat)
        body += "t = imod(t, " + GlslInt(*Spell.Ticks) + "); // the spell starts over\n";
    else if (Spell.Ticks)
        body += "t = imin(t, " + GlslInt(*Spell.Ticks - 1) + "); // the spell shows its last tick from then on\n";
    return "// The spell's own tick at the host's tick.\nint spell_tick() {\n" + Indented(body + "return t;") + "\n}\n\n";
}

// The sprite's texels a pixel reads at most: each look step's reads of the
// picture before it, down to the one texel of the built-up sprite. A count
// past what 64 bits hold stops there.
constexpr std::uint64_t MostCountedReads = UINT64_MAX;

std::uint64_t TexelReads(const TSpellDefinition& Spell)
{
    std::uint64_t reads = 1;
    for (const TSpellStep& step : Spell.Steps) {
        const TShaderSnippet& snippet = EntryOf(step.Effect).Shader;
        if (!snippet.Reads)
            continue;
        const auto times = std::uint64_t(snippet.Reads(step));
        reads = reads > MostCountedReads / times ? MostCountedReads : reads * times;
    }
    return reads;
}

std::string ReadsLine(const TSpellDefinition& Spell)
{
    const std::uint64_t reads = TexelReads(Spell);
    return reads == MostCountedReads ? "// A pixel reads more texels than 64 bits count.\n"
                                     : "// A pixel reads at most " + std::to_string(reads) + " texels.\n";
}

std::string Header(const TSpellDefinition& Spell, TShaderLanguage Language)
{
    std::string steps;
    for (const TSpellStep& step : Spell.Steps)
        steps += (steps.empty() ? "" : ", ") + std::string(EntryOf(step.Effect).Name);
    std::string ticks = Spell.Ticks ? std::to_string(*Spell.Ticks) + " ticks" + (Spell.Repeat ? ", repeating" : ", then its last")
                                    : "no end";
    const std::string about = "// The spell \"" + Spell.Caption + "\" (" + steps + "; " + ticks
        + "), written by spell-frames.\n"
          "// At tick t (shown from 75 t ms after the spell starts) each pixel of the sprite is what\n"
          "// spell-frames --alone draws in frame t: alpha 0 for background, else its exact colour.\n"
          "// Set tick from whole milliseconds (ms / 75). A texel of alpha below 128, or pure white,\n"
          "// is background. frame = (x, y, w, h) in texels draws one frame of a sheet; all 0, the\n"
          "// whole texture.\n"
        + ReadsLine(Spell);
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        return "#version 300 es\n" + about
            + "// The sprite's texture coordinate comes in as uv.\n"
              "precision highp float;\nprecision highp int;\n\nuniform highp sampler2D sprite;\nuniform int tick;\n"
              "uniform ivec4 frame;\nin vec2 uv;\nout vec4 colour;\n\n";
    case TShaderLanguage::Godot4:
    case TShaderLanguage::Godot3:
        return "shader_type canvas_item;\nrender_mode unshaded;\n\n" + about
            + "// The node's own texture is the sprite; set the shader parameter tick each frame.\n"
              "uniform int tick;\nuniform ivec4 frame;\n\n";
    case TShaderLanguage::Love:
        return "#pragma language glsl3\n" + about
            + "// Draw the sprite with this shader and send tick each frame; the\n"
              "// window needs gamma correction off (LOVE's default).\n"
              "uniform int tick;\nuniform ivec4 frame;\n\n";
    }
    return about;
}

std::string EntryPoint(TShaderLanguage Language)
{
    switch (Language) {
    case TShaderLanguage::GlslEs300:
        return "void main() {\n    ivec2 size = textureSize(sprite, 0);\n"
               "    colour = spell_colour(sprite, size, ivec2(floor(uv * vec2(size))));\n}\n";
    case TShaderLanguage::Godot4:
    case TShaderLanguage::Godot3:
        return "void fragment() {\n    ivec2 size = ivec2(floor(1.0 / TEXTURE_PIXEL_SIZE + 0.5));\n"
               "    COLOR = spell_colour(TEXTURE, size, ivec2(floor(UV * vec2(size))));\n}\n";
    case TShaderLanguage::Love:
        return "vec4 effect(vec4 tint, Image image, vec2 uv, vec2 screen) {\n    ivec2 size = textureSize(image, 0);\n"
               "    return spell_colour(image, size, ivec2(floor(uv * vec2(size))));\n}\n";
    }
    return {};
}

} // namespace

std::optional<TShaderLanguage> ShaderLanguageOf(const std::filesystem::path& File)
{
    // As UTF-8 bytes, which never fail to convert as a Windows path's
    // narrow string may; an extension of other letters matches none.
    const std::u8string utf8 = File.extension().u8string();
    const std::string extension = Lower(std::string(utf8.begin(), utf8.end()));
    if (extension == ".frag")
        return TShaderLanguage::GlslEs300;
    if (extension == ".gdshader")
        return TShaderLanguage::Godot4;
    if (extension == ".shader")
        return TShaderLanguage::Godot3;
    if (extension == ".glsl")
        return TShaderLanguage::Love;
    return std::nullopt;
}

std::string SpellShader(const TSpellDefinition& Spell, TShaderLanguage Language)
{
    for (std::size_t i = 0; i < Spell.Steps.size(); ++i) {
        const TEffectEntry& entry = EntryOf(Spell.Steps[i].Effect);
        if (!entry.Shader.Exists())
            throw EShaderRefused("\"" + Spell.Caption + "\" cannot be a shader: its step " + std::to_string(i + 1) + ", "
                + std::string(entry.Name) + ", " + std::string(entry.Shader.WhyNot));
    }
    TShaderText text;
    std::string looks, hides;
    std::string before = "built_up";
    int count = 0;
    bool hashed = false;
    for (const TSpellStep& step : Spell.Steps) {
        const TEffectEntry& entry = EntryOf(step.Effect);
        if (entry.Kind != TEffectKind::Look)
            continue;
        const std::string name = "look_" + std::to_string(++count) + "_" + std::string(entry.Name);
        const std::string body = CallingBefore(entry.Shader.Look(step, text), before);
        hashed = hashed || body.find("hash_of(") != std::string::npos;
        // Outside the frame there is no picture, whatever a step draws.
        looks += "ivec3 " + name + Parameters + " {\n    if (outside(area, q)) return ivec3(255);\n    int t = spell_tick();\n"
            + "    if (!" + RunsAtT(step) + ") return " + Call(before, "q") + ";\n" + Indented(body) + "\n}\n\n";
        if (entry.Shader.Hides)
            hides += "    if (" + RunsAtT(step) + " && " + entry.Shader.Hides(step) + ") return vec4(0.0); // "
                + std::string(entry.Name) + "\n";
        before = name;
    }
    const std::string colour = "// The spell's pixel at p of the texture.\n"
                               "vec4 spell_colour(sampler2D sprite, ivec2 size, ivec2 p) {\n"
                               "    ivec4 area = frame.z > 0 && frame.w > 0 ? frame : ivec4(0, 0, size.x, size.y);\n"
                               "    ivec2 q = p - area.xy;\n"
                               "    if (outside(area, q)) return vec4(0.0);\n"
                               "    int t = spell_tick();\n"
        + hides + "    ivec3 c = " + Call(before, "q") + ";\n"
        + "    return white(c) ? vec4(0.0) : vec4(vec3(c) / 255.0, 1.0);\n}\n\n";
    const bool halves = Language == TShaderLanguage::Godot3; // GLES2 has no uint
    return Header(Spell, Language) + Helpers + SpellTick(Spell) + (hashed ? (halves ? HalvesHash : UintHash) : "")
        + text.Helpers() + SpriteAt + BuiltUp(Spell) + looks + colour + EntryPoint(Language);
}
