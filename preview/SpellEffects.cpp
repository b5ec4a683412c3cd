/*
 * Finds a built-in spell's place in SpellList by comparing names exactly, first to last.
 */
#include "SpellEffects.h"

int SpellIndexOf(std::string_view Name)
{
    for (std::size_t i = 0; i < SpellList.size(); ++i)
        if (SpellList[i].Name == Name)
            return int(i);
    return -1;
}
