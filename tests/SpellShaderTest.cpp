// What can be told of a spell's shaders from their text. Their pixels are
// tested in the engines themselves (tests/shaders); Godot 4 is not on this
// machine, so its shader is held to the Godot 3 one, which runs here.
#include "SpellShader.h"
#include "SpellsFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// A spell of every effect a shader has, dissolve and shake (the hash) among them.
constexpr const char* EveryEffect = R"(
[[spell]]
name = "All"
[[spell.step]]
effect = "cycle"
[[spell.step]]
effect = "invert"
[[spell.step]]
effect = "grey"
from = 2
[[spell.step]]
effect = "tint"
colour = "#ff8000"
amount = [[0, 0.0], [4, 1.0]]
[[spell.step]]
effect = "ramp"
colours = ["#000000", "#ffffff"]
[[spell.step]]
effect = "outline"
colour = "#00ff00"
[[spell.step]]
effect = "dissolve"
amount = 0.3
[[spell.step]]
effect = "blink"
period = 4
[[spell.step]]
effect = "swap"
pairs = [["#000000", "#ffffff"]]
[[spell.step]]
effect = "shadow"
colour = "#000000"
dx = 1
dy = 1
[[spell.step]]
effect = "shake"
distance = 2
[[spell.step]]
effect = "hue"
degrees = 90
)";

// The text without its hash, whose 32-bit arithmetic the Godot 3 shader
// writes in 16-bit halves for GLES2, which has no uint.
std::string WithoutTheHash(const std::string& Shader)
{
    const std::size_t halves = Shader.find("// 32-bit numbers as");
    const std::size_t from = halves != std::string::npos ? halves : Shader.find("ivec2 hash_of");
    const std::size_t to = Shader.find("\n\n", Shader.find("ivec2 hash_of"));
    return from == std::string::npos ? Shader : Shader.substr(0, from) + Shader.substr(to + 2);
}

std::string WithoutComments(const std::string& Shader) { return std::regex_replace(Shader, std::regex("//[^\n]*"), ""); }

// The capitalised names a shader's code uses: Godot's built-ins.
std::set<std::string> BuiltIns(const std::string& Text)
{
    const std::string Shader = WithoutComments(Text);
    std::set<std::string> names;
    const std::regex name("\\b[A-Z][A-Z_]+\\b");
    for (auto at = std::sregex_iterator(Shader.begin(), Shader.end(), name); at != std::sregex_iterator(); ++at)
        names.insert(at->str());
    return names;
}

} // namespace

TEST(SpellShader, GodotFourDiffersFromGodotThreeOnlyInTheHash)
{
    const TSpellDefinition spell = ParseSpells(EveryEffect, "every.toml").at(0);
    const std::string godot3 = SpellShader(spell, TShaderLanguage::Godot3);
    const std::string godot4 = SpellShader(spell, TShaderLanguage::Godot4);
    ASSERT_NE(godot3.find("int xor16"), std::string::npos);
    EXPECT_EQ(godot4.find("int xor16"), std::string::npos);
    EXPECT_NE(godot4.find("uint x = "), std::string::npos);
    EXPECT_EQ(WithoutTheHash(godot4), WithoutTheHash(godot3));
    // Only built-ins that a Godot 4 canvas_item fragment() has under the same names.
    EXPECT_EQ(BuiltIns(godot4), (std::set<std::string> { "COLOR", "TEXTURE", "TEXTURE_PIXEL_SIZE", "UV" }));
    // GLES2 has no bit operations, and no integer % (the texts of Godot 3 shaders run on both).
    const std::string code = godot3.substr(0, godot3.find("void fragment"));
    for (const char* operation : { " ^ ", " & ", " | ", " >> ", " << ", " % ", "uint" })
        EXPECT_EQ(WithoutComments(code).find(operation), std::string::npos) << operation;
}

TEST(SpellShader, LanguagesByTheNamesExtension)
{
    EXPECT_EQ(ShaderLanguageOf("a.frag"), TShaderLanguage::GlslEs300);
    EXPECT_EQ(ShaderLanguageOf("a.GDSHADER"), TShaderLanguage::Godot4);
    EXPECT_EQ(ShaderLanguageOf("dir.x/a.shader"), TShaderLanguage::Godot3);
    EXPECT_EQ(ShaderLanguageOf("a.glsl"), TShaderLanguage::Love);
    EXPECT_EQ(ShaderLanguageOf("a.png"), std::nullopt);
    EXPECT_EQ(ShaderLanguageOf("frag"), std::nullopt);
}
