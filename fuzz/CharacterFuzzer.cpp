// Reading a character: an animated GIF or an .aseprite file as it stands,
// or sheet data (JSON) over a fixed 32 x 16 sheet. Every input either reads
// or throws the one error a damaged file gives, within a small pixel budget.
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "CharacterLimits.h"
#include "SheetCharacter.h"

#include <cstdint>
#include <span>

namespace {

constexpr std::int64_t FuzzPixels = std::int64_t(1) << 20;

void Consume(const TCharacter& Character)
{
    if (Character.Frames.size() != Character.DurationsMs.size() || Character.Frames.empty())
        __builtin_trap();
    for (const TFrameTag& tag : Character.Tags)
        if (tag.From < 0 || tag.To >= int(Character.Frames.size()) || tag.From > tag.To)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::span<const std::uint8_t> bytes(Data, Size);
    try {
        if (Size > 0 && Data[0] == '{') {
            static const TDecodedImage sheet = BlankFrame(32, 16);
            Consume(CharacterFromSheetData(sheet, bytes, FuzzPixels));
        } else {
            Consume(DecodeCharacter(bytes, nullptr, {}, clWhite, FuzzPixels));
        }
    } catch (const EDamagedCharacter&) {
    } catch (const std::runtime_error&) {
        // a still image's decoder: EInvalidBitmap
    }
    return 0;
}
