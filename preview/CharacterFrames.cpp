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

TCharacterFrames::TCharacterFrames()
{
    alone_.SetTransparentColor(clWhite);
    alone_.SetTransparent(true);
}

bool TCharacterFrames::Load(TCharacter Character, const std::string& Tag)
{
    std::optional<int> tag;
    if (!Tag.empty() && !(tag = FindTag(Character.Tags, Tag)))
        return false;
    // Built apart and then taken, so that a load that runs out of memory
    // leaves the frames as they were.
    std::vector<std::unique_ptr<TBitmap>> loaded;
    for (TDecodedImage& frame : Character.Frames) {
        loaded.push_back(Keyed());
        loaded.back()->TakeImage(std::move(frame));
    }
    Character.Frames.clear(); // the decoded pixels now live in the bitmaps
    TCharacterClock clock(Character, tag ? &Character.Tags[std::size_t(*tag)] : nullptr);
    character_ = std::move(Character);
    tag_ = tag;
    clock_ = std::move(clock);
    loaded_ = std::move(loaded);
    loadedPointers_.clear();
    for (const auto& frame : loaded_)
        loadedPointers_.push_back(frame.get());
    copies_.clear();
    copyPointers_.clear();
    rows_.clear();
    current_ = loaded_.empty() ? &alone_ : loaded_.front().get();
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

// A still sprite keeps its one copy, built up a tick at a time: a pass a
// tick, where building up alone takes a copy and a few passes.
bool TCharacterFrames::AloneUnder(const TSpellRun& Run) const { return loaded_.size() > 1 && Run.FramesRunAlone(); }

void TCharacterFrames::Restart()
{
    const std::size_t count = loaded_.size();
    while (copies_.size() < count)
        copies_.push_back(Keyed());
    rows_.resize(count);
    copyPointers_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        copies_[i]->Assign(*loaded_[i]);
        FillPixelArray(rows_[i], *copies_[i]);
        copyPointers_.push_back(copies_[i].get());
    }
}

void TCharacterFrames::SetCopy(int Frame, const TBitmap& From)
{
    copies_[std::size_t(Frame)]->Assign(From);
    FillPixelArray(rows_[std::size_t(Frame)], *copies_[std::size_t(Frame)]);
}

void TCharacterFrames::Start(TSpellRun& Run, const TSpellDefinition* Spell)
{
    Run.Start(Spell, loadedPointers_);
    if (AloneUnder(Run)) {
        copies_.clear();
        copyPointers_.clear();
        rows_.clear();
    } else {
        Restart();
    }
}

const TBitmap* TCharacterFrames::Tick(TSpellRun& Run, int Tick)
{
    const int frame = FrameAt(Tick);
    if (AloneUnder(Run)) {
        alone_.Assign(*loaded_[std::size_t(frame)]);
        FillPixelArray(aloneRows_, alone_);
        current_ = &alone_;
        return Run.TickAlone(alone_, aloneRows_);
    }
    if (!KeepsCopies())
        Restart(); // a run started elsewhere: from the frames as loaded
    current_ = copies_[std::size_t(frame)].get();
    return Run.Tick(copyPointers_, rows_, frame);
}
