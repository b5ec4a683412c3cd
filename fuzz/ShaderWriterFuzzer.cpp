// libFuzzer target for writing spells as shaders: every spell of any
// spells text that reads is written in every language, as a shader or as
// the one refusal of a step that stirs or of a spell past the budget of
// reads; nothing else may happen (the WGSL and HLSL are the GLSL written
// out again, and a text that writing cannot read aborts), the GLSL ES 3.00
// and 1.00 shaders (GameMaker's with the sampler its header declares) must
// pass glslang's GLSL front end, and the HLSL, with an entry point that
// calls it, glslang's HLSL front end (a parse, cheap beside compiling for
// a GPU).
#include "SpellShader.h"
#include "SpellsFile.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdio>
#include <string_view>

namespace {

void Parses(glslang::TShader& Shader, const std::string& Text, int Version, EProfile Profile, EShMessages Messages)
{
    const char* text = Text.c_str();
    Shader.setStrings(&text, 1);
    if (!Shader.parse(GetDefaultResources(), Version, Profile, false, false, Messages)) {
        std::fprintf(stderr, "glslang refused the shader:\n%s\n%s\n", Shader.getInfoLog(), Text.c_str());
        __builtin_trap();
    }
}

void ParsesAsGlslEs(const std::string& Text, int Version)
{
    glslang::TShader shader(EShLangFragment);
    Parses(shader, Text, Version, EEsProfile, EShMsgDefault);
}

void ParsesAsHlsl(const std::string& Text)
{
    glslang::TShader shader(EShLangFragment);
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEntryPoint("main");
    Parses(shader,
        Text + "Texture2D<float4> fuzz_sprite;\nint fuzz_tick;\nint4 fuzz_frame;\n"
               "float4 main(float4 position : SV_Position) : SV_Target {\n"
               "    return SpellPixel(fuzz_sprite, int2(position.xy), fuzz_tick, fuzz_frame);\n}\n",
        100, ENoProfile, EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules));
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
                TShaderLanguage::Godot3, TShaderLanguage::Love, TShaderLanguage::Wgsl, TShaderLanguage::Hlsl }) {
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
            if (language == TShaderLanguage::Hlsl)
                ParsesAsHlsl(text);
        }
    return 0;
}
