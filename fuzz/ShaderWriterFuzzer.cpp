// libFuzzer target for writing spells as shaders: every spell of any
// spells text that reads is written in every language, as a shader or as
// the one refusal of a step that stirs or of a spell past the budget of
// reads; nothing else may happen, and the GLSL ES 3.00 and 1.00 shaders
// (GameMaker's with the sampler its header declares) must pass glslang's
// GLSL front end (a parse, cheap beside compiling for a GPU).
#include "SpellShader.h"
#include "SpellsFile.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdio>
#include <string_view>

namespace {

void ParsesAsGlslEs(const std::string& Text, int Version)
{
    glslang::TShader shader(EShLangFragment);
    const char* text = Text.c_str();
    shader.setStrings(&text, 1);
    if (!shader.parse(GetDefaultResources(), Version, EEsProfile, false, false, EShMsgDefault)) {
        std::fprintf(stderr, "glslang refused the shader:\n%s\n%s\n", shader.getInfoLog(), Text.c_str());
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    glslang::InitializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<TSpellDefinition> spells;
    try {
        spells = ParseSpells(std::string_view(reinterpret_cast<const char*>(Data), Size), "fuzz.toml");
    } catch (const ESpellsFileError&) {
        return 0;
    }
    for (const TSpellDefinition& spell : spells)
        for (const TShaderLanguage language :
            { TShaderLanguage::GlslEs300, TShaderLanguage::GlslEs100, TShaderLanguage::GameMaker, TShaderLanguage::Godot4,
                TShaderLanguage::Godot3, TShaderLanguage::Love }) {
            std::string text;
            try {
                text = SpellShader(spell, language);
            } catch (const EShaderRefused&) {
                continue;
            }
            if (text.empty())
                __builtin_trap();
            if (language == TShaderLanguage::GlslEs300)
                ParsesAsGlslEs(text, 300);
            if (language == TShaderLanguage::GlslEs100)
                ParsesAsGlslEs(text, 100);
            if (language == TShaderLanguage::GameMaker)
                ParsesAsGlslEs("uniform sampler2D gm_BaseTexture;\n" + text, 100);
        }
    return 0;
}
