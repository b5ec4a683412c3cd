// libFuzzer target for the files a page is given: a name and bytes as its
// picker, drops and text area hand them to the module, which keeps them
// under their base names. The name is taken only when plain; the sprite
// (with its sheet's JSON when that is given beside it), the tile and the
// spells text are then each read, or refused with the one error the page
// shows, as the window reads them.
//
// The input: a kind byte (sprite, sheet with its JSON, tile, spells), a
// name's length and the name, then the bytes (for a sheet, the JSON after
// four bytes of the image's length).
#include "BitmapErrors.h"
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "PageFiles.h"
#include "SpellsFile.h"
#include "TBitmap.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace {

void Write(const std::string& Name, std::span<const std::uint8_t> Bytes)
{
    std::FILE* out = std::fopen(Name.c_str(), "wb");
    if (!out)
        return;
    std::fwrite(Bytes.data(), 1, Bytes.size(), out);
    std::fclose(out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The page's folder: one of the fuzzer's own.
    char folder[] = "/tmp/kestrin-page-fuzz-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2 || std::size_t(Data[1]) + 2 > Size)
        return 0;
    const int kind = Data[0] % 4;
    const std::string name(reinterpret_cast<const char*>(Data) + 2, Data[1]);
    std::span<const std::uint8_t> bytes(Data + 2 + Data[1], Size - 2 - Data[1]);
    if (!PlainName(name))
        return 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    try {
        if (kind == 3) {
            ParseSpells(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name);
            return 0;
        }
        if (kind == 1 && bytes.size() >= 4) {
            const std::size_t image = std::min<std::size_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16, bytes.size() - 4);
            Write(name, bytes.subspan(4, image));
            const std::string data = SheetDataFileFor(name);
            if (data != name)
                Write(data, bytes.subspan(4 + image));
        } else {
            Write(name, bytes);
        }
        if (kind == 2) {
            TBitmap tile;
            tile.LoadFromFile(name);
        } else {
            const TCharacter character = ReadCharacter(name, {}, clWhite);
            if (character.Frames.empty() || character.Frames.size() != character.DurationsMs.size())
                __builtin_trap();
        }
    } catch (const ECannotOpenFile&) {
    } catch (const EInvalidBitmap&) {
    } catch (const ECharacterFileError&) {
    } catch (const EFileTooLargeToHold&) {
    } catch (const ESpellsFileError&) {
    }
    return 0;
}
