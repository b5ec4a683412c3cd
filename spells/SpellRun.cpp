/*
 * Advances a spell tick by tick. Tick keeps frames that build up from one call to the next, while
 * TickAlone takes a freshly loaded frame and rebuilds it to the current tick in closed form; both
 * must give the same picture. Either way the build-up for t_ is done first, then Show runs the
 * look steps on look_, counts the tick and notes what it showed. Once a spell has ended, those
 * notes (lastShown_, lastHidden_) decide what goes on being shown. Start has to come before the
 * first tick of a run.
 */
#include "SpellRun.h"

#include "EffectTable.h"
#include "Random.h"

#include <array>
#include <climits>

namespace {

bool IsWhite(const std::uint8_t* Pixel) { return Pixel[0] == 255 && Pixel[1] == 255 && Pixel[2] == 255; }

// The per-pixel loop: rows 0 to Height - 2, columns 1 to Width - 2, every
// pixel that is not white. PerPixel(pixel) changes it.
template <class TPerPixel>
void EachPixel(TBitmap& Sprite, const PixelArray& Rows, TPerPixel&& PerPixel)
{
    const int width = Sprite.Width(), height = Sprite.Height();
    // Stopping at y + 1 < height keeps Rows[y + 1] in range, since each pixel is also handed the
    // row below. A sprite 8 rows high has rows 0 to 6 changed.
    for (int y = 0; y + 1 < height; ++y) {
        std::uint8_t* row = Rows[std::size_t(y)];
        const std::uint8_t* const sources[2] = { row, Rows[std::size_t(y) + 1] };
        // Wraps at 256: row 256 has a rowLoss of 0 again.
        const auto rowLoss = std::uint8_t(y);
        for (int x = 1; x + 1 < width; ++x) {
            std::uint8_t* p = row + 3 * x;
            // Asked once per pixel, before the steps of the pass, not again between them.
            if (!IsWhite(p))
                PerPixel(TPixelAt { p, x, sources, rowLoss });
        }
    }
}

// One pass of consecutive per-pixel steps, in their order. The built-in
// spells' shapes ([cycle], [stir red], [cycle, stir red]) have loops of
// their own that draw without a call; the others go through the table's
// functions at every pixel.
constexpr int MaxPassSteps = 32;

// Points into spell_.Steps, so a pass is used up within the tick that filled it.
struct TPass {
    std::array<const TSpellStep*, MaxPassSteps> Steps {};
    int Count = 0;
};

template <class TDrawer>
void RunBuiltInShape(TBitmap& Sprite, const PixelArray& Rows, const TPass& Pass, TDrawer&& Draw)
{
    // Relies on IsBuiltInShape having said yes: a single step that is not cycle is taken for stir,
    // and anything longer for cycle then stir.
    if (Pass.Count == 1 && Pass.Steps[0]->Effect == TEffect::Cycle) {
        EachPixel(Sprite, Rows, [](const TPixelAt& Pixel) { CycleColours(Pixel.P); });
    } else if (Pass.Count == 1) {
        EachPixel(Sprite, Rows, [&](const TPixelAt& Pixel) { Stir(Pixel, 2, Draw); });
    } else {
        EachPixel(Sprite, Rows, [&](const TPixelAt& Pixel) {
            CycleColours(Pixel.P);
            Stir(Pixel, 2, Draw);
        });
    }
}

// Channel must be 2 because the loops above pass that number on as a constant. Stir listed before
// cycle is not a built-in shape and takes the general loop.
bool IsBuiltInShape(const TPass& Pass)
{
    const auto is = [&](int I, TEffect Effect) {
        return Pass.Steps[std::size_t(I)]->Effect == Effect && Pass.Steps[std::size_t(I)]->Channel == 2;
    };
    return (Pass.Count == 1 && (is(0, TEffect::Cycle) || is(0, TEffect::Stir)))
        || (Pass.Count == 2 && is(0, TEffect::Cycle) && is(1, TEffect::Stir));
}

void RunPass(TBitmap& Sprite, const PixelArray& Rows, const TPass& Pass)
{
    if (Pass.Count == 0)
        return;
    if (IsBuiltInShape(Pass)) {
        // The generator is looked up once per pass, so that the loop draws from it directly;
        // without one, the draws go through RandomInt.
        if (TPcg32* generator = CurrentPcg32())
            RunBuiltInShape(Sprite, Rows, Pass, [generator](std::uint32_t N) { return generator->RandomInt(N); });
        else
            RunBuiltInShape(Sprite, Rows, Pass, [](std::uint32_t N) { return std::uint32_t(RandomInt(int(N))); });
        return;
    }
    std::array<const TEffectEntry*, MaxPassSteps> entries {};
    for (int i = 0; i < Pass.Count; ++i)
        entries[std::size_t(i)] = &EntryOf(Pass.Steps[std::size_t(i)]->Effect);
    TDraw draw;
    // All steps are done at one pixel before the next pixel starts. Swapping the two loops would
    // change the order of the random draws, and what a step finds in the row below.
    EachPixel(Sprite, Rows, [&](const TPixelAt& Pixel) {
        for (int i = 0; i < Pass.Count; ++i)
            entries[std::size_t(i)]->PerPixel(Pixel, *Pass.Steps[std::size_t(i)], draw);
    });
}

} // namespace

TSpellRun::TSpellRun()
{
    look_.SetTransparentColor(clWhite);
    look_.SetTransparent(true);
}

void TSpellRun::Start(const TSpellDefinition* Spell, const TBitmap& Loaded)
{
    const TBitmap* const frames[] = { &ownLoaded_ };
    Start(Spell, frames);
    // Copied only where a restart can happen, the one case in which Tick reads loaded_. The
    // pointer to ownLoaded_ is already stored by then; Assign fills the same object.
    if (hasSpell_ && spell_.Ticks && spell_.Repeat)
        ownLoaded_.Assign(Loaded);
}

void TSpellRun::Start(const TSpellDefinition* Spell, std::span<const TBitmap* const> Loaded)
{
    hasSpell_ = Spell != nullptr;
    if (Spell)
        spell_ = *Spell;
    t_ = 0;
    ended_ = false;
    lastShown_ = nullptr;
    lastHidden_ = false;
    // The spell is copied, but of the frames only the pointers are kept.
    loaded_.assign(Loaded.begin(), Loaded.end());
}

void TSpellRun::Stop()
{
    hasSpell_ = false;
    t_ = 0;
    ended_ = false;
}

const TBitmap* TSpellRun::Tick(TBitmap& Sprite, PixelArray& Rows)
{
    TBitmap* const frames[] = { &Sprite };
    return Tick(frames, std::span<PixelArray>(&Rows, 1), 0);
}

const TBitmap* TSpellRun::Tick(std::span<TBitmap* const> Frames, std::span<PixelArray> Rows, int Shown)
{
    TBitmap& shown = *Frames[std::size_t(Shown)];
    if (!hasSpell_ || shown.Height() == 0)
        return &shown;
    // A row table that does not fit its frame stops the whole tick: no frame changes and t_ stays.
    for (std::size_t i = 0; i < Frames.size(); ++i)
        if (Rows[i].size() != std::size_t(Frames[i]->Height()))
            return &shown;
    const bool single = Frames.size() == 1;
    // With Ticks 3, the calls at t_ 0, 1 and 2 draw; the fourth call finds t_ at 3 and ends the
    // spell or starts it over.
    if (spell_.Ticks && t_ >= *spell_.Ticks) {
        if (!spell_.Repeat)
            ended_ = true;
        else if (loaded_.size() == Frames.size()) {
            // Starts over from the frames as last loaded, without reading a file.
            for (std::size_t i = 0; i < Frames.size(); ++i) {
                Frames[i]->Assign(*loaded_[i]);
                FillPixelArray(Rows[i], *Frames[i]);
            }
            t_ = 0;
        }
    }
    if (ended_) {
        if (lastHidden_)
            return nullptr;
        if (single)
            return lastShown_ ? lastShown_ : &shown;
        // A character goes on moving in the spell's last look.
        if (lastShown_ == &look_) {
            // Show has already counted the last tick, so that tick is t_ - 1: with Ticks 10, t_
            // stays at 10 and the look is that of tick 9.
            RunLookSteps(shown, t_ - 1);
            return &look_;
        }
        return &shown;
    }
    for (std::size_t i = 0; i < Frames.size(); ++i)
        RunBuildUpSteps(*Frames[i], Rows[i]);
    return Show(shown);
}

// Expects the build-up for t_ to be done, as it moves t_ on. Where no look step runs at this tick,
// no copy is made and the frame itself is returned.
const TBitmap* TSpellRun::Show(TBitmap& Shown)
{
    bool looked = false;
    for (const TSpellStep& step : spell_.Steps)
        looked = looked || (!IsBuildUp(step.Effect) && step.RunsAt(t_));
    const bool shown = !looked || RunLookSteps(Shown, t_);
    ++t_;
    lastHidden_ = !shown;
    lastShown_ = looked ? &look_ : &Shown;
    return shown ? lastShown_ : nullptr;
}

// A build-up step without FewestRuns cannot be brought down to a few passes, so its frames have to
// be ticked together.
bool TSpellRun::FramesRunAlone() const
{
    if (!hasSpell_)
        return true;
    for (const TSpellStep& step : spell_.Steps)
        if (IsBuildUp(step.Effect) && !EntryOf(step.Effect).FewestRuns)
            return false;
    return true;
}

const TBitmap* TSpellRun::TickAlone(TBitmap& Frame, PixelArray& Rows)
{
    if (!hasSpell_ || Frame.Height() == 0 || Rows.size() != std::size_t(Frame.Height()))
        return &Frame;
    if (spell_.Ticks && t_ >= *spell_.Ticks) {
        if (!spell_.Repeat)
            ended_ = true;
        else
            t_ = 0; // starts over: the frame is taken from its load at every tick
    }
    if (ended_) {
        // Needed after the end too, since Frame arrives as loaded at each call.
        BuildUpTo(Frame, Rows, t_ - 1);
        if (lastHidden_)
            return nullptr;
        // A character goes on moving in the spell's last look.
        if (lastShown_ == &look_) {
            RunLookSteps(Frame, t_ - 1);
            return &look_;
        }
        return &Frame;
    }
    BuildUpTo(Frame, Rows, t_);
    return Show(Frame);
}

// To be called only where FramesRunAlone() is true, as FewestRuns is called unchecked. Frame must
// be as loaded: runs already in it would be counted twice.
void TSpellRun::BuildUpTo(TBitmap& Frame, const PixelArray& Rows, int T) const
{
    const auto runs = [&](const TSpellStep& Step, int Runs) {
        const TEffectEntry& entry = EntryOf(Step.Effect);
        const int passes = Runs > 0 ? entry.FewestRuns(Runs) : 0;
        for (int pass = 0; pass < passes; ++pass) {
            if (entry.Kind == TEffectKind::WholeImage) {
                entry.WholeImage(Frame, Rows, Step);
                continue;
            }
            TDraw nothingDrawn;
            EachPixel(Frame, Rows, [&](const TPixelAt& Pixel) { entry.PerPixel(Pixel, Step, nothingDrawn); });
        }
    };
    // The first run of a step that settles: its tick and its place.
    const TSpellStep* settler = nullptr;
    std::size_t settlerAt = 0;
    for (std::size_t i = 0; i < spell_.Steps.size(); ++i) {
        const TSpellStep& step = spell_.Steps[i];
        // RunsBy(INT_MAX - 1) > 0 leaves out a step that never runs. The strict comparison keeps
        // the step listed first when two settle at the same tick.
        if (IsBuildUp(step.Effect) && EntryOf(step.Effect).Shader.Settles && step.RunsBy(INT_MAX - 1) > 0
            && (!settler || step.From < settler->From)) {
            settler = &step;
            settlerAt = i;
        }
    }
    const bool settled = settler && T >= settler->From;
    // Runs of each other step up to the settling one: those before it, and
    // at its own tick those listed before it.
    const auto before = [&](std::size_t I) {
        // For a settler at tick 5 and a step listed before it that runs from tick 1 at every
        // second tick: RunsBy(4) is 2 (ticks 1 and 3), and tick 5 adds one, so 3. At T = 9 its 5
        // runs leave 2 for after the settler.
        const TSpellStep& step = spell_.Steps[I];
        return step.RunsBy(settler->From - 1) + (I < settlerAt && step.RunsAt(settler->From) ? 1 : 0);
    };
    const auto others = [&](auto&& Each) {
        for (std::size_t i = 0; i < spell_.Steps.size(); ++i)
            if (IsBuildUp(spell_.Steps[i].Effect) && !EntryOf(spell_.Steps[i].Effect).Shader.Settles)
                Each(i, spell_.Steps[i]);
    };
    if (!settled) {
        others([&](std::size_t, const TSpellStep& Step) { runs(Step, Step.RunsBy(T)); });
        return;
    }
    others([&](std::size_t I, const TSpellStep& Step) { runs(Step, before(I)); });
    // One run stands for all the settling there is: later runs, and other settling steps, are left
    // out by others.
    runs(*settler, 1);
    others([&](std::size_t I, const TSpellStep& Step) { runs(Step, Step.RunsBy(T) - before(I)); });
}

void TSpellRun::SaveState(TState& Into, const TBitmap& Sprite) const
{
    Into.T = t_;
    Into.Ended = ended_;
    Into.LastHidden = lastHidden_;
    // Saved as a kind, not an address, so that RestoreState can point at whichever sprite it is
    // given.
    Into.LastShown = !lastShown_ ? TState::TLastShown::Nothing
        : lastShown_ == &look_   ? TState::TLastShown::Look
        : lastShown_ == &Sprite  ? TState::TLastShown::Sprite
                                 : TState::TLastShown::Nothing;
    // Only a spell that has ended shows the copy again without making it anew.
    if (ended_ && lastShown_ == &look_)
        Into.Look.Assign(look_);
}

void TSpellRun::RestoreState(const TState& From, const TBitmap& Sprite)
{
    t_ = From.T;
    ended_ = From.Ended;
    lastHidden_ = From.LastHidden;
    lastShown_ = From.LastShown == TState::TLastShown::Look ? &look_
        : From.LastShown == TState::TLastShown::Sprite      ? &Sprite
                                                            : nullptr;
    if (ended_ && lastShown_ == &look_)
        look_.Assign(From.Look);
}

// Gathers neighbouring per-pixel steps into one pass: cycle, stir, invert, cycle becomes [cycle,
// stir], invert, [cycle]. A step that does not run at t_ is skipped without splitting the pass
// around it.
void TSpellRun::RunBuildUpSteps(TBitmap& Sprite, const PixelArray& Rows)
{
    TPass pass;
    for (const TSpellStep& step : spell_.Steps) {
        const TEffectEntry& entry = EntryOf(step.Effect);
        if (entry.Kind == TEffectKind::Look || !step.RunsAt(t_))
            continue;
        if (entry.Kind == TEffectKind::PerPixel && pass.Count < MaxPassSteps) {
            pass.Steps[std::size_t(pass.Count++)] = &step;
            continue;
        }
        // What was gathered has to reach the pixels before a whole-image step reads them; an empty
        // pass returns at once.
        RunPass(Sprite, Rows, pass);
        pass.Count = 0;
        if (entry.Kind == TEffectKind::PerPixel)
            pass.Steps[std::size_t(pass.Count++)] = &step; // a pass full: this step starts the next
        else
            entry.WholeImage(Sprite, Rows, step);
    }
    RunPass(Sprite, Rows, pass);
}

bool TSpellRun::RunLookSteps(const TBitmap& Sprite, int T)
{
    look_.Assign(Sprite);
    bool shown = true;
    for (const TSpellStep& step : spell_.Steps) {
        const TEffectEntry& entry = EntryOf(step.Effect);
        // Look stands before shown in the condition, so that steps after a hiding one still run.
        if (entry.Kind == TEffectKind::Look && step.RunsAt(T))
            shown = entry.Look(look_, step, T, lookScratch_) && shown;
    }
    return shown;
}
