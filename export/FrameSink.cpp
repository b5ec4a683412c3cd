#include "FrameSink.h"

#include <algorithm>
#include <cctype>

std::optional<TOutputFormat> OutputFormatOf(const std::filesystem::path& File)
{
    std::string extension = File.extension().string();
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
    const int digits = std::max<int>(4, int(std::to_string(Count).size()));
    std::string number = std::to_string(Tick);
    number.insert(0, std::size_t(std::max(0, digits - int(number.size()))), '0');
    return "frame-" + number + ".png";
}

bool IsFrameFileName(std::string_view Name)
{
    constexpr std::string_view prefix = "frame-", suffix = ".png";
    if (Name.size() <= prefix.size() + suffix.size() || Name.substr(0, prefix.size()) != prefix
        || Name.substr(Name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view number = Name.substr(prefix.size(), Name.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
}
