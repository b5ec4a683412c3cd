/*
 * Turns a plain description of a sprite file into the bytes of an Aseprite file, for tests to feed
 * to a reader. BuildAseprite works from the inside out: each chunk goes into its frame's buffer,
 * each frame into the body, and the file header is written last, because every header states a
 * size or a count known only once its contents exist. Values are written much as given, without
 * checking that they agree, so a test can describe a malformed file too. CompressedRepeat makes
 * zlib data for very large cels without holding their pixels.
 */
#include "AsepriteFile.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Appends to Bytes and never goes back, with the low byte of each number first, as the format has
// it. A size must therefore be known before it is written, which is why nested parts get writers
// of their own.
class TWriter {
public:
    std::vector<std::uint8_t> Bytes;
    // Keeps only the low 8 bits, so 256 is written as 0.
    void Byte(int V) { Bytes.push_back(std::uint8_t(V)); }
    void Word(int V)
    {
        Byte(V & 0xFF);
        Byte((V >> 8) & 0xFF);
    }
    // Low word first: 0x12345678 becomes the bytes 78 56 34 12.
    void Dword(std::uint32_t V)
    {
        Word(int(V & 0xFFFF));
        Word(int(V >> 16));
    }
    void Zeros(int N) { Bytes.insert(Bytes.end(), std::size_t(N), 0); }
    // A 16-bit length and then the bytes, with no zero at the end. S must be at most 65535 bytes
    // long for the length to hold it.
    void String(const std::string& S)
    {
        Word(int(S.size()));
        Bytes.insert(Bytes.end(), S.begin(), S.end());
    }
    void Append(const std::vector<std::uint8_t>& More) { Bytes.insert(Bytes.end(), More.begin(), More.end()); }
};

std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& Raw)
{
    // The buffer starts at the largest size zlib may need. compress then sets size to what it
    // used, and the rest is cut off below.
    uLongf size = compressBound(uLong(Raw.size()));
    std::vector<std::uint8_t> out(size);
    if (compress(out.data(), &size, Raw.data(), uLong(Raw.size())) != Z_OK)
        throw std::runtime_error("zlib could not compress a test cel");
    out.resize(size);
    return out;
}

void Chunk(TWriter& Frame, int Type, const TWriter& Data)
{
    // A chunk's size counts its own header, 4 bytes of size and 2 of type: 10 bytes of data are
    // announced as 16.
    Frame.Dword(std::uint32_t(Data.Bytes.size() + 6));
    Frame.Word(Type);
    Frame.Append(Data.Bytes);
}

} // namespace

std::vector<std::uint8_t> BuildAseprite(const TAseFile& File)
{
    TWriter frames;
    for (std::size_t f = 0; f < File.Frames.size(); ++f) {
        TWriter chunks;
        int count = 0;
        // Frame 0 takes File.Palette. A later frame gets a palette chunk only if it has an entry
        // here, and an entry for frame 0 would be ignored.
        const auto later = File.LaterPalettes.find(int(f));
        const std::vector<std::uint32_t> colours
            = f == 0 ? File.Palette : later != File.LaterPalettes.end() ? later->second : std::vector<std::uint32_t> {};
        if (!colours.empty() && File.OldPalette) {
            TWriter palette;
            palette.Word(1);
            palette.Byte(0);
            // One byte holds the count, and a full palette of 256 colours is written as 0, which
            // is how the old chunk states 256. The old chunk has no alpha, so that is dropped.
            palette.Byte(int(colours.size() & 0xFF));
            for (std::uint32_t argb : colours) {
                palette.Byte(int(argb >> 16 & 0xFF));
                palette.Byte(int(argb >> 8 & 0xFF));
                palette.Byte(int(argb & 0xFF));
            }
            Chunk(chunks, 0x0011, palette);
            ++count;
        } else if (!colours.empty()) {
            TWriter palette;
            palette.Dword(std::uint32_t(colours.size()));
            palette.Dword(0);
            // The range of changed entries is inclusive, so its end is the size less one. The list
            // is not empty here, so this cannot wrap round.
            palette.Dword(std::uint32_t(colours.size() - 1));
            palette.Zeros(8);
            for (std::uint32_t argb : colours) {
                palette.Word(0);
                palette.Byte(int(argb >> 16 & 0xFF));
                palette.Byte(int(argb >> 8 & 0xFF));
                palette.Byte(int(argb & 0xFF));
                // Alpha is the top byte of the number but the last in the file: 0x80FF0000 is
                // written as FF 00 00 80.
                palette.Byte(int(argb >> 24));
            }
            Chunk(chunks, 0x2019, palette);
            ++count;
        }
        // Layers, tags and slices describe the whole sprite and are written once, in the first
        // frame. The layers come before any cel, as a cel names its layer by its place in this
        // order.
        if (f == 0) {
            for (const TAseLayer& layer : File.Layers) {
                TWriter data;
                data.Word(layer.Flags);
                data.Word(layer.Type);
                data.Word(layer.Level);
                data.Word(0);
                data.Word(0);
                data.Word(layer.Blend);
                data.Byte(layer.Opacity);
                data.Zeros(3);
                data.String(layer.Name);
                // Only a tilemap layer has this extra field, the index of its tileset.
                if (layer.Type == 2)
                    data.Dword(0);
                Chunk(chunks, 0x2004, data);
                ++count;
            }
            if (!File.Tags.empty()) {
                TWriter tags;
                tags.Word(int(File.Tags.size()));
                tags.Zeros(8);
                for (const TAseTag& tag : File.Tags) {
                    tags.Word(tag.From);
                    tags.Word(tag.To);
                    tags.Byte(tag.Direction);
                    tags.Word(tag.Repeat);
                    tags.Zeros(6 + 4);
                    tags.String(tag.Name);
                }
                Chunk(chunks, 0x2018, tags);
                ++count;
            }
            for (const TAseSlice& slice : File.Slices) {
                TWriter data;
                // A KeyCount of 0xFFFFFFFF stands for the true number of keys. With another value
                // the header can promise more or fewer keys than follow.
                data.Dword(slice.KeyCount != 0xFFFFFFFF ? slice.KeyCount : std::uint32_t(slice.Keys.size()));
                // These flags tell a reader which optional fields each key has, so they must agree
                // with the two conditions in the loop below.
                data.Dword((slice.NineSlice ? 1 : 0) | (slice.Pivot ? 2 : 0));
                data.Dword(0);
                data.String(slice.Name);
                for (const TAseSliceKey& key : slice.Keys) {
                    data.Dword(key.Frame);
                    data.Dword(std::uint32_t(key.X));
                    data.Dword(std::uint32_t(key.Y));
                    data.Dword(key.Width);
                    data.Dword(key.Height);
                    if (slice.NineSlice) {
                        data.Dword(std::uint32_t(key.CentreX));
                        data.Dword(std::uint32_t(key.CentreY));
                        data.Dword(key.CentreWidth);
                        data.Dword(key.CentreHeight);
                    }
                    if (slice.Pivot) {
                        data.Dword(std::uint32_t(key.PivotX));
                        data.Dword(std::uint32_t(key.PivotY));
                    }
                }
                Chunk(chunks, 0x2022, data);
                ++count;
                // User data belongs to the chunk just before it, so it has to follow its slice
                // directly, and a slice with neither text nor colour gets none.
                if (slice.Text.empty() && slice.Colour == 0)
                    continue;
                TWriter user;
                user.Dword((slice.Text.empty() ? 0 : 1) | (slice.Colour ? 2 : 0));
                if (!slice.Text.empty())
                    user.String(slice.Text);
                if (slice.Colour)
                    for (int shift : { 24, 16, 8, 0 })
                        user.Byte(int(slice.Colour >> shift) & 0xFF);
                Chunk(chunks, 0x2020, user);
                ++count;
            }
        }
        for (const TAseCel& cel : File.Frames[f].Cels) {
            TWriter data;
            data.Word(cel.Layer);
            // Positions may be negative: -3 is written as 0xFFFD, its 16-bit two's complement.
            data.Word(cel.X & 0xFFFF);
            data.Word(cel.Y & 0xFFFF);
            data.Byte(cel.Opacity);
            data.Word(cel.Type);
            data.Word(0);
            data.Zeros(5);
            // A linked cel holds only the number of the frame whose cel it shares, with no size or
            // pixels.
            if (cel.Type == 1) {
                data.Word(cel.LinkedFrame);
            } else {
                data.Word(cel.Width);
                data.Word(cel.Height);
                // Data, when given, is written as it stands, which lets a test supply a damaged or
                // ready-made stream. Otherwise type 2 is compressed and the other types are
                // written raw.
                data.Append(!cel.Data.empty() ? cel.Data : cel.Type == 2 ? Compressed(cel.Pixels) : cel.Pixels);
            }
            Chunk(chunks, 0x2005, data);
            ++count;
        }
        // The 16 bytes are the frame's own header, counted in its size: 4 + 2 + 2 + 2 + 2 + 4.
        frames.Dword(std::uint32_t(chunks.Bytes.size() + 16));
        frames.Word(0xF1FA);
        frames.Word(count);
        frames.Word(File.Frames[f].DurationMs);
        frames.Zeros(2);
        // The chunk count again in 32 bits, after the older 16-bit field above.
        frames.Dword(std::uint32_t(count));
        frames.Append(chunks.Bytes);
    }
    TWriter file;
    file.Dword(std::uint32_t(frames.Bytes.size() + 128));
    file.Word(0xA5E0);
    file.Word(int(File.Frames.size()));
    file.Word(File.Width);
    file.Word(File.Height);
    file.Word(File.Depth);
    file.Dword((File.LayerOpacityValid ? 1 : 0) | (File.GroupOpacityValid ? 2 : 0));
    file.Word(100);
    file.Zeros(8);
    file.Byte(File.TransparentIndex);
    file.Zeros(3);
    file.Word(int(File.Palette.size()));
    file.Byte(1);
    file.Byte(1);
    // The fields so far fill 36 bytes, and the header must be 128 long, the number already added
    // to the file size.
    file.Zeros(128 - 36);
    file.Append(frames.Bytes);
    return file.Bytes;
}

// Compresses Count copies of Pixel piece by piece, so memory is needed only for one piece and the
// output. With a Count of 0 the loop does not run and the result is empty.
std::vector<std::uint8_t> CompressedRepeat(const std::vector<std::uint8_t>& Pixel, std::size_t Count)
{
    z_stream z {};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not start");
    std::vector<std::uint8_t> piece;
    for (std::size_t i = 0; i < 4096; ++i)
        piece.insert(piece.end(), Pixel.begin(), Pixel.end());
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::size_t left = Count; left > 0 || z.avail_in > 0;) {
        // A Count of 10000 goes in as 4096, 4096 and 1808 pixels, each time from the start of the
        // same piece.
        const std::size_t n = std::min<std::size_t>(left, 4096);
        left -= n;
        z.next_in = piece.data();
        z.avail_in = uInt(n * Pixel.size());
        // The stream is ended together with the last piece. Ending it sooner would leave no way to
        // add the rest.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        // A full output buffer means that deflate may have more to give, so it is called again
        // until it leaves room. When finishing, it must also report the end of the stream, or the
        // data would be cut short.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            result = deflate(&z, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    return out;
}
