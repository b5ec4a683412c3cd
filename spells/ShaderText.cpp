/*
 * Turns numbers, colours and key-framed amounts into GLSL text made of whole numbers. WeightAt
 * returns an expression of t and, for two or more keys, collects the function behind it in
 * helpers_, so the text of Helpers() must stand ahead of the code that uses the expression.
 */
#include "ShaderText.h"

std::string GlslInt(long long Value) { return std::to_string(Value); }

std::string GlslColour(TRgb Colour)
{
    return "ivec3(" + GlslInt(Colour.R) + ", " + GlslInt(Colour.G) + ", " + GlslInt(Colour.B) + ")";
}

std::string GlslShown(TRgb Colour)
{
    if (Colour == TRgb { 255, 255, 255 })
        Colour.R = 254;
    return GlslColour(Colour);
}

// Each half fits a signed int: 65541 becomes ivec2(1, 5).
std::string GlslHashBase(std::uint32_t Base) { return "ivec2(" + GlslInt(Base >> 16) + ", " + GlslInt(Base & 0xFFFF) + ")"; }

std::string TShaderText::WeightAt(const TAmount& Amount)
{
    if (Amount.Keys.size() <= 1)
        return GlslInt(Amount.Keys.empty() ? 0 : Amount.Keys.front().Weight);
    // TAmount::WeightAt, key by key: the same whole-number steps.
    const std::string name = "weight_" + std::to_string(++count_);
    const TKeyWeight& first = Amount.Keys.front();
    std::string function = "int " + name + "(int t) {\n    if (t <= " + GlslInt(first.Tick) + ") return " + GlslInt(first.Weight) + ";\n";
    for (std::size_t i = 1; i < Amount.Keys.size(); ++i) {
        const TKeyWeight &a = Amount.Keys[i - 1], &b = Amount.Keys[i];
        const long long span = b.Tick - a.Tick;
        if (span <= 0)
            continue; // a key at the same tick as the one before is never between two
        // Adding span before dividing by twice the span rounds to the nearest, halves up: from
        // weight 0 at tick 0 to 100 at tick 8, t = 1 gives fdiv(208, 16) = 13 for 12.5.
        function += "    if (t < " + GlslInt(b.Tick) + ") return " + GlslInt(a.Weight) + " + fdiv("
            + GlslInt(2LL * (b.Weight - a.Weight)) + " * (t - " + GlslInt(a.Tick) + ") + " + GlslInt(span) + ", "
            + GlslInt(2 * span) + ");\n";
    }
    helpers_ += function + "    return " + GlslInt(Amount.Keys.back().Weight) + ";\n}\n\n";
    return name + "(t)";
}
