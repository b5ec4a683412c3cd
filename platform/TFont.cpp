/*
 * Stores a font's values and tells OnChange when they are set.
 */
#include "TFont.h"

#include <utility>

void TFont::SetName(std::string Name)
{
    name_ = std::move(Name);
    Changed();
}

void TFont::SetHeight(int Height)
{
    height_ = Height;
    Changed();
}

void TFont::SetColor(TColor Color)
{
    if (Color == color_)
        return;
    color_ = Color;
    Changed();
}

// This font keeps its own OnChange, which runs once, after all three values are in place.
void TFont::Assign(const TFont& Other)
{
    name_ = Other.name_;
    height_ = Other.height_;
    color_ = Other.color_;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}
