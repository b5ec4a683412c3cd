#pragma once
// A spell as a fragment shader that draws, at every tick, what
// spell-frames --alone draws: the pixel at (x, y) of a sprite texture at
// tick t equals pixel (x, y) of that frame, alpha 0 for background and the
// exact colour, alpha 1, otherwise. Its inputs are the sprite texture, the
// tick (uniform int tick; tick t shows from 75 t ms), and optionally a
// frame of a sheet (uniform ivec4 frame: x, y, w, h in texels; all 0 for
// the whole texture); everything else is written into the shader. A spell
// that looks the same at every tick declares no tick.
//
// The arithmetic is the program's, in whole numbers: each texel is read at
// its centre and rounded to 0..255, and the effects' formulas follow
// (the effect table's shader snippets). Build-up steps take their closed
// forms (how many times each has run by tick t), so that a tick costs the
// same at tick 10 000 as at tick 0. Look steps that change a pixel by its
// own colour compose as one function of it, so that a shader grows with
// its steps, not with their powers; steps that read around a pixel
// multiply what it reads, and a shader reads at most a budget of texels a
// pixel.
//
// Nothing of the spells file reaches the text but numbers, and the spell's
// caption in a comment in a safe form (ASCII letters, digits, spaces and
// -_.', anything else as {U+XXXX}).
#include "Spellbook.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

enum class TShaderLanguage {
    GlslEs300, // .frag: WebGL2, OpenGL ES 3, PixiJS 8 filters, three.js
    GlslEs100, // .fs: WebGL1, raylib (its texture0 and fragTexCoord)
    GameMaker, // .fsh: GameMaker's GLSL ES (gm_BaseTexture, v_vTexcoord), with NAME.vsh beside it
    Godot4, // .gdshader: a canvas_item shader
    Godot3, // .shader: a canvas_item shader, for GLES3 and GLES2 alike
    Love, // .glsl: LÖVE 11, #pragma language glsl3
    Wgsl, // .wgsl: WebGPU, spell_pixel() and a fragment entry for a plain page
    Hlsl, // .hlsl: SpellPixel() and Shader Graph's SpellPixel_float, with Unity's sprite shaders beside it
};

// The language a file name's extension asks for, in any case; nothing for
// any other name.
std::optional<TShaderLanguage> ShaderLanguageOf(const std::filesystem::path& File);

// The texels a pixel may read at most, unless the caller asks otherwise:
// what the clients here compile in seconds and draw at 1024 x 1024 in well
// under a second on a CPU renderer.
constexpr std::uint64_t DefaultMostTexelReads = 4096;

// A spell that cannot be a shader: a step that no shader can do (stir
// draws from one random stream in pixel order), or reads past the budget.
// Its what() is the line the user sees.
class EShaderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shader's text. Throws EShaderRefused.
std::string SpellShader(
    const TSpellDefinition& Spell, TShaderLanguage Language, std::uint64_t MostTexelReads = DefaultMostTexelReads);

// GameMaker's passthrough vertex shader, as its own template writes it,
// which spell-frames writes beside a .fsh as NAME.vsh.
std::string GameMakerVertexShader();

// A Unity sprite shader in ShaderLab that includes the spell's .hlsl (by
// the file name Include, which holds no quote, backslash or control
// character): for the Built-in render pipeline, or for URP's 2D renderer.
enum class TUnityPipeline { BuiltIn, Urp2D };
std::string UnitySpriteShader(const TSpellDefinition& Spell, TUnityPipeline Pipeline, const std::string& Include);

// The line that starts a .wgsl's entry for a plain WebGPU page; a host
// with bindings of its own (Bevy's Material2d) takes what is above it.
constexpr const char* WgslPlainEntryMark = "// ---- The entry for a plain WebGPU page";

// The texels of the sprite a pixel of the spell's shader reads at most:
// each step that reads around it multiplies. Counted up to what 64 bits
// hold, and no further.
std::uint64_t ShaderTexelReads(const TSpellDefinition& Spell);

// Whether the shader's pixels change with the tick (else it declares none).
bool ShaderUsesTick(const TSpellDefinition& Spell);

// The caption as a shader's comment shows it.
std::string SafeCaption(const std::string& Caption);
