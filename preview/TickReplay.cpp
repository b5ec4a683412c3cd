/*
 * Keeps snapshots of the animation, so that an earlier tick can be shown again without running
 * everything from the start. Capture begins a list with tick 0, Offer adds later ticks in
 * ascending order and thins the list to the byte budget, and Restore copies out the latest
 * snapshot at or before a tick. Snapshots that leave kept_ go to spare_, whose storage Take fills
 * again. Capture has to come first: Offer and the functions that replace parts of the first
 * snapshot do nothing on an empty list, while Restore reads its front unchecked.
 */
#include "TickReplay.h"

#include "TCanvas.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::size_t BytesOf(const TBitmap& Bitmap) { return std::size_t(Bitmap.Stride()) * std::size_t(Bitmap.Height()); }

// The frame area of Window at (Left, Top) into Area: the frame buffer's
// size, as far as the window reaches.
void CopyArea(TBitmap& Area, int FrameWidth, int FrameHeight, const TBitmap& Window, int Left, int Top)
{
    // Clipped to the window and never negative: a frame 64 wide at Left 300 in a window 343 wide
    // gives 43, and one at Left 350 gives 0.
    const int width = std::max(0, std::min(FrameWidth, Window.Width() - Left));
    const int height = std::max(0, std::min(FrameHeight, Window.Height() - Top));
    if (Area.Width() != width || Area.Height() != height)
        Area.SetSize(width, height);
    // The negative offset brings the window's (Left, Top) to the area's (0, 0).
    Area.Canvas()->Draw(-Left, -Top, &Window);
}

bool SamePixels(const TBitmap& A, const TBitmap& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    // Only the 3 bytes of each pixel count; padding at a row's end may differ between equal
    // images.
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), 3 * std::size_t(A.Width())) != 0)
            return false;
    return true;
}

void TakeRandom(std::optional<TPcg32>& Into)
{
    // Cleared first, since a reused checkpoint may still hold the generator of an older tick.
    Into.reset();
    if (const TPcg32* generator = CurrentPcg32())
        Into = *generator;
}

} // namespace

void TTickCheckpoints::Capture(const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window,
    const TPreviewLayout& Layout, const TSpellRun& Run, const TCharacterFrames* Character)
{
    // Before Take, so that the old list's storage is there to be reused.
    Forget();
    const int frames = Character && Character->Count() > 0 ? Character->Count() : 0;
    // No character is passed, so tick 0 holds no frame copies, and a restore to it leaves the
    // character's copies as they are.
    auto first = Take(0, Sprite, FrameBuffer, Window, Layout.FrameLeft, Layout.FrameTop, Run, nullptr,
        frames > 0 ? &Character->Loaded(Character->FrameAt(0)) : nullptr);
    // Later ones hold the sprite whole, and the frames' copies where kept.
    eachBytes_ = std::max<std::size_t>(1, 2 * BytesOf(FrameBuffer) + BytesOf(first->WindowArea));
    if (Character && Character->KeepsCopies())
        for (int i = 0; i < frames; ++i)
            eachBytes_ += BytesOf(Character->Copy(i));
    kept_.push_back(std::move(first));
    TrimSpares();
}

void TTickCheckpoints::TrimSpares()
{
    // Spares only fill the places still free beside the later checkpoints: with room for 5 and 3
    // kept, 2 spares stay. The inner min stops the unsigned difference from wrapping when more are
    // kept than fit.
    const std::size_t most = MostThatFit(), later = kept_.empty() ? 0 : kept_.size() - 1;
    spare_.resize(std::min(spare_.size(), most - std::min(most, later)));
}

std::unique_ptr<TTickCheckpoints::TCheckpoint> TTickCheckpoints::Take(int Tick, const TBitmap& Sprite,
    const TBitmap& FrameBuffer, const TBitmap& Window, int Left, int Top, const TSpellRun& Run,
    const TCharacterFrames* Character, const TBitmap* AsLoaded)
{
    // Kept, unless it is the frame as loaded, which a restore takes again.
    const auto keep = [AsLoaded](TBitmap& Into, const TBitmap& From) {
        if (AsLoaded && SamePixels(From, *AsLoaded)) {
            Into.TakeImage({});
            return true;
        }
        Into.Assign(From);
        return false;
    };
    std::unique_ptr<TCheckpoint> checkpoint;
    // A spare still holds another tick's state, so everything Restore reads has to be set again
    // below.
    if (!spare_.empty()) {
        checkpoint = std::move(spare_.back());
        spare_.pop_back();
    } else {
        checkpoint = std::make_unique<TCheckpoint>();
    }
    checkpoint->Tick = Tick;
    checkpoint->SpriteAsLoaded = keep(checkpoint->Sprite, Sprite);
    checkpoint->FrameBufferAsLoaded = keep(checkpoint->FrameBuffer, FrameBuffer);
    // The size is held apart from the pixels, which may have been dropped just above;
    // TakeWindowArea needs it later.
    checkpoint->FrameWidth = FrameBuffer.Width();
    checkpoint->FrameHeight = FrameBuffer.Height();
    CopyArea(checkpoint->WindowArea, FrameBuffer.Width(), FrameBuffer.Height(), Window, Left, Top);
    TakeRandom(checkpoint->Random);
    Run.SaveState(checkpoint->Run, Sprite);
    const int frames = Character && Character->KeepsCopies() ? Character->Count() : 0;
    // Without kept copies this empties a spare's list, and Restore then sees that the count
    // differs and skips the frames.
    checkpoint->Frames.resize(std::size_t(frames));
    for (int i = 0; i < frames; ++i) {
        if (!checkpoint->Frames[std::size_t(i)])
            checkpoint->Frames[std::size_t(i)] = std::make_unique<TBitmap>();
        checkpoint->Frames[std::size_t(i)]->Assign(Character->Copy(i));
    }
    return checkpoint;
}

void TTickCheckpoints::Forget()
{
    for (auto& checkpoint : kept_)
        spare_.push_back(std::move(checkpoint));
    kept_.clear();
}

void TTickCheckpoints::Offer(int Tick, const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window,
    int Left, int Top, const TSpellRun& Run, const TCharacterFrames* Character)
{
    // Tick 0 belongs to Capture alone.
    if (kept_.empty() || Tick <= 0 || Tick % Spacing != 0)
        return;
    const auto at = std::lower_bound(kept_.begin(), kept_.end(), Tick,
        [](const std::unique_ptr<TCheckpoint>& Kept, int T) { return Kept->Tick < T; });
    // A replay passes ticks that are already kept; they are not taken twice.
    if (at != kept_.end() && (*at)->Tick == Tick)
        return;
    const std::size_t most = MostThatFit();
    if (most == 0)
        return; // the selection's checkpoint alone fits
    // Room first, so that the new one takes the storage of the one that
    // goes: where only one fits beside the selection's, it is the latest.
    Thin(Tick, most - 1);
    auto checkpoint = Take(Tick, Sprite, FrameBuffer, Window, Left, Top, Run, Character);
    // Capture's estimate leaves out the run's Look, so a larger real size raises it, and fewer may
    // fit from then on.
    eachBytes_ = std::max(eachBytes_, CheckpointBytes(*checkpoint));
    // The place is searched again because Thin may have erased entries and made the earlier
    // iterator invalid.
    kept_.insert(std::lower_bound(kept_.begin(), kept_.end(), Tick,
                     [](const std::unique_ptr<TCheckpoint>& Kept, int T) { return Kept->Tick < T; }),
        std::move(checkpoint));
    TrimSpares();
}

std::size_t TTickCheckpoints::MostThatFit() const
{
    const std::size_t first = kept_.empty() ? 0 : CheckpointBytes(*kept_.front());
    // With a budget of 100, a first checkpoint of 30 and 20 for each later one, 3 fit; a first one
    // over the budget gives 0 instead of wrapping. The 1 off MostKept is the first one's place.
    return std::min((budget_ - std::min(budget_, first)) / eachBytes_, MostKept - 1);
}

// While there are more checkpoints than the budget holds, the one whose
// going leaves the smallest gap for its distance from the tick shown goes:
// near that tick they stay Spacing apart, further away ever wider. The
// selection's stays, and the latest at or before Tick but where it is the
// only one left to go.
void TTickCheckpoints::Thin(int Tick, std::size_t Later)
{
    while (kept_.size() > Later + 1) {
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < kept_.size() && kept_[i]->Tick <= Tick; ++i)
            nearest = i;
        // With two left the later one goes, even if it is the nearest. With more, the loop always
        // finds a candidate past index 0, so the first is never erased.
        std::size_t worst = kept_.size() == 2 ? 1 : 0;
        double least = std::numeric_limits<double>::max();
        for (std::size_t i = 1; i < kept_.size() && kept_.size() > 2; ++i) {
            if (i == nearest)
                continue;
            const int before = kept_[i - 1]->Tick;
            // The last one has no successor, so its gap before is mirrored: after 30, a last tick
            // of 40 counts as if 50 followed.
            const int after = i + 1 < kept_.size() ? kept_[i + 1]->Tick : 2 * kept_[i]->Tick - before;
            // Were Spacing 10, with 0, 10, 20, 30, 40 kept and Tick 50, tick 10 costs 20/50, 20
            // costs 20/40 and 30 costs 20/30, so 10 goes. Adding Spacing also keeps the divisor
            // above zero at Tick itself.
            const double cost = double(after - before) / double(std::abs(kept_[i]->Tick - Tick) + Spacing);
            if (cost < least) {
                least = cost;
                worst = i;
            }
        }
        spare_.push_back(std::move(kept_[worst]));
        kept_.erase(kept_.begin() + std::ptrdiff_t(worst));
    }
}

int TTickCheckpoints::Restore(
    int Tick, TBitmap& Sprite, TBitmap& FrameBuffer, TBitmap& WindowArea, TSpellRun& Run, TCharacterFrames* Character) const
{
    const TCheckpoint* from = kept_.front().get();
    // The list ascends, so the last match is the latest one not after Tick.
    for (const auto& checkpoint : kept_)
        if (checkpoint->Tick <= Tick)
            from = checkpoint.get();
    // The same frame that Capture compared with; the flags hold only while the character still has
    // that image loaded.
    const TBitmap* asLoaded = Character && Character->Count() > 0 ? &Character->Loaded(Character->FrameAt(0)) : nullptr;
    Sprite.Assign(from->SpriteAsLoaded && asLoaded ? *asLoaded : from->Sprite);
    FrameBuffer.Assign(from->FrameBufferAsLoaded && asLoaded ? *asLoaded : from->FrameBuffer);
    WindowArea.Assign(from->WindowArea);
    TPcg32* generator = CurrentPcg32();
    // The replayed ticks then draw the same random numbers as the first time.
    if (from->Random && generator)
        *generator = *from->Random;
    // After Sprite is filled, because the run is restored against it. At tick 0 Run is left
    // untouched, for the caller to start.
    if (from->Tick > 0)
        Run.RestoreState(from->Run, Sprite);
    if (Character && Character->KeepsCopies() && int(from->Frames.size()) == Character->Count())
        for (int i = 0; i < Character->Count(); ++i)
            Character->SetCopy(i, *from->Frames[std::size_t(i)]);
    // This may be earlier than asked: with 0, 20 and 40 kept, a request for 33 returns 20, and the
    // caller has 13 ticks left to run.
    return from->Tick;
}

void TTickCheckpoints::KeepOnlyTheFirst()
{
    // Later checkpoints grew out of the state about to be replaced, so replaying from them would
    // bring the old images back.
    while (kept_.size() > 1) {
        spare_.push_back(std::move(kept_.back()));
        kept_.pop_back();
    }
    TrimSpares();
}

void TTickCheckpoints::TakeSprite(const TBitmap& Sprite)
{
    if (kept_.empty())
        return;
    KeepOnlyTheFirst();
    kept_.front()->Sprite.Assign(Sprite);
    // Without this, Restore would take the character's loaded frame instead of the sprite just
    // stored.
    kept_.front()->SpriteAsLoaded = false;
}

void TTickCheckpoints::TakeFrame(const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout)
{
    if (kept_.empty())
        return;
    KeepOnlyTheFirst();
    kept_.front()->FrameBuffer.Assign(FrameBuffer);
    kept_.front()->FrameBufferAsLoaded = false;
    // Set before TakeWindowArea, which cuts the window's area to this size.
    kept_.front()->FrameWidth = FrameBuffer.Width();
    kept_.front()->FrameHeight = FrameBuffer.Height();
    TakeWindowArea(Window, Layout);
}

void TTickCheckpoints::TakeWindowArea(const TBitmap& Window, const TPreviewLayout& Layout)
{
    if (kept_.empty())
        return;
    KeepOnlyTheFirst();
    TCheckpoint& first = *kept_.front();
    CopyArea(first.WindowArea, first.FrameWidth, first.FrameHeight, Window, Layout.FrameLeft, Layout.FrameTop);
}

std::size_t TTickCheckpoints::CheckpointBytes(const TCheckpoint& Checkpoint)
{
    std::size_t bytes = BytesOf(Checkpoint.Sprite) + BytesOf(Checkpoint.FrameBuffer)
        + BytesOf(Checkpoint.WindowArea) + BytesOf(Checkpoint.Run.Look);
    // Take fills every slot, so no frame here is null.
    for (const auto& frame : Checkpoint.Frames)
        bytes += BytesOf(*frame);
    return bytes;
}

std::size_t TTickCheckpoints::Bytes() const
{
    std::size_t bytes = 0;
    // Spares count too, as their bitmaps still occupy memory.
    for (const auto* list : { &kept_, &spare_ })
        for (const auto& checkpoint : *list)
            bytes += CheckpointBytes(*checkpoint);
    return bytes;
}
