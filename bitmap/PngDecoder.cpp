#include "PngDecoder.h"

#include "BitmapErrors.h"
#include "ReadInterruption.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

constexpr std::uint8_t Signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// What libpng's callbacks share with us: the bytes still to read, and the
// reason of the error that ended the decoding.
struct TPngSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
    char Reason[160] = "";
};

void ReadBytes(png_structp Png, png_bytep Out, png_size_t Length)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(Png));
    if (Length > source->Bytes.size() - source->Position)
        png_error(Png, "truncated file");
    std::memcpy(Out, source->Bytes.data() + source->Position, Length);
    source->Position += Length;
}

[[noreturn]] void OnError(png_structp Png, png_const_charp Message)
{
    auto* source = static_cast<TPngSource*>(png_get_error_ptr(Png));
    std::snprintf(source->Reason, sizeof source->Reason, "PNG: %s", Message);
    png_longjmp(Png, 1);
}

// Warnings are about ancillary chunks that libpng skipped; the image is whole.
void OnWarning(png_structp, png_const_charp) {}

struct TPngLayout {
    png_uint_32 Width = 0, Height = 0;
    bool Interlaced = false;
    std::size_t FileRowBytes = 0; // a row as the file stores it, before the transforms
};

// libpng reports errors by longjmp back into the function that called
// setjmp. The two steps that call into it are therefore plain functions
// whose locals have no destructors for the jump to skip; everything that
// owns memory lives in DecodePng, which only calls them.

// Reads the header and sets libpng up to deliver 8-bit RGBA rows, whatever
// the file holds.
bool ReadLayout(png_structp Png, png_infop Info, TPngLayout& Layout)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_info(Png, Info);
    Layout.FileRowBytes = png_get_rowbytes(Png, Info);
    Layout.Interlaced = png_get_interlace_type(Png, Info) != PNG_INTERLACE_NONE;
    const int colourType = png_get_color_type(Png, Info);
    const int bitDepth = png_get_bit_depth(Png, Info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(Png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(Png);
    if (png_get_valid(Png, Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(Png);
    if (bitDepth == 16)
        png_set_scale_16(Png); // rounds, where strip_16 would truncate
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(Png);
    png_set_add_alpha(Png, 0xFF, PNG_FILLER_AFTER); // only where there is none yet
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    if (png_get_rowbytes(Png, Info) != std::size_t(png_get_image_width(Png, Info)) * 4)
        png_error(Png, "unexpected row size after the transforms");
    Layout.Width = png_get_image_width(Png, Info);
    Layout.Height = png_get_image_height(Png, Info);
    return true;
}

// Reads every row (all passes of an interlaced file) and the chunks after
// them up to IEND, so that a file cut short or damaged anywhere fails.
bool ReadRows(png_structp Png, png_infop Info, png_bytepp Rows)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_image(Png, Rows);
    png_read_end(Png, Info);
    return true;
}

// One row of a file that is not interlaced.
bool ReadRow(png_structp Png, png_bytep Row)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_row(Png, Row, nullptr);
    return true;
}

// The chunks after the last row, up to IEND.
bool ReadEnd(png_structp Png, png_infop Info)
{
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_read_end(Png, Info);
    return true;
}

class TPngReadStruct {
public:
    explicit TPngReadStruct(TPngSource& Source)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &Source, OnError, OnWarning))
        , info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
        if (!png_ || !info_)
            throw EInvalidBitmap::Png("PNG: out of memory");
        png_set_read_fn(png_, &Source, ReadBytes);
        png_set_user_limits(png_, MaxImageSide, MaxImageSide);
        // A damaged chunk, even an optional one, makes the file damaged.
        png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    }
    ~TPngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
    TPngReadStruct(const TPngReadStruct&) = delete;
    TPngReadStruct& operator=(const TPngReadStruct&) = delete;
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

} // namespace

bool HasPngSignature(std::span<const std::uint8_t> File)
{
    return File.size() >= sizeof Signature && std::equal(std::begin(Signature), std::end(Signature), File.begin());
}

TDecodedImage DecodePng(std::span<const std::uint8_t> File, TColor Matte, std::int64_t MaxPixels)
{
    TPngSource source { File };
    TPngReadStruct reader(source);
    TPngLayout layout;
    if (!ReadLayout(reader.Png(), reader.Info(), layout))
        throw EInvalidBitmap::Png(source.Reason);
    if (std::int64_t(layout.Width) * layout.Height > MaxPixels)
        throw EInvalidBitmap::Png("PNG: image too large");

    const std::size_t width = layout.Width, height = layout.Height;
    // Deflate makes at most 1032 bytes of one: rows that the file's bytes
    // cannot hold are not allocated for.
    if (double(height) * double(layout.FileRowBytes + 1) > double(File.size()) * 1032.0 + 4096.0)
        throw EInvalidBitmap::Png("PNG: the file is too short for its image size");

    TDecodedImage image;
    image.Width = int(width);
    image.Height = int(height);
    image.Stride = RowStride24(image.Width);
    image.Pixels.assign(PixelBytes(image.Stride, height), 0);
    const std::uint8_t matte[3] = { BlueOf(Matte), GreenOf(Matte), RedOf(Matte) };
    const auto convert = [&](const std::uint8_t* In, std::size_t Y) {
        std::uint8_t* out = image.Pixels.data() + Y * image.Stride;
        for (std::size_t x = 0; x < width; ++x, In += 4, out += 3) {
            const bool transparent = In[3] < 128;
            out[0] = transparent ? matte[0] : In[2];
            out[1] = transparent ? matte[1] : In[1];
            out[2] = transparent ? matte[2] : In[0];
        }
    };
    if (!layout.Interlaced) {
        // Row by row: the decoded image and one row of the file, no more.
        std::vector<std::uint8_t> row(width * 4);
        for (std::size_t y = 0; y < height; ++y) {
            if ((y & 255) == 0)
                ThrowIfReadInterrupted();
            if (!ReadRow(reader.Png(), row.data()))
                throw EInvalidBitmap::Png(source.Reason);
            convert(row.data(), y);
        }
        if (!ReadEnd(reader.Png(), reader.Info()))
            throw EInvalidBitmap::Png(source.Reason);
        return image;
    }
    std::vector<std::uint8_t> rgba(width * height * 4);
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < height; ++y)
        rows[y] = rgba.data() + y * width * 4;
    if (!ReadRows(reader.Png(), reader.Info(), rows.data()))
        throw EInvalidBitmap::Png(source.Reason);
    for (std::size_t y = 0; y < height; ++y)
        convert(rows[y], y);
    return image;
}
