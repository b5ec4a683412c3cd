/*
 * Turns the bytes of a BMP file into 24-bit pixels, blue first, with the top row first. DecodeBmp
 * has the header read and checked, then hands it to either the run-length decoder or the
 * uncompressed one. Both place their pixels through TPixelWriter and depend on the sizes, masks
 * and palette the header step has already checked. A failed check throws EInvalidBitmap, so the
 * caller never gets a half-decoded image.
 */
#include "BmpDecoder.h"

#include "BitmapErrors.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

enum Compression : std::uint32_t {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiAlphaBitfields = 6,
};

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12; // OS/2 1.x: 16-bit sizes, 3-byte palette entries

// Never returns, so the code after a failed check can take the checked condition for granted.
[[noreturn]] void Fail(const char* Reason) { throw EInvalidBitmap(Reason); }

// Little-endian reads that refuse to leave the file.
class TByteReader {
public:
    explicit TByteReader(std::span<const std::uint8_t> Bytes)
        : bytes_(Bytes)
    {
    }
    std::size_t Size() const { return bytes_.size(); }
    // Subtracts instead of adding, so a huge Offset plus Length can't wrap round and pass. In a
    // file of 100 bytes, offset 90 allows a length of up to 10.
    bool Holds(std::uint64_t Offset, std::uint64_t Length) const
    {
        return Offset <= bytes_.size() && Length <= bytes_.size() - Offset;
    }
    std::uint8_t U8(std::size_t Offset) const
    {
        Need(Offset, 1);
        return bytes_[Offset];
    }
    std::uint16_t U16(std::size_t Offset) const
    {
        Need(Offset, 2);
        return std::uint16_t(bytes_[Offset] | bytes_[Offset + 1] << 8);
    }
    std::uint32_t U32(std::size_t Offset) const
    {
        Need(Offset, 4);
        // Each byte is widened before the shift; as a plain int, a top byte of 128 or more would
        // be shifted into the sign bit.
        return std::uint32_t(bytes_[Offset]) | std::uint32_t(bytes_[Offset + 1]) << 8
            | std::uint32_t(bytes_[Offset + 2]) << 16 | std::uint32_t(bytes_[Offset + 3]) << 24;
    }
    // Unchecked, unlike the reads above: the caller must first have asked Holds about the whole
    // range it will use.
    const std::uint8_t* At(std::size_t Offset) const { return bytes_.data() + Offset; }

private:
    void Need(std::size_t Offset, std::size_t Length) const
    {
        if (!Holds(Offset, Length))
            Fail("truncated header");
    }
    std::span<const std::uint8_t> bytes_;
};

// One colour channel of a bit-field pixel, scaled so that the channel's
// largest value becomes 255 (a 5-bit white of 31 stays white).
class TChannel {
public:
    TChannel() = default;
    // Splits the mask into a shift and a largest value: 0x7C00 gives shift 10 and maximum 31. A
    // mask of zero means the channel is absent, and Scale then returns 0.
    explicit TChannel(std::uint32_t Mask)
        : mask_(Mask)
    {
        if (Mask == 0)
            return;
        shift_ = std::countr_zero(Mask);
        max_ = Mask >> shift_;
        // A run of ones shares no bit with its successor: 31 & 32 is 0. A mask with a gap does, as
        // 5 & 6 is 4, and is refused.
        if ((max_ & (max_ + 1)) != 0)
            Fail("colour mask bits are not contiguous");
    }
    std::uint8_t Scale(std::uint32_t Pixel) const
    {
        if (mask_ == 0)
            return 0;
        std::uint64_t value = (Pixel & mask_) >> shift_;
        // Adding half the maximum rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The
        // arithmetic is 64-bit because a wide mask's value times 255 doesn't fit in 32 bits.
        return std::uint8_t((value * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint64_t max_ = 1;
};

struct TBgr {
    std::uint8_t Blue, Green, Red;
};

// Width and Height are 64-bit so that negating the lowest 32-bit height, or multiplying the two
// sides, can't overflow.
struct THeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool TopDown = false;
    int BitCount = 0;
    std::uint32_t Compression = BiRgb;
    std::array<std::uint32_t, 3> Masks {}; // red, green, blue
    std::vector<TBgr> Palette;
    std::uint32_t DataOffset = 0;
};

std::vector<TBgr> ReadPalette(const TByteReader& File, std::size_t Offset, std::uint64_t Count, int EntrySize)
{
    // Checked before the vector is allocated and before At, which does no check of its own. A
    // fourth byte in an entry is skipped.
    if (!File.Holds(Offset, Count * EntrySize))
        Fail("truncated palette");
    std::vector<TBgr> palette(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::uint8_t* entry = File.At(Offset + i * EntrySize);
        palette[i] = { entry[0], entry[1], entry[2] };
    }
    return palette;
}

// Reads the fields by header size, then checks that compression, bit count, sizes, palette and
// data offset agree. The decoders don't repeat these checks, so a new format has to be admitted
// here first.
THeader ReadHeader(const TByteReader& File, std::int64_t MaxPixels)
{
    if (File.Size() < FileHeaderSize + CoreHeaderSize)
        Fail("file too small for a bitmap header");
    if (File.U8(0) != 'B' || File.U8(1) != 'M')
        Fail("no BM signature");

    THeader header;
    header.DataOffset = File.U32(10);
    const std::uint32_t infoSize = File.U32(14);
    if (!File.Holds(FileHeaderSize, infoSize))
        Fail("truncated header");

    std::uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    bool os2 = false;
    if (infoSize == CoreHeaderSize) {
        header.Width = File.U16(18);
        header.Height = File.U16(20);
        if (File.U16(22) != 1)
            Fail("plane count is not 1");
        header.BitCount = File.U16(24);
        paletteEntrySize = 3;
    } else if (infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64
        || infoSize == 108 || infoSize == 124) {
        os2 = infoSize == 16 || infoSize == 64;
        header.Width = std::int32_t(File.U32(18));
        header.Height = std::int32_t(File.U32(22));
        if (File.U16(26) != 1)
            Fail("plane count is not 1");
        header.BitCount = File.U16(28);
        // Short headers end before these fields, so the defaults stand: no compression, and a
        // colour count of 0. The count at offset 46 ends 36 bytes into the header.
        if (infoSize >= 20)
            header.Compression = File.U32(30);
        if (infoSize >= 36)
            colorsUsed = File.U32(46);
    } else {
        Fail("unknown header size");
    }

    std::size_t paletteOffset = FileHeaderSize + infoSize;
    // In the OS/2 headers the value 3 doesn't stand for colour masks, so no masks are read for
    // them and the switch below refuses it.
    const bool bitfields = !os2 && (header.Compression == BiBitfields || header.Compression == BiAlphaBitfields);
    if (bitfields) {
        // A Windows 3 header keeps its masks just behind it; later headers hold them.
        std::size_t masksOffset = FileHeaderSize + 40;
        if (infoSize == 40)
            paletteOffset += header.Compression == BiAlphaBitfields ? 16 : 12;
        for (std::size_t i = 0; i < 3; ++i)
            header.Masks[i] = File.U32(masksOffset + 4 * i);
    }

    const int bits = header.BitCount;
    // Ties each compression to the bit counts it can have. DecodeUncompressed has no default case
    // and relies on getting one of the six depths allowed here.
    switch (header.Compression) {
    case BiRgb:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            Fail("unsupported bit count");
        break;
    case BiRle8:
        if (bits != 8)
            Fail("RLE8 needs 8 bits per pixel");
        break;
    case BiRle4:
        if (bits != 4)
            Fail("RLE4 needs 4 bits per pixel");
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        if (os2)
            Fail("unsupported OS/2 compression");
        if (bits != 16 && bits != 32)
            Fail("bit fields need 16 or 32 bits per pixel");
        break;
    default:
        Fail("unsupported compression");
    }
    // Without masks, 16-bit pixels hold five bits for each colour, with the top bit unused.
    if (bits == 16 && !bitfields)
        header.Masks = { 0x7C00, 0x03E0, 0x001F };

    if (header.Width <= 0 || header.Height == 0)
        Fail("empty or negative image size");
    // A negative height marks rows stored top first. From here on Height is positive and TopDown
    // carries the direction.
    if (header.Height < 0) {
        if (header.Compression == BiRle4 || header.Compression == BiRle8)
            Fail("top-down RLE bitmap");
        header.TopDown = true;
        header.Height = -header.Height;
    }
    if (header.Width > MaxImageSide || header.Height > MaxImageSide || header.Width * header.Height > MaxPixels)
        Fail("image too large");

    if (bits <= 8) {
        const std::uint64_t full = std::uint64_t(1) << bits;
        // A count of 0 means the full palette, and a larger one is cut to what the bit depth can
        // address: at 4 bits, 300 becomes 16.
        std::uint64_t count = colorsUsed == 0 ? full : std::min<std::uint64_t>(colorsUsed, full);
        // The 12-byte header has no colour count, so the gap before the pixel data limits the
        // palette. At 4 bits with data at offset 56, (56 - 26) / 3 leaves 10 entries instead of
        // 16.
        if (infoSize == CoreHeaderSize && header.DataOffset > paletteOffset)
            count = std::min<std::uint64_t>(count, (header.DataOffset - paletteOffset) / 3);
        if (count == 0)
            Fail("empty palette");
        header.Palette = ReadPalette(File, paletteOffset, count, paletteEntrySize);
    }
    // Leaves at least one byte of pixel data, so DecodeRle can subtract the offset from the file
    // size without wrapping.
    if (header.DataOffset < FileHeaderSize + infoSize || header.DataOffset >= File.Size())
        Fail("pixel data offset outside the file");
    return header;
}

// Holds references only, so the image and header must outlive it. It may be built before the
// pixels are allocated, but Row needs them in place.
class TPixelWriter {
public:
    TPixelWriter(TDecodedImage& Image, const THeader& Header)
        : image_(Image)
        , header_(Header)
    {
    }
    // File rows run bottom-up unless the header says top-down.
    std::uint8_t* Row(std::int64_t FileRow) const
    {
        // In a bottom-up image of 10 rows, file row 0 lands in row 9.
        std::int64_t y = header_.TopDown ? FileRow : image_.Height - 1 - FileRow;
        return image_.Pixels.data() + std::size_t(y) * image_.Stride;
    }
    static void Put(std::uint8_t* Row, std::int64_t X, TBgr Colour)
    {
        std::uint8_t* p = Row + 3 * X;
        p[0] = Colour.Blue;
        p[1] = Colour.Green;
        p[2] = Colour.Red;
    }
    TBgr PaletteColour(unsigned Index) const
    {
        // Needed for each pixel, because the palette may have fewer entries than the bit depth can
        // address.
        if (Index >= header_.Palette.size())
            Fail("palette index out of range");
        return header_.Palette[Index];
    }

private:
    TDecodedImage& image_;
    const THeader& header_;
};

void DecodeUncompressed(const TByteReader& File, const THeader& Header, TDecodedImage& Image)
{
    const std::uint64_t rowBits = std::uint64_t(Header.Width) * Header.BitCount;
    // File rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32 * 4 =
    // 16 bytes.
    const std::uint64_t fileStride = (rowBits + 31) / 32 * 4;
    // The last row's padding may be missing; its pixels may not.
    const std::uint64_t needed = fileStride * (Header.Height - 1) + (rowBits + 7) / 8;
    // Tested before the allocation, so a short file that claims a large image is refused without
    // taking the memory. It also covers the unchecked At calls below.
    if (!File.Holds(Header.DataOffset, needed))
        Fail("truncated pixel data");

    Image.Pixels.assign(PixelBytes(Image.Stride, std::size_t(Image.Height)), 0);
    TPixelWriter writer(Image, Header);
    const TChannel red(Header.Masks[0]), green(Header.Masks[1]), blue(Header.Masks[2]);
    // Plain 32-bit pixels have no masks, and the channels would scale them all to 0. Their first
    // three bytes are copied instead and the fourth is dropped.
    const bool plain32 = Header.BitCount == 32 && Header.Compression == BiRgb;

    for (std::int64_t row = 0; row < Header.Height; ++row) {
        const std::uint8_t* src = File.At(Header.DataOffset + row * fileStride);
        std::uint8_t* dst = writer.Row(row);
        switch (Header.BitCount) {
        case 1:
        case 4:
        case 8: {
            const int bits = Header.BitCount;
            const unsigned mask = (1u << bits) - 1;
            for (std::int64_t x = 0; x < Header.Width; ++x) {
                const std::uint64_t bit = std::uint64_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4
                // and shifts by 8 - 4 - 4 = 0, giving the low half. Depths of 1, 4 and 8 never
                // straddle a byte.
                const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & mask;
                TPixelWriter::Put(dst, x, writer.PaletteColour(index));
            }
            break;
        }
        case 16:
            for (std::int64_t x = 0; x < Header.Width; ++x) {
                const std::uint32_t pixel = src[2 * x] | src[2 * x + 1] << 8;
                TPixelWriter::Put(dst, x, { blue.Scale(pixel), green.Scale(pixel), red.Scale(pixel) });
            }
            break;
        case 24:
            // The file's byte order is already blue, green, red, so the row is copied whole,
            // without its padding.
            std::copy_n(src, 3 * Header.Width, dst);
            break;
        case 32:
            for (std::int64_t x = 0; x < Header.Width; ++x) {
                const std::uint8_t* p = src + 4 * x;
                if (plain32) {
                    TPixelWriter::Put(dst, x, { p[0], p[1], p[2] });
                } else {
                    const std::uint32_t pixel = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8
                        | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                    TPixelWriter::Put(dst, x, { blue.Scale(pixel), green.Scale(pixel), red.Scale(pixel) });
                }
            }
            break;
        }
    }
}

// Walks the data two bytes at a time, with pos in the file and x, y in file rows. A nonzero first
// byte is a run; after a zero, the second byte is an end of line (0), an end of bitmap (1), a
// delta (2) or a count of literal pixels.
void DecodeRle(const TByteReader& File, const THeader& Header, TDecodedImage& Image)
{
    const bool rle4 = Header.Compression == BiRle4;
    // Runs cover at most 127.5 pixels a byte; only ends of line and deltas
    // skip more. An image larger than 2048 pixels for each byte of its data
    // (a blank 2048-pixel row per two bytes) is refused before its pixels
    // are allocated, so a tiny file cannot make us fill gigabytes.
    const std::uint64_t dataBytes = File.Size() - Header.DataOffset;
    // With 10 bytes of data the limit is 12 * 2048 = 24576 pixels.
    if (std::uint64_t(Header.Width * Header.Height) > (dataBytes + 2) * 2048)
        Fail("RLE image too large for its data");

    TPixelWriter writer(Image, Header);
    // Pixels the data skips over show the first palette colour.
    const TBgr background = writer.PaletteColour(0);
    Image.Pixels.assign(PixelBytes(Image.Stride, std::size_t(Image.Height)), 0);
    for (std::int64_t row = 0; row < Header.Height; ++row)
        for (std::int64_t x = 0; x < Header.Width; ++x)
            TPixelWriter::Put(writer.Row(row), x, background);

    std::size_t pos = Header.DataOffset;
    std::int64_t x = 0, y = 0;
    // Called before a run's first pixel is written. Ends of line and deltas may leave x or y just
    // past the edge, and this is what stops a run from starting there. Runs don't wrap to the next
    // row.
    auto checkRun = [&](std::int64_t Count) {
        if (y >= Header.Height || x + Count > Header.Width)
            Fail("RLE run leaves the image");
    };
    for (;;) {
        if (!File.Holds(pos, 2)) {
            if (pos == File.Size() && y >= Header.Height)
                return; // ended with an end of line instead of an end of bitmap
            Fail("truncated RLE data");
        }
        const unsigned count = File.U8(pos), value = File.U8(pos + 1);
        pos += 2;
        if (count > 0) {
            checkRun(count);
            std::uint8_t* dst = writer.Row(y);
            for (unsigned i = 0; i < count; ++i, ++x) {
                // A 4-bit run alternates the two halves of its byte: count 3 with value 0x12 gives
                // 1, 2, 1.
                const unsigned index = rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value;
                TPixelWriter::Put(dst, x, writer.PaletteColour(index));
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!File.Holds(pos, 2))
                Fail("truncated RLE data");
            // A delta only moves forward: right by the first byte and on by the second in file
            // rows. The pixels passed over keep the background.
            x += File.U8(pos);
            y += File.U8(pos + 1);
            pos += 2;
            if (x > Header.Width || y > Header.Height)
                Fail("RLE delta leaves the image");
        } else {
            const unsigned pixels = value;
            // Five 4-bit pixels need 3 bytes and take up 4. The padding must be in the file too,
            // as pos moves past it.
            std::size_t bytes = rle4 ? (pixels + 1) / 2 : pixels;
            bytes += bytes & 1; // absolute runs are padded to 16 bits
            if (!File.Holds(pos, bytes))
                Fail("truncated RLE data");
            checkRun(pixels);
            std::uint8_t* dst = writer.Row(y);
            for (unsigned i = 0; i < pixels; ++i, ++x) {
                const std::uint8_t byte = File.U8(pos + (rle4 ? i / 2 : i));
                const unsigned index = rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte;
                TPixelWriter::Put(dst, x, writer.PaletteColour(index));
            }
            pos += bytes;
        }
    }
}

} // namespace

// MaxPixels bounds the area the header may claim, on top of the limit for each side. Stride has to
// be set before decoding, since both decoders size and address their rows by it.
TDecodedImage DecodeBmp(std::span<const std::uint8_t> Bytes, std::int64_t MaxPixels)
{
    const TByteReader file(Bytes);
    const THeader header = ReadHeader(file, MaxPixels);

    TDecodedImage image;
    image.Width = int(header.Width);
    image.Height = int(header.Height);
    image.Stride = RowStride24(image.Width);
    if (header.Compression == BiRle4 || header.Compression == BiRle8)
        DecodeRle(file, header, image);
    else
        DecodeUncompressed(file, header, image);
    return image;
}
