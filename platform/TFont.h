#pragma once
// A font as the form library describes it: a face name, a height in pixels
// (negative: the character height without leading) and a colour.
#include "TColor.h"
#include "TObject.h"

#include <functional>
#include <string>

class QFont;

class TFont : public TObject {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string Name);
    int Height() const { return height_; }
    void SetHeight(int Height);
    TColor Color() const { return color_; }
    // Setting a different colour tells OnChange, so its control repaints.
    void SetColor(TColor Color);

    void Assign(const TFont& Other);

    std::function<void()> OnChange;

private:
    void Changed();

    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TColor color_ = clWindowText;
};

// The Qt font that draws Font on a screen of the given device pixel ratio.
// "MS Sans Serif" comes from the bitmap font of the fonts-wine package when
// it is installed; that font has one size only, so on scaled screens (and
// without the package) the system's scalable sans font takes its place.
QFont ToQFont(const TFont& Font, double DevicePixelRatio = 1.0);
