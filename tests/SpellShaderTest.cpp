// What can be told of a spell's shaders from their text: what they take,
// what they cost, and what of the spells file reaches them. Their pixels
// are tested in the engines themselves (tests/shaders).
#include "SpellShader.h"
#include "SpellsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The code after the header, without the hash.
std::string Code(const std::string& Shader) { return WithoutTheHash(Shader.substr(Shader.find("// Whole-number helpers"))); }

TSpellDefinition Spell(const std::string& Steps, const std::string& Name = "S")
{
    return ParseSpells("[[spell]]\nname = \"" + Name + "\"\n" + Steps, "s.toml").at(0);
}

std::string Steps(const std::string& Step, int Count)
{
    std::string steps;
    for (int i = 0; i < Count; ++i)
        steps += "[[spell.step]]\n" + Step;
    return steps;
}

const TShaderLanguage Languages[] = { TShaderLanguage::GlslEs300, TShaderLanguage::GlslEs100, TShaderLanguage::GameMaker,
    TShaderLanguage::Godot4, TShaderLanguage::Godot3, TShaderLanguage::Love, TShaderLanguage::Wgsl, TShaderLanguage::Hlsl };

// The functions a shader's code defines, by name: GLSL's and HLSL's "TYPE
// NAME(", WGSL's "fn NAME(".
std::set<std::string> Defined(const std::string& Shader)
{
    const std::string code = WithoutComments(Shader);
    const std::regex defined("\\n(?:fn |[a-z0-9<>]+ )([a-z_0-9]+)\\(");
    std::set<std::string> names;
    for (auto at = std::sregex_iterator(code.begin(), code.end(), defined); at != std::sregex_iterator(); ++at)
        names.insert((*at)[1]);
    return names;
}

// How many times What stands in Text.
int Count(const std::string& Text, const std::string& What)
{
    int count = 0;
    for (std::size_t at = 0; (at = Text.find(What, at)) != std::string::npos; at += What.size())
        ++count;
    return count;
}

} // namespace

TEST(SpellShader, GodotFourDiffersFromGodotThreeOnlyInTheHashAndItsInstanceParameters)
{
    const TSpellDefinition spell = ParseSpells(EveryEffect, "every.toml").at(0);
    const std::string godot3 = SpellShader(spell, TShaderLanguage::Godot3);
    const std::string godot4 = SpellShader(spell, TShaderLanguage::Godot4);
    ASSERT_NE(godot3.find("int xor16"), std::string::npos);
    EXPECT_EQ(godot4.find("int xor16"), std::string::npos);
    EXPECT_NE(godot4.find("uint x = "), std::string::npos);
    EXPECT_EQ(Code(godot4), Code(godot3));
    EXPECT_NE(godot4.find("\ninstance uniform int tick;\ninstance uniform ivec4 frame;\n"), std::string::npos);
    EXPECT_NE(godot3.find("\nuniform int tick;\nuniform ivec4 frame;\n"), std::string::npos);
    // Only built-ins that a Godot 4 canvas_item fragment() has under the same names.
    EXPECT_EQ(BuiltIns(godot4), (std::set<std::string> { "COLOR", "TEXTURE", "TEXTURE_PIXEL_SIZE", "UV" }));
}

// GLSL ES 1.00 (WebGL1, raylib, GameMaker) and Godot 3's GLES2 have no
// unsigned integers, bit operations or integer %, and no texture(): the
// same code as GLSL ES 3.00's, with the 16-bit hash and texture2D.
TEST(SpellShader, TheLanguagesWithoutUnsignedIntegersUseNone)
{
    const TSpellDefinition spell = ParseSpells(EveryEffect, "every.toml").at(0);
    const std::string es300 = SpellShader(spell, TShaderLanguage::GlslEs300);
    for (const TShaderLanguage language : { TShaderLanguage::GlslEs100, TShaderLanguage::GameMaker, TShaderLanguage::Godot3 }) {
        const std::string text = SpellShader(spell, language);
        const std::string code = WithoutComments(text.substr(0, text.rfind("void ")));
        for (const char* operation : { " ^ ", " & ", " | ", " >> ", " << ", " % ", "uint", "textureSize" })
            EXPECT_EQ(code.find(operation), std::string::npos) << operation << " in language " << int(language);
        if (language != TShaderLanguage::Godot3) {
            EXPECT_EQ(code.find("texture("), std::string::npos);
            std::string same = Code(text);
            for (std::size_t at; (at = same.find("texture2D(")) != std::string::npos;)
                same.replace(at, 10, "texture(");
            EXPECT_EQ(WithoutTheHash(same), Code(es300).substr(0, Code(es300).rfind("void main")) + same.substr(same.rfind("void main")));
            EXPECT_NE(text.find("gl_FragColor = spell_colour("), std::string::npos);
            EXPECT_EQ(text.find("#version"), std::string::npos) << "GLSL ES 1.00 is the version without one";
        }
    }
    const std::string fs = SpellShader(spell, TShaderLanguage::GlslEs100), fsh = SpellShader(spell, TShaderLanguage::GameMaker);
    EXPECT_NE(fs.find("uniform sampler2D texture0;\n"), std::string::npos);
    EXPECT_NE(fs.find("varying vec2 fragTexCoord;\n"), std::string::npos);
    EXPECT_NE(fsh.find("varying vec2 v_vTexcoord;\n"), std::string::npos);
    EXPECT_EQ(WithoutComments(fsh).find("uniform sampler2D gm_BaseTexture"), std::string::npos) << "GameMaker declares it";
    for (const std::string* text : { &fs, &fsh })
        EXPECT_NE(text->find("uniform vec2 texture_size;\n"), std::string::npos);
    const std::string vsh = GameMakerVertexShader();
    EXPECT_NE(vsh.find("gl_Position = gm_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * object_space_pos;"), std::string::npos);
    EXPECT_NE(vsh.find("v_vTexcoord = in_TextureCoord;"), std::string::npos);
}

// Steps that change a pixel by its own colour compose once: 32 tints are a
// shader a few times one tint's size, and no function is called from more
// than one place, so that a compiler that inlines copies nothing twice.
TEST(SpellShader, PerPixelStepsComposeOnceAndNoFunctionIsCalledTwice)
{
    const std::string tint = "effect = \"tint\"\ncolour = \"#ff0000\"\namount = [[0, 0.0], [9, 1.0]]\n";
    for (const TShaderLanguage language : Languages) {
        const std::size_t one = SpellShader(Spell(Steps(tint, 1)), language).size();
        const std::string many = SpellShader(Spell(Steps(tint, 32)), language);
        EXPECT_LT(many.size(), 8 * one) << "language " << int(language);
    }
    const std::string mixed = SpellShader(Spell(Steps(tint, 3)
        + "[[spell.step]]\neffect = \"shake\"\ndistance = 1\n" + Steps(tint, 2)
        + "[[spell.step]]\neffect = \"shake\"\ndistance = 2\n[[spell.step]]\neffect = \"outline\"\ncolour = \"#000000\"\n"
        + Steps(tint, 2) + "[[spell.step]]\neffect = \"shadow\"\ncolour = \"#000000\"\ndx = 1\ndy = 0\n"),
        TShaderLanguage::GlslEs300);
    const std::string code = WithoutComments(mixed);
    const std::regex defined("\\n(?:ivec3|vec4|int) ([a-z_0-9]+)\\(");
    int functions = 0;
    for (auto at = std::sregex_iterator(code.begin(), code.end(), defined); at != std::sregex_iterator(); ++at, ++functions) {
        const std::string name = (*at)[1];
        if (name == "xor16" || name == "main")
            continue;
        const std::regex called("[^a-z_0-9]" + name + "\\(");
        const auto calls = std::distance(std::sregex_iterator(code.begin(), code.end(), called), std::sregex_iterator()) - 1;
        // A step that reads around the pixel reads the picture before it at
        // the pixel and in one loop; a whole-number helper anywhere.
        const bool helper = name.rfind("look_", 0) != 0 && name.rfind("picture_", 0) != 0 && name != "built_up"
            && name != "sprite_at";
        if (!helper) {
            EXPECT_LE(calls, 2) << name;
            EXPECT_GE(calls, 1) << name << " is never called";
        }
    }
    EXPECT_GT(functions, 12);
}

// What a pixel reads is counted exactly, and a spell that would read more
// than the budget is refused in one line that names the count and the steps.
TEST(SpellShader, AShaderReadsWithinItsBudgetAndSaysHowMuch)
{
    const std::string wide = "effect = \"outline\"\ncolour = \"#000000\"\nconnect = 8\nwidth = 8\n";
    EXPECT_EQ(ShaderTexelReads(Spell(Steps(wide, 1))), 289u);
    EXPECT_EQ(ShaderTexelReads(Spell(Steps("effect = \"outline\"\ncolour = \"#000000\"\nwidth = 2\n", 2))), 13u * 13u);
    EXPECT_EQ(ShaderTexelReads(Spell(Steps("effect = \"shadow\"\ncolour = \"#000000\"\ndx = 1\ndy = 1\n", 3)
                  + Steps("effect = \"shake\"\ndistance = 3\n", 2) + Steps("effect = \"invert\"\n", 1))),
        8u);
    EXPECT_NE(SpellShader(Spell(Steps(wide, 1)), TShaderLanguage::GlslEs300).find("// A pixel reads at most 289 texels of the sprite.\n"),
        std::string::npos);
    EXPECT_NE(SpellShader(Spell(Steps("effect = \"invert\"\n", 1)), TShaderLanguage::GlslEs300).find("at most 1 texel of"),
        std::string::npos);
    try {
        SpellShader(Spell(Steps(wide, 2), "Two Rings"), TShaderLanguage::GlslEs300);
        ADD_FAILURE() << "two wide outlines were written";
    } catch (const EShaderRefused& refusal) {
        EXPECT_STREQ(refusal.what(), "\"Two Rings\" cannot be a shader: a pixel would read 83521 texels of the sprite "
                                     "through its steps 1, outline (289), and 2, outline (289), and a shader reads at most 4096");
    }
    // 32 of them count past what 64 bits hold, and say so.
    try {
        SpellShader(Spell(Steps(wide, 32)), TShaderLanguage::Love);
        ADD_FAILURE() << "32 wide outlines were written";
    } catch (const EShaderRefused& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("a pixel would read more texels than 64 bits count"), std::string::npos)
            << refusal.what();
    }
    EXPECT_NO_THROW(SpellShader(Spell(Steps(wide, 2)), TShaderLanguage::GlslEs300, 83521));
}

// Nothing of the spells file reaches a shader but numbers, and its caption
// in a comment, in a form no host's scan of the text misreads.
TEST(SpellShader, ACaptionReachesTheTextOnlyInASafeForm)
{
    EXPECT_EQ(SafeCaption("Hit Flash-2_b.c's"), "Hit Flash-2_b.c's");
    EXPECT_EQ(SafeCaption("vec4 position(x"), "vec4 position{U+0028}x");
    EXPECT_EQ(SafeCaption("Hit \u202e\ufeffFlash"), "Hit {U+202E}{U+FEFF}Flash");
    EXPECT_EQ(SafeCaption("\u00e9t\u00e9 \U0001F525"), "{U+00E9}t{U+00E9} {U+1F525}");
    for (const std::string name : { "vec4 position(x", "uniform highp sampler2D sprite;", "effect(", "*/ // \\\\", "\u202e\ufeff" }) {
        const TSpellDefinition spell = Spell(Steps("effect = \"invert\"\n", 1), name);
        for (const TShaderLanguage language : Languages) {
            const std::string text = SpellShader(spell, language);
            std::string comments;
            for (std::size_t at = 0; (at = text.find("//", at)) != std::string::npos; at = text.find('\n', at))
                comments += text.substr(at, text.find('\n', at) - at) + "\n";
            EXPECT_NE(comments.find("The spell \"" + SafeCaption(spell.Caption) + "\""), std::string::npos) << name;
            EXPECT_EQ(comments.find(spell.Caption), std::string::npos) << name;
            for (const unsigned char c : text)
                EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << name << ": byte " << int(c);
        }
    }
    // The text a LOVE shader's entry point is found by, and the sampler Pixi's filter renames, once each.
    const std::string love = SpellShader(Spell(Steps("effect = \"invert\"\n", 1), "vec4 position(x"), TShaderLanguage::Love);
    EXPECT_EQ(love.find("position("), std::string::npos);
    const std::string frag = SpellShader(Spell(Steps("effect = \"invert\"\n", 1), "uniform highp sampler2D sprite;"),
        TShaderLanguage::GlslEs300);
    EXPECT_EQ(frag.find("uniform highp sampler2D sprite;"), frag.rfind("uniform highp sampler2D sprite;"));
}

// Each header says what the shader takes; a spell that draws the same at
// every tick declares no tick, and says so.
TEST(SpellShader, TheHeaderSaysWhatTheShaderUsesAndATimelessOneHasNoTick)
{
    const TSpellbook spellbook;
    const std::string stone = SpellShader(*spellbook.Find("Stone"), TShaderLanguage::Love);
    EXPECT_FALSE(std::regex_search(WithoutComments(stone), std::regex("\\btick\\b")));
    EXPECT_NE(stone.find("// It does not use tick, which it does not declare: every tick draws the same.\n"), std::string::npos);
    EXPECT_NE(stone.find("// It uses the image drawn, frame (ivec4).\n"), std::string::npos);
    const std::string shield = SpellShader(*spellbook.Find("Shield"), TShaderLanguage::GlslEs300);
    EXPECT_NE(shield.find("uniform int tick;"), std::string::npos);
    EXPECT_NE(shield.find("// It uses sprite (sampler2D), tick (int), frame (ivec4) and spell_uv, the texture coordinate (in).\n"),
        std::string::npos);
    EXPECT_NE(SpellShader(*spellbook.Find("Shield"), TShaderLanguage::GameMaker)
                  .find("// It uses gm_BaseTexture (GameMaker's), texture_size (vec2, the texture page's width and height in "
                        "texels), tick (int), frame (ivec4) and v_vTexcoord (varying).\n"),
        std::string::npos);
    const struct {
        std::string Steps;
        bool UsesTick;
    } cases[] = {
        { "[[spell.step]]\neffect = \"grey\"\n", false },
        { "[[spell.step]]\neffect = \"grey\"\nfrom = 1\n", true },
        { "[[spell.step]]\neffect = \"invert\"\nuntil = 1\n", false },
        { "[[spell.step]]\neffect = \"invert\"\nuntil = 2\n", true },
        { "[[spell.step]]\neffect = \"tint\"\ncolour = \"#102030\"\namount = 0.5\n", false },
        { "[[spell.step]]\neffect = \"tint\"\ncolour = \"#102030\"\namount = [[0, 0.0], [3, 1.0]]\n", true },
        { "[[spell.step]]\neffect = \"tint\"\ncolour = \"#102030\"\namount = 0.5\nevery = 2\n", true },
        { "[[spell.step]]\neffect = \"outline\"\ncolour = \"#102030\"\n", false },
        { "[[spell.step]]\neffect = \"shake\"\ndistance = 1\n", true },
        { "[[spell.step]]\neffect = \"blink\"\nperiod = 4\n", true },
        { "[[spell.step]]\neffect = \"blink\"\nperiod = 4\non = 4\n", false },
        { "[[spell.step]]\neffect = \"hue\"\ndegrees = 30\n", false },
        { "[[spell.step]]\neffect = \"cycle\"\n", true },
        // Within a spell of its own ticks, only those count.
        { "ticks = 3\n[[spell.step]]\neffect = \"tint\"\ncolour = \"#102030\"\namount = 0.5\nuntil = 3\n", false },
        { "ticks = 4\n[[spell.step]]\neffect = \"tint\"\ncolour = \"#102030\"\namount = 0.5\nuntil = 3\n", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShaderUsesTick(Spell(c.Steps)), c.UsesTick) << c.Steps;
}

// WGSL and HLSL are the GLSL's functions written out, every one of them,
// with GLSL's names gone, and take the inputs as arguments.
TEST(SpellShader, WgslAndHlslAreTheGlslWrittenOutWithTheirInputsAsArguments)
{
    const TSpellDefinition spell = ParseSpells(EveryEffect, "every.toml").at(0);
    const std::string glsl = SpellShader(spell, TShaderLanguage::GlslEs300);
    const std::string wgsl = SpellShader(spell, TShaderLanguage::Wgsl);
    const std::string hlsl = SpellShader(spell, TShaderLanguage::Hlsl);
    std::set<std::string> functions = Defined(glsl);
    functions.erase("main");
    for (const std::string& name : functions) {
        EXPECT_TRUE(Defined(wgsl).contains(name)) << name;
        EXPECT_TRUE(Defined(hlsl).contains(name)) << name;
    }
    for (const std::string& text : { wgsl, hlsl }) {
        const std::string code = WithoutComments(text);
        for (const char* glslOnly : { "ivec", "uvec", "bvec", "vec3(", "vec4(", "sampler2D", "texture(", "uniform int" })
            EXPECT_EQ(code.find(glslOnly), std::string::npos) << glslOnly;
        EXPECT_EQ(Count(code, "{"), Count(code, "}"));
    }
    EXPECT_NE(wgsl.find("\nfn spell_pixel(sprite: texture_2d<f32>, texel: vec2<i32>, tick: i32, frame: vec4<i32>) -> vec4<f32> {\n"),
        std::string::npos);
    EXPECT_NE(wgsl.find("textureLoad(sprite, p, 0)"), std::string::npos);
    EXPECT_EQ(Count(wgsl, WgslPlainEntryMark), 1);
    EXPECT_LT(wgsl.find("fn spell_pixel("), wgsl.find(WgslPlainEntryMark));
    EXPECT_GT(wgsl.find("@fragment\nfn spell_fragment(@location(0) spell_uv: vec2<f32>) -> @location(0) vec4<f32> {"),
        wgsl.find(WgslPlainEntryMark));
    EXPECT_NE(hlsl.find("\nfloat4 SpellPixel(Texture2D<float4> sprite, int2 texel, int tick, int4 frame) {\n"), std::string::npos);
    EXPECT_NE(hlsl.find("\nvoid SpellPixel_float(UnityTexture2D Sprite, float2 UV, float Tick, float4 Frame, out float4 Colour) {\n"),
        std::string::npos);
    EXPECT_NE(hlsl.find("\nvoid SpellPixel_float(Texture2D<float4> Sprite, float2 UV, float Tick, float4 Frame, out float4 Colour) {\n"),
        std::string::npos);
    // A timeless spell still takes tick, and says it leaves it.
    const TSpellbook spellbook;
    EXPECT_NE(SpellShader(*spellbook.Find("Stone"), TShaderLanguage::Wgsl)
                  .find("// It does not use tick, which it takes and leaves: every tick draws the same.\n"),
        std::string::npos);
    ASSERT_NE(spellbook.Find("HolyFire"), nullptr);
    EXPECT_THROW(SpellShader(*spellbook.Find("HolyFire"), TShaderLanguage::Hlsl), EShaderRefused);
}

// Unity's sprite shaders, held to ShaderLab's layout as Unity's manual
// gives it: the shader's name, its properties (the sprite renderer's
// _MainTex, an Integer tick), a transparent SubShader, and passes whose
// programs name their vertex and fragment functions and include the .hlsl.
TEST(SpellShader, UnitysSpriteShadersFollowShaderLabsLayout)
{
    const TSpellDefinition spell = Spell(Steps("effect = \"invert\"\n", 1), "Frost \u00e9 <x>");
    for (const TUnityPipeline pipeline : { TUnityPipeline::BuiltIn, TUnityPipeline::Urp2D }) {
        const bool builtIn = pipeline == TUnityPipeline::BuiltIn;
        const std::string text = UnitySpriteShader(spell, pipeline, "frost.hlsl");
        const std::string code = WithoutComments(text);
        const std::string name = std::string("Shader \"Spells/Frost {U+00E9} {U+003C}x{U+003E} (") + (builtIn ? "Built-in" : "URP 2D")
            + ")\"\n{\n    Properties\n    {\n";
        EXPECT_NE(code.find("\n" + name), std::string::npos) << text;
        EXPECT_EQ(code.find_first_not_of("\n"), code.find("Shader \""));
        EXPECT_NE(code.find("[PerRendererData] _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n"), std::string::npos);
        EXPECT_NE(code.find("tick (\"Tick\", Integer) = 0\n"), std::string::npos);
        EXPECT_NE(code.find("\n    SubShader\n    {\n        Tags { \"Queue\" = \"Transparent\""), std::string::npos);
        EXPECT_EQ(Count(code, "{"), Count(code, "}"));
        const int passes = Count(code, "\n        Pass\n        {\n");
        EXPECT_EQ(passes, builtIn ? 1 : 2);
        EXPECT_EQ(Count(code, builtIn ? "CGPROGRAM\n" : "HLSLPROGRAM\n"), passes);
        EXPECT_EQ(Count(code, builtIn ? "ENDCG\n" : "ENDHLSL\n"), passes);
        EXPECT_EQ(Count(code, "#pragma vertex SpellVertex\n"), passes);
        EXPECT_EQ(Count(code, "#pragma fragment SpellFragment\n"), passes);
        EXPECT_EQ(Count(code, "SpellVaryings SpellVertex(SpellAttributes input)\n"), passes);
        EXPECT_EQ(Count(code, "float4 SpellFragment(SpellVaryings input) : SV_Target\n"), passes);
        EXPECT_EQ(Count(code, "#define SPELL_ROWS_BOTTOM_UP\n            #include \"frost.hlsl\"\n"), passes);
        EXPECT_EQ(Count(code, builtIn ? "#include \"UnityCG.cginc\"\n"
                                      : "#include \"Packages/com.unity.render-pipelines.universal/ShaderLibrary/Core.hlsl\"\n"),
            passes);
        if (!builtIn) {
            EXPECT_NE(code.find("\"RenderPipeline\" = \"UniversalPipeline\""), std::string::npos);
            EXPECT_NE(code.find("Tags { \"LightMode\" = \"Universal2D\" }"), std::string::npos);
            EXPECT_NE(code.find("CBUFFER_START(UnityPerMaterial)"), std::string::npos);
        }
        for (const unsigned char c : text)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);
    }
}

TEST(SpellShader, LanguagesByTheNamesExtension)
{
    EXPECT_EQ(ShaderLanguageOf("a.wgsl"), TShaderLanguage::Wgsl);
    EXPECT_EQ(ShaderLanguageOf("a.HLSL"), TShaderLanguage::Hlsl);
    EXPECT_EQ(ShaderLanguageOf("a.frag"), TShaderLanguage::GlslEs300);
    EXPECT_EQ(ShaderLanguageOf("a.FS"), TShaderLanguage::GlslEs100);
    EXPECT_EQ(ShaderLanguageOf("a.fsh"), TShaderLanguage::GameMaker);
    EXPECT_EQ(ShaderLanguageOf("a.GDSHADER"), TShaderLanguage::Godot4);
    EXPECT_EQ(ShaderLanguageOf("dir.x/a.shader"), TShaderLanguage::Godot3);
    EXPECT_EQ(ShaderLanguageOf("a.glsl"), TShaderLanguage::Love);
    EXPECT_EQ(ShaderLanguageOf("a.png"), std::nullopt);
    EXPECT_EQ(ShaderLanguageOf("a.vsh"), std::nullopt);
    EXPECT_EQ(ShaderLanguageOf("frag"), std::nullopt);
}
