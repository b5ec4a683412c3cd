#pragma once
// Spells as data: what a spell does at each tick, as plain values. The five
// built-in spells and the spells of a spells file are values of the same
// structs, in one table, run by the same code (SpellRun.h).
//
// A spell is a list of steps. Build-up steps (cycle, stir, invert, grey)
// change the sprite itself, so that their effect accumulates from tick to
// tick; look steps (tint, ramp, outline, dissolve, blink) work on a copy of
// the sprite, afresh at every tick, and are what the frame shows. Tick t
// counts from 0 at the tick after a selection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An effect's name in the code; what it is and does is its entry in the
// effect table (EffectTable.h), where the file's names and order live.
enum class TEffect { Cycle, Stir, Invert, Grey, Tint, Ramp, Outline, Dissolve, Blink, Swap, Shadow, Shake, Hue };

struct TRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};

// A weight from 0 to 256 (a value v from 0 to 1 weighs floor(256 v + 0.5)),
// constant or given at key ticks and interpolated between them.
struct TKeyWeight {
    int Tick = 0;
    int Weight = 0;
    bool operator==(const TKeyWeight&) const = default;
};

struct TAmount {
    std::vector<TKeyWeight> Keys; // ticks rising; one key for a constant
    // The weight at tick T: the first key's before it, the last's after it,
    // rounded linear steps between, all divisions rounding down.
    int WeightAt(int T) const;
    bool operator==(const TAmount&) const = default;
};

int WeightOf(double Value);

enum class TBlend { Mix, Add, Multiply };

struct TSpellStep {
    TEffect Effect = TEffect::Cycle;
    // It runs on ticks t with From <= t < Until and (t - From) mod Every = 0.
    int From = 0;
    std::optional<int> Until;
    int Every = 1;

    int Channel = 2; // stir: the byte it stirs, 0 blue, 1 green, 2 red
    TRgb Colour; // tint, outline
    TAmount Amount; // tint, dissolve
    TBlend Blend = TBlend::Mix; // tint
    std::vector<TRgb> Colours; // ramp, dark to light
    int Connect = 4; // outline: 4 or 8 neighbours, the distance's metric
    int Width = 1; // outline: how far from the edge, in pixels
    bool Inside = false; // outline: inside the sprite's edge rather than outside
    std::vector<std::pair<TRgb, TRgb>> Pairs; // swap: each first colour becomes its second
    int Dx = 0, Dy = 0; // shadow: where the shadow falls
    int Distance = 1; // shake: the furthest it moves, in pixels (its seed is Seed)
    TAmount Degrees; // hue: whole degrees, constant or at key ticks
    std::uint32_t Seed = 0; // dissolve, shake
    std::optional<TRgb> Edge; // dissolve
    int EdgeWeight = 16; // dissolve: the weight of edge_width (0.0625)
    int Period = 2, On = 1; // blink

    bool RunsAt(int T) const
    {
        return T >= From && (!Until || T < *Until) && (T - From) % Every == 0;
    }
    // How many times it has run by tick T, T included.
    int RunsBy(int T) const
    {
        const int last = Until && *Until - 1 < T ? *Until - 1 : T;
        return last < From ? 0 : (last - From) / Every + 1;
    }
    bool operator==(const TSpellStep&) const = default;
};

struct TSpellDefinition {
    std::string Caption; // as the list shows it
    std::string Name; // as a selection holds it: the caption for a file's spell
    std::optional<int> Ticks; // one run's length; none for ever
    bool Repeat = true; // with Ticks: start over after the last tick
    std::vector<TSpellStep> Steps;
    bool operator==(const TSpellDefinition&) const = default;
};

// The five built-in spells, in the order the window lists them: Shield
// [cycle], Holy Fire [stir], Stone [grey], Strength [invert], Healing
// [cycle, stir].
const std::vector<TSpellDefinition>& BuiltInSpells();

// The spells a preview offers: the five, then a spells file's in its order.
class TSpellbook {
public:
    TSpellbook();
    explicit TSpellbook(std::vector<TSpellDefinition> FromFile);

    const std::vector<TSpellDefinition>& Spells() const { return spells_; }
    // The spell with exactly this name, or null.
    const TSpellDefinition* Find(std::string_view Name) const;
    // The position in Spells() of the spell with exactly this name, or -1.
    int IndexOf(std::string_view Name) const;
    // The spell whose caption or name is Typed, in any case, or null.
    const TSpellDefinition* FindTyped(std::string_view Typed) const;

private:
    std::vector<TSpellDefinition> spells_;
};

// The same name, ASCII letters in any case.
bool SameNameInAnyCase(std::string_view A, std::string_view B);
