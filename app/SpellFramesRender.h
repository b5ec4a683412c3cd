#pragma once
// The rendering of spell-frames: the window's ticks without a window, from
// a fresh start and the program's own random sequence, each tick's frame
// (what the window shows in the sprite frame's area) handed to a sink.
#include "FrameSink.h"
#include "SpellFramesOptions.h"
#include "SpellTick.h"
#include "TBitmap.h"

#include <functional>
#include <stdexcept>

// A failure that ends the render: its text is the one line the user sees.
class ERenderFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSpellRenderer {
public:
    // Loads the sprite and the tile as the window does at start-up and
    // draws the floor. Throws ERenderFailed.
    explicit TSpellRenderer(const TSpellFramesOptions& Options);

    // The size of each frame before --scale: the sprite's, clipped to the window.
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

    // Renders every tick into Sink (not finishing it), calling Progress
    // with the number of ticks done. Throws ERenderFailed, or what Sink throws.
    void Render(TFrameSink& Sink, const std::function<void(int Done)>& Progress);

private:
    TRgbFrame FrameArea() const;

    const TSpellFramesOptions& options_;
    TBitmap sprite_, tile_, frameBuffer_, client_;
    TBitmap firstSprite_; // the sprite as loaded at start-up, to tell a change
    TPreviewLayout layout_;
    TFrameComposer composer_;
    int frameWidth_ = 0, frameHeight_ = 0;
};

// The sink the options ask for.
std::unique_ptr<TFrameSink> MakeSinkFor(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight);
