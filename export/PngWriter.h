#pragma once
// Writes a frame as an 8-bit PNG file through libpng: RGB, or RGBA when
// the frame has alpha. Throws
// EExportFailed on any failure, with nothing printed.
#include "RgbFrame.h"

#include <filesystem>

void WritePng(const TRgbFrame& Frame, const std::filesystem::path& File);
