/*
 * Makes characters of a single frame, translates loop directions to and from their names, and
 * works out which frame shows at a given time. The clock lays the frames of a tag, or all frames,
 * out in playing order and looks times up in their running end times.
 */
#include "TCharacter.h"

#include <algorithm>

TCharacter StillCharacter(TDecodedImage Image, int DurationMs)
{
    TCharacter character;
    // The size has to be read before Image is moved from.
    character.Width = Image.Width;
    character.Height = Image.Height;
    character.Frames.push_back(std::move(Image));
    character.DurationsMs.push_back(std::max(DurationMs, 1));
    return character;
}

namespace {

struct TDirectionName {
    TLoopDirection Direction;
    const char* Name;
};

constexpr TDirectionName DirectionNames[] = {
    { TLoopDirection::Forward, "forward" },
    { TLoopDirection::Reverse, "reverse" },
    { TLoopDirection::PingPong, "pingpong" },
    { TLoopDirection::PingPongReverse, "pingpong_reverse" },
};

} // namespace

bool ParseLoopDirection(const std::string& Name, TLoopDirection& Direction)
{
    // Names must match exactly, capitals included; without a match Direction is left as it was.
    for (const TDirectionName& entry : DirectionNames)
        if (Name == entry.Name) {
            Direction = entry.Direction;
            return true;
        }
    return false;
}

const char* LoopDirectionName(TLoopDirection Direction)
{
    for (const TDirectionName& entry : DirectionNames)
        if (entry.Direction == Direction)
            return entry.Name;
    return "forward";
}

std::vector<int> LoopFrames(const TFrameTag& Tag)
{
    std::vector<int> up;
    for (int i = Tag.From; i <= Tag.To; ++i)
        up.push_back(i);
    std::vector<int> down(up.rbegin(), up.rend());
    switch (Tag.Direction) {
    // For frames 2 to 5, PingPong gives 2 3 4 5 4 3 and PingPongReverse 5 4 3 2 3 4. A single
    // frame must skip the insertion, as the range without both ends would run backwards.
    case TLoopDirection::Forward:
        return up;
    case TLoopDirection::Reverse:
        return down;
    case TLoopDirection::PingPong:
        // Back down without repeating either end: a b c b, then a again.
        if (up.size() > 2)
            up.insert(up.end(), down.begin() + 1, down.end() - 1);
        return up;
    case TLoopDirection::PingPongReverse:
        if (down.size() > 2)
            down.insert(down.end(), up.begin() + 1, up.end() - 1);
        return down;
    }
    return up;
}

TCharacterClock::TCharacterClock(const TCharacter& Character, const TFrameTag* Tag)
{
    if (Tag) {
        frames_ = LoopFrames(*Tag);
    } else {
        for (int i = 0; i < int(Character.DurationsMs.size()); ++i) // one a frame, as its frames
            frames_.push_back(i);
    }
    // Durations of 100, 50 and 200 ms give ends of 100, 150 and 350. A tag's frames must be valid
    // indexes into DurationsMs.
    for (int frame : frames_) {
        loopMs_ += Character.DurationsMs[std::size_t(frame)];
        ends_.push_back(loopMs_);
    }
}

int TCharacterClock::PlaceAt(std::int64_t Ms) const
{
    if (frames_.empty() || loopMs_ <= 0)
        return 0;
    // The second remainder brings negative times into the loop: with 350 ms, -1 becomes 349. A
    // time equal to an end belongs to the next place, so 99 gives place 0 and 100 place 1.
    const std::int64_t inLoop = ((Ms % loopMs_) + loopMs_) % loopMs_;
    return int(std::upper_bound(ends_.begin(), ends_.end(), inLoop) - ends_.begin());
}

int TCharacterClock::FrameAt(std::int64_t Ms) const
{
    // A place is a position in playing order, not a frame number: in 2 3 4 5 4 3, place 5 is frame
    // 3.
    return frames_.empty() ? 0 : frames_[std::size_t(PlaceAt(Ms))];
}
