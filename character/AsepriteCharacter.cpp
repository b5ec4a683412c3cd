#include "AsepriteCharacter.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& What) { throw EDamagedCharacter(What); }

// Little-endian fields, never past the end of the span they read.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> Bytes)
        : bytes_(Bytes)
    {
    }
    std::size_t Left() const { return bytes_.size() - at_; }
    std::size_t At() const { return at_; }
    void Skip(std::size_t N)
    {
        Need(N);
        at_ += N;
    }
    std::uint8_t Byte()
    {
        Need(1);
        return bytes_[at_++];
    }
    std::uint16_t Word()
    {
        Need(2);
        const auto v = std::uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    std::int16_t Short() { return std::int16_t(Word()); }
    std::uint32_t Dword()
    {
        const std::uint32_t low = Word();
        return low | std::uint32_t(Word()) << 16;
    }
    std::string String()
    {
        const std::size_t n = Word();
        Need(n);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::span<const std::uint8_t> Bytes(std::size_t N)
    {
        Need(N);
        const auto s = bytes_.subspan(at_, N);
        at_ += N;
        return s;
    }
    std::span<const std::uint8_t> Rest() { return Bytes(Left()); }

private:
    void Need(std::size_t N) const
    {
        if (N > Left())
            Fail("the file ends in the middle of its data");
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

using TRgba = std::array<std::uint8_t, 4>;

struct TLayer {
    std::string Name;
    int Flags = 0, Type = 0, Level = 0, Blend = 0, Opacity = 255;
    bool Shown = true; // visible, and so is every group above it
};

struct TCel {
    int X = 0, Y = 0, Opacity = 255, ZIndex = 0;
    int Width = 0, Height = 0;
    std::vector<TRgba> Pixels; // straight alpha, row by row
};

constexpr std::uint16_t FileMagic = 0xA5E0, FrameMagic = 0xF1FA;
enum : int { LayerVisible = 1, LayerBackground = 8, LayerReference = 64 };
enum : int { LayerImage = 0, LayerGroup = 1, LayerTilemap = 2 };

class TAsepriteFile {
public:
    TAsepriteFile(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
        : file_(File)
        , maxPixels_(MaxPixels)
    {
    }
    TCharacter Read();

private:
    void ReadHeader(TReader& In);
    void ReadFrame(TReader& In, int Frame);
    void ReadLayer(TReader& In);
    void ReadCel(TReader& In, int Frame);
    void ReadPalette(TReader& In);
    void ReadOldPalette(TReader& In);
    void ReadTags(TReader& In);
    std::vector<TRgba> ReadPixels(std::span<const std::uint8_t> Data, int Width, int Height, bool Compressed, int Layer);
    TDecodedImage Compose(int Frame) const;

    std::span<const std::uint8_t> file_;
    std::int64_t maxPixels_;
    int frames_ = 0, width_ = 0, height_ = 0, depth_ = 0, speed_ = 0, transparentIndex_ = 0;
    bool layerOpacityValid_ = false, newPalette_ = false;
    std::array<TRgba, 256> palette_ {};
    std::vector<TLayer> layers_;
    std::vector<std::map<int, TCel>> cels_; // by frame, by layer
    TCharacter character_;
};

void TAsepriteFile::ReadHeader(TReader& In)
{
    In.Dword(); // the file's size: a reader takes the frames it finds
    if (In.Word() != FileMagic)
        Fail("not an Aseprite file");
    frames_ = In.Word();
    width_ = In.Word();
    height_ = In.Word();
    depth_ = In.Word();
    layerOpacityValid_ = (In.Dword() & 1) != 0;
    speed_ = In.Word();
    In.Skip(8);
    transparentIndex_ = In.Byte();
    In.Skip(128 - 29);
    if (depth_ != 32 && depth_ != 16 && depth_ != 8)
        Fail("a colour depth of " + std::to_string(depth_) + " bits (32, 16 or 8 are read)");
    if (frames_ == 0)
        Fail("no frames");
    CheckFrameSize(width_, height_, maxPixels_);
    CheckFramesFit(frames_, width_, height_, maxPixels_);
}

void TAsepriteFile::ReadLayer(TReader& In)
{
    TLayer layer;
    layer.Flags = In.Word();
    layer.Type = In.Word();
    layer.Level = In.Word();
    In.Skip(4);
    layer.Blend = In.Word();
    layer.Opacity = In.Byte();
    In.Skip(3);
    layer.Name = In.String();
    if (layer.Type == LayerTilemap)
        Fail("layer \"" + PrintableText(layer.Name) + "\" is a tilemap, which is not read; convert it to a normal layer");
    if (layer.Type != LayerImage && layer.Type != LayerGroup)
        Fail("layer \"" + PrintableText(layer.Name) + "\" is of an unknown type");
    if (!layerOpacityValid_)
        layer.Opacity = 255;
    // The group a layer belongs to is the last layer before it one level up.
    layer.Shown = (layer.Flags & LayerVisible) && !(layer.Flags & LayerReference);
    if (layer.Level > 0) {
        const auto parent = std::find_if(layers_.rbegin(), layers_.rend(),
            [&](const TLayer& Earlier) { return Earlier.Level == layer.Level - 1; });
        if (parent == layers_.rend() || parent->Type != LayerGroup)
            Fail("layer \"" + PrintableText(layer.Name) + "\" stands in no group");
        layer.Shown = layer.Shown && parent->Shown;
    }
    layers_.push_back(std::move(layer));
}

std::vector<TRgba> TAsepriteFile::ReadPixels(
    std::span<const std::uint8_t> Data, int Width, int Height, bool Compressed, int Layer)
{
    if (std::int64_t(Width) * Height > maxPixels_ || Width > MaxImageSide || Height > MaxImageSide)
        Fail("a cel larger than an image may be");
    const std::size_t bytesPerPixel = std::size_t(depth_ / 8);
    const std::size_t size = std::size_t(Width) * std::size_t(Height) * bytesPerPixel;
    std::vector<std::uint8_t> raw;
    if (Compressed) {
        raw.resize(size);
        z_stream z {};
        if (inflateInit(&z) != Z_OK)
            Fail("zlib cannot start");
        z.next_in = const_cast<Bytef*>(Data.data());
        z.avail_in = uInt(std::min<std::size_t>(Data.size(), UINT32_MAX));
        z.next_out = raw.data();
        z.avail_out = uInt(size);
        int result = size ? inflate(&z, Z_FINISH) : Z_STREAM_END;
        const bool whole = result == Z_STREAM_END || (result == Z_BUF_ERROR && z.avail_out == 0 && size > 0);
        const std::size_t got = size - z.avail_out;
        inflateEnd(&z);
        if (!whole || got != size)
            Fail("a cel's compressed pixels are damaged");
    } else {
        if (Data.size() < size)
            Fail("a cel's pixels are cut short");
        raw.assign(Data.begin(), Data.begin() + std::ptrdiff_t(size));
    }
    const bool background = (layers_[std::size_t(Layer)].Flags & LayerBackground) != 0;
    std::vector<TRgba> pixels(std::size_t(Width) * std::size_t(Height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = raw.data() + i * bytesPerPixel;
        if (depth_ == 32)
            pixels[i] = { p[0], p[1], p[2], p[3] };
        else if (depth_ == 16)
            pixels[i] = { p[0], p[0], p[0], p[1] };
        else if (p[0] == transparentIndex_ && !background)
            pixels[i] = { 0, 0, 0, 0 };
        else
            pixels[i] = palette_[p[0]];
    }
    return pixels;
}

void TAsepriteFile::ReadCel(TReader& In, int Frame)
{
    const int layer = In.Word();
    if (layer >= int(layers_.size()))
        Fail("a cel of frame " + std::to_string(Frame) + " names a layer that is not there");
    TCel cel;
    cel.X = In.Short();
    cel.Y = In.Short();
    cel.Opacity = In.Byte();
    const int type = In.Word();
    cel.ZIndex = In.Short();
    In.Skip(5);
    switch (type) {
    case 0:
    case 2: {
        cel.Width = In.Word();
        cel.Height = In.Word();
        cel.Pixels = ReadPixels(In.Rest(), cel.Width, cel.Height, type == 2, layer);
        break;
    }
    case 1: {
        const int linked = In.Word();
        const auto found = linked < Frame ? cels_[std::size_t(linked)].find(layer) : cels_[0].end();
        if (linked >= Frame || found == cels_[std::size_t(linked)].end())
            Fail("a linked cel of frame " + std::to_string(Frame) + " links to no cel");
        cel = found->second;
        break;
    }
    case 3:
        Fail("layer \"" + PrintableText(layers_[std::size_t(layer)].Name)
            + "\" holds a tilemap, which is not read; convert it to a normal layer");
    default:
        Fail("a cel of an unknown type");
    }
    cels_[std::size_t(Frame)][layer] = std::move(cel);
}

void TAsepriteFile::ReadPalette(TReader& In)
{
    In.Dword();
    const std::uint32_t first = In.Dword(), last = In.Dword();
    In.Skip(8);
    if (first > last || last > 255)
        Fail("a palette beyond 256 colours");
    for (std::uint32_t i = first; i <= last; ++i) {
        const int flags = In.Word();
        palette_[i] = { In.Byte(), In.Byte(), In.Byte(), In.Byte() };
        if (flags & 1)
            In.String();
    }
    newPalette_ = true;
}

void TAsepriteFile::ReadOldPalette(TReader& In)
{
    if (newPalette_)
        return;
    const int packets = In.Word();
    int index = 0;
    for (int p = 0; p < packets; ++p) {
        index += In.Byte();
        int count = In.Byte();
        if (count == 0)
            count = 256;
        for (int i = 0; i < count; ++i, ++index) {
            const std::uint8_t r = In.Byte(), g = In.Byte(), b = In.Byte();
            if (index < 256)
                palette_[std::size_t(index)] = { r, g, b, 255 };
        }
    }
}

void TAsepriteFile::ReadTags(TReader& In)
{
    const int count = In.Word();
    In.Skip(8);
    for (int i = 0; i < count; ++i) {
        TFrameTag tag;
        tag.From = In.Word();
        tag.To = In.Word();
        const int direction = In.Byte();
        In.Skip(2 + 6 + 4);
        tag.Name = In.String();
        if (tag.From > tag.To || tag.To >= frames_)
            Fail("tag \"" + PrintableText(tag.Name) + "\" spans frames that are not there");
        if (direction > 3)
            Fail("tag \"" + PrintableText(tag.Name) + "\" has an unknown direction");
        tag.Direction = TLoopDirection(direction);
        character_.Tags.push_back(std::move(tag));
    }
}

void TAsepriteFile::ReadFrame(TReader& In, int Frame)
{
    const std::uint32_t bytes = In.Dword();
    if (In.Word() != FrameMagic || bytes < 16)
        Fail("frame " + std::to_string(Frame) + " is damaged");
    if (bytes - 6 > In.Left())
        Fail("the file ends in frame " + std::to_string(Frame));
    TReader frame(In.Bytes(bytes - 6));
    const int oldChunks = frame.Word();
    const int duration = frame.Word();
    frame.Skip(2);
    const std::uint32_t newChunks = frame.Dword();
    const std::uint32_t chunks = newChunks ? newChunks : std::uint32_t(oldChunks);
    character_.DurationsMs.push_back(duration ? duration : speed_ ? speed_ : 100);
    for (std::uint32_t c = 0; c < chunks && frame.Left() > 0; ++c) {
        const std::uint32_t size = frame.Dword();
        if (size < 6 || size - 4 > frame.Left())
            Fail("a chunk of frame " + std::to_string(Frame) + " is damaged");
        const int type = frame.Word();
        TReader chunk(frame.Bytes(size - 6));
        switch (type) {
        case 0x2004:
            ReadLayer(chunk);
            break;
        case 0x2005:
            ReadCel(chunk, Frame);
            break;
        case 0x2019:
            ReadPalette(chunk);
            break;
        case 0x0004:
            ReadOldPalette(chunk);
            break;
        case 0x2018:
            ReadTags(chunk);
            break;
        default:
            break; // user data, slices, colour profiles and the like change no pixel
        }
    }
}

// Straight-alpha "over": Source weighed by Opacity onto Backdrop.
void BlendNormal(TRgba& Backdrop, const TRgba& Source, int Opacity)
{
    const int sa = (Source[3] * Opacity + 127) / 255;
    if (sa == 0)
        return;
    const int ba = Backdrop[3];
    const int ra = sa + ba - (ba * sa + 127) / 255;
    for (int c = 0; c < 3; ++c) {
        const int mixed = Source[std::size_t(c)] * sa * 255 + Backdrop[std::size_t(c)] * ba * (255 - sa);
        Backdrop[std::size_t(c)] = std::uint8_t((mixed + ra * 255 / 2) / (ra * 255));
    }
    Backdrop[3] = std::uint8_t(ra);
}

TDecodedImage TAsepriteFile::Compose(int Frame) const
{
    std::vector<TRgba> canvas(std::size_t(width_) * std::size_t(height_), TRgba { 0, 0, 0, 0 });
    // Bottom to top; a cel's z-index moves it among the layers.
    std::vector<std::pair<int, int>> order; // layer, z-index
    for (const auto& [layer, cel] : cels_[std::size_t(Frame)])
        order.emplace_back(layer, cel.ZIndex);
    std::sort(order.begin(), order.end(), [](const auto& A, const auto& B) {
        return std::pair(A.first + A.second, A.second) < std::pair(B.first + B.second, B.second);
    });
    for (const auto& [layerIndex, z] : order) {
        const TLayer& layer = layers_[std::size_t(layerIndex)];
        if (!layer.Shown || layer.Type != LayerImage)
            continue;
        const TCel& cel = cels_[std::size_t(Frame)].at(layerIndex);
        const int opacity = (cel.Opacity * layer.Opacity + 127) / 255;
        for (int y = std::max(0, -cel.Y); y < cel.Height && cel.Y + y < height_; ++y)
            for (int x = std::max(0, -cel.X); x < cel.Width && cel.X + x < width_; ++x)
                BlendNormal(canvas[std::size_t(cel.Y + y) * std::size_t(width_) + std::size_t(cel.X + x)],
                    cel.Pixels[std::size_t(y) * std::size_t(cel.Width) + std::size_t(x)], opacity);
    }
    TDecodedImage image = BlankFrame(width_, height_);
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = image.Pixels.data() + std::size_t(y) * image.Stride;
        for (int x = 0; x < width_; ++x) {
            const TRgba& p = canvas[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
            if (p[3] < 128)
                continue;
            row[3 * x] = p[2];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[0];
        }
    }
    return image;
}

TCharacter TAsepriteFile::Read()
{
    TReader in(file_);
    ReadHeader(in);
    cels_.resize(std::size_t(frames_));
    for (int frame = 0; frame < frames_; ++frame)
        ReadFrame(in, frame);
    character_.Width = width_;
    character_.Height = height_;
    for (int frame = 0; frame < frames_; ++frame)
        character_.Frames.push_back(Compose(frame));
    for (const TLayer& layer : layers_)
        if (layer.Shown && layer.Type == LayerImage && layer.Blend != 0)
            character_.Notes.push_back(
                "layer \"" + PrintableText(layer.Name) + "\" blends otherwise than normally; it is composed as normal");
    return std::move(character_);
}

} // namespace

bool HasAsepriteSignature(std::span<const std::uint8_t> File)
{
    return File.size() >= 6 && File[4] == (FileMagic & 0xFF) && File[5] == (FileMagic >> 8);
}

TCharacter DecodeAsepriteCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
{
    return TAsepriteFile(File, MaxPixels).Read();
}
