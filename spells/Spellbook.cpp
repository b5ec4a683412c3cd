/*
 * Works out a weight for a given tick from its key ticks and looks spells up by name. The built-in
 * definitions are made once, on first use, and both constructors copy them before a file's spells
 * are added, so positions 0 to 4 are the built-in ones. Lookups scan from the front, so the first
 * match wins.
 */
#include "Spellbook.h"

#include <cmath>

namespace {

// Division rounding down, also for a negative numerator.
int FloorDiv(long long Numerator, long long Denominator)
{
    // C++ division cuts towards zero, so an inexact quotient of mixed signs is one too high: -509
    // / 6 gives -84, and the floor is -85.
    long long q = Numerator / Denominator;
    if ((Numerator % Denominator != 0) && ((Numerator < 0) != (Denominator < 0)))
        --q;
    return int(q);
}

TSpellDefinition BuiltIn(const char* Caption, const char* Name, std::vector<TEffect> Effects)
{
    TSpellDefinition spell;
    spell.Caption = Caption;
    spell.Name = Name;
    for (TEffect effect : Effects) {
        TSpellStep step;
        step.Effect = effect;
        spell.Steps.push_back(step);
    }
    return spell;
}

} // namespace

int WeightOf(double Value) { return int(std::floor(256.0 * Value + 0.5)); }

int TAmount::WeightAt(int T) const
{
    if (Keys.empty())
        return 0;
    if (T <= Keys.front().Tick)
        return Keys.front().Weight;
    for (std::size_t i = 1; i < Keys.size(); ++i) {
        const TKeyWeight &a = Keys[i - 1], &b = Keys[i];
        if (T < b.Tick) {
            const long long span = b.Tick - a.Tick;
            // Adding span over 2 * span rounds to the nearest weight. From 256 at tick 0 to 0 at
            // tick 3, tick 1 gives (-512 + 3) / 6, floored to -85, so 171. T has passed a's tick
            // here, so span is positive.
            return a.Weight + FloorDiv(2LL * (b.Weight - a.Weight) * (T - a.Tick) + span, 2 * span);
        }
    }
    return Keys.back().Weight;
}

const std::vector<TSpellDefinition>& BuiltInSpells()
{
    static const std::vector<TSpellDefinition> spells {
        BuiltIn("Shield", "Shield", { TEffect::Cycle }),
        BuiltIn("Holy Fire", "HolyFire", { TEffect::Stir }),
        BuiltIn("Stone", "Stone", { TEffect::Grey }),
        BuiltIn("Strength", "Strength", { TEffect::Invert }),
        BuiltIn("Healing", "Healing", { TEffect::Cycle, TEffect::Stir }),
    };
    return spells;
}

TSpellbook::TSpellbook()
    : spells_(BuiltInSpells())
{
}

TSpellbook::TSpellbook(std::vector<TSpellDefinition> FromFile)
    : spells_(BuiltInSpells())
{
    spells_.insert(spells_.end(), std::make_move_iterator(FromFile.begin()), std::make_move_iterator(FromFile.end()));
}

int TSpellbook::IndexOf(std::string_view Name) const
{
    for (std::size_t i = 0; i < spells_.size(); ++i)
        if (spells_[i].Name == Name)
            return int(i);
    return -1;
}

const TSpellDefinition* TSpellbook::Find(std::string_view Name) const
{
    const int index = IndexOf(Name);
    // Points into spells_, so it is valid only while this book keeps that vector.
    return index < 0 ? nullptr : &spells_[std::size_t(index)];
}

const TSpellDefinition* TSpellbook::FindTyped(std::string_view Typed) const
{
    for (const TSpellDefinition& spell : spells_)
        if (SameNameInAnyCase(Typed, spell.Caption) || SameNameInAnyCase(Typed, spell.Name))
            return &spell;
    return nullptr;
}

bool SameNameInAnyCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(A[i]) != lower(B[i]))
            return false;
    }
    return true;
}
