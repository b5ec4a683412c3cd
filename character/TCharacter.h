#pragma once
// An animated character: frames of one size, each shown for its own time,
// and the tags that name runs of them (idle, walk, attack). A still sprite
// is a character of one frame.
//
// Frames are 24-bit images as the decoders give them: background pure
// white, every other pixel its colour.
#include "DecodedImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TLoopDirection { Forward, Reverse, PingPong, PingPongReverse };

struct TFrameTag {
    std::string Name;
    int From = 0, To = 0; // frame indices, both included
    TLoopDirection Direction = TLoopDirection::Forward;
    int Repeat = 0; // how many times it plays; 0 when the file does not say (for ever)
};

// A named part of the sprite the pixel editor keeps (a hit box, an origin,
// a nine-slice): its bounds from a key's frame on, until the next key's.
struct TSliceKey {
    int Frame = 0;
    int X = 0, Y = 0, Width = 0, Height = 0; // a width or height of 0 hides it
    std::optional<std::array<int, 4>> Centre; // a nine-slice's centre: x, y, w, h within the bounds
    std::optional<std::array<int, 2>> Pivot; // from the bounds' origin
};

struct TSlice {
    std::string Name;
    std::string Colour = "#0000ffff"; // as the editor writes it, RGBA
    std::optional<std::string> Data; // its user data's text
    std::vector<TSliceKey> Keys; // by frame, the first at 0 or later
};

struct TCharacter {
    int Width = 0, Height = 0;
    std::vector<TDecodedImage> Frames;
    std::vector<int> DurationsMs; // one a frame, each at least 1
    std::vector<TFrameTag> Tags;
    std::vector<TSlice> Slices;
    // What the reader could read only in part, one line each, for standard error.
    std::vector<std::string> Notes;
};

// The most frames a character may have, and in all at most the image
// decoders' pixel limit.
constexpr int MaxCharacterFrames = 256;

// What makes a bitmap of one frame: a character read from a plain image.
TCharacter StillCharacter(TDecodedImage Image, int DurationMs = 100);

// "forward", "reverse", "pingpong", "pingpong_reverse", as the sheet data
// writes them; false for anything else.
bool ParseLoopDirection(const std::string& Name, TLoopDirection& Direction);
const char* LoopDirectionName(TLoopDirection Direction);

// The frames a tag plays, in the order one loop of it shows them: forward
// From..To, reverse To..From, ping-pong From..To and back to From + 1,
// ping-pong reverse To..From and back to To - 1.
std::vector<int> LoopFrames(const TFrameTag& Tag);

// The character's clock counts the preview's ticks: tick k (0 at a
// selection) shows the frame at TickMs * k, whatever the pace.
constexpr int TickMs = 75;

// The character's own clock: which frame shows at a time, counted round a
// loop of frames.
class TCharacterClock {
public:
    TCharacterClock() = default;
    // The loop of every frame forward, or of the tag's frames.
    explicit TCharacterClock(const TCharacter& Character, const TFrameTag* Tag = nullptr);

    // The frame whose time span holds Ms, counted from 0 round the loop.
    int FrameAt(std::int64_t Ms) const;
    // The loop's place (0 to Length() - 1) at Ms; its frame is Frames()[place].
    int PlaceAt(std::int64_t Ms) const;
    const std::vector<int>& Frames() const { return frames_; }
    int Length() const { return int(frames_.size()); }
    std::int64_t LoopMs() const { return loopMs_; }

private:
    std::vector<int> frames_;
    std::vector<std::int64_t> ends_; // when each place of the loop ends
    std::int64_t loopMs_ = 0;
};
