/*
 * Cuts a decoded sheet, three bytes a pixel, into the frames of a TCharacter. Both ways in first
 * describe the frames as a list of TSheetFrame, made from a grid of equal cells or from JSON
 * entries, and CutFrames then copies the pixels. Every place and size has to be settled while that
 * list is made, because the copying itself checks no bounds. Tags are read last, since their frame
 * numbers are checked against the frames already cut.
 */
#include "SheetCharacter.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"
#include "ReadInterruption.h"
#include "SheetJson.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using TJson = nlohmann::json;

[[noreturn]] void Fail(const std::string& What) { throw EDamagedCharacter(What); }

struct TRectangle {
    int X = 0, Y = 0, W = 0, H = 0;
};

// How many cells, read across then down, reach up to the last that holds
// anything but background (at least one): found from the bottom up, in one
// pass over the sheet's pixels at the most.
std::int64_t CellsUpToTheLastShown(const TDecodedImage& Sheet, int CellWidth, int CellHeight)
{
    const int columns = Sheet.Width / CellWidth;
    for (int y = Sheet.Height - 1; y >= 0; --y) {
        // Looks for an interruption once every 256 rows, so that a large blank sheet can still be
        // stopped.
        if ((y & 255) == 0)
            ThrowIfReadInterrupted();
        // The offset is multiplied as size_t, since in a large sheet it may not fit an int.
        const std::uint8_t* row = Sheet.Pixels.data() + std::size_t(y) * Sheet.Stride;
        for (int x = Sheet.Width - 1; x >= 0; --x)
            if (row[3 * x] != 255 || row[3 * x + 1] != 255 || row[3 * x + 2] != 255) {
                // The last shown cell is in this band of cells: a row above
                // this one in the band may reach further right.
                const int band = y / CellHeight;
                // With 16 x 16 cells on a sheet 64 wide, a first hit at (20, 40) gives band 2 and
                // last 1. A pixel at (50, 35), higher in the same band, then raises last to 3, and
                // the count is 2 * 4 + 3 + 1 = 12.
                int last = x / CellWidth;
                for (int below = y; below >= band * CellHeight; --below) {
                    const std::uint8_t* other = Sheet.Pixels.data() + std::size_t(below) * Sheet.Stride;
                    // Only pixels right of the last cell found so far can change the answer, so
                    // the search narrows as last grows.
                    for (int right = Sheet.Width - 1; right >= (last + 1) * CellWidth; --right)
                        if (other[3 * right] != 255 || other[3 * right + 1] != 255 || other[3 * right + 2] != 255) {
                            last = right / CellWidth;
                            break;
                        }
                }
                return std::int64_t(band) * columns + last + 1;
            }
    }
    // A sheet of nothing but background still counts one cell, so that a grid yields a frame.
    return 1;
}

// Copies the sheet's Cell into Frame at (X, Y).
void CopyCell(const TDecodedImage& Sheet, const TRectangle& Cell, TDecodedImage& Frame, int X, int Y)
{
    // Copies row by row, because sheet and frame each have their own Stride. The caller must have
    // made sure that Cell lies within the sheet and that its size fits the frame at (X, Y).
    for (int y = 0; y < Cell.H; ++y)
        std::memcpy(Frame.Pixels.data() + std::size_t(Y + y) * Frame.Stride + 3 * std::size_t(X),
            Sheet.Pixels.data() + std::size_t(Cell.Y + y) * Sheet.Stride + 3 * std::size_t(Cell.X),
            3 * std::size_t(Cell.W));
}

// An integer member of Object, within Low..High.
int IntegerOf(const TJson& Object, const char* Key, const std::string& Where, int Low, int High)
{
    const auto found = Object.find(Key);
    // Signed and unsigned whole numbers both pass; a number written as 3.0 is a float and is
    // refused. High must not be negative, as it is compared as unsigned below.
    if (found == Object.end() || !found->is_number_integer())
        Fail(Where + " has no whole number \"" + Key + "\"");
    // The number as written: one too large for 64 bits is out of range too.
    const bool inRange = found->is_number_unsigned()
        ? found->get<std::uint64_t>() <= std::uint64_t(High) && std::int64_t(found->get<std::uint64_t>()) >= Low
        : found->get<std::int64_t>() >= Low && found->get<std::int64_t>() <= High;
    if (!inRange)
        Fail(Where + "'s \"" + Key + "\" is out of range (" + found->dump() + ")");
    // Narrowing to int loses nothing here, as the value is known to lie between two ints.
    return int(found->get<std::int64_t>());
}

// The result refers into Object, which has to outlive it.
const TJson& ObjectOf(const TJson& Object, const char* Key, const std::string& Where)
{
    const auto found = Object.find(Key);
    if (found == Object.end() || !found->is_object())
        Fail(Where + " has no \"" + Key + "\" object");
    return *found;
}

// A member that is missing or not a boolean counts as false.
bool FlagOf(const TJson& Object, const char* Key)
{
    const auto found = Object.find(Key);
    return found != Object.end() && found->is_boolean() && found->get<bool>();
}

// Without WithPlace, X and Y stay 0 and are not asked for, as "sourceSize" gives only a width and
// a height. Sizes start at 1, so no rectangle read here is empty.
TRectangle RectangleOf(const TJson& Object, const char* Key, const std::string& Where, bool WithPlace)
{
    const TJson& rect = ObjectOf(Object, Key, Where);
    const std::string where = Where + "'s \"" + Key + "\"";
    TRectangle r;
    if (WithPlace) {
        r.X = IntegerOf(rect, "x", where, 0, MaxImageSide);
        r.Y = IntegerOf(rect, "y", where, 0, MaxImageSide);
    }
    r.W = IntegerOf(rect, "w", where, 1, MaxImageSide);
    r.H = IntegerOf(rect, "h", where, 1, MaxImageSide);
    return r;
}

// One frame still to be cut. InSheet is where its pixels lie, InSource where they go within a
// frame of SourceW x SourceH; both rectangles have the same size. Where names the frame in
// messages, and stays empty for grid cells.
struct TSheetFrame {
    std::string Where;
    TRectangle InSheet, InSource;
    int SourceW = 0, SourceH = 0;
    int DurationMs = 100;
};

TSheetFrame ReadFrame(const TJson& Entry, const std::string& Where, const TDecodedImage& Sheet)
{
    if (!Entry.is_object())
        Fail(Where + " is not an object");
    // CopyCell moves rows as they stand, so a rotated frame would come out turned.
    if (FlagOf(Entry, "rotated"))
        Fail(Where + " is rotated; export the sheet without rotating frames");
    TSheetFrame frame;
    frame.Where = Where;
    frame.InSheet = RectangleOf(Entry, "frame", Where, true);
    // CopyCell relies on this check to stay within the sheet's pixels.
    if (frame.InSheet.X + frame.InSheet.W > Sheet.Width || frame.InSheet.Y + frame.InSheet.H > Sheet.Height)
        Fail(Where + " lies outside the sheet");
    // Unless trimmed, a frame is its own source: its pixels start at (0, 0) and fill it.
    frame.InSource = { 0, 0, frame.InSheet.W, frame.InSheet.H };
    frame.SourceW = frame.InSheet.W;
    frame.SourceH = frame.InSheet.H;
    if (FlagOf(Entry, "trimmed")) {
        // A "frame" of 10 x 12 placed at (11, 20) in a source of 32 x 32 passes, as 11 + 10 = 21
        // and 20 + 12 = 32 both fit; at (11, 21) it would reach row 33 and be refused. This keeps
        // CopyCell within the new frame.
        const TRectangle source = RectangleOf(Entry, "sourceSize", Where, false);
        const TRectangle placed = RectangleOf(Entry, "spriteSourceSize", Where, true);
        if (placed.W != frame.InSheet.W || placed.H != frame.InSheet.H)
            Fail(Where + "'s \"spriteSourceSize\" is not the size of its \"frame\"");
        if (placed.X + placed.W > source.W || placed.Y + placed.H > source.H)
            Fail(Where + "'s \"spriteSourceSize\" lies outside its \"sourceSize\"");
        frame.InSource = placed;
        frame.SourceW = source.W;
        frame.SourceH = source.H;
    }
    // A duration of 0 becomes 1 ms, so that each frame takes some time in TCharacterClock. Without
    // the member the default of 100 ms stays; the upper bound is one hour.
    if (Entry.contains("duration"))
        frame.DurationMs = std::max(IntegerOf(Entry, "duration", Where, 0, 3600000), 1);
    return frame;
}

void ReadTags(const TJson& Tags, TCharacter& Character)
{
    if (Tags.is_null())
        return;
    if (!Tags.is_array())
        Fail("\"meta.frameTags\" is not an array");
    // The highest frame number a tag may name, which is why the frames must be in Character before
    // this runs.
    const int last = int(Character.Frames.size()) - 1;
    for (std::size_t i = 0; i < Tags.size(); ++i) {
        const TJson& entry = Tags[i];
        const std::string where = "tag " + std::to_string(i + 1);
        // The order matters: a const JSON object may be indexed only with a key it has, so
        // contains comes first.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            Fail(where + " has no \"name\"");
        TFrameTag tag;
        tag.Name = entry["name"].get<std::string>();
        const std::string named = "tag \"" + QuotedText(tag.Name) + "\"";
        tag.From = IntegerOf(entry, "from", named, 0, last);
        // "to" may not be less than "from", so LoopFrames gets at least one frame from a tag read
        // here.
        tag.To = IntegerOf(entry, "to", named, tag.From, last);
        if (entry.contains("direction")) {
            // A direction that is left out keeps the default of TFrameTag.
            const TJson& direction = entry["direction"];
            if (!direction.is_string() || !ParseLoopDirection(direction.get<std::string>(), tag.Direction))
                Fail(named + " has an unknown \"direction\" (forward, reverse, pingpong or pingpong_reverse)");
        }
        // The editor writes how many times a tag plays as a string of digits.
        if (entry.contains("repeat")) {
            const TJson& repeat = entry["repeat"];
            const std::string digits = repeat.is_string() ? repeat.get<std::string>() : "";
            // At most five digits, so std::stoi cannot overflow: "99999" is converted and then
            // refused as over 65535, while "100000" is refused by its length.
            const bool whole = !digits.empty() && digits.size() <= 5
                && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            // An unsigned number too large for 64 signed bits turns negative in get<std::int64_t>,
            // and so fails the test against 0.
            if (repeat.is_number_integer() && repeat.get<std::int64_t>() >= 0 && repeat.get<std::int64_t>() <= 65535)
                tag.Repeat = int(repeat.get<std::int64_t>());
            else if (whole && std::stoi(digits) <= 65535)
                tag.Repeat = std::stoi(digits);
            else
                Fail(named + "'s \"repeat\" is not a count of plays (0 to 65535)");
        }
        Character.Tags.push_back(std::move(tag));
    }
}

// The character of Frames, each cut out of the sheet and placed in a frame
// of Width x Height.
TCharacter CutFrames(
    const TDecodedImage& Sheet, const std::vector<TSheetFrame>& Frames, int Width, int Height, std::int64_t MaxPixels)
{
    // Checked before the first frame is allocated, as a small sheet can ask for many large frames.
    CheckFramesFit(int(Frames.size()), Width, Height, MaxPixels);
    TCharacter character;
    character.Width = Width;
    character.Height = Height;
    for (const TSheetFrame& frame : Frames) {
        // Pixels outside InSource, cut away by trimming, stay as BlankFrame made them.
        TDecodedImage image = BlankFrame(Width, Height);
        CopyCell(Sheet, frame.InSheet, image, frame.InSource.X, frame.InSource.Y);
        // Frames and DurationsMs grow together, so one index serves both.
        character.Frames.push_back(std::move(image));
        character.DurationsMs.push_back(frame.DurationMs);
    }
    return character;
}

} // namespace

TCharacter CharacterFromGrid(const TDecodedImage& Sheet, int CellWidth, int CellHeight, int FrameMs, std::int64_t MaxPixels)
{
    // The sizes are tested for zero first, since the remainders after them would otherwise divide
    // by zero.
    if (CellWidth <= 0 || CellHeight <= 0 || Sheet.Width % CellWidth != 0 || Sheet.Height % CellHeight != 0)
        Fail("a sheet of " + std::to_string(Sheet.Width) + " x " + std::to_string(Sheet.Height)
            + " pixels is not a whole number of " + std::to_string(CellWidth) + " x " + std::to_string(CellHeight)
            + " frames");
    const int columns = Sheet.Width / CellWidth;
    // The cells after the last that holds anything are no frames: they are
    // counted, and checked against the limits, before any is cut.
    const std::int64_t count = CellsUpToTheLastShown(Sheet, CellWidth, CellHeight);
    // The count is capped at one past the limit before it is narrowed to int: it cannot wrap
    // round, and is still too large where it was.
    CheckFramesFit(int(std::min<std::int64_t>(count, MaxCharacterFrames + 1)), CellWidth, CellHeight, MaxPixels);
    std::vector<TSheetFrame> cells;
    for (std::int64_t i = 0; i < count; ++i) {
        // With 4 columns, cell 6 is in row 1, column 2; for 16 x 16 cells that puts it at (32,
        // 16).
        const int row = int(i / columns), column = int(i % columns);
        const TRectangle cell { column * CellWidth, row * CellHeight, CellWidth, CellHeight };
        cells.push_back({ {}, cell, { 0, 0, CellWidth, CellHeight }, CellWidth, CellHeight, std::max(FrameMs, 1) });
    }
    return CutFrames(Sheet, cells, CellWidth, CellHeight, MaxPixels);
}

TCharacter CharacterFromSheetData(const TDecodedImage& Sheet, std::span<const std::uint8_t> Json, std::int64_t MaxPixels)
{
    const TSheetJson data = ReadSheetJson(Json);
    if (!data.HasFrames)
        Fail("no \"frames\"");
    const TJson& frames = data.Frames;
    std::vector<TSheetFrame> read;
    if (frames.is_array()) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            read.push_back(ReadFrame(frames[i], "frame " + std::to_string(i), Sheet));
    } else if (frames.is_object()) {
        // Goes by the names in file order, because the JSON object sorts its keys: "walk 10" would
        // come before "walk 2" and the animation would play out of order.
        for (const std::string& name : data.FrameNames)
            read.push_back(ReadFrame(frames.at(name), "frame \"" + QuotedText(name) + "\"", Sheet));
    } else {
        Fail("\"frames\" is neither an array nor an object");
    }
    if (read.empty())
        Fail("no frames");
    // The first frame sets the size for all, as a character has one Width and Height. The list is
    // known not to be empty here.
    const int width = read.front().SourceW, height = read.front().SourceH;
    for (const TSheetFrame& frame : read)
        if (frame.SourceW != width || frame.SourceH != height)
            Fail(frame.Where + " is " + std::to_string(frame.SourceW) + " x " + std::to_string(frame.SourceH)
                + " pixels, the first " + std::to_string(width) + " x " + std::to_string(height));
    CheckFrameSize(width, height, MaxPixels);
    TCharacter character = CutFrames(Sheet, read, width, height, MaxPixels);
    ReadTags(data.FrameTags, character);
    return character;
}
