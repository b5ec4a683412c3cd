#pragma once
// Runs a spell tick by tick on a sprite: its build-up steps change the
// sprite in place (cycle and stir in one pass over the pixels, pixel by
// pixel in their order; invert and grey as whole-image filters), and its
// look steps change a copy, which is what the frame shows. The spell's
// random draws (stir) come from the program's one random source.
//
// After the first tick of a spell on a sprite of one size, a tick
// allocates nothing.
#include "EffectTable.h"
#include "GraphicFX.h"
#include "Spellbook.h"
#include "TBitmap.h"

#include <memory>
#include <span>
#include <vector>

class TSpellRun {
public:
    TSpellRun();

    // A selection: the next tick is tick 0 of Spell (none: nothing
    // changes), and Loaded is the sprite as just loaded, from which a
    // repeating spell starts over.
    void Start(const TSpellDefinition* Spell, const TBitmap& Loaded);
    // Forgets the spell: the sprite stays as it is.
    void Stop();

    // A selection on a character of several frames: Loaded holds each
    // frame as loaded, in order, and must stay so while the run goes on
    // (a repeating spell starts over from them).
    void Start(const TSpellDefinition* Spell, std::span<const TBitmap* const> Loaded);

    // One tick on Sprite through Rows, a current table of it. Returns what
    // the frame shows of the sprite at this tick: Sprite itself, the look
    // steps' copy, or null when a blink hides it.
    const TBitmap* Tick(TBitmap& Sprite, PixelArray& Rows);
    // One tick on a character: the build-up steps change every frame's copy
    // (Frames[i] through Rows[i]), frame 0 first, so that the random draws
    // go frame by frame in that order; the look steps make what the frame
    // shows from Frames[Shown]. A repeating spell starts over from the
    // frames as loaded.
    const TBitmap* Tick(std::span<TBitmap* const> Frames, std::span<PixelArray> Rows, int Shown);

    // Whether no build-up step draws at random, so that a character's
    // frames need not be built up together: each is the frame as loaded
    // taken to the tick in closed form (TickAlone). True without a spell.
    bool FramesRunAlone() const;
    // One tick on a character whose frames run alone: Frame, through Rows,
    // holds the frame the clock picks as loaded, and is built up to this
    // tick in a few passes whatever the tick; then the look steps make what
    // the frame shows. The frames equal those of Tick on every frame's copy.
    const TBitmap* TickAlone(TBitmap& Frame, PixelArray& Rows);

    bool HasSpell() const { return hasSpell_; }
    const TSpellDefinition& Spell() const { return spell_; }

    // Where a run stands between two ticks, for showing a tick again: its
    // tick count and what it showed last (with the look steps' copy where
    // a spell that has ended shows it still). The spell and the sprite as
    // loaded stay with the run.
    struct TState {
        int T = 0;
        bool Ended = false, LastHidden = false;
        enum class TLastShown { Nothing, Sprite, Look } LastShown = TLastShown::Nothing;
        TBitmap Look;
    };
    void SaveState(TState& Into, const TBitmap& Sprite) const;
    void RestoreState(const TState& From, const TBitmap& Sprite);

private:
    void RunBuildUpSteps(TBitmap& Sprite, const PixelArray& Rows);
    // The build-up steps' runs for ticks 0 to T on Frame, as loaded, each
    // step's runs in their fewest: those that commute by their counts, with
    // the first run of a step that settles splitting them in two, as the
    // shaders' closed forms take them.
    void BuildUpTo(TBitmap& Frame, const PixelArray& Rows, int T) const;
    bool RunLookSteps(const TBitmap& Sprite, int T); // false: a blink hides the sprite
    // What a tick shows once the build-up is done.
    const TBitmap* Show(TBitmap& Shown);

    TSpellDefinition spell_;
    bool hasSpell_ = false;
    int t_ = 0;
    bool ended_ = false; // a spell without repeat past its last tick
    const TBitmap* lastShown_ = nullptr;
    bool lastHidden_ = false;
    std::vector<const TBitmap*> loaded_; // each frame as loaded, for a repeating spell
    TBitmap ownLoaded_; // a still sprite's, which changes in place
    TBitmap look_;
    TLookScratch lookScratch_;
};

// The look steps, on a picture whose white pixels are its background.
// Each leaves white pixels alone (but outline) and never makes a pixel
// pure white (but dissolve, which makes background): such a pixel becomes
// red 254, green 255, blue 255 instead.
void TintImage(TBitmap& Image, TRgb Colour, int Weight, TBlend Blend);
void RampImage(TBitmap& Image, const std::vector<TRgb>& Colours);
// Scratch keeps which pixels were white before the step. Width 1 outside
// is the one-pixel outline: white pixels next to the sprite.
void OutlineImage(TBitmap& Image, std::vector<std::uint64_t>& Scratch, TRgb Colour, int Connect, int Width = 1,
    bool Inside = false);
// A non-white pixel of a pair's first colour takes its second.
void SwapImage(TBitmap& Image, const std::vector<std::pair<TRgb, TRgb>>& Pairs);
// A white pixel (x, y) whose (x - Dx, y - Dy) is in the image and not white
// takes the colour.
void ShadowImage(TBitmap& Image, std::vector<std::uint64_t>& Scratch, TRgb Colour, int Dx, int Dy);
// The picture moved by (Dx, Dy), white where nothing moves in; Source is scratch.
void ShiftImage(TBitmap& Image, TBitmap& Source, int Dx, int Dy);
// Where shake moves the picture at tick T: each of Dx and Dy from
// -Distance to Distance.
std::pair<int, int> ShakeOffset(std::uint32_t Seed, int Distance, int T);
// Every non-white pixel's hue turned by Degrees, in 1/1536 of a turn.
void HueImage(TBitmap& Image, int Degrees);
void DissolveImage(TBitmap& Image, int Weight, std::uint32_t Seed, const std::optional<TRgb>& Edge, int EdgeWeight);
