// libFuzzer target for writing spells as shaders: every spell of any
// spells text that reads is written in every language, as a shader or as
// the one refusal of a step that stirs; nothing else may happen, and the
// GLSL ES 3.00 shader must pass glslang's GLSL front end (a parse, cheap
// beside compiling for a GPU).
#include "SpellShader.h"
#include "SpellsFile.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdio>
#include <string_view>

namespace {

void ParsesAsGlslEs300(const std::string& Text)
{
    glslang::TShader shader(EShLangFragment);
    const char* text = Text.c_str();
    shader.setStrings(&text, 1);
    if (!shader.parse(GetDefaultResources(), 300, EEsProfile, false, false, EShMsgDefault)) {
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
            { TShaderLanguage::GlslEs300, TShaderLanguage::Godot4, TShaderLanguage::Godot3, TShaderLanguage::Love }) {
            std::string text;
            try {
                text = SpellShader(spell, language);
            } catch (const EShaderRefused&) {
                continue;
            }
            if (text.empty())
                __builtin_trap();
            if (language == TShaderLanguage::GlslEs300)
                ParsesAsGlslEs300(text);
        }
    return 0;
}
