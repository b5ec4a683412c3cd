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

class EExportFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    virtual void Add(const TRgbFrame& Frame) = 0;
    virtual void Finish() = 0;
    // After Finish: what the user should know about the output, or nothing.
    virtual std::string Note() const { return {}; }
};

enum class TOutputFormat { PngSheet, Gif, Webp };

// The format that a file name's extension asks for (".png", ".gif",
// ".webp", in any case); nothing for any other name.
std::optional<TOutputFormat> OutputFormatOf(const std::filesystem::path& File);

// One sheet of Count frames of FrameWidth x FrameHeight, Columns to a row,
// in tick order; cells without a frame stay white.
std::unique_ptr<TFrameSink> MakeSheetSink(const std::filesystem::path& File, int Columns, int Count, int FrameWidth,
    int FrameHeight);
// Folder/frame-0001.png and on; the folder is made when missing.
std::unique_ptr<TFrameSink> MakeFramesFolderSink(const std::filesystem::path& Folder);
// Looping forever; frames alternate 80 and 70 ms, so that every two take
// 150 ms. A frame of more than 256 colours is reduced by giflib's quantiser.
std::unique_ptr<TFrameSink> MakeGifSink(const std::filesystem::path& File);
// Lossless, looping forever, 75 ms a frame.
std::unique_ptr<TFrameSink> MakeWebpSink(const std::filesystem::path& File);
