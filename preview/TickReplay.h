#pragma once
// What it takes to show any tick since a selection again, exactly as it was
// shown, in about the same time however long the preview has run:
// checkpoints of the whole state (the sprite, the frame buffer, the
// window's frame area, the random source and the spell run), one at the
// selection and one every Spacing ticks after it. Replaying from the
// latest checkpoint before a tick draws the same random numbers and gives
// the same frames. The checkpoints keep within MemoryBudget whatever the
// length of the run: the further a checkpoint is from the tick shown, the
// fewer of its neighbours stay.
#include "CharacterFrames.h"
#include "PreviewLayout.h"
#include "Random.h"
#include "SpellRun.h"
#include "TBitmap.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class TTickCheckpoints {
public:
    static constexpr int Spacing = 8;
    static constexpr std::size_t MemoryBudget = std::size_t(256) << 20;
    // However small the frames, no more checkpoints than this.
    static constexpr std::size_t MostKept = 64;

    // Budget: what the checkpoints, kept and spare, may hold in all. The
    // selection's checkpoint is kept whatever its size; the others only as
    // far as the budget holds them.
    explicit TTickCheckpoints(std::size_t Budget = MemoryBudget)
        : budget_(Budget)
    {
    }

    // The state before the first tick after a selection. Window is the
    // window's surface, whose frame area the frames are drawn over (as
    // much of it as the window holds). Forgets every checkpoint of an
    // earlier selection. A replay from the selection starts the spell over
    // from the frames as loaded, so this one holds no frames' copies, nor
    // the sprite or the frame buffer where it is the frame as loaded. Later
    // checkpoints hold every frame's copy of a Character that keeps them.
    void Capture(const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout,
        const TSpellRun& Run, const TCharacterFrames* Character = nullptr);
    bool Captured() const { return !kept_.empty(); }
    void Forget();

    // After tick Tick (1 the first) was shown: keeps its state when Tick is
    // a multiple of Spacing, then thins the checkpoints to the budget. The
    // frame area is Window's at (Left, Top). A tick that keeps nothing
    // allocates nothing, nor does one that reuses a thinned checkpoint.
    void Offer(int Tick, const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window, int Left, int Top,
        const TSpellRun& Run, const TCharacterFrames* Character = nullptr);

    // Puts back the state of the latest checkpoint at or before Tick: the
    // pixels of the sprite and the frame buffer (each keeps its own
    // transparency), the window's frame area into WindowArea, the random
    // source and, after the selection's own, the spell run and the frames'
    // copies. Returns the checkpoint's tick, from which the ticks up to Tick
    // are to run again; from the selection's, the spell is started again.
    int Restore(int Tick, TBitmap& Sprite, TBitmap& FrameBuffer, TBitmap& WindowArea, TSpellRun& Run,
        TCharacterFrames* Character = nullptr) const;

    // A reload while paused: the same ticks again, from these pixels.
    void TakeSprite(const TBitmap& Sprite);
    // A frame of another size: the frame buffer and the frame's area as
    // they are now.
    void TakeFrame(const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout);
    // A new floor: the frame's area as the window shows it now.
    void TakeWindowArea(const TBitmap& Window, const TPreviewLayout& Layout);

    std::size_t Count() const { return kept_.size(); }
    // The pixels the checkpoints hold, kept and spare.
    std::size_t Bytes() const;

private:
    struct TCheckpoint {
        int Tick = 0;
        TBitmap Sprite, FrameBuffer, WindowArea;
        // The character's first frame as loaded, and so not kept.
        bool SpriteAsLoaded = false, FrameBufferAsLoaded = false;
        int FrameWidth = 0, FrameHeight = 0; // the frame buffer's, kept or not
        std::optional<TPcg32> Random; // none when a test scripts the draws
        TSpellRun::TState Run;
        std::vector<std::unique_ptr<TBitmap>> Frames; // a character's copies of its frames
    };
    // Each of these changes what every later tick shows: only the
    // selection's checkpoint stays, to replay from.
    void KeepOnlyTheFirst();
    // How many the budget holds after the selection's, spares included.
    std::size_t MostThatFit() const;
    // Spares beyond what the budget holds beside the kept ones go.
    void TrimSpares();
    // Thins the checkpoints until Later are left after the selection's.
    void Thin(int Tick, std::size_t Later);
    // The state now, in a spare checkpoint's storage where there is one;
    // a sprite or frame buffer whose pixels are AsLoaded's is not copied.
    std::unique_ptr<TCheckpoint> Take(int Tick, const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window,
        int Left, int Top, const TSpellRun& Run, const TCharacterFrames* Character, const TBitmap* AsLoaded = nullptr);
    static std::size_t CheckpointBytes(const TCheckpoint& Checkpoint);
    // What a checkpoint after the selection's holds, the most any has held.
    std::size_t eachBytes_ = 1;

    std::vector<std::unique_ptr<TCheckpoint>> kept_; // in tick order, the selection's first
    std::vector<std::unique_ptr<TCheckpoint>> spare_; // thinned ones, their pixels kept for reuse
    std::size_t budget_;
};
