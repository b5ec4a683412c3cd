#include "PngWriter.h"

#include "FrameSink.h"
#include "SystemFiles.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

struct TPngTarget {
    std::FILE* File = nullptr;
    char Reason[160] = "";
};

void WriteBytes(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* target = static_cast<TPngTarget*>(png_get_io_ptr(Png));
    if (std::fwrite(Data, 1, Length, target->File) != Length)
        png_error(Png, std::strerror(errno));
}

void FlushBytes(png_structp Png) { std::fflush(static_cast<TPngTarget*>(png_get_io_ptr(Png))->File); }

[[noreturn]] void OnError(png_structp Png, png_const_charp Message)
{
    auto* target = static_cast<TPngTarget*>(png_get_error_ptr(Png));
    std::snprintf(target->Reason, sizeof target->Reason, "%s", Message);
    png_longjmp(Png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp into this function, whose locals have no
// destructors for the jump to skip.
bool WriteRows(png_structp Png, png_infop Info, int Width, int Height, png_bytepp Rows)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    png_write_image(Png, Rows);
    png_write_end(Png, Info);
    return true;
}

} // namespace

void WritePng(const TRgbFrame& Frame, const std::filesystem::path& File)
{
    TPngTarget target;
    target.File = OpenFile(File, "wb");
    if (!target.File)
        throw EExportFailed("cannot write " + ShownName(File) + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(std::size_t(Frame.Height));
    for (int y = 0; y < Frame.Height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(Frame.Rgb.data()) + std::size_t(y) * Frame.Width * 3;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &target, WriteBytes, FlushBytes);
        written = WriteRows(png, info, Frame.Width, Frame.Height, rows.data());
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(target.File) == 0;
    if (!written)
        throw EExportFailed("cannot write " + ShownName(File) + ": " + target.Reason);
    if (!closed)
        throw EExportFailed("cannot write " + ShownName(File) + ": " + std::strerror(errno));
}
