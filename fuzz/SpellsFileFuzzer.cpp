// libFuzzer target for the reading of spells files, through the entry both
// programs call: any bytes either give spell definitions that keep the
// checked limits or throw ESpellsFileError; nothing else may happen.
#include "SpellsFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    try {
        const auto spells = ParseSpells(std::string_view(reinterpret_cast<const char*>(Data), Size), "fuzz.toml");
        if (spells.size() > std::size_t(MaxFileSpells))
            std::abort();
        for (const TSpellDefinition& spell : spells) {
            if (spell.Steps.empty() || spell.Steps.size() > std::size_t(MaxSpellSteps))
                std::abort();
            for (const TSpellStep& step : spell.Steps)
                for (int t : { 0, 1, 7, 1000 })
                    if (const int w = step.Amount.WeightAt(t); w < 0 || w > 256)
                        std::abort();
        }
    } catch (const ESpellsFileError&) {
    }
    return 0;
}
