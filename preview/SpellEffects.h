#pragma once
// What each spell does to the sprite at every tick, and the code that does
// it. Works on any 24-bit bitmap and its row table; no windowing involved.
#include "GraphicFX.h"
#include "TBitmap.h"

#include <array>
#include <string>
#include <string_view>

enum class TWholeImageEffect { None, Invert, Grayscale };

struct TSpellEffect {
    bool CycleColours = false;
    bool Fire = false;
    TWholeImageEffect WholeImage = TWholeImageEffect::None;
};

// A spell as the program knows it: the caption its name shows in the window,
// the name the selection holds, the window's label that shows it, and what
// it does.
struct TSpell {
    std::string_view Caption;
    std::string_view Name;
    std::string_view Label;
    TSpellEffect Effect;
};

// Every spell, in the order the window lists them from the top. Whatever
// names, lists, selects or announces spells reads this table: the labels,
// their highlighting, the keys, the accessible names and spell-frames.
inline constexpr std::array<TSpell, 5> SpellList { {
    { "Shield", "Shield", "Label6", { true, false, TWholeImageEffect::None } },
    { "Holy Fire", "HolyFire", "Label7", { false, true, TWholeImageEffect::None } },
    { "Stone", "Stone", "Label4", { false, false, TWholeImageEffect::Grayscale } },
    { "Strength", "Strength", "Label5", { false, false, TWholeImageEffect::Invert } },
    { "Healing", "Healing", "Label3", { true, true, TWholeImageEffect::None } },
} };

// The position of the spell with this exact name in SpellList, or -1.
int SpellIndexOf(std::string_view Name);

// The effect of the spell with this exact name ("Healing", "Shield",
// "HolyFire", "Strength", "Stone"); any other name does nothing.
TSpellEffect SpellEffectOf(const std::string& Name);

// The per-pixel effects, through Rows, a current table of Sprite: for rows 0
// to Height - 2 and columns 1 to Width - 2, every pixel that is not white
// has its colours cycled and then its red byte stirred by the fire, which
// makes two draws from the random source per pixel.
void ApplyPixelEffects(TBitmap& Sprite, const PixelArray& Rows, TSpellEffect Effect);

// The whole-image effects, white as the key: inversion or grey.
void ApplyWholeImageEffect(TBitmap& Sprite, const PixelArray& Rows, TSpellEffect Effect);
