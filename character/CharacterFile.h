#pragma once
// Reading a character from the files an artist's editor writes, the kind
// told by the file's first bytes: an animated GIF, an .aseprite file, or a
// BMP or PNG that is one still frame, a grid of frames (FrameWidth x
// FrameHeight given), or a sheet whose JSON data lies beside it ("hero.png"
// and "hero.json").
//
// A still image fails exactly as a bitmap's load does (ECannotOpenFile,
// EInvalidBitmap); every other damage throws ECharacterFileError naming the
// file at fault, the sheet's data included.
#include "TCharacter.h"
#include "TColor.h"

#include <optional>
#include <span>
#include <string>

struct TCharacterOptions {
    int FrameWidth = 0, FrameHeight = 0; // a grid's cells; 0: no grid
    int FrameMs = 100; // each grid cell's time
};

// "hero.json" for "hero.png": where a sheet's data would be.
std::string SheetDataFileFor(const std::string& SpriteFile);

// The files the character was read from: the sprite's, and its sheet data
// where it has some.
struct TCharacterFiles {
    std::string Sprite;
    std::string SheetData; // empty when none was read
    std::uint32_t Checksum = 0; // of the bytes read, the sprite's then the data's
};

// The checksum the files have now, read again (their bytes only, nothing
// decoded). Throws as ReadCharacter does when one cannot be read.
std::uint32_t ChecksumOfFiles(const TCharacterFiles& Files);

TCharacter ReadCharacter(const std::string& File, const TCharacterOptions& Options = {}, TColor Matte = clWhite,
    TCharacterFiles* Files = nullptr);

// The same from bytes in memory, SheetData the JSON beside a sheet (none:
// the sheet is a still frame or a grid). Throws EInvalidBitmap for a still
// image, EDamagedCharacter for the rest.
TCharacter DecodeCharacter(std::span<const std::uint8_t> File, const std::vector<std::uint8_t>* SheetData,
    const TCharacterOptions& Options, TColor Matte = clWhite, std::int64_t MaxPixels = MaxImagePixels);
