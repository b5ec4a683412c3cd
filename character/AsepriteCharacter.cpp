/*
 * Turns the bytes of an Aseprite file into a TCharacter: one 24-bit image for each frame, with
 * durations, tags, slices and notes. Read takes the header and then the frames in file order, and
 * each chunk adds to state that later chunks lean on: a cel names a layer already read, and a
 * linked cel an earlier frame. Only after the last frame is each frame planned as a list of
 * drawing steps, and the work of all plans is held against the pixel limit. Then Compose runs each
 * plan with the cels, layers and palettes gathered before. Damage found on the way ends the
 * reading by an exception, so no partial character is returned.
 */
#include "AsepriteCharacter.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"
#include "NestingLimit.h"
#include "ReadInterruption.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// It does not return, so the code after a check may rely on what the check asked for.
[[noreturn]] void Fail(const std::string& What) { throw EDamagedCharacter(What); }

// Little-endian fields, never past the end of the span they read.
class TReader {
public:
    // The reader keeps a view of the bytes, not a copy: they must outlive it.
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
        // The low word is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first.
        const std::uint32_t low = Word();
        return low | std::uint32_t(Word()) << 16;
    }
    std::string String()
    {
        // A string is a 16-bit length and then that many bytes, with no terminator.
        const std::size_t n = Word();
        Need(n);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::span<const std::uint8_t> Bytes(std::size_t N)
    {
        // The result points into the same memory as the reader, so it is valid no longer than the
        // file's bytes are.
        Need(N);
        const auto s = bytes_.subspan(at_, N);
        at_ += N;
        return s;
    }
    std::span<const std::uint8_t> Rest() { return Bytes(Left()); }

private:
    void Need(std::size_t N) const
    {
        // Compared with what is left, not as at_ + N, which could wrap. As at_ moves only after
        // this check, it never passes the end and Left() never wraps below zero.
        if (N > Left())
            Fail("the file ends in the middle of its data");
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

using TRgba = std::array<std::uint8_t, 4>;
using TPalette = std::array<TRgba, 256>;

struct TLayer {
    std::string Name;
    // Level is 0 at the top of the file and one more for each group around the layer.
    int Flags = 0, Type = 0, Level = 0, Blend = 0, Opacity = 255;
    bool Shown = true; // visible, and so is every group above it
};

// What of a cel lies on the canvas, in the file's colour depth: a cel's
// pixels outside the canvas are never kept. Linked cels share them.
struct TCelPixels {
    // A cel that lies wholly off the canvas keeps these zeros, so its box is empty and the
    // planning leaves it out.
    int Left = 0, Top = 0, Width = 0, Height = 0; // on the canvas
    std::vector<std::uint8_t> Bytes; // row by row, Width pixels a row
};

struct TCel {
    int Opacity = 255, ZIndex = 0;
    // Never null in a cel that ReadCel has stored, which is why planning and drawing dereference
    // it without a test.
    std::shared_ptr<const TCelPixels> Pixels;
};

// A rectangle of the canvas, Right and Bottom excluded; empty when either
// side is 0.
struct TBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    // Widened before the product: sides of 50000 by 50000 make 2,500,000,000, past a 32-bit int.
    std::int64_t Area() const { return Empty() ? 0 : std::int64_t(Right - Left) * (Bottom - Top); }
    void Add(const TBox& Other)
    {
        // An empty box must not take part in the minimum: its zero corner would stretch a box that
        // starts at 10, 10 back to 0, 0. For the same reason an empty box takes over Other whole
        // below.
        if (Other.Empty())
            return;
        if (Empty()) {
            *this = Other;
            return;
        }
        Left = std::min(Left, Other.Left);
        Top = std::min(Top, Other.Top);
        Right = std::max(Right, Other.Right);
        Bottom = std::max(Bottom, Other.Bottom);
    }
};

// What composing a frame takes, in order: each visible cel drawn onto the
// group it stands in, and each group that shows anything composed apart
// over just what its cels cover, then laid on with its opacity. Composing
// runs the list with a stack of group areas, without recursion.
struct TComposeStep {
    // A group's start and end carry the same Layer and Box and enclose the steps of everything
    // inside the group. Its opacity is applied at the end step.
    enum class TKind { Cel, GroupStart, GroupEnd } Kind;
    int Layer = 0, Opacity = 255;
    TBox Box;
};
struct TPlan {
    std::vector<TComposeStep> Steps;
    TBox Box; // what the frame's cels cover
    std::int64_t Work = 0; // pixels drawn and blended
};

// An area of straight-alpha pixels over Box of the canvas.
struct TRgbaArea {
    TBox Box;
    std::vector<TRgba> Pixels;
    // Y is a row of the canvas, not of the area. The pointer stands at column Box.Left, so the
    // pixel at canvas column x is Row(Y)[x - Box.Left].
    TRgba* Row(int Y) { return Pixels.data() + std::size_t(Y - Box.Top) * std::size_t(Box.Right - Box.Left); }
};

constexpr std::uint16_t FileMagic = 0xA5E0, FrameMagic = 0xF1FA;
enum : int { LayerVisible = 1, LayerBackground = 8, LayerReference = 64 };
enum : int { LayerImage = 0, LayerGroup = 1, LayerTilemap = 2 };
// Bits of the header's flags that tell whether the opacity stored with a layer, or with a group,
// is to be used.
enum : std::uint32_t { LayerOpacityValid = 1, GroupOpacityValid = 2 };

// Six-bit palette values, as the old palette chunk holds them, to eight.
std::uint8_t Scale6To8(std::uint8_t V)
{
    // The top two bits are repeated at the bottom so that the range is filled: 63 gives 252 | 3 =
    // 255, 32 gives 128 | 2 = 130, and 0 stays 0. Values above 63 count as 63.
    const int v = std::min<int>(V, 63);
    return std::uint8_t(v << 2 | v >> 4);
}

// A stream of a compressed cel's rows, inflated one row at a time.
class TInflatedRows {
public:
    explicit TInflatedRows(std::span<const std::uint8_t> Data)
    {
        if (inflateInit(&z_) != Z_OK)
            Fail("zlib cannot start");
        // zlib reads straight from Data, which must therefore outlive this object. The cast only
        // suits zlib's non-const pointer; inflating does not write to its input.
        z_.next_in = const_cast<Bytef*>(Data.data());
        z_.avail_in = uInt(std::min<std::size_t>(Data.size(), UINT32_MAX));
    }
    ~TInflatedRows() { inflateEnd(&z_); }
    // The zlib state has one owner, since a copy would have it ended twice.
    TInflatedRows(const TInflatedRows&) = delete;
    TInflatedRows& operator=(const TInflatedRows&) = delete;

    // The next Row.size() bytes of pixels.
    void Next(std::span<std::uint8_t> Row)
    {
        z_.next_out = Row.data();
        z_.avail_out = uInt(Row.size());
        // One call may fill only part of the row, so inflating goes on until it is full. The
        // stream may end exactly with a row, but an end before that, an error, or input used up
        // with the row still short is damage. The state carries over, so each call to Next goes on
        // where the last one stopped.
        while (z_.avail_out > 0) {
            const int result = inflate(&z_, Z_NO_FLUSH);
            if (result == Z_STREAM_END && z_.avail_out > 0)
                Fail("a cel's compressed pixels are damaged");
            if (result != Z_OK && result != Z_STREAM_END)
                Fail("a cel's compressed pixels are damaged");
            if (result == Z_OK && z_.avail_in == 0 && z_.avail_out > 0)
                Fail("a cel's compressed pixels are damaged");
        }
    }

private:
    z_stream z_ {};
};

class TAsepriteFile {
public:
    // maxPixels_ stays fixed as the limit for a single cel and for the composing, while
    // pixelsLeft_ is a budget that all cels of the file draw on together.
    TAsepriteFile(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
        : file_(File)
        , maxPixels_(MaxPixels)
        , pixelsLeft_(MaxPixels)
    {
    }
    TCharacter Read();

private:
    void ReadHeader(TReader& In);
    void ReadFrame(TReader& In, int Frame);
    void ReadLayer(TReader& In);
    void ReadCel(TReader& In, int Frame);
    void ReadPalette(TReader& In);
    void ReadOldPalette(TReader& In, bool SixBits);
    void ReadTags(TReader& In);
    void ReadSlice(TReader& In);
    void ReadUserData(TReader& In);
    std::shared_ptr<const TCelPixels> ReadPixels(
        std::span<const std::uint8_t> Data, int X, int Y, int Width, int Height, bool Compressed);
    void SpendPixels(std::int64_t Pixels);
    TRgba PixelOf(const std::uint8_t* P, const TLayer& Layer, const TPalette& Palette) const;
    void PlanGroup(int Frame, int Group, TPlan& Plan, TBox& Box) const;
    TPlan PlanFlat(int Frame) const;
    TPlan PlanOf(int Frame) const;
    void DrawCel(TRgbaArea& Into, int Frame, int Layer, int Opacity) const;
    TDecodedImage Compose(int Frame, const TPlan& Plan) const;

    std::span<const std::uint8_t> file_;
    std::int64_t maxPixels_, pixelsLeft_;
    int frames_ = 0, width_ = 0, height_ = 0, depth_ = 0, speed_ = 0, transparentIndex_ = 0;
    std::uint32_t flags_ = 0;
    // Once set, it stays set for the rest of the file, and old palette chunks are passed over.
    bool newPalette_ = false;
    TPalette palette_ {};
    std::vector<TPalette> framePalettes_; // the palette as each frame shows it
    std::vector<TLayer> layers_;
    std::vector<int> lastAtLevel_; // the latest layer read at each level
    // Holds an entry for every layer, empty for images, so that it shares its indices with
    // layers_.
    std::vector<std::vector<int>> children_; // of each layer that is a group
    std::vector<int> topLevel_;
    int deepest_ = 0;
    bool sliceLast_ = false; // the chunk read last was a slice
    // A layer without an entry in a frame's map has no cel there.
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
    flags_ = In.Dword();
    speed_ = In.Word();
    In.Skip(8);
    transparentIndex_ = In.Byte();
    // The fields above take 4 + 2 + 2 + 2 + 2 + 2 + 4 + 2 + 8 + 1 = 29 bytes of a 128-byte header,
    // so the next read starts at the first frame.
    In.Skip(128 - 29);
    if (depth_ != 32 && depth_ != 16 && depth_ != 8)
        Fail("a colour depth of " + std::to_string(depth_) + " bits (32, 16 or 8 are read)");
    if (frames_ == 0)
        Fail("no frames");
    // The sizes are checked here, before Read makes room for the frames and before any cel is
    // clipped to the canvas.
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
        Fail("layer \"" + QuotedText(layer.Name) + "\" is a tilemap, which is not read; convert it to a normal layer");
    if (layer.Type != LayerImage && layer.Type != LayerGroup)
        Fail("layer \"" + QuotedText(layer.Name) + "\" is of an unknown type");
    // Without its flag in the header, the opacity byte carries no meaning and the layer counts as
    // fully opaque.
    const bool opacityValid
        = layer.Type == LayerGroup ? (flags_ & GroupOpacityValid) != 0 : (flags_ & LayerOpacityValid) != 0;
    if (!opacityValid)
        layer.Opacity = 255;
    // The group a layer belongs to is the last layer before it one level up.
    layer.Shown = (layer.Flags & LayerVisible) && !(layer.Flags & LayerReference);
    int parent = -1;
    if (layer.Level > 0) {
        // The size test comes first because it guards the index after it. It also keeps levels
        // from jumping: after a layer at level 0 the next may be at 1 but not at 2. With levels 0
        // (a group), 1, 0 (an image), 1, the last layer fails, as the latest layer at level 0 is
        // no group.
        if (std::size_t(layer.Level) > lastAtLevel_.size() || layers_[std::size_t(lastAtLevel_[std::size_t(layer.Level - 1)])].Type != LayerGroup)
            Fail("layer \"" + QuotedText(layer.Name) + "\" stands in no group");
        parent = lastAtLevel_[std::size_t(layer.Level - 1)];
        // The parent was read earlier and its own Shown already takes in the groups above it, so
        // one step up is enough.
        layer.Shown = layer.Shown && layers_[std::size_t(parent)].Shown;
    }
    const int index = int(layers_.size());
    if (lastAtLevel_.size() <= std::size_t(layer.Level))
        lastAtLevel_.resize(std::size_t(layer.Level) + 1);
    lastAtLevel_[std::size_t(layer.Level)] = index;
    // Only noted here; Read refuses a file nested too deep before the recursive planning starts.
    deepest_ = std::max(deepest_, layer.Level);
    // Added for images too, to keep the indices equal to those of layers_. A child always has a
    // higher index than its group, so the groups cannot form a cycle.
    children_.emplace_back();
    (parent < 0 ? topLevel_ : children_[std::size_t(parent)]).push_back(index);
    layers_.push_back(std::move(layer));
}

// Every pixel a cel decodes counts, kept or not, so that a file that
// claims more than an image may hold is refused before the work is done.
void TAsepriteFile::SpendPixels(std::int64_t Pixels)
{
    // Tested before the subtraction, so the budget never goes below zero.
    if (Pixels > pixelsLeft_)
        Fail("its cels hold more pixels than an image may have");
    pixelsLeft_ -= Pixels;
}

std::shared_ptr<const TCelPixels> TAsepriteFile::ReadPixels(
    std::span<const std::uint8_t> Data, int X, int Y, int Width, int Height, bool Compressed)
{
    // The product is taken in 64 bits. The bound on the sides also keeps X + Width and Y + Height
    // below within an int, X and Y being 16-bit values.
    if (std::int64_t(Width) * Height > maxPixels_ || Width > MaxImageSide || Height > MaxImageSide)
        Fail("a cel larger than an image may be");
    const std::size_t bytesPerPixel = std::size_t(depth_ / 8);
    const std::size_t rowBytes = std::size_t(Width) * bytesPerPixel;
    // Divided rather than multiplied, and by at least 1 for a cel of no width. At 32 bits and a
    // width of 10, 400 bytes hold 400 / 4 / 10 = 10 rows, so a height of 11 fails. Compressed data
    // shows its length only as it is inflated, where TInflatedRows makes this test.
    if (!Compressed && Data.size() / bytesPerPixel / std::max(Width, 1) < std::size_t(Height))
        Fail("a cel's pixels are cut short");
    auto kept = std::make_shared<TCelPixels>();
    // The cel is clipped to the canvas. With X = -3 and Width = 10 on a canvas 32 wide, left is 0
    // and right is 7: seven pixels of a row are kept and skipBytes passes over the first three.
    const int left = std::max(X, 0), top = std::max(Y, 0);
    const int right = std::min(X + Width, width_), bottom = std::min(Y + Height, height_);
    if (right <= left || bottom <= top)
        return kept; // nothing of it on the canvas: not a row of it is needed
    kept->Left = left;
    kept->Top = top;
    kept->Width = right - left;
    kept->Height = bottom - top;
    kept->Bytes.resize(std::size_t(kept->Width) * std::size_t(kept->Height) * bytesPerPixel);
    const std::size_t keptRowBytes = std::size_t(kept->Width) * bytesPerPixel;
    const std::size_t skipBytes = std::size_t(left - X) * bytesPerPixel;
    // The rows below the canvas are never read: nothing of them could show.
    const int rowsRead = bottom - Y;
    // Rows above the canvas do count. With Y = -5 and Height = 20 on a canvas 10 high, bottom is
    // 10 and 15 rows are charged.
    SpendPixels(std::int64_t(rowsRead) * Width);
    if (!Compressed) {
        for (int y = top; y < bottom; ++y)
            std::memcpy(kept->Bytes.data() + std::size_t(y - top) * keptRowBytes,
                Data.data() + std::size_t(y - Y) * rowBytes + skipBytes, keptRowBytes);
        return kept;
    }
    std::vector<std::uint8_t> row(rowBytes);
    TInflatedRows rows(Data);
    // This starts at the cel's own first row, not at top: a compressed stream can only be read
    // forwards, so rows above the canvas are inflated and dropped.
    for (int y = Y; y < bottom; ++y) {
        if ((y & 255) == 0)
            ThrowIfReadInterrupted();
        rows.Next(row);
        if (y >= top)
            std::memcpy(kept->Bytes.data() + std::size_t(y - top) * keptRowBytes, row.data() + skipBytes, keptRowBytes);
    }
    return kept;
}

void TAsepriteFile::ReadCel(TReader& In, int Frame)
{
    const int layer = In.Word();
    // Layers must come before the cels that use them, since only those read so far are known.
    if (layer >= int(layers_.size()))
        Fail("a cel of frame " + std::to_string(Frame) + " names a layer that is not there");
    TCel cel;
    // Signed, as a cel may begin left of or above the canvas.
    const int x = In.Short();
    const int y = In.Short();
    cel.Opacity = In.Byte();
    const int type = In.Word();
    cel.ZIndex = In.Short();
    In.Skip(5);
    switch (type) {
    case 0:
    // Types 0 and 2 differ only in that the pixels of 2 are compressed; they fill the rest of the
    // chunk.
    case 2: {
        const int width = In.Word();
        const int height = In.Word();
        cel.Pixels = ReadPixels(In.Rest(), x, y, width, height, type == 2);
        break;
    }
    case 1: {
        const int linked = In.Word();
        // Only an earlier frame may be linked to. For any other, cels_[0].end() merely gives found
        // a value: the test below stops at linked >= Frame and never indexes cels_ with it. A link
        // to a cel that was itself a link works, because that one already holds its pixels.
        const auto found = linked < Frame ? cels_[std::size_t(linked)].find(layer) : cels_[0].end();
        if (linked >= Frame || found == cels_[std::size_t(linked)].end())
            Fail("a linked cel of frame " + std::to_string(Frame) + " links to no cel");
        cel = found->second; // the same pixels, shared
        break;
    }
    case 3:
        Fail("layer \"" + QuotedText(layers_[std::size_t(layer)].Name)
            + "\" holds a tilemap, which is not read; convert it to a normal layer");
    default:
        Fail("a cel of an unknown type");
    }
    // A second cel for the same layer and frame replaces the first.
    cels_[std::size_t(Frame)][layer] = std::move(cel);
}

void TAsepriteFile::ReadPalette(TReader& In)
{
    In.Dword();
    const std::uint32_t first = In.Dword(), last = In.Dword();
    In.Skip(8);
    if (first > last)
        Fail("a palette whose first colour comes after its last");
    // An RGB file's palette may hold more than 256 colours; only the first
    // 256 can be an index's.
    for (std::uint32_t i = first; i <= last; ++i) {
        const int flags = In.Word();
        // Values in braces are evaluated from left to right, so the four bytes are taken in file
        // order.
        const TRgba colour = { In.Byte(), In.Byte(), In.Byte(), In.Byte() };
        if (i < palette_.size())
            palette_[i] = colour;
        // The name is not kept, but must be read to reach the next colour.
        if (flags & 1)
            In.String();
        // If last is UINT32_MAX, i <= last always holds and ++i would wrap to 0, so the loop needs
        // this way out.
        if (i == UINT32_MAX)
            break;
    }
    newPalette_ = true;
}

void TAsepriteFile::ReadOldPalette(TReader& In, bool SixBits)
{
    if (newPalette_)
        return;
    const int packets = In.Word();
    int index = 0;
    for (int p = 0; p < packets; ++p) {
        // Each packet starts with a number of entries to skip, counted from where the packet
        // before it ended. Skip 2 and count 3 set entries 2, 3 and 4; a following skip of 1 then
        // starts at 6.
        index += In.Byte();
        int count = In.Byte();
        // A count byte cannot hold 256, so 0 stands for it.
        if (count == 0)
            count = 256;
        for (int i = 0; i < count; ++i, ++index) {
            std::uint8_t r = In.Byte(), g = In.Byte(), b = In.Byte();
            if (SixBits) {
                r = Scale6To8(r);
                g = Scale6To8(g);
                b = Scale6To8(b);
            }
            // Entries past 255 are dropped, but their bytes have been read, so the packets after
            // them stay aligned.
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
        tag.Repeat = In.Word();
        In.Skip(6 + 4);
        tag.Name = In.String();
        // Both ends belong to the tag, so a tag of one frame has From equal to To. The count is
        // the header's, as the later frames are not read yet.
        if (tag.From > tag.To || tag.To >= frames_)
            Fail("tag \"" + QuotedText(tag.Name) + "\" spans frames that are not there");
        if (direction > 3)
            Fail("tag \"" + QuotedText(tag.Name) + "\" has an unknown direction");
        // The file's number, 0 to 3 after the check above, is used directly, so the values of
        // TLoopDirection must match the file's numbering.
        tag.Direction = TLoopDirection(direction);
        character_.Tags.push_back(std::move(tag));
    }
}

// Slices' coordinates: the sprite's at most 65535, and room around.
constexpr std::int64_t MaxSliceCoordinate = std::int64_t(1) << 24;

// A slice's keys are counted against the bytes of its chunk before any is kept.
void TAsepriteFile::ReadSlice(TReader& In)
{
    const std::uint32_t keys = In.Dword(), flags = In.Dword();
    In.Skip(4);
    TSlice slice;
    slice.Name = In.String();
    // Five 32-bit fields for every key, four more with a centre and two more with a pivot: 20, 36,
    // 28 or 44 bytes.
    const std::size_t keySize = 20 + (flags & 1 ? 16 : 0) + (flags & 2 ? 8 : 0);
    // Dividing avoids a product that could overflow. With 100 bytes left and keys of 36 bytes, at
    // most two keys are accepted.
    if (keys > In.Left() / keySize)
        Fail("slice \"" + QuotedText(slice.Name) + "\" claims more keys than its chunk holds");
    // Takes 64 bits so that unsigned and signed fields keep their values: 0xFFFFFFFF as a width is
    // 4294967295 and is refused, while as an X it is converted first and is -1.
    const auto whole = [&](std::int64_t Value) {
        if (Value < -MaxSliceCoordinate || Value > MaxSliceCoordinate)
            Fail("slice \"" + QuotedText(slice.Name) + "\" lies out of range (" + std::to_string(Value) + ")");
        return int(Value);
    };
    for (std::uint32_t i = 0; i < keys; ++i) {
        TSliceKey key;
        key.Frame = whole(In.Dword());
        key.X = whole(std::int32_t(In.Dword()));
        key.Y = whole(std::int32_t(In.Dword()));
        key.Width = whole(In.Dword());
        key.Height = whole(In.Dword());
        if (flags & 1) {
            const int x = whole(std::int32_t(In.Dword())), y = whole(std::int32_t(In.Dword()));
            key.Centre = std::array<int, 4> { x, y, whole(In.Dword()), whole(In.Dword()) };
        }
        if (flags & 2) {
            const int x = whole(std::int32_t(In.Dword()));
            key.Pivot = std::array<int, 2> { x, whole(std::int32_t(In.Dword())) };
        }
        // Frames must strictly rise from key to key, so a frame has at most one key.
        if (key.Frame >= frames_ || (!slice.Keys.empty() && key.Frame <= slice.Keys.back().Frame))
            Fail("slice \"" + QuotedText(slice.Name) + "\" has a key of a frame out of order (" + std::to_string(key.Frame) + ")");
        slice.Keys.push_back(key);
    }
    character_.Slices.push_back(std::move(slice));
    // Tells ReadUserData, should it be the next chunk, that the slice just added is the one it
    // describes.
    sliceLast_ = true;
}

// User data belongs to the chunk before it: a slice's is its colour and text.
void TAsepriteFile::ReadUserData(TReader& In)
{
    if (!sliceLast_)
        return;
    // Cleared at once, so a second run of user data is not taken for the slice's.
    sliceLast_ = false;
    TSlice& slice = character_.Slices.back();
    const std::uint32_t flags = In.Dword();
    if (flags & 1)
        slice.Data = In.String();
    if (flags & 2) {
        const std::uint8_t r = In.Byte(), g = In.Byte(), b = In.Byte(), a = In.Byte();
        // A hash sign, eight digits and the closing null.
        char colour[10];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x%02x", r, g, b, a);
        slice.Colour = colour;
    }
}

void TAsepriteFile::ReadFrame(TReader& In, int Frame)
{
    const std::uint32_t bytes = In.Dword();
    // The length counts the frame's 16-byte header, of which six bytes are now read. At least 16
    // means that bytes - 6 cannot wrap and that the ten bytes read below are there.
    if (In.Word() != FrameMagic || bytes < 16)
        Fail("frame " + std::to_string(Frame) + " is damaged");
    if (bytes - 6 > In.Left())
        Fail("the file ends in frame " + std::to_string(Frame));
    // The frame gets a reader of its own: no chunk can reach into the next frame, and In already
    // stands at that frame however much of this one is used.
    TReader frame(In.Bytes(bytes - 6));
    const int oldChunks = frame.Word();
    const int duration = frame.Word();
    frame.Skip(2);
    const std::uint32_t newChunks = frame.Dword();
    // The 32-bit count is used unless it is 0; then the 16-bit one holds.
    const std::uint32_t chunks = newChunks ? newChunks : std::uint32_t(oldChunks);
    // A frame without a duration takes the header's speed, and 100 ms if that is 0 too.
    character_.DurationsMs.push_back(duration ? duration : speed_ ? speed_ : 100);
    for (std::uint32_t c = 0; c < chunks && frame.Left() > 0; ++c) {
        const std::uint32_t size = frame.Dword();
        // The size counts its own four bytes and the two of the type, hence at least 6. Four are
        // already read, so size - 4 must still be in the frame.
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
            ReadOldPalette(chunk, false);
            break;
        case 0x0011:
            ReadOldPalette(chunk, true);
            break;
        case 0x2018:
            ReadTags(chunk);
            break;
        case 0x2022:
            ReadSlice(chunk);
            // Goes straight to the next chunk, past the line after the switch that would clear
            // sliceLast_.
            continue;
        case 0x2020:
            ReadUserData(chunk);
            break;
        default:
            break; // colour profiles and the like change no pixel
        }
        sliceLast_ = false;
    }
    // An indexed cel shows in the palette of the frame it is shown in,
    // linked or not.
    framePalettes_.push_back(palette_);
}

// Straight-alpha "over": Source weighed by Opacity onto Backdrop. An
// opaque source, or an empty backdrop, gives the source itself (the same
// numbers the general rule gives), which is what most pixels take.
void BlendNormal(TRgba& Backdrop, const TRgba& Source, int Opacity)
{
    // Scales by a fraction of 255 and rounds to nearest: alpha 128 at opacity 128 gives 16511 /
    // 255 = 64.
    const int sa = (Source[3] * Opacity + 127) / 255;
    // Besides saving work, this keeps ra above 0 in the divisions below.
    if (sa == 0)
        return;
    const int ba = Backdrop[3];
    if (sa == 255 || ba == 0) {
        Backdrop = { Source[0], Source[1], Source[2], std::uint8_t(sa) };
        return;
    }
    // Half-opaque white on opaque black: sa = 128 and ba = 255 give ra = 383 - 128 = 255. Each
    // channel is then 255 * 128 * 255 = 8323200 over 255 * 255 = 65025, which is 128. Both shares
    // carry a factor of 255, so the only rounding is in the final division.
    const int ra = sa + ba - (ba * sa + 127) / 255;
    for (int c = 0; c < 3; ++c) {
        const int mixed = Source[std::size_t(c)] * sa * 255 + Backdrop[std::size_t(c)] * ba * (255 - sa);
        Backdrop[std::size_t(c)] = std::uint8_t((mixed + ra * 255 / 2) / (ra * 255));
    }
    Backdrop[3] = std::uint8_t(ra);
}

TRgba TAsepriteFile::PixelOf(const std::uint8_t* P, const TLayer& Layer, const TPalette& Palette) const
{
    if (depth_ == 32)
        return { P[0], P[1], P[2], P[3] };
    // Grey and alpha: the grey value serves as all three colours.
    if (depth_ == 16)
        return { P[0], P[0], P[0], P[1] };
    // On a background layer the transparent index is a colour like any other.
    if (P[0] == transparentIndex_ && !(Layer.Flags & LayerBackground))
        return { 0, 0, 0, 0 };
    return Palette[P[0]];
}

TBox BoxOf(const TCelPixels& Cel) { return { Cel.Left, Cel.Top, Cel.Left + Cel.Width, Cel.Top + Cel.Height }; }

void TAsepriteFile::DrawCel(TRgbaArea& Into, int Frame, int Layer, int Opacity) const
{
    // The plan names only cels that exist in the frame, so at() finds one.
    const TCelPixels& cel = *cels_[std::size_t(Frame)].at(Layer).Pixels;
    const TPalette& palette = framePalettes_[std::size_t(Frame)];
    const TLayer& layer = layers_[std::size_t(Layer)];
    const std::size_t bytesPerPixel = std::size_t(depth_ / 8);
    for (int y = 0; y < cel.Height; ++y) {
        if ((y & 255) == 255)
            ThrowIfReadInterrupted();
        const std::uint8_t* row = cel.Bytes.data() + std::size_t(y) * std::size_t(cel.Width) * bytesPerPixel;
        // The plan grew the area's box by every cel drawn into it, so the cel lies inside and this
        // offset is never negative.
        TRgba* out = Into.Row(cel.Top + y) + (cel.Left - Into.Box.Left);
        for (int x = 0; x < cel.Width; ++x)
            BlendNormal(out[x], PixelOf(row + std::size_t(x) * bytesPerPixel, layer, palette), Opacity);
    }
}

// Bottom to top; a cel's z-index moves it among the layers.
bool ComesBelow(std::pair<int, int> A, std::pair<int, int> B)
{
    // Layer 1 with z-index 1 sums to 2, as does layer 2 with z-index 0; the higher z-index wins
    // the tie, so layer 1 comes out on top. Two different layers never compare equal, so the
    // result does not depend on the sort being stable.
    return std::pair(A.first + A.second, A.second) < std::pair(B.first + B.second, B.second);
}

// Every visible layer's cel in one pass, groups' opacity not counted.
TPlan TAsepriteFile::PlanFlat(int Frame) const
{
    std::vector<std::pair<int, int>> order; // layer, z-index
    for (const auto& [layer, cel] : cels_[std::size_t(Frame)])
        order.emplace_back(layer, cel.ZIndex);
    std::sort(order.begin(), order.end(), ComesBelow);
    TPlan plan;
    for (const auto& [layerIndex, z] : order) {
        const TLayer& layer = layers_[std::size_t(layerIndex)];
        const TCel& cel = cels_[std::size_t(Frame)].at(layerIndex);
        const TBox box = BoxOf(*cel.Pixels);
        if (!layer.Shown || layer.Type != LayerImage || box.Empty())
            continue;
        // The cel's and the layer's opacity become one factor, so each pixel is weighed once.
        plan.Steps.push_back({ TComposeStep::TKind::Cel, layerIndex, (cel.Opacity * layer.Opacity + 127) / 255, box });
        plan.Box.Add(box);
        plan.Work += box.Area();
    }
    return plan;
}

// The children of Group (-1: the file's top level), bottom to top, onto
// Plan; Box grows by what they cover. A group that shows nothing in the
// frame takes no step. Groups nest at most MaxNesting deep.
void TAsepriteFile::PlanGroup(int Frame, int Group, TPlan& Plan, TBox& Box) const
{
    std::vector<std::pair<int, int>> order; // layer, z-index
    for (const int i : Group < 0 ? topLevel_ : children_[std::size_t(Group)]) {
        const TLayer& layer = layers_[std::size_t(i)];
        // Skipping a hidden group here leaves out everything inside it as well.
        if (!layer.Shown)
            continue;
        if (layer.Type == LayerGroup) {
            order.emplace_back(i, 0);
        } else {
            const auto cel = cels_[std::size_t(Frame)].find(i);
            if (cel != cels_[std::size_t(Frame)].end() && !BoxOf(*cel->second.Pixels).Empty())
                order.emplace_back(i, cel->second.ZIndex);
        }
    }
    std::sort(order.begin(), order.end(), ComesBelow);
    for (const auto& [layerIndex, z] : order) {
        const TLayer& layer = layers_[std::size_t(layerIndex)];
        if (layer.Type == LayerImage) {
            const TCel& cel = cels_[std::size_t(Frame)].at(layerIndex);
            const TBox box = BoxOf(*cel.Pixels);
            Plan.Steps.push_back(
                { TComposeStep::TKind::Cel, layerIndex, (cel.Opacity * layer.Opacity + 127) / 255, box });
            Plan.Work += box.Area();
            Box.Add(box);
            continue;
        }
        // An index rather than a reference, as the recursion appends to Steps and may move its
        // memory.
        const std::size_t start = Plan.Steps.size();
        Plan.Steps.push_back({ TComposeStep::TKind::GroupStart, layerIndex, layer.Opacity, {} });
        TBox inner;
        PlanGroup(Frame, layerIndex, Plan, inner);
        // Inner groups that were empty have removed their own steps, so the last step is this
        // group's start, and removing it leaves no trace of the group.
        if (inner.Empty()) {
            Plan.Steps.pop_back();
            continue;
        }
        // What the group covers is known only once its children are planned.
        Plan.Steps[start].Box = inner;
        Plan.Steps.push_back({ TComposeStep::TKind::GroupEnd, layerIndex, layer.Opacity, inner });
        // A group covering 100 by 50 pixels adds 10000 to the work, besides that of the cels in
        // it.
        Plan.Work += 2 * inner.Area(); // cleared, then laid on
        Box.Add(inner);
    }
}

TPlan TAsepriteFile::PlanOf(int Frame) const
{
    if (!(flags_ & GroupOpacityValid))
        return PlanFlat(Frame);
    TPlan plan;
    // plan.Box is passed as the box to grow, so it ends up covering all that the top level shows.
    PlanGroup(Frame, -1, plan, plan.Box);
    return plan;
}

// The frame's pixels: its plan run over what its cels cover, the rest
// background.
TDecodedImage TAsepriteFile::Compose(int Frame, const TPlan& Plan) const
{
    TDecodedImage image = BlankFrame(width_, height_);
    if (Plan.Box.Empty())
        return image;
    const auto areaOver = [](const TBox& Box) {
        return TRgbaArea { Box, std::vector<TRgba>(std::size_t(Box.Area()), TRgba { 0, 0, 0, 0 }) };
    };
    // The stack of areas: the frame's own at the bottom, the innermost open group on top. Starts
    // and ends come in pairs, so the bottom one is left alone when the steps are done.
    std::vector<TRgbaArea> open;
    open.push_back(areaOver(Plan.Box));
    for (const TComposeStep& step : Plan.Steps) {
        switch (step.Kind) {
        case TComposeStep::TKind::Cel:
            DrawCel(open.back(), Frame, step.Layer, step.Opacity);
            break;
        case TComposeStep::TKind::GroupStart:
            ThrowIfReadInterrupted();
            open.push_back(areaOver(step.Box));
            break;
        case TComposeStep::TKind::GroupEnd: {
            // Moved out before the pop destroys it; only then is back() the area that the group is
            // laid on.
            TRgbaArea group = std::move(open.back());
            open.pop_back();
            TRgbaArea& under = open.back();
            for (int y = group.Box.Top; y < group.Box.Bottom; ++y) {
                const TRgba* from = group.Row(y);
                TRgba* to = under.Row(y) + (group.Box.Left - under.Box.Left);
                for (int x = 0; x < group.Box.Right - group.Box.Left; ++x)
                    BlendNormal(to[x], from[x], step.Opacity);
            }
            break;
        }
        }
    }
    TRgbaArea& canvas = open.front();
    for (int y = canvas.Box.Top; y < canvas.Box.Bottom; ++y) {
        std::uint8_t* row = image.Pixels.data() + std::size_t(y) * image.Stride;
        const TRgba* from = canvas.Row(y);
        for (int x = canvas.Box.Left; x < canvas.Box.Right; ++x) {
            const TRgba& p = from[x - canvas.Box.Left];
            // The image has no alpha: below 128 the background stays, and from 128 on the colour
            // is written unmixed, in the order blue, green, red.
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
    // Checked before the planning because PlanGroup calls itself once for each level.
    if (deepest_ > MaxNesting)
        Fail(TooDeeplyNested("its groups", deepest_));
    character_.Width = width_;
    character_.Height = height_;
    // The work every frame takes is counted before any is done: a file
    // whose layers, cels and groups would take longer to compose than the
    // pixels an image may have is refused at once.
    std::vector<TPlan> plans;
    std::int64_t work = 0;
    for (int frame = 0; frame < frames_; ++frame) {
        ThrowIfReadInterrupted();
        plans.push_back(PlanOf(frame));
        work += plans.back().Work;
        // Tested after each frame, so the planning itself also stops early.
        if (work > maxPixels_)
            Fail("its layers take more work to compose than an image may have pixels");
    }
    for (int frame = 0; frame < frames_; ++frame) {
        ThrowIfReadInterrupted();
        character_.Frames.push_back(Compose(frame, plans[std::size_t(frame)]));
    }
    for (const TLayer& layer : layers_)
        if (layer.Shown && layer.Type == LayerImage && layer.Blend != 0)
            character_.Notes.push_back(
                "layer \"" + QuotedText(layer.Name) + "\" blends otherwise than normally; it is composed as normal");
    // A member is not moved from on its own, hence the explicit move. It leaves character_ spent,
    // so Read serves once per object.
    return std::move(character_);
}

} // namespace

bool HasAsepriteSignature(std::span<const std::uint8_t> File)
{
    // The magic number follows the four bytes of the file's size, low byte first: E0, then A5.
    return File.size() >= 6 && File[4] == (FileMagic & 0xFF) && File[5] == (FileMagic >> 8);
}

TCharacter DecodeAsepriteCharacter(std::span<const std::uint8_t> File, std::int64_t MaxPixels)
{
    return TAsepriteFile(File, MaxPixels).Read();
}
