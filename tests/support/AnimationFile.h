#pragma once
// Reads animated GIF and WebP files back for tests, through the libraries'
// own decoders (giflib's DGifSlurp, libwebp's animation decoder), not
// through anything the exports use to write them.
#include "RgbFrame.h"

#include <filesystem>
#include <vector>

struct TAnimation {
    bool Read = false; // false when the decoder refused the file
    int LoopCount = -1; // 0: forever; -1: no loop information
    std::vector<TRgbFrame> Frames; // every frame as shown, composed on the canvas
    std::vector<int> DelaysMs; // how long each frame shows
};

TAnimation ReadGif(const std::filesystem::path& File);
TAnimation ReadWebp(const std::filesystem::path& File);
// A PNG through Qt's reader, as red, green, blue rows, and its alpha where
// it has an alpha channel.
TRgbFrame ReadPng(const std::filesystem::path& File);
