#pragma once
// What it takes to show any tick since a selection again, exactly as it was
// shown: the sprite, the frame buffer and the window's frame area as they
// were at the selection, and the random source's state there. Replaying the
// same ticks from it draws the same random numbers and gives the same
// frames.
#include "PreviewLayout.h"
#include "Random.h"
#include "TBitmap.h"

#include <optional>

class TReplayStart {
public:
    // Takes the state before the first tick after a selection. Window is
    // the window's surface, whose frame area the frames are drawn over.
    void Capture(const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout);
    bool Captured() const { return captured_; }
    void Forget() { captured_ = false; }

    // Puts the pixels of the sprite and the frame buffer (each keeps its own
    // transparency) and the random source back as they were, and WindowArea
    // is the frame area as the window showed it then.
    void Restore(TBitmap& Sprite, TBitmap& FrameBuffer, TBitmap& WindowArea) const;

    // A reload while paused: the same ticks again, from these pixels.
    void TakeSprite(const TBitmap& Sprite) { sprite_.Assign(Sprite); }
    // A frame of another size: the frame buffer and the frame's area as
    // they are now.
    void TakeFrame(const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout);
    // A new floor: the frame's area as the window shows it now.
    void TakeWindowArea(const TBitmap& Window, const TPreviewLayout& Layout);

private:
    bool captured_ = false;
    TBitmap sprite_, frameBuffer_, windowArea_;
    std::optional<TPcg32> random_; // none when a test scripts the draws
};
