/*
 * Builds BMP files in memory from a described layout, writes them to disk and reads 24-bit pixels
 * back for comparison. Bmp24 turns top-first pixels into stored rows and leaves the headers to
 * BuildBmp, which copies pixel data unchanged. TTempDir supplies a folder for such files and
 * deletes it with everything inside.
 */
#include "BmpFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

// Keeps the low 16 bits, low byte first. Negative numbers arrive already converted to unsigned, so
// their two's complement form is what gets stored.
void Put16(std::vector<std::uint8_t>& Out, std::uint32_t Value)
{
    Out.push_back(std::uint8_t(Value));
    Out.push_back(std::uint8_t(Value >> 8));
}

void Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value)
{
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

} // namespace

std::vector<std::uint8_t> BuildBmp(const TBmpLayout& Layout)
{
    std::vector<std::uint8_t> info;
    // The 12-byte header has 16-bit dimensions and no fields for compression, masks or palette
    // size. Those settings, and TopDown, have no effect with it.
    const bool core = Layout.HeaderSize == 12;
    if (core) {
        Put32(info, 12);
        Put16(info, std::uint32_t(Layout.Width));
        Put16(info, std::uint32_t(Layout.Height));
        Put16(info, 1);
        Put16(info, std::uint32_t(Layout.BitCount));
    } else {
        Put32(info, Layout.HeaderSize);
        Put32(info, std::uint32_t(Layout.Width));
        // A negative height marks rows stored top first: 5 becomes 0xFFFFFFFB. Only the sign
        // changes here, so Data must already be in that order.
        Put32(info, std::uint32_t(Layout.TopDown ? -Layout.Height : Layout.Height));
        Put16(info, 1);
        Put16(info, std::uint32_t(Layout.BitCount));
        Put32(info, Layout.Compression);
        Put32(info, std::uint32_t(Layout.Data.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, std::uint32_t(Layout.Palette.size()));
        Put32(info, 0);
        const bool bitfields = Layout.Compression == 3 || Layout.Compression == 6;
        // Longer headers contain the masks, while a 40-byte header with bit fields has them right
        // behind it. In that case info grows to 52 bytes although its size field still says 40.
        if (Layout.HeaderSize > 40 || bitfields)
            for (std::uint32_t mask : Layout.Masks)
                Put32(info, mask);
        // Compression 6 adds a fourth mask for alpha, even behind a 40-byte header.
        if (Layout.HeaderSize > 52 || Layout.Compression == 6)
            Put32(info, Layout.AlphaMask);
        while (info.size() < Layout.HeaderSize)
            info.push_back(0);
    }
    std::vector<std::uint8_t> palette;
    for (const auto& entry : Layout.Palette) {
        palette.insert(palette.end(), entry.begin(), entry.end());
        // Palette entries take three bytes after the 12-byte header and four after the others.
        if (!core)
            palette.push_back(0);
    }
    // Measured from what was really built, so masks behind the header count: 14 + 52 = 66 for a
    // 40-byte header with three masks and no palette.
    const std::uint32_t offset = std::uint32_t(14 + info.size() + palette.size());
    std::vector<std::uint8_t> file { 'B', 'M' };
    Put32(file, offset + std::uint32_t(Layout.Data.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), Layout.Data.begin(), Layout.Data.end());
    return file;
}

std::vector<std::uint8_t> Bmp24(int Width, int Height, const std::vector<TBgrPixel>& Pixels, bool TopDown)
{
    TBmpLayout layout;
    layout.Width = Width;
    layout.Height = Height;
    layout.TopDown = TopDown;
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 and takes 12.
    const std::size_t stride = (std::size_t(Width) * 3 + 3) & ~std::size_t(3);
    for (int fileRow = 0; fileRow < Height; ++fileRow) {
        // Bottom-up files begin with the last row, so with a Height of 4 file row 0 holds y = 3.
        const int y = TopDown ? fileRow : Height - 1 - fileRow;
        for (int x = 0; x < Width; ++x) {
            const TBgrPixel p = Pixels[std::size_t(y) * Width + x];
            layout.Data.insert(layout.Data.end(), { p.B, p.G, p.R });
        }
        layout.Data.resize(std::size_t(fileRow + 1) * stride, 0);
    }
    return BuildBmp(layout);
}

void WriteFile(const std::filesystem::path& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // This also catches a file that could not be opened, as writing to such a stream leaves it
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + Path.string());
}

// Expects three bytes per pixel, blue first, and does not check X or Y. SetPixel relies on the
// same layout.
TBgrPixel PixelAt(const TBitmap& Image, int X, int Y)
{
    const std::uint8_t* p = Image.ScanLine(Y) + 3 * X;
    return { p[0], p[1], p[2] };
}

void SetPixel(TBitmap& Image, int X, int Y, TBgrPixel Pixel)
{
    std::uint8_t* p = Image.ScanLine(Y) + 3 * X;
    p[0] = Pixel.B;
    p[1] = Pixel.G;
    p[2] = Pixel.R;
}

// Gives the order that Bmp24 takes, so the pixels of a loaded image can be compared directly with
// the list it was built from.
std::vector<TBgrPixel> PixelsOf(const TBitmap& Image)
{
    std::vector<TBgrPixel> pixels;
    for (int y = 0; y < Image.Height(); ++y)
        for (int x = 0; x < Image.Width(); ++x)
            pixels.push_back(PixelAt(Image, x, y));
    return pixels;
}

TTempDir::TTempDir()
{
    // A fresh name made by create_directory, which fails rather than reuse a
    // folder that is there: the same on every system.
    std::random_device seed;
    std::mt19937_64 random { (std::uint64_t(seed()) << 32) ^ seed() };
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The mask keeps 48 bits, exactly twelve hex digits, so the name fits the buffer with its
        // terminating zero.
        std::snprintf(name, sizeof name, "kestrin-test-%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::error_code error;
        // An existing folder returns false without setting an error. That and real failures both
        // lead to another name, until 100 attempts are used up.
        if (std::filesystem::create_directory(base / name, error)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir()
{
    // The overload with an error code does not throw on a file system error, which would end the
    // program if it left a destructor. A folder that cannot be removed stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
