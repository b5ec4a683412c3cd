#pragma once
// A spell as a fragment shader that draws, at every tick, what
// spell-frames --alone draws: the pixel at (x, y) of a sprite texture at
// tick t equals pixel (x, y) of that frame, alpha 0 for background and the
// exact colour, alpha 1, otherwise. Its inputs are the sprite texture, the
// tick (uniform int tick; tick t shows from 75 t ms), and optionally a
// frame of a sheet (uniform ivec4 frame: x, y, w, h in texels; all 0 for
// the whole texture); everything else is written into the shader.
//
// The arithmetic is the program's, in whole numbers: each texel is read at
// its centre and rounded to 0..255, and the effects' formulas follow
// (the effect table's shader snippets). Build-up steps take their closed
// forms (how many times each has run by tick t), so that a tick costs the
// same at tick 10 000 as at tick 0.
#include "Spellbook.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

enum class TShaderLanguage {
    GlslEs300, // .frag: WebGL2, OpenGL ES 3, PixiJS 8 filters, three.js
    Godot4, // .gdshader: a canvas_item shader
    Godot3, // .shader: a canvas_item shader, for GLES3 and GLES2 alike
    Love, // .glsl: LÖVE 11, #pragma language glsl3
};

// The language a file name's extension asks for, in any case; nothing for
// any other name.
std::optional<TShaderLanguage> ShaderLanguageOf(const std::filesystem::path& File);

// A spell with a step that no shader can do (stir draws from one random
// stream in pixel order): its what() is the line the user sees.
class EShaderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shader's text. Throws EShaderRefused.
std::string SpellShader(const TSpellDefinition& Spell, TShaderLanguage Language);
