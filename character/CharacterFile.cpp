/*
 * Turns a sprite's bytes, and the JSON beside them where there is some, into a TCharacter. The
 * disk path loads and checksums the bytes, then hands them to DecodeCharacter, which opens no file
 * itself and picks a decoder by signature first and options second. Decoders throw
 * EDamagedCharacter without a file name, so the disk path catches it and rethrows it with the name
 * of the file at fault. The checksum taken while reading matches a later one only if both cover
 * the same bytes in the same order.
 */
#include "CharacterFile.h"

#include "AsepriteCharacter.h"
#include "BitmapErrors.h"
#include "CharacterErrors.h"
#include "FileBytes.h"
#include "GifCharacter.h"
#include "ImageDecoder.h"
#include "SheetCharacter.h"

#include <zlib.h>

#include <filesystem>

namespace {

constexpr std::int64_t MaxSheetDataSize = std::int64_t(64) << 20;

std::vector<std::uint8_t> ReadSheetData(const std::string& File)
{
    std::vector<std::uint8_t> bytes;
    switch (ReadRegularFile(File, MaxSheetDataSize, bytes)) {
    case TReadResult::Read:
        return bytes;
    case TReadResult::TooLarge:
        throw ECharacterFileError(File, "the file is too large");
    case TReadResult::CannotOpen:
        break;
    }
    throw ECannotOpenFile(File);
}

std::uint32_t ChecksumOf(std::span<const std::uint8_t> Bytes, std::uint32_t From = 0)
{
    uLong crc = From;
    while (!Bytes.empty()) {
        // zlib's crc32 takes a uInt length, so a longer span goes in pieces of at most 1 GiB: 2.5
        // GiB is fed as 1, 1 and 0.5. Carrying crc along gives the same value as a single pass,
        // and an empty span returns From unchanged.
        const std::size_t n = std::min<std::size_t>(Bytes.size(), 1u << 30);
        crc = crc32(crc, Bytes.data(), uInt(n));
        Bytes = Bytes.subspan(n);
    }
    return std::uint32_t(crc);
}

bool IsAnimationFile(std::span<const std::uint8_t> Bytes) { return HasGifSignature(Bytes) || HasAsepriteSignature(Bytes); }

} // namespace

std::string SheetDataFileFor(const std::string& SpriteFile)
{
    std::filesystem::path path = FilePath(SpriteFile);
    path.replace_extension(".json");
    return Utf8Name(path);
}

TCharacter DecodeCharacter(std::span<const std::uint8_t> File, const std::vector<std::uint8_t>* SheetData,
    const TCharacterOptions& Options, TColor Matte, std::int64_t MaxPixels)
{
    if (HasGifSignature(File))
        return DecodeGifCharacter(File, MaxPixels);
    if (HasAsepriteSignature(File))
        return DecodeAsepriteCharacter(File, MaxPixels);
    TDecodedImage image = DecodeImage(File, Matte, MaxPixels);
    // A grid wins over sheet data when both are given.
    if (Options.FrameWidth > 0)
        return CharacterFromGrid(image, Options.FrameWidth, Options.FrameHeight, Options.FrameMs, MaxPixels);
    if (SheetData)
        return CharacterFromSheetData(image, *SheetData, MaxPixels);
    return StillCharacter(std::move(image));
}

namespace {

TCharacter ReadCharacterFiles(const std::string& File, const TCharacterOptions& Options, TColor Matte,
    TCharacterFiles* Files)
{
    const std::vector<std::uint8_t> bytes = ReadImageFile(File);
    // Filled in before decoding, so the caller has the name and checksum even when the decoder
    // throws.
    if (Files)
        *Files = { File, {}, ChecksumOf(bytes) };
    if (IsAnimationFile(bytes)) {
        if (Options.FrameWidth > 0)
            throw ECharacterFileError(File, "--frame-size cuts a BMP or PNG sheet, and this file is an animation");
        try {
            return DecodeCharacter(bytes, nullptr, Options, Matte);
        } catch (const EDamagedCharacter& damage) {
            throw ECharacterFileError(File, damage.what());
        }
    }
    std::optional<std::vector<std::uint8_t>> sheetData;
    const std::string dataFile = SheetDataFileFor(File);
    // A name too long to take ".json" has no data beside it.
    std::error_code unknown;
    // The dataFile != File test keeps a sprite that is itself named ".json" from being read as its
    // own data. With an error code, exists returns false on failure instead of throwing.
    if (Options.FrameWidth <= 0 && dataFile != File && std::filesystem::exists(FilePath(dataFile), unknown)) {
        sheetData = ReadSheetData(dataFile);
        if (Files) {
            Files->SheetData = dataFile;
            // Seeded with the sprite's checksum, which makes one running CRC over both files;
            // ChecksumOfFiles chains them in the same order.
            Files->Checksum = ChecksumOf(*sheetData, Files->Checksum);
        }
    }
    try {
        return DecodeCharacter(bytes, sheetData ? &*sheetData : nullptr, Options, Matte);
    } catch (const EDamagedCharacter& damage) {
        // A grid's trouble is the sheet's; a sheet's data's is its own.
        throw ECharacterFileError(sheetData ? dataFile : File, damage.what());
    }
}

} // namespace

TCharacter ReadCharacter(const std::string& File, const TCharacterOptions& Options, TColor Matte, TCharacterFiles* Files)
{
    try {
        return ReadCharacterFiles(File, Options, Matte, Files);
    } catch (const std::bad_alloc&) {
        throw EFileTooLargeToHold(File);
    }
}

std::uint32_t ChecksumOfFiles(const TCharacterFiles& Files)
{
    std::uint32_t checksum = ChecksumOf(ReadImageFile(Files.Sprite));
    if (!Files.SheetData.empty())
        checksum = ChecksumOf(ReadSheetData(Files.SheetData), checksum);
    return checksum;
}
