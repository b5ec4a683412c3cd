#pragma once
// A character's frames as the spells run on them: each frame's working
// copy, changed tick by tick, beside the frames as loaded, and the clock
// that picks the frame a tick shows. The window and spell-frames share it.
#include "GraphicFX.h"
#include "SpellRun.h"
#include "TBitmap.h"
#include "TCharacter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCharacterFrames {
public:
    TCharacterFrames();
    // Takes the character's frames; the tag (found in any case) picks the
    // loop, none every frame forward. Returns false when there is no such
    // tag.
    bool Load(TCharacter Character, const std::string& Tag = {});
    int Count() const { return int(loaded_.size()); }
    bool Animated() const { return clock_.Length() > 1; }
    int Width() const { return character_.Width; }
    int Height() const { return character_.Height; }
    // The character as read: its sizes, times, tags and notes (the frames'
    // pixels live in Loaded()).
    const TCharacter& Character() const { return character_; }
    const TCharacterClock& Clock() const { return clock_; }
    // The tag played, or none.
    const TFrameTag* Tag() const { return tag_ ? &character_.Tags[std::size_t(*tag_)] : nullptr; }
    // The next tag after the one played (after the last, every frame again).
    void NextTag();

    // The frame tick Tick shows (0 the first after a selection).
    int FrameAt(int Tick) const { return clock_.FrameAt(std::int64_t(TickMs) * Tick); }
    // A selection of Spell: the run started on the frames as loaded. Where
    // its build-up draws at random, every frame has a working copy, built up
    // together tick by tick, the first frame first, so that the draws go
    // frame by frame (and a still sprite has its one copy); otherwise there
    // are no copies, and each tick builds up the frame it shows from its
    // load alone (TSpellRun::TickAlone).
    void Start(TSpellRun& Run, const TSpellDefinition* Spell);
    // Tick Tick of Run; returns what the frame shows of the frame the clock
    // picks (null when a blink hides it).
    const TBitmap* Tick(TSpellRun& Run, int Tick);
    // The frame the last tick picked, built up to that tick (before the look
    // steps): its working copy, or the frame built up alone.
    const TBitmap& Current() const { return *current_; }

    // Whether every frame has a working copy, which a checkpoint must keep.
    bool KeepsCopies() const { return !copies_.empty(); }
    const TBitmap& Copy(int Frame) const { return *copies_[std::size_t(Frame)]; }
    // A frame's copy as a checkpoint kept it.
    void SetCopy(int Frame, const TBitmap& From);
    const TBitmap& Loaded(int Frame) const { return *loaded_[std::size_t(Frame)]; }

private:
    // Every frame's working copy back to its load.
    void Restart();
    // Whether each tick builds up the frame it shows alone.
    bool AloneUnder(const TSpellRun& Run) const;

    TCharacter character_;
    TCharacterClock clock_;
    std::optional<int> tag_;
    std::vector<std::unique_ptr<TBitmap>> loaded_, copies_;
    std::vector<const TBitmap*> loadedPointers_;
    std::vector<TBitmap*> copyPointers_;
    std::vector<PixelArray> rows_;
    TBitmap alone_; // the frame shown, built up alone
    PixelArray aloneRows_;
    const TBitmap* current_ = &alone_;
};

// Tag Name among Tags in any case, or none.
std::optional<int> FindTag(const std::vector<TFrameTag>& Tags, const std::string& Name);
// "walk", "run": the names for a message.
std::string TagNames(const std::vector<TFrameTag>& Tags);
