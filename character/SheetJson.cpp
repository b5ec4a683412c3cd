/*
 * Reads the JSON through the event interface of nlohmann::json and keeps only the two values a
 * sheet needs. ReadSheetJson measures the nesting first, then has the parser drive a
 * TSheetJsonBuilder. The builder keeps a stack of open containers, and asks Target at each value
 * whether and where to store it. Under a container that is let go, nothing is stored.
 */
#include "SheetJson.h"

#include "CharacterErrors.h"
#include "CharacterLimits.h"
#include "NestingLimit.h"
#include "PrintableText.h"
#include "ReadInterruption.h"

#include <set>

namespace {

using TJson = nlohmann::json;

[[noreturn]] void Fail(const std::string& What) { throw EDamagedCharacter(What); }

// Builds the parts of the document that are kept from the parser's
// events, one open container a level: the document's own object, then
// the values within it.
class TSheetJsonBuilder {
public:
    // Into must outlive the builder and stay in place, since the levels point into it.
    explicit TSheetJsonBuilder(TSheetJson& Into)
        : into_(Into)
    {
    }

    bool null() { return Value(TJson(nullptr)); }
    bool boolean(bool V) { return Value(TJson(V)); }
    bool number_integer(std::int64_t V) { return Value(TJson(V)); }
    bool number_unsigned(std::uint64_t V) { return Value(TJson(V)); }
    bool number_float(double V, const std::string& Written)
    {
        // A whole number past 64 bits comes as a float: as written, it is
        // out of range for anything a sheet holds.
        if (Kept() && Written.find_first_of(".eE") == std::string::npos)
            Fail("a number is out of range (" + QuotedText(Written) + ")");
        return Value(TJson(V));
    }
    bool string(std::string& V) { return Value(TJson(std::move(V))); }
    bool binary(TJson::binary_t&) { return Value(TJson()); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& Key)
    {
        TLevel& level = levels_.back();
        // True only for keys of the "frames" object itself, not of the objects within it. A
        // repeated name is neither listed nor counted again; its new value replaces the old one in
        // Target.
        if (level.Into == &into_.Frames && seenNames_.insert(Key).second) {
            CountFrame();
            into_.FrameNames.push_back(Key);
        }
        level.Key = std::move(Key);
        return Event();
    }
    bool parse_error(std::size_t, const std::string& Token, const nlohmann::detail::exception& Error)
    {
        if (Error.id == 406) // a number no double holds, as 1e400
            Fail("a number is out of range (" + QuotedText(Token) + ")");
        // Both ways out throw, so the parser never gets an answer from here.
        Fail("not JSON");
    }

private:
    enum class TPlace { Document, Meta, Other };
    // Into stays valid while the level is open: a container gets new members only while it is the
    // innermost one, so no open level points at a member that could move.
    struct TLevel {
        bool Object = false;
        std::string Key; // the member whose value comes next
        TJson* Into = nullptr; // the container built, where it is kept
        TPlace Place = TPlace::Other;
    };

    // Ends each event; true tells the parser to go on. Every 65536 events it looks for an
    // interruption.
    bool Event()
    {
        if ((++events_ & 0xFFFF) == 0)
            ThrowIfReadInterrupted();
        return true;
    }

    // Called before the frame's value is built, so the frame past the limit costs no memory for
    // its content.
    void CountFrame()
    {
        if (++frames_ > MaxCharacterFrames)
            Fail(TooManyFrames());
    }

    // Where the next value goes: into a kept container, or as "frames" or
    // "meta.frameTags" themselves; null where it is let go.
    TJson* Target()
    {
        // Has effects: it may clear the frames, count one or add an element. Call it exactly once
        // a value, and use Kept just to ask.
        if (levels_.empty())
            return nullptr;
        TLevel& level = levels_.back();
        if (level.Place == TPlace::Document && level.Key == "frames") {
            // Given twice, the last counts, as for any member.
            into_.Frames = nullptr;
            // Names and count belong to the value being replaced; kept, they would list frames
            // that are no longer there and count them against the limit.
            into_.FrameNames.clear();
            seenNames_.clear();
            frames_ = 0;
            into_.HasFrames = true;
            return &into_.Frames;
        }
        if (level.Place == TPlace::Meta && level.Key == "frameTags")
            return &into_.FrameTags;
        // The container around the value is let go, and so is the value.
        if (!level.Into)
            return nullptr;
        if (level.Object)
            return &(*level.Into)[level.Key];
        if (level.Into == &into_.Frames)
            CountFrame();
        // Adds a null to hold the place, which the caller then overwrites through the pointer.
        level.Into->push_back(nullptr);
        return &level.Into->back();
    }

    // Answers by the same conditions as Target but changes nothing; the two must be kept in step.
    bool Kept() const
    {
        if (levels_.empty())
            return false;
        const TLevel& level = levels_.back();
        return level.Into || (level.Place == TPlace::Document && level.Key == "frames")
            || (level.Place == TPlace::Meta && level.Key == "frameTags");
    }

    bool Value(TJson V)
    {
        if (TJson* target = Target())
            *target = std::move(V);
        return Event();
    }

    bool Open(bool Object)
    {
        TLevel level;
        level.Object = Object;
        if (levels_.empty()) {
            // A document that is an array at the top is no Document, so nothing in it is kept and
            // HasFrames stays false.
            level.Place = Object ? TPlace::Document : TPlace::Other;
        } else if (levels_.back().Place == TPlace::Document && levels_.back().Key == "meta" && Object) {
            // Into stays null here, so of the members of "meta" only "frameTags" finds a target.
            level.Place = TPlace::Meta;
        } else if (TJson* target = Target()) {
            *target = Object ? TJson::object() : TJson::array();
            level.Into = target;
        }
        levels_.push_back(std::move(level));
        return Event();
    }

    bool Close()
    {
        levels_.pop_back();
        return Event();
    }

    TSheetJson& into_;
    std::vector<TLevel> levels_;
    std::set<std::string> seenNames_;
    int frames_ = 0;
    std::uint64_t events_ = 0;
};

} // namespace

std::int64_t JsonNesting(std::span<const std::uint8_t> Json)
{
    // For {"a":[1,[2]]} depth goes 1, 2, 3 and the answer is 3.
    std::int64_t depth = 0, most = 0;
    bool inString = false;
    for (std::size_t i = 0; i < Json.size(); ++i) {
        const std::uint8_t c = Json[i];
        if (inString) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The two kinds of bracket are not told apart, as only the depth is wanted.
            most = std::max(most, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return most;
}

TSheetJson ReadSheetJson(std::span<const std::uint8_t> Json)
{
    if (const std::int64_t nesting = JsonNesting(Json); nesting > MaxNesting)
        Fail(TooDeeplyNested("its arrays and objects", nesting));
    TSheetJson read;
    TSheetJsonBuilder builder(read);
    // The result can be ignored: the builder's events return true or throw.
    TJson::sax_parse(Json.begin(), Json.end(), &builder);
    return read;
}
