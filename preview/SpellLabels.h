#pragma once
// The form's spell labels, found by the component name the spell table
// gives them, with the click handler of each.
#include "PreviewLayout.h"
#include "SpellEffects.h"
#include "Unit1.h"

#include <array>
#include <string_view>

struct TSpellLabelSlot {
    std::string_view Name;
    TLabel* TForm1::*Label;
    void (TForm1::*Click)(TObject* Sender);
};

inline constexpr std::array<TSpellLabelSlot, 5> SpellLabelSlots { {
    { "Label3", &TForm1::Label3, &TForm1::Label3Click },
    { "Label4", &TForm1::Label4, &TForm1::Label4Click },
    { "Label5", &TForm1::Label5, &TForm1::Label5Click },
    { "Label6", &TForm1::Label6, &TForm1::Label6Click },
    { "Label7", &TForm1::Label7, &TForm1::Label7Click },
} };

inline const TSpellLabelSlot& SpellLabelSlotOf(const TSpell& Spell)
{
    for (const TSpellLabelSlot& slot : SpellLabelSlots)
        if (slot.Name == Spell.Label)
            return slot;
    return SpellLabelSlots[0]; // every spell names one of the five
}

inline TLabel* SpellLabelOf(const TForm1& Form, const TSpell& Spell) { return Form.*SpellLabelSlotOf(Spell).Label; }

// A clickable spell name at x = 264; it sizes itself to its caption.
TLabel* MakeSpellLabel(TForm1* Form, int Top, std::string_view Caption, void (TForm1::*Handler)(TObject*));
