/*
 * Keeps two bitmaps for each frame, one as loaded and one for the spell run to change, so that a
 * new selection can start from the original pixels. Load fills both sets and sets the clock; Start
 * resets the copies and hands the loaded frames to the run; Tick then passes it the copies, their
 * rows and the frame the clock picks. The lists are parallel, sharing the frame's index.
 */
#include "CharacterFrames.h"

#include "Spellbook.h"

namespace {

std::unique_ptr<TBitmap> Keyed()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetTransparentColor(clWhite);
    bitmap->SetTransparent(true);
    return bitmap;
}

} // namespace

std::optional<int> FindTag(const std::vector<TFrameTag>& Tags, const std::string& Name)
{
    // Among equal names the first wins.
    for (std::size_t i = 0; i < Tags.size(); ++i)
        if (SameNameInAnyCase(Tags[i].Name, Name))
            return int(i);
    return std::nullopt;
}

std::string TagNames(const std::vector<TFrameTag>& Tags)
{
    std::string names;
    for (const TFrameTag& tag : Tags)
        names += (names.empty() ? "" : ", ") + tag.Name;
    return names;
}

bool TCharacterFrames::Load(TCharacter Character, const std::string& Tag)
{
    std::optional<int> tag;
    // Looked up before any member changes, so an unknown tag leaves the earlier character in
    // place.
    if (!Tag.empty() && !(tag = FindTag(Character.Tags, Tag)))
        return false;
    character_ = std::move(Character);
    tag_ = tag;
    clock_ = TCharacterClock(character_, Tag.empty() ? nullptr : &character_.Tags[std::size_t(*tag_)]);
    const std::size_t count = character_.Frames.size();
    loaded_.clear();
    copies_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        loaded_.push_back(Keyed());
        loaded_.back()->TakeImage(std::move(character_.Frames[i]));
        copies_.push_back(Keyed());
    }
    // The decoded pixels now live in the bitmaps.
    copyPointers_.clear();
    for (auto& copy : copies_)
        copyPointers_.push_back(copy.get());
    // Restart writes rows_ by index, so the size must be set first.
    rows_.resize(count);
    Restart();
    return true;
}

void TCharacterFrames::NextTag()
{
    if (character_.Tags.empty())
        return;
    // With two tags the steps go none, 0, 1, none.
    if (!tag_)
        tag_ = 0;
    else if (++*tag_ == int(character_.Tags.size()))
        tag_.reset();
    clock_ = TCharacterClock(character_, Tag());
}

void TCharacterFrames::Restart()
{
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        copies_[i]->Assign(*loaded_[i]);
        // Filled anew after Assign, so that the rows match the copy's new pixels.
        FillPixelArray(rows_[i], *copies_[i]);
    }
}

void TCharacterFrames::SetCopy(int Frame, const TBitmap& From)
{
    copies_[std::size_t(Frame)]->Assign(From);
    FillPixelArray(rows_[std::size_t(Frame)], *copies_[std::size_t(Frame)]);
}

void TCharacterFrames::Start(TSpellRun& Run, const TSpellDefinition* Spell)
{
    Restart();
    std::vector<const TBitmap*> loaded;
    for (const auto& frame : loaded_)
        loaded.push_back(frame.get());
    Run.Start(Spell, loaded);
}

const TBitmap* TCharacterFrames::Tick(TSpellRun& Run, int Tick)
{
    return Run.Tick(copyPointers_, rows_, FrameAt(Tick));
}
