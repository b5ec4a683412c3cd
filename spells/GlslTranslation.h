#pragma once
// The spell shaders' GLSL, read back and written out as WGSL or HLSL, so
// that one text (the effect table's snippets and the functions around
// them) is the source of every language.
//
// It reads the subset that text is written in, and only that: functions
// of int, uint, float, bool, their vectors and sampler2D; declarations,
// if / else, for, return and expression statements, with or without
// braces; C's operators but the comma; // comments. Anything else throws
// std::logic_error, a fault of ours, never of a spells file, whose text
// reaches the shader only as numbers.
#include <map>
#include <string>
#include <string_view>

enum class TTranslatedLanguage {
    Wgsl,
    Hlsl,
};

// Code: GLSL functions. Renamed: identifiers to write under another name
// (the inputs, which each language declares in its own way).
std::string TranslatedGlsl(
    std::string_view Code, TTranslatedLanguage Language, const std::map<std::string, std::string>& Renamed = {});
