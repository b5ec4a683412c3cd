// Unity's sprite shaders for a spell's .hlsl, in ShaderLab as Unity's
// manual lays a sprite shader out: the Built-in render pipeline's, and
// URP's 2D renderer's (its Universal2D pass, with an unlit pass for URP's
// other renderers).
#include "SpellShader.h"

namespace {

// Unity uploads a texture's bottom row first, and its texture coordinates
// start at the bottom: the texel counted from the image's top is the one
// SpellPixel takes, read from the row Unity put it in.
constexpr const char* Fragment = R"(            float4 SpellFragment(SpellVaryings input) : SV_Target
            {
                int2 texel = int2(floor(float2(input.uv.x, 1.0 - input.uv.y) * _MainTex_TexelSize.zw));
                return SpellPixel(_MainTex, texel, tick, int4(round(frame)));
            }
)";

// Opens the Shader block, whose closing brace UnitySpriteShader writes. tick and frame must keep
// the names of the variables declared in the shader code, or Unity would not fill them. Name goes
// into a quoted string as it is, so it must hold no quote or line break.
std::string Properties(const std::string& Name, const std::string& Pipeline)
{
    // The pipeline in brackets keeps a spell's two shaders apart: Hit Flash gives "Spells/Hit
    // Flash (Built-in)" and "Spells/Hit Flash (URP 2D)". The slash groups them in Unity's shader
    // menu.
    return "Shader \"Spells/" + Name + " (" + Pipeline + ")\"\n"
        + "{\n"
          "    Properties\n"
          "    {\n"
          "        [PerRendererData] _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n"
          "        tick (\"Tick\", Integer) = 0\n"
          "        frame (\"Frame (x, y, w, h in texels, y from the top; all 0: the whole texture)\", Vector) = (0, 0, 0, 0)\n"
          "    }\n"
          "\n";
}

} // namespace

// Builds the whole ShaderLab text and returns it; Include is only written into that text, not
// opened here. Any Pipeline but BuiltIn gets the URP form.
std::string UnitySpriteShader(const TSpellDefinition& Spell, TUnityPipeline Pipeline, const std::string& Include)
{
    const std::string name = SafeCaption(Spell.Caption);
    const bool builtIn = Pipeline == TUnityPipeline::BuiltIn;
    const std::string about = "// The spell \"" + name + "\" on a sprite, for " + (builtIn ? "the Built-in render pipeline" : "URP's 2D renderer")
        + ", written by spell-frames.\n"
          "// It includes "
        + Include
        + ", which stays beside it. Set tick each frame (whole milliseconds / 75) and, for a\n"
          "// sprite of an atlas or sheet, frame, each renderer its own through a MaterialPropertyBlock\n"
          "// (SetInteger(\"tick\", ...), SetVector(\"frame\", ...)). The sprite's colour does not tint it.\n";
    // The RenderPipeline tag limits the subshader to projects running URP. The Transparent queue
    // draws after opaque geometry, which the blending below relies on.
    const std::string tags = builtIn
        ? "        Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" \"RenderType\" = \"Transparent\" "
          "\"PreviewType\" = \"Plane\" \"CanUseSpriteAtlas\" = \"True\" }\n"
        : "        Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" \"RenderPipeline\" = \"UniversalPipeline\" "
          "\"PreviewType\" = \"Plane\" \"CanUseSpriteAtlas\" = \"True\" }\n";
    // The blend multiplies by alpha, so the fragment's colour must not be multiplied already: at
    // alpha 0.5, half of it is added to half of the background. Cull Off keeps a sprite flipped by
    // a negative scale visible, and ZWrite Off keeps its clear texels out of the depth buffer.
    const std::string state = "        Cull Off\n        ZWrite Off\n        Blend SrcAlpha OneMinusSrcAlpha\n";
    // What every pass shares after the pipeline's own include.
    const std::string program = "            #define SPELL_ROWS_BOTTOM_UP\n            #include \"" + Include + "\"\n\n"
        + (builtIn ? "            Texture2D<float4> _MainTex;\n            float4 _MainTex_TexelSize;\n            int tick;\n"
                     "            float4 frame;\n"
                   : "            TEXTURE2D(_MainTex);\n"
                     "            CBUFFER_START(UnityPerMaterial)\n                float4 _MainTex_TexelSize;\n"
                     "                int tick;\n                float4 frame;\n"
                     "            CBUFFER_END\n")
        + "\n            struct SpellAttributes\n            {\n                float4 position : POSITION;\n"
          "                float2 uv : TEXCOORD0;\n            };\n\n"
          "            struct SpellVaryings\n            {\n                float4 position : SV_POSITION;\n"
          "                float2 uv : TEXCOORD0;\n            };\n\n"
          "            SpellVaryings SpellVertex(SpellAttributes input)\n            {\n"
          "                SpellVaryings output;\n"
        + (builtIn ? "                output.position = UnityObjectToClipPos(input.position);\n"
                   : "                output.position = TransformObjectToHClip(input.position.xyz);\n")
        + "                output.uv = input.uv;\n                return output;\n            }\n\n" + Fragment;
    const auto pass = [&](const std::string& LightMode) {
        // CGPROGRAM makes Unity add its Built-in includes, which clash with URP's Core.hlsl, so
        // URP needs HLSLPROGRAM. The ENDCG or ENDHLSL below must match.
        const std::string head = builtIn ? "            CGPROGRAM\n" : "            HLSLPROGRAM\n";
        const std::string includes = builtIn
            ? "            #include \"UnityCG.cginc\"\n"
            : "            #include \"Packages/com.unity.render-pipelines.universal/ShaderLibrary/Core.hlsl\"\n";
        // The pipeline's include comes before program, which uses its UnityObjectToClipPos, or its
        // TEXTURE2D and CBUFFER_START macros. An empty LightMode writes no Tags line, and the
        // Built-in pipeline draws such a pass whatever the lighting.
        return "        Pass\n        {\n" + (LightMode.empty() ? "" : "            Tags { \"LightMode\" = \"" + LightMode + "\" }\n\n")
            + head + "            #pragma vertex SpellVertex\n            #pragma fragment SpellFragment\n"
            + "            #pragma target 3.5\n" + includes + program + (builtIn ? "            ENDCG\n" : "            ENDHLSL\n")
            + "        }\n";
    };
    // Both URP passes hold the same code under different LightMode tags, so the UnityPerMaterial
    // block has one layout in both, as the SRP Batcher requires.
    std::string passes = builtIn ? pass("") : pass("Universal2D") + "\n" + pass("UniversalForward");
    return about + Properties(name, builtIn ? "Built-in" : "URP 2D") + "    SubShader\n    {\n" + tags + "\n" + state + "\n"
        + passes + "    }\n}\n";
}
