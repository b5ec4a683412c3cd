/*
 * Encodes pixel layouts as PNG bytes in memory through libpng, and edits finished files chunk by
 * chunk. BuildPng turns a TPngLayout into libpng calls, packs the rows with PackRow and collects
 * the output through Append; PngRgba fills such a layout from BGR pixels. DamagedPngs starts from
 * one good file of PngRgba's and cuts it, flips a CRC bit or rewrites its header with Resized,
 * which finds the header through FindPngChunk.
 */
#include "PngFile.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int ChannelsOf(TPngColour Colour)
{
    switch (Colour) {
    case TPngColour::Palette:
    // A palette image stores one index for each pixel, so it counts as one channel like grey.
    case TPngColour::Grey:
        return 1;
    case TPngColour::GreyAlpha:
        return 2;
    case TPngColour::Rgb:
        return 3;
    case TPngColour::Rgba:
        return 4;
    }
    return 0;
}

int LibpngColourType(TPngColour Colour)
{
    switch (Colour) {
    case TPngColour::Palette:
        return PNG_COLOR_TYPE_PALETTE;
    case TPngColour::Grey:
        return PNG_COLOR_TYPE_GRAY;
    case TPngColour::GreyAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case TPngColour::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case TPngColour::Rgba:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return 0;
}

void Append(png_structp Png, png_bytep Data, png_size_t Length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Length);
}

// There is nothing to flush in a vector, but libpng must be given a function: its default would
// treat the io pointer as a FILE.
void Flush(png_structp) {}

// A layout libpng refuses to write is a mistake in the test itself.
[[noreturn]] void Error(png_structp, png_const_charp Message)
{
    std::fprintf(stderr, "BuildPng: %s\n", Message);
    std::abort();
}

// Packs one row at the layout's bit depth: samples under 8 bits share bytes
// from the high bits down, 16-bit samples are big-endian.
std::vector<std::uint8_t> PackRow(const TPngLayout& Layout, int Y)
{
    const int channels = ChannelsOf(Layout.Colour), depth = Layout.BitDepth;
    const std::size_t samples = std::size_t(Layout.Width) * channels;
    // Rounds up to whole bytes: 5 samples of 2 bits are 10 bits and take 2 bytes. The zero fill
    // matters, as samples under 8 bits are or-ed in.
    std::vector<std::uint8_t> row((samples * depth + 7) / 8, 0);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint16_t v = Layout.Samples[std::size_t(Y) * samples + i];
        if (depth == 16) {
            row[2 * i] = std::uint8_t(v >> 8);
            row[2 * i + 1] = std::uint8_t(v);
        } else if (depth == 8) {
            row[i] = std::uint8_t(v);
        } else {
            const std::size_t bit = i * depth;
            // At depth 2, sample 5 starts at bit 10, so it goes into byte 1 shifted left by 8 - 2
            // - 2 = 4. A value must fit the depth, or its upper bits run into the sample before
            // it.
            row[bit / 8] |= std::uint8_t(v << (8 - depth - bit % 8));
        }
    }
    return row;
}

} // namespace

std::vector<std::uint8_t> BuildPng(const TPngLayout& Layout)
{
    std::vector<std::uint8_t> out;
    // Error never returns, so no setjmp is set up for libpng to jump back to.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, Flush);
    // The header comes first because libpng checks the palette and the transparency against the
    // colour type set here.
    png_set_IHDR(png, info, png_uint_32(Layout.Width), png_uint_32(Layout.Height), Layout.BitDepth,
        LibpngColourType(Layout.Colour), Layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& c : Layout.Palette)
        palette.push_back({ c[0], c[1], c[2] });
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 colour {};
    if (Layout.TransparentColour) {
        // Entry 0 serves as both grey and red; libpng writes only the fields that fit the image's
        // colour type.
        colour.gray = (*Layout.TransparentColour)[0];
        colour.red = (*Layout.TransparentColour)[0];
        colour.green = (*Layout.TransparentColour)[1];
        colour.blue = (*Layout.TransparentColour)[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    } else if (!Layout.PaletteAlpha.empty()) {
        png_set_tRNS(png, info, Layout.PaletteAlpha.data(), int(Layout.PaletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<std::vector<std::uint8_t>> rows;
    // libpng takes an array of row pointers, and rows must stay alive through png_write_image,
    // which goes over them once for each pass.
    std::vector<png_bytep> pointers;
    for (int y = 0; y < Layout.Height; ++y)
        rows.push_back(PackRow(Layout, y));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data()); // all seven passes when interlaced
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> PngRgba(int Width, int Height, const std::vector<TBgrPixel>& Pixels,
    const std::vector<std::uint8_t>& Alpha)
{
    TPngLayout layout;
    layout.Width = Width;
    layout.Height = Height;
    layout.Colour = TPngColour::Rgba;
    // Turns blue, green, red into the file's red, green, blue, alpha. A non-empty Alpha needs an
    // entry for each pixel.
    for (std::size_t i = 0; i < Pixels.size(); ++i)
        layout.Samples.insert(layout.Samples.end(),
            { Pixels[i].R, Pixels[i].G, Pixels[i].B, std::uint16_t(Alpha.empty() ? 255 : Alpha[i]) });
    return BuildPng(layout);
}

std::size_t FindPngChunk(const std::vector<std::uint8_t>& Png, const std::string& Type)
{
    // Skips the 8-byte PNG signature. From there each chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC.
    std::size_t at = 8;
    while (at + 8 <= Png.size()) {
        const std::size_t length = std::size_t(Png[at]) << 24 | std::size_t(Png[at + 1]) << 16
            | std::size_t(Png[at + 2]) << 8 | Png[at + 3];
        if (std::string(Png.begin() + long(at) + 4, Png.begin() + long(at) + 8) == Type)
            return at;
        // The length counts the data alone, so 12 more bytes cover the other fields: IHDR at 8
        // with length 13 puts the next chunk at 33. A length that leads past the end stops the
        // loop, and the result is npos.
        at += 12 + length;
    }
    return std::string::npos;
}

namespace {

void Put32(std::vector<std::uint8_t>& Png, std::size_t At, std::uint32_t Value)
{
    // Writes the highest byte first, as PNG integers are stored: 60 becomes 0, 0, 0, 60.
    for (int i = 0; i < 4; ++i)
        Png[At + std::size_t(i)] = std::uint8_t(Value >> (24 - 8 * i));
}

// The header with another size, and a right CRC.
std::vector<std::uint8_t> Resized(std::vector<std::uint8_t> Png, std::uint32_t Width, std::uint32_t Height)
{
    const std::size_t at = FindPngChunk(Png, "IHDR");
    Put32(Png, at + 8, Width);
    Put32(Png, at + 12, Height);
    // The CRC covers the type and the 13 data bytes, not the length, and must be computed after
    // both sizes are in place. With IHDR at 8, the width is at 16, the height at 20 and the CRC at
    // 29.
    Put32(Png, at + 8 + 13, std::uint32_t(::crc32(0, Png.data() + at + 4, 13 + 4)));
    return Png;
}

} // namespace

std::vector<TDamagedPng> DamagedPngs()
{
    std::vector<TBgrPixel> pixels;
    for (int i = 0; i < 8 * 6; ++i)
        pixels.push_back({ std::uint8_t(i * 5), 90, std::uint8_t(255 - i) });
    const std::vector<std::uint8_t> good = PngRgba(8, 6, pixels);
    // The closing IEND chunk takes the last 12 bytes, so cutting 20 also removes the image data's
    // CRC and its last 4 bytes.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 20), badCrc = good;
    badCrc[FindPngChunk(good, "IHDR") + 8 + 13] ^= 0x40;
    // The two resized headers carry a right CRC, so a reader can't turn them down on the checksum
    // and has to notice the size itself: 60 rows claimed where the data has 6, or a width of 0.
    return { { "truncated", cut }, { "bad_CRC", badCrc }, { "wrong_size", Resized(good, 8, 60) },
        { "zero_size", Resized(good, 0, 6) } };
}
