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
