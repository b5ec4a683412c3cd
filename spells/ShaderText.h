#pragma once
// What the effect table's shader snippets are written with: GLSL that
// every language a spell is written in shares (SpellShader.h), whole
// numbers only, in the subset the oldest of them (Godot 3's GLES2, that is
// GLSL 1.20) takes: no bit operations, no %, no integer min, max or abs;
// imod, imin, imax, iabs and fdiv stand in for them.
//
// Names a snippet may use: t (this tick, after a spell's own ticks), q (the
// pixel, counted from the frame's top left), area (the frame: x, y, w, h in
// texels), white(c), shown(c) (c, or red 254 where c is pure white), and
// hash_of(base, n), the 32-bit hash behind dissolve and shake, of base + n,
// as its high and low 16 bits.
#include "Spellbook.h"

#include <cstdint>
#include <string>
#include <vector>

class TShaderText {
public:
    // An int expression of t: the amount's weight at that tick, its key
    // frames interpolated as the program does (helper functions go into
    // Helpers()).
    std::string WeightAt(const TAmount& Amount);
    const std::string& Helpers() const { return helpers_; }

private:
    std::string helpers_;
    int count_ = 0;
};

std::string GlslInt(long long Value);
std::string GlslColour(TRgb Colour); // ivec3(r, g, b)
// The colour as a look step writes it: pure white shows as red 254.
std::string GlslShown(TRgb Colour);
// A 32-bit constant as the two ints that hash_of takes: ivec2(high, low).
std::string GlslHashBase(std::uint32_t Base);
