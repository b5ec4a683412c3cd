#pragma once
// The five built-in spells as the window shows them: the caption on its
// label, the name a selection holds, and the window's label that shows it.
// What a spell does is data (Spellbook.h), the same for these five as for
// a spells file's.
#include <array>
#include <string_view>

struct TSpell {
    std::string_view Caption;
    std::string_view Name;
    std::string_view Label;
};

// The built-in spells, in the order the window lists them from the top.
// The labels, their highlighting, the keys and the accessible names read
// this table.
inline constexpr std::array<TSpell, 5> SpellList { {
    { "Shield", "Shield", "Label6" },
    { "Holy Fire", "HolyFire", "Label7" },
    { "Stone", "Stone", "Label4" },
    { "Strength", "Strength", "Label5" },
    { "Healing", "Healing", "Label3" },
} };

// The position of the built-in spell with this exact name in SpellList, or -1.
int SpellIndexOf(std::string_view Name);
