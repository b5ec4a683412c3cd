/*
 * Keeps snapshots of the preview's state, so that a past tick is reached by restoring one and
 * running the ticks after it again. Capture starts the list with tick 0, Offer adds to it in tick
 * order and Thin takes out what exceeds the limit. Restore needs a Capture before it, while Offer,
 * TakeSprite, TakeFrame and TakeWindowArea do nothing without one. Dropped snapshots move from
 * kept_ to spare_, where Take finds their bitmaps for reuse.
 */
#include "TickReplay.h"

#include "TCanvas.h"

#include <algorithm>
#include <limits>

namespace {

std::size_t BytesOf(const TBitmap& Bitmap) { return std::size_t(Bitmap.Stride()) * std::size_t(Bitmap.Height()); }

// The frame area of Window at (Left, Top), into Area, of Area's own size.
void CopyArea(TBitmap& Area, const TBitmap& Window, int Left, int Top)
{
    // The negative offset brings the window's pixel (Left, Top) to (0, 0); Area's own size cuts
    // off the rest.
    Area.Canvas()->Draw(-Left, -Top, &Window);
}

void TakeRandom(std::optional<TPcg32>& Into)
{
    // A reused checkpoint may still hold an earlier generator, which must not survive when there
    // is none now.
    Into.reset();
    if (const TPcg32* generator = CurrentPcg32())
        Into = *generator;
}

} // namespace

void TTickCheckpoints::Capture(const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window,
    const TPreviewLayout& Layout, const TSpellRun& Run, const TCharacterFrames* Character)
{
    // Forgetting first turns the old checkpoints into spares for Take and makes the new one
    // kept_.front(), whose size TrimSpares then goes by.
    Forget();
    kept_.push_back(Take(0, Sprite, FrameBuffer, Window, Layout.FrameLeft, Layout.FrameTop, Run, Character));
    TrimSpares();
}

void TTickCheckpoints::TrimSpares()
{
    const std::size_t most = MostThatFit();
    // Kept and spare together: with most = 10 and 3 kept, held is 11 and up to 8 spares stay; with
    // most = 1 none does. The inner min keeps the unsigned subtraction from wrapping, the outer
    // one keeps resize from adding null spares.
    const std::size_t held = most < 2 ? 1 : most + 1;
    spare_.resize(std::min(spare_.size(), held - std::min(held, kept_.size())));
}

std::unique_ptr<TTickCheckpoints::TCheckpoint> TTickCheckpoints::Take(int Tick, const TBitmap& Sprite,
    const TBitmap& FrameBuffer, const TBitmap& Window, int Left, int Top, const TSpellRun& Run,
    const TCharacterFrames* Character)
{
    std::unique_ptr<TCheckpoint> checkpoint;
    if (!spare_.empty()) {
        checkpoint = std::move(spare_.back());
        spare_.pop_back();
    } else {
        checkpoint = std::make_unique<TCheckpoint>();
    }
    checkpoint->Tick = Tick;
    checkpoint->Sprite.Assign(Sprite);
    checkpoint->FrameBuffer.Assign(FrameBuffer);
    if (checkpoint->WindowArea.Width() != FrameBuffer.Width() || checkpoint->WindowArea.Height() != FrameBuffer.Height())
        checkpoint->WindowArea.SetSize(FrameBuffer.Width(), FrameBuffer.Height());
    CopyArea(checkpoint->WindowArea, Window, Left, Top);
    TakeRandom(checkpoint->Random);
    Run.SaveState(checkpoint->Run, Sprite);
    // A still sprite has no copies to keep beside Sprite itself.
    const int frames = Character && Character->Animated() ? Character->Count() : 0;
    // A spare may come with another number of frames: resize drops the surplus, and the null
    // entries it adds are filled below.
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
    // The moves left null pointers behind, and Captured() goes by the list being empty.
    kept_.clear();
}

void TTickCheckpoints::Offer(int Tick, const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window,
    int Left, int Top, const TSpellRun& Run, const TCharacterFrames* Character)
{
    if (kept_.empty() || Tick <= 0 || Tick % Spacing != 0)
        return;
    const auto at = std::lower_bound(kept_.begin(), kept_.end(), Tick,
        [](const std::unique_ptr<TCheckpoint>& Kept, int T) { return Kept->Tick < T; });
    // Ticks run again after a step back come by here a second time; the checkpoint already kept
    // serves.
    if (at != kept_.end() && (*at)->Tick == Tick)
        return;
    if (MostThatFit() < 2)
        return; // the selection's checkpoint alone fits
    // Take changes spare_ but not kept_, so the position found above still holds.
    kept_.insert(at, Take(Tick, Sprite, FrameBuffer, Window, Left, Top, Run, Character));
    Thin(Tick);
}

// While there are more checkpoints than the budget holds, the one whose
// going leaves the smallest gap for its distance from the tick shown goes:
// near that tick they stay Spacing apart, further away ever wider.
std::size_t TTickCheckpoints::MostThatFit() const
{
    std::size_t frames = 0;
    for (const auto& frame : kept_.front()->Frames)
        frames += BytesOf(*frame);
    // Every checkpoint is reckoned at the size of the first, so kept_ must not be empty. The 1
    // guards the division against empty bitmaps.
    const std::size_t each = std::max<std::size_t>(1, BytesOf(kept_.front()->Sprite) + BytesOf(kept_.front()->FrameBuffer)
            + BytesOf(kept_.front()->WindowArea) + frames);
    // One more than are kept stays as a spare, for the next to take.
    const std::size_t fit = budget_ / each;
    // At 16 MiB each, a budget of 256 MiB fits 16, so 15 are kept; at 200 MiB each it fits one,
    // and the selection's stays alone.
    return fit < 2 ? 1 : std::min(fit - 1, MostKept);
}

void TTickCheckpoints::Thin(int Tick)
{
    const std::size_t most = MostThatFit();
    // Offer comes here only with a limit of two or more, so at least three are kept and one
    // besides the first and the nearest is found; worst never stays 0.
    while (kept_.size() > most) {
        // The selection's checkpoint and the latest at or before Tick stay.
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < kept_.size() && kept_[i]->Tick <= Tick; ++i)
            nearest = i;
        std::size_t worst = 0;
        double least = std::numeric_limits<double>::max();
        for (std::size_t i = 1; i < kept_.size(); ++i) {
            if (i == nearest)
                continue;
            const int before = kept_[i - 1]->Tick;
            // The last checkpoint has no successor, so the gap before it is mirrored: 48 after 40
            // counts as if 56 followed.
            const int after = i + 1 < kept_.size() ? kept_[i + 1]->Tick : 2 * kept_[i]->Tick - before;
            // With 0, 8, 16, 24, 32 and 40 kept and Tick = 40, tick 8 costs 16 / (32 + 8) = 0.4
            // and tick 32 costs 16 / (8 + 8) = 1, so 8 goes first. Adding Spacing keeps the
            // divisor above zero.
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
    // The list is in tick order, so the last match is the latest: with 0, 8, 16 and 24 kept, Tick
    // = 21 restores 16 and leaves ticks 17 to 21 to run again.
    const TCheckpoint* from = kept_.front().get();
    for (const auto& checkpoint : kept_)
        if (checkpoint->Tick <= Tick)
            from = checkpoint.get();
    Sprite.Assign(from->Sprite);
    FrameBuffer.Assign(from->FrameBuffer);
    WindowArea.Assign(from->WindowArea);
    TPcg32* generator = CurrentPcg32();
    if (from->Random && generator)
        *generator = *from->Random;
    // At tick 0 Run is left as it is, so a caller that gets 0 back has to bring it to its start.
    if (from->Tick > 0)
        Run.RestoreState(from->Run, Sprite);
    // Copies go back only when their number matches, since the character may have been loaded anew
    // with other frames.
    if (Character && Character->Animated() && int(from->Frames.size()) == Character->Count())
        for (int i = 0; i < Character->Count(); ++i)
            Character->SetCopy(i, *from->Frames[std::size_t(i)]);
    return from->Tick;
}

void TTickCheckpoints::KeepOnlyTheFirst()
{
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
    // The first checkpoint's random source stays, so a replay draws the same numbers over the new
    // pixels.
    kept_.front()->Sprite.Assign(Sprite);
}

void TTickCheckpoints::TakeFrame(const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout)
{
    if (kept_.empty())
        return;
    KeepOnlyTheFirst();
    // Before TakeWindowArea, which sizes the window's area by this frame buffer.
    kept_.front()->FrameBuffer.Assign(FrameBuffer);
    TakeWindowArea(Window, Layout);
}

void TTickCheckpoints::TakeWindowArea(const TBitmap& Window, const TPreviewLayout& Layout)
{
    if (kept_.empty())
        return;
    KeepOnlyTheFirst();
    TCheckpoint& first = *kept_.front();
    if (first.WindowArea.Width() != first.FrameBuffer.Width() || first.WindowArea.Height() != first.FrameBuffer.Height())
        first.WindowArea.SetSize(first.FrameBuffer.Width(), first.FrameBuffer.Height());
    CopyArea(first.WindowArea, Window, Layout.FrameLeft, Layout.FrameTop);
}

std::size_t TTickCheckpoints::Bytes() const
{
    std::size_t bytes = 0;
    for (const auto* list : { &kept_, &spare_ })
        for (const auto& checkpoint : *list) {
            bytes += BytesOf(checkpoint->Sprite) + BytesOf(checkpoint->FrameBuffer) + BytesOf(checkpoint->WindowArea)
                + BytesOf(checkpoint->Run.Look);
            for (const auto& frame : checkpoint->Frames)
                bytes += BytesOf(*frame);
        }
    return bytes;
}
