#pragma once
// The rendering of spell-frames: the window's ticks without a window, from
// a fresh start and the program's own random sequence, each tick's frame
// (what the window shows in the sprite frame's area) handed to a sink.
#include "CharacterFile.h"
#include "CharacterFrames.h"
#include "FrameSink.h"
#include "SpellFramesOptions.h"
#include "SpellTick.h"
#include "TBitmap.h"

#include <functional>
#include <string>
#include <stdexcept>

// A failure that ends the render: its text is the one line the user sees.
class ERenderFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSpellRenderer {
public:
    // Loads the sprite (a still image or an animated character) and the
    // tile as the window does at start-up and draws the floor. Throws
    // ERenderFailed.
    explicit TSpellRenderer(const TSpellFramesOptions& Options);

    // The size of each frame before --scale: the sprite's, clipped to the
    // window; with --alone the character's own.
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }
    // How long one loop of the character's frames takes; 0 for a still sprite.
    std::int64_t LoopMs() const { return character_.Animated() ? character_.Clock().LoopMs() : 0; }
    // What the reader could read only in part, for standard error.
    const std::vector<std::string>& Notes() const { return character_.Character().Notes; }
    // The character's tags over Ticks rendered ticks: each tag whose frames
    // a run of consecutive ticks shows in full, spanning that run (the
    // first); with --tag, that tag over every tick.
    std::vector<TFrameTag> TagsOverTicks(int Ticks) const;
    // The character's slices over Ticks rendered ticks: a key at each tick
    // whose frame's bounds differ from the tick's before, in the frames'
    // coordinates.
    std::vector<TSlice> SlicesOverTicks(int Ticks) const;

    // Renders every tick into Sink (not finishing it), calling Progress
    // with the number of ticks done. Throws ERenderFailed, or what Sink throws.
    void Render(TFrameSink& Sink, const std::function<void(int Done)>& Progress);

private:
    TRgbFrame FrameArea() const;
    // What the spell shows of the character alone: background see-through.
    TRgbFrame Alone(const TBitmap* Shown) const;

    const TSpellFramesOptions& options_;
    TCharacterFiles files_;
    TCharacterFrames character_;
    TBitmap tile_, frameBuffer_, client_;
    TPreviewLayout layout_;
    TFrameComposer composer_;
    int frameWidth_ = 0, frameHeight_ = 0;
};

// The sink the options ask for.
std::unique_ptr<TFrameSink> MakeSinkFor(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight);

// What spell-frames reports while it renders.
struct TRenderReport {
    std::function<void(const std::string& Line)> Note; // what the reader read only in part
    std::function<void(int Total)> Started; // the ticks settled, before the first
    std::function<void(int Done)> Progress;
};

// What spell-frames does once its options are read and checked: every
// output made ready (and refused where it cannot be) before the first
// tick, every tick rendered, and at the end the outputs take their names
// together. Returns the sink's closing note, if any. Throws ERenderFailed
// and what the sinks throw, having written nothing.
std::string RenderOutputs(TSpellFramesOptions& Options, const TRenderReport& Report);
