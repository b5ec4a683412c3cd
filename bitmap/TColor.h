#pragma once
// Colours as the form library stores them: 0x00BBGGRR, red in the low byte.
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor RGBToColor(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue)
{
    return TColor(Red) | TColor(Green) << 8 | TColor(Blue) << 16;
}
constexpr std::uint8_t RedOf(TColor Color) { return std::uint8_t(Color); }
constexpr std::uint8_t GreenOf(TColor Color) { return std::uint8_t(Color >> 8); }
constexpr std::uint8_t BlueOf(TColor Color) { return std::uint8_t(Color >> 16); }

constexpr TColor clBlack = RGBToColor(0, 0, 0);
constexpr TColor clWhite = RGBToColor(255, 255, 255);
constexpr TColor clRed = RGBToColor(255, 0, 0);
// The two system colours the window uses, fixed here so that every desktop
// theme shows the same preview.
constexpr TColor clWindowText = clBlack;
constexpr TColor clBtnFace = RGBToColor(240, 240, 240);
