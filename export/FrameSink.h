#pragma once
// Where spell-frames puts the frames it renders: a PNG sprite sheet, PNG
// files in a folder, an animated GIF or an animated WebP.
//
// Add takes the frames in tick order, all of one size; Finish completes the
// output. Both throw EExportFailed with a one-line reason on any failure to
// allocate, encode or write, and a sink that did not finish leaves no file
// of its own behind once it is destroyed.
#include "RgbFrame.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class EExportFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    virtual void Add(const TRgbFrame& Frame) = 0;
    virtual void Finish() = 0;
    // After Finish, while the sink lives: what the output's name held
    // before is back, for an output that must not stand without another
    // (a sheet without its data). A frames folder never has such a
    // partner, and keeps its frames.
    virtual void Undo() noexcept {}
    // After Finish: what the user should know about the output, or nothing.
    virtual std::string Note() const { return {}; }
};

enum class TOutputFormat { PngSheet, Gif, Webp };

// The largest frames each animation format stores: a GIF's sizes are 16
// bits, a WebP's 14.
constexpr int MaxGifSide = 65535;
constexpr int MaxWebpSide = 16383;
// A sheet larger than this is refused before anything is allocated;
// --frames has no limit.
constexpr long long MaxSheetPixels = 1LL << 28;

// Throws EExportFailed when frames of Width x Height, Count of them,
// Columns to a sheet's row, do not fit Format.
void CheckOutputSize(TOutputFormat Format, int Width, int Height, int Count = 1, int Columns = 1);
struct TSheetLayout;
void CheckSheetSize(const TSheetLayout& Layout);

// The format that a file name's extension asks for (".png", ".gif",
// ".webp", in any case); nothing for any other name.
std::optional<TOutputFormat> OutputFormatOf(const std::filesystem::path& File);

// One sheet of Count frames of FrameWidth x FrameHeight, Columns to a row,
// in tick order; cells without a frame stay white, and see-through in a
// sheet WithAlpha (RGBA, for frames with alpha).
// Where frames stand on a sheet: Columns to a row, in order, each frame
// inside a cell that repeats its edge pixels Extrude times around it, and
// Padding pixels of nothing between the cells and around the sheet.
struct TSheetLayout {
    int Columns = 1, Count = 1, FrameWidth = 0, FrameHeight = 0;
    int Padding = 0, Extrude = 0;
    int Rows() const { return (Count + Columns - 1) / Columns; }
    int CellWidth() const { return FrameWidth + 2 * Extrude; }
    int CellHeight() const { return FrameHeight + 2 * Extrude; }
    long long SheetWidth() const { return 1LL * Columns * CellWidth() + (Columns + 1LL) * Padding; }
    long long SheetHeight() const { return 1LL * Rows() * CellHeight() + (Rows() + 1LL) * Padding; }
    // The top left of frame I's own pixels.
    int FrameLeft(int I) const { return Padding + I % Columns * (CellWidth() + Padding) + Extrude; }
    int FrameTop(int I) const { return Padding + I / Columns * (CellHeight() + Padding) + Extrude; }
};

// A sheet with padding or extrusion is see-through between its frames,
// WithAlpha or not; without, as before: RGB unless WithAlpha.
std::unique_ptr<TFrameSink> MakeSheetSink(const std::filesystem::path& File, const TSheetLayout& Layout, bool WithAlpha = false);
// Count frames as Folder/frame-0001.png and on, written all or nothing: the
// frames gather in a hidden folder inside Folder, and only Finish moves them
// in, taking away the frame files of an earlier run (and nothing else). A
// sink that did not finish leaves Folder as it found it, and removes the
// folders it made. The folder is made when missing.
std::unique_ptr<TFrameSink> MakeFramesFolderSink(const std::filesystem::path& Folder, int Count);

// The name of frame Tick of Count in a frames folder: "frame-0001.png" and
// on, with as many digits as Count needs and at least four, so that name
// order is tick order.
std::string FrameFileName(int Tick, int Count);
// Whether Name is a frame's name of any run: "frame-", digits, ".png".
bool IsFrameFileName(std::string_view Name);
// Whether an animation plays for ever or once.
enum class TLooping { Forever, Once };

// Frames alternate 80 and 70 ms, so that every two take 150 ms. A frame of
// more than 256 colours is reduced by giflib's quantiser. A frame with alpha
// has a transparent index for its see-through pixels (and 255 colours for
// the rest), and is cleared before the next.
std::unique_ptr<TFrameSink> MakeGifSink(const std::filesystem::path& File, TLooping Looping = TLooping::Forever);
// Lossless, 75 ms a frame; with alpha where the frames have it, the colour
// under see-through pixels kept.
std::unique_ptr<TFrameSink> MakeWebpSink(const std::filesystem::path& File, TLooping Looping = TLooping::Forever);
