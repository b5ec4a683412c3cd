/*
 * Works out an output's format from its extension, names and recognises the files of a frames
 * folder, and refuses sizes that a format or a sheet cannot hold. FrameFileName and
 * IsFrameFileName belong together: the frames folder writes names with the first and finds an
 * earlier run's files with the second, so a change to one must suit the other. The size checks
 * return nothing and report by throwing EExportFailed.
 */
#include "FrameSink.h"

#include "SystemFiles.h"

#include <algorithm>
#include <cctype>
#include <string>

std::optional<TOutputFormat> OutputFormatOf(const std::filesystem::path& File)
{
    std::string extension = ShownName(File.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".png")
        return TOutputFormat::PngSheet;
    if (extension == ".gif")
        return TOutputFormat::Gif;
    if (extension == ".webp")
        return TOutputFormat::Webp;
    return std::nullopt;
}

std::string FrameFileName(int Tick, int Count)
{
    // A Count of 24 gives four digits, so tick 7 is "frame-0007.png"; a Count of 12000 gives five,
    // "frame-00007.png".
    const int digits = std::max<int>(4, int(std::to_string(Count).size()));
    std::string number = std::to_string(Tick);
    number.insert(0, std::size_t(std::max(0, digits - int(number.size()))), '0');
    return "frame-" + number + ".png";
}

bool IsFrameFileName(std::string_view Name)
{
    constexpr std::string_view prefix = "frame-", suffix = ".png";
    // The <= asks for at least one character between prefix and suffix, because all_of below is
    // true for an empty number.
    if (Name.size() <= prefix.size() + suffix.size() || Name.substr(0, prefix.size()) != prefix
        || Name.substr(Name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view number = Name.substr(prefix.size(), Name.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
}

void CheckOutputSize(TOutputFormat Format, int Width, int Height, int Count, int Columns)
{
    const auto tooLarge = [&](const char* What, int Max) {
        throw EExportFailed("a " + std::string(What) + " frame is at most " + std::to_string(Max)
            + " pixels wide and high, and these would be " + std::to_string(Width) + " x " + std::to_string(Height)
            + "; use a smaller --scale or --frames DIR");
    };
    switch (Format) {
    case TOutputFormat::Gif:
        if (Width > MaxGifSide || Height > MaxGifSide)
            tooLarge("GIF", MaxGifSide);
        break;
    case TOutputFormat::Webp:
        if (Width > MaxWebpSide || Height > MaxWebpSide)
            tooLarge("WebP", MaxWebpSide);
        break;
    case TOutputFormat::PngSheet:
        CheckSheetSize({ .Columns = Columns, .Count = Count, .FrameWidth = Width, .FrameHeight = Height, .Padding = 0, .Extrude = 0 });
        break;
    }
}

void CheckSheetSize(const TSheetLayout& Layout)
{
    // The product is taken in long long; a sheet of 16384 x 16384 is exactly at the limit and
    // passes.
    if (Layout.SheetWidth() * Layout.SheetHeight() > MaxSheetPixels)
        throw EExportFailed("the sheet would be too large; use --frames DIR");
}
