/*
 * Points libpng at a table of row addresses and passes the bytes it produces to a stdio stream.
 * One TPngTarget on WritePng's stack serves the write, flush and error callbacks, and carries the
 * error text back. An error jumps into the step that was running, which returns false; WriteRows
 * passes that up, and WritePng frees libpng's state and closes the stream before it throws.
 */
#include "PngWriter.h"

#include "FrameSink.h"
#include "Interruption.h"
#include "SystemFiles.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <vector>

namespace {

struct TPngTarget {
    std::FILE* File = nullptr;
    char Reason[160] = "";
};

void WriteBytes(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* target = static_cast<TPngTarget*>(png_get_io_ptr(Png));
    // A short count means failure. png_error does not return: it goes through OnError, which keeps
    // the system's reason.
    if (std::fwrite(Data, 1, Length, target->File) != Length)
        png_error(Png, std::strerror(errno));
}

void FlushBytes(png_structp Png) { std::fflush(static_cast<TPngTarget*>(png_get_io_ptr(Png))->File); }

// libpng requires that an error handler never return. The message is copied before the jump leaves
// its stack frames behind, cut to 159 characters and a terminator.
[[noreturn]] void OnError(png_structp Png, png_const_charp Message)
{
    auto* target = static_cast<TPngTarget*>(png_get_error_ptr(Png));
    std::snprintf(target->Reason, sizeof target->Reason, "%s", Message);
    png_longjmp(Png, 1);
}

// Takes the place of libpng's default handler, which prints to standard error.
void OnWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp into these functions, whose locals have
// no destructors for the jump to skip.
bool WriteHeader(png_structp Png, png_infop Info, int Width, int Height, int ColourType)
{
    // Set anew in each step, since jumping into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, ColourType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    return true;
}

bool WriteSomeRows(png_structp Png, png_bytepp Rows, png_uint_32 Count)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_write_rows(Png, Rows, Count);
    return true;
}

bool WriteEnd(png_structp Png, png_infop Info)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_write_end(Png, Info);
    return true;
}

// The rows a few at a time, so that a large sheet's encoding stops soon
// after an interruption (on Windows a closed console allows a few seconds).
bool WriteRows(png_structp Png, png_infop Info, int Width, int Height, int ColourType, png_bytepp Rows, bool& Stopped)
{
    constexpr int RowsAtATime = 64;
    if (!WriteHeader(Png, Info, Width, Height, ColourType))
        return false;
    // A height of 150 gives batches of 64, 64 and 22 rows, starting at rows 0, 64 and 128.
    for (int y = 0; y < Height; y += RowsAtATime) {
        if ((Stopped = Interrupted()))
            return false;
        if (!WriteSomeRows(Png, Rows + y, png_uint_32(std::min(RowsAtATime, Height - y))))
            return false;
    }
    return WriteEnd(Png, Info);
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
    const bool withAlpha = !Frame.Alpha.empty();
    std::vector<std::uint8_t> rgba;
    if (withAlpha) {
        const std::size_t pixels = std::size_t(Frame.Width) * Frame.Height;
        rgba.resize(pixels * 4);
        // Pixel i moves from byte 3i to byte 4i, and its alpha goes to byte 4i + 3.
        for (std::size_t i = 0; i < pixels; ++i) {
            std::copy_n(Frame.Rgb.data() + 3 * i, 3, rgba.data() + 4 * i);
            rgba[4 * i + 3] = Frame.Alpha[i];
        }
    }
    const std::size_t rowBytes = std::size_t(Frame.Width) * (withAlpha ? 4 : 3);
    png_bytep pixels = const_cast<png_bytep>(withAlpha ? rgba.data() : Frame.Rgb.data());
    // These pointers lead into rgba or Frame.Rgb, so both must stay unresized until encoding ends.
    std::vector<png_bytep> rows(std::size_t(Frame.Height));
    for (int y = 0; y < Frame.Height; ++y)
        rows[std::size_t(y)] = pixels + std::size_t(y) * rowBytes;
    bool written = false, stopped = false;
    if (png && info) {
        png_set_write_fn(png, &target, WriteBytes, FlushBytes);
        written = WriteRows(png, info, Frame.Width, Frame.Height, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
            rows.data(), stopped);
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    const bool closed = std::fclose(target.File) == 0;
    // Tested first, because an interruption also leaves written false, but with no Reason to
    // report.
    if (stopped)
        ThrowIfInterrupted();
    if (!written)
        throw EExportFailed("cannot write " + ShownName(File) + ": " + target.Reason);
    if (!closed)
        throw EExportFailed("cannot write " + ShownName(File) + ": " + std::strerror(errno));
}
