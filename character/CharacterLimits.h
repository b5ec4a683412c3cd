#pragma once
// The limits every character reader keeps, and the blank frame they start
// from. Each check throws EDamagedCharacter with the reason.
#include "TCharacter.h"

#include <string>

// A frame of Width x Height, all background.
TDecodedImage BlankFrame(int Width, int Height);

// A frame within the decoders' side and pixel limits.
void CheckFrameSize(int Width, int Height, std::int64_t MaxPixels);
// Frames frames of Width x Height within the pixel limit in all, and at
// most MaxCharacterFrames of them.
void CheckFramesFit(int Frames, int Width, int Height, std::int64_t MaxPixels);
std::string TooManyFrames();
