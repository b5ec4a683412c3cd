// The spells' GLSL, written out as WGSL and HLSL: what each language asks
// for that GLSL does not (braces, constant parameters, one truth from a
// comparison of vectors, casts for vectors of one value, select for ?:,
// parentheses around bit operations), on small functions.
#include "GlslTranslation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Table-driven checks of the translator: each row of Cases pairs one GLSL source with the exact
// text expected in both target languages. The parameterized test translates the source once per
// language and compares whole strings, so indentation, line breaks and the place of a comment
// count as much as the code. A row's name becomes part of its test's name. A separate loop at the
// end feeds in constructs that must throw instead of giving text.
struct TTranslationCase {
    // Goes into the test's name, so it must be unique in the table and hold only letters, digits
    // and underscores, as gtest requires.
    const char* Name;
    const char* Glsl;
    const char* Wgsl;
    // Unlike the WGSL, this keeps ifs and loops without braces as they were written; only a
    // function body given on one line is spread out.
    const char* Hlsl;
};

class Translation : public testing::TestWithParam<TTranslationCase> {};

// The order of select's arguments is easy to get wrong: the value for false comes first, so "on ?
// A : B" becomes select(B, A, on). Of two vector comparisons, == takes all and != takes any, while
// the scalar c.r != 0 stays bare. Renaming differs by language: "from" changes only in WGSL,
// "sample" only in HLSL.
const TTranslationCase Cases[] = {
    { "IfWithoutBracesTakesThemInWgsl",
        "int sign_of(int a) {\n    if (a < 0) return -1;\n    else if (a == 0) return 0;\n    else return 1;\n}\n",
        "fn sign_of(a: i32) -> i32 {\n    if (a < 0) {\n        return -1;\n    } else if (a == 0) {\n        return 0;\n"
        "    } else {\n        return 1;\n    }\n}\n",
        "int sign_of(int a) {\n    if (a < 0) return -1;\n    else if (a == 0) return 0;\n    else return 1;\n}\n" },
    { "AParameterTheBodyChangesIsCopiedInWgsl", "ivec3 turned(ivec3 c, int n) {\n    if (n == 1) c = c.brg;\n    return c;\n}\n",
        "fn turned(c_in: vec3<i32>, n: i32) -> vec3<i32> {\n    var c = c_in;\n    if (n == 1) {\n        c = c.brg;\n    }\n"
        "    return c;\n}\n",
        "int3 turned(int3 c, int n) {\n    if (n == 1) c = c.brg;\n    return c;\n}\n" },
    { "VectorsCompareAsOneTruth",
        "bool same(ivec3 c, ivec3 d) { return c == d && c.r != 0; }\nbool other(ivec3 c) { return c != ivec3(255); }\n",
        "fn same(c: vec3<i32>, d: vec3<i32>) -> bool {\n    return all(c == d) && c.r != 0;\n}\n"
        "fn other(c: vec3<i32>) -> bool {\n    return any(c != vec3<i32>(255));\n}\n",
        "bool same(int3 c, int3 d) {\n    return all(c == d) && c.r != 0;\n}\nbool other(int3 c) {\n"
        "    return any(c != ((int3)(255)));\n}\n" },
    { "AConditionalIsSelectInWgsl", "vec4 colour(bool on, ivec3 c) { return on ? vec4(vec3(c) / 255.0, 1.0) : vec4(0.0); }\n",
        "fn colour(on: bool, c: vec3<i32>) -> vec4<f32> {\n    return select(vec4<f32>(0.0), vec4<f32>(vec3<f32>(c) / 255.0, 1.0), on);\n}\n",
        "float4 colour(bool on, int3 c) {\n    return on ? float4(((float3)(c)) / 255.0, 1.0) : ((float4)(0.0));\n}\n" },
    { "DeclarationsAndLoops",
        "int sum(int w) {\n    int s = 0, k = 2;\n    for (int i = -w; i <= w; i++)\n        for (int j = 0; j < k; j++) s += i * j;\n"
        "    return s;\n}\n",
        "fn sum(w: i32) -> i32 {\n    var s: i32 = 0;\n    var k: i32 = 2;\n    for (var i: i32 = -w; i <= w; i++) {\n"
        "        for (var j: i32 = 0; j < k; j++) {\n            s += i * j;\n        }\n    }\n    return s;\n}\n",
        "int sum(int w) {\n    int s = 0, k = 2;\n    for (int i = -w; i <= w; i++)\n        for (int j = 0; j < k; j++) s += i * j;\n"
        "    return s;\n}\n" },
    { "BitOperationsTakeParenthesesInWgsl",
        "uint mixed(uint x, bool a, bool b, bool c) { return a && b || c ? x ^ x >> 16u : x & 255u; }\n",
        "fn mixed(x: u32, a: bool, b: bool, c: bool) -> u32 {\n    return select(x & 255u, x ^ (x >> 16u), (a && b) || c);\n}\n",
        "uint mixed(uint x, bool a, bool b, bool c) {\n    return a && b || c ? x ^ x >> 16u : x & 255u;\n}\n" },
    { "ReservedWordsAndInputsAreRenamed", "int runs(int from, int sample) { return from + sample + tick; }\n",
        "fn runs(from_: i32, sample: i32) -> i32 {\n    return from_ + sample + spell_tick_in;\n}\n",
        "int runs(int from, int sample_) {\n    return from + sample_ + spell_tick_in;\n}\n" },
    { "CommentsStayWhereTheyStand",
        "// Before.\nint one() { return 1; } // after\n\n// Next.\nint two() {\n    // Inside.\n    return 2;\n}\n",
        "// Before.\nfn one() -> i32 { // after\n    return 1;\n}\n\n// Next.\nfn two() -> i32 {\n    // Inside.\n    return 2;\n}\n",
        "// Before.\nint one() { // after\n    return 1;\n}\n\n// Next.\nint two() {\n    // Inside.\n    return 2;\n}\n" },
};

// Both checks are EXPECT, so a mismatch in the WGSL still lets the HLSL be compared in the same
// run.
TEST_P(Translation, WritesWhatEachLanguageAsks)
{
    // Passed for every row, though only ReservedWordsAndInputsAreRenamed uses tick. The reserved
    // words there are not in this map: the translator must rename them by itself.
    const std::map<std::string, std::string> renamed { { "tick", "spell_tick_in" } };
    EXPECT_EQ(TranslatedGlsl(GetParam().Glsl, TTranslatedLanguage::Wgsl, renamed), GetParam().Wgsl);
    EXPECT_EQ(TranslatedGlsl(GetParam().Glsl, TTranslatedLanguage::Hlsl, renamed), GetParam().Hlsl);
}

INSTANTIATE_TEST_SUITE_P(Glsl, Translation, testing::ValuesIn(Cases),
    [](const testing::TestParamInfo<TTranslationCase>& Info) { return std::string(Info.param.Name); });

// What the spells' text never holds is refused, never written half right.
TEST(Translation, WhatItDoesNotReadIsAFaultOfOurs)
{
    // Commas are refused only as an operator: "return a, a" throws, while "int s = 0, k = 2" in
    // DeclarationsAndLoops is read. EXPECT_THROW also accepts types derived from std::logic_error,
    // and the streamed source tells which one failed.
    for (const char* glsl : { "int f() { while (true) {} }\n", "struct S { int a; };\n", "int f() { return a[2]; }\n",
             "int f(int a) { return a, a; }\n", "uniform int tick;\n" })
        EXPECT_THROW(TranslatedGlsl(glsl, TTranslatedLanguage::Wgsl), std::logic_error) << glsl;
}

} // namespace
