/*
 * Turns the TOML text of a spells file into checked TSpellDefinition values, or throws an error
 * that gives file, line and column. ReadSpellsFile loads the bytes and hands them to ParseSpells,
 * which bounds the size and nesting, parses, then walks the document through Spells, Spell and
 * Step. Each level refuses unknown keys first and then reads its values. A step's own settings are
 * read by the effect table through TTomlSetting, which offers it the value readers defined here. A
 * mistake anywhere in that walk is thrown as a TMistake with a position but no file name, and
 * ParseSpells turns it into an ESpellsFileError.
 */
#include "SpellsFile.h"

#include "BitmapErrors.h"
#include "EffectTable.h"
#include "FileBytes.h"
#include "NestingLimit.h"
#include "PrintableText.h"
#include "TomlNesting.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

// A mistake at a value of the document; the file's name is added on the way out.
struct TMistake {
    toml::source_position At;
    std::string What;
};

// Both overloads throw a TMistake, which is not a std::exception: call them only from code that
// runs inside ParseSpells' second try block. The key overload exists because a toml::key is not a
// toml::node, and it lets a message point at the key rather than at its value.
[[noreturn]] void Fail(const toml::node& At, std::string What) { throw TMistake { At.source().begin, std::move(What) }; }
[[noreturn]] void Fail(const toml::key& At, std::string What) { throw TMistake { At.source().begin, std::move(What) }; }

// Artists write "color" as often as "colour": every key spelt with
// "colour" takes the other spelling too, as the same key.
std::string CanonicalKey(std::string_view Key)
{
    std::string key(Key);
    // "colors" matches at 0, the u goes in at 4 to give "colours", and the search resumes at 6,
    // just past the word it has completed.
    for (std::size_t at = key.find("color"); at != std::string::npos; at = key.find("color", at + 6))
        if (key.compare(at, 6, "colour") != 0)
            key.insert(at + 4, "u");
    return key;
}

// For tables whose keys have one spelling only: it compares keys as written, without CanonicalKey.
// Steps go through StepKeys instead.
void OnlyKeys(const toml::table& Table, const std::vector<std::string_view>& Allowed, const std::string& Where)
{
    for (auto&& [key, value] : Table)
        if (std::find(Allowed.begin(), Allowed.end(), key.str()) == Allowed.end())
            Fail(key, "unknown key '" + QuotedText(key.str()) + "' " + Where);
}

// Document order of two positions. It is needed because a toml::table iterates in the order of its
// sorted keys, not in the order they were written.
bool Before(const toml::source_position& A, const toml::source_position& B)
{
    return A.line < B.line || (A.line == B.line && A.column < B.column);
}

// A step's values by their keys, either spelling of "colour" as one. A key
// that is not Allowed, or given in both spellings (a mistake at the
// second), is refused; Takes lists what the effect takes.
std::map<std::string, const toml::node*> StepKeys(
    const toml::table& Table, const std::vector<std::string_view>& Allowed, const std::string& Of)
{
    // Both maps are keyed by the canonical spelling and point into Table, so the result is usable
    // only while the parsed document lives. This one remembers the key as the artist spelt it, for
    // the message about a repeated key.
    std::map<std::string, const toml::key*> spelt;
    std::map<std::string, const toml::node*> values;
    for (auto&& [key, value] : Table) {
        std::string canonical = CanonicalKey(key.str());
        if (std::find(Allowed.begin(), Allowed.end(), canonical) == Allowed.end()) {
            std::string takes;
            for (std::string_view name : Allowed)
                takes += (takes.empty() ? "" : ", ") + std::string(name);
            Fail(key, "unknown key '" + QuotedText(key.str()) + "' for " + Of + " (it takes " + takes + ")");
        }
        // TOML itself accepts "color" beside "colour", since to it they are different keys; they
        // collide only here, once both are canonical. "color" sorts first, so which of the two is
        // the later one in the file has to come from their positions.
        if (const auto earlier = spelt.find(canonical); earlier != spelt.end()) {
            const bool keyIsLater = Before(earlier->second->source().begin, key.source().begin);
            const toml::key& second = keyIsLater ? key : *earlier->second;
            const toml::key& first = keyIsLater ? *earlier->second : key;
            Fail(second, "'" + QuotedText(second.str()) + "' is '" + QuotedText(first.str())
                    + "' again (give one of them)");
        }
        spelt.emplace(canonical, &key);
        values.emplace(std::move(canonical), &value);
    }
    return values;
}

// A missing key has no position of its own, so the mistake is reported where the table starts.
const toml::node& Needed(const toml::table& Table, std::string_view Key, const std::string& Where)
{
    const toml::node* node = Table.get(Key);
    if (!node)
        Fail(Table, "'" + std::string(Key) + "' is missing " + Where);
    return *node;
}

long long Integer(const toml::node& Node, std::string_view Key, long long Min, long long Max)
{
    // value_exact does not convert, so 3.0, "3" and true are refused as firmly as a number out of
    // range. Both Min and Max are allowed values.
    const auto value = Node.value_exact<std::int64_t>();
    if (!value || *value < Min || *value > Max)
        Fail(Node, "'" + std::string(Key) + "' must be a whole number from " + std::to_string(Min) + " to "
                + std::to_string(Max));
    return *value;
}

// Takes a TOML integer too, so that 0 and 1 need no decimal point.
double Fraction(const toml::node& Node, std::string_view Key)
{
    std::optional<double> value;
    if (Node.is_integer())
        value = double(*Node.value_exact<std::int64_t>());
    else if (Node.is_floating_point())
        value = *Node.value_exact<double>();
    // Written as a negated "within range" because TOML has nan: every comparison with it is false,
    // so it is refused here, where "below 0 or above 1" would let it through.
    if (!value || !(*value >= 0.0 && *value <= 1.0))
        Fail(Node, "'" + std::string(Key) + "' must be a number from 0 to 1");
    return *value;
}

// The view points into the node's own string: copy it if it must outlive the document.
std::string_view Text(const toml::node& Node, std::string_view Key)
{
    const toml::value<std::string>* text = Node.as_string();
    if (!text)
        Fail(Node, "'" + std::string(Key) + "' must be a string");
    return text->get();
}

TRgb Colour(const toml::node& Node, std::string_view Key)
{
    const toml::value<std::string>* text = Node.as_string();
    // The digit's value, or -1 for any other character; the check below relies on the negative
    // result.
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    bool valid = text && text->get().size() == 7 && text->get()[0] == '#';
    // valid is tested before the text is touched, so a node that is no string, whose text is null,
    // never gets dereferenced.
    for (std::size_t i = 1; valid && i < 7; ++i)
        valid = hex(text->get()[i]) >= 0;
    if (!valid)
        Fail(Node, "'" + std::string(Key) + "' must be a colour \"#rrggbb\"");
    const std::string& s = text->get();
    // Two digits to a byte, starting after the '#': in "#1af0ff" byte(1) is 1 * 16 + 10 = 26,
    // byte(3) is 240 and byte(5) is 255.
    auto byte = [&](std::size_t At) { return std::uint8_t(hex(s[At]) * 16 + hex(s[At + 1])); };
    return { byte(1), byte(3), byte(5) };
}

// Key frames [[tick, value], ...], their ticks rising, each value read by
// Value(node); Name names the value in the message for a malformed frame.
template <class TValue>
TAmount KeyFrames(const toml::array& Keys, const toml::node& Node, std::string_view Key, std::string_view Name,
    const TValue& Value)
{
    // TAmount takes its weight from the first or last key outside the range of ticks, so an amount
    // without keys must never leave here.
    if (Keys.empty())
        Fail(Node, "'" + std::string(Key) + "' has no key frames");
    TAmount amount;
    for (const toml::node& key : Keys) {
        const toml::array* pair = key.as_array();
        if (!pair || pair->size() != 2)
            Fail(key, "a key frame is [tick, " + std::string(Name) + "]");
        const int tick = int(Integer(*pair->get(0), "a key frame's tick", 0, 1000000));
        // Equal ticks are refused as well as falling ones: two keys at one tick would leave no
        // distance to interpolate over.
        if (!amount.Keys.empty() && tick <= amount.Keys.back().Tick)
            Fail(*pair->get(0), "key frames' ticks must rise");
        amount.Keys.push_back({ tick, Value(*pair->get(1)) });
    }
    return amount;
}

// A plain number becomes a single key at tick 0, which holds at every tick. So 0.5 gives { 0, 128
// }, and [[0, 0], [10, 1]] gives weights 0 at tick 0 and 256 at tick 10.
TAmount Amount(const toml::node& Node, std::string_view Key)
{
    if (const toml::array* keys = Node.as_array())
        return KeyFrames(*keys, Node, Key, "value",
            [](const toml::node& Value) { return WeightOf(Fraction(Value, "a key frame's value")); });
    // Checked ahead of Fraction so that a value of the wrong type is told about both accepted
    // forms; a number out of range gets Fraction's shorter message.
    if (!Node.is_number())
        Fail(Node, "'" + std::string(Key) + "' must be a number from 0 to 1, or key frames [[tick, value], ...]");
    TAmount amount;
    amount.Keys.push_back({ 0, WeightOf(Fraction(Node, Key)) });
    return amount;
}

// A setting's value, checked as the effect table's keys ask.
class TTomlSetting final : public TSettingValue {
public:
    // Keeps a reference to the node, so a setting must not outlive the document; the key is
    // copied.
    TTomlSetting(const toml::node& Node, std::string_view Key)
        : node_(Node)
        , key_(Key)
    {
    }
    // The :: is needed here and below: inside the class the plain name finds the member, which
    // would call itself or not match the arguments.
    long long Integer(long long Min, long long Max) const override { return ::Integer(node_, key_, Min, Max); }
    double Fraction() const override { return ::Fraction(node_, key_); }
    TRgb Colour() const override { return ::Colour(node_, key_); }
    std::vector<TRgb> Colours(int Min, int Max) const override
    {
        // A list of the wrong length is reported at the list, a malformed colour at that colour.
        const toml::array* list = node_.as_array();
        if (!list || int(list->size()) < Min || int(list->size()) > Max)
            Fail("'" + key_ + "' must be a list of " + std::to_string(Min) + " to " + std::to_string(Max) + " colours");
        std::vector<TRgb> colours;
        for (const toml::node& colour : *list)
            colours.push_back(::Colour(colour, key_));
        return colours;
    }
    TAmount Amount() const override { return ::Amount(node_, key_); }
    // Returns the position of the matching word in Words, so the caller's order of words carries
    // the meaning. Case is ignored for ASCII letters.
    int OneOf(std::initializer_list<std::string_view> Words) const override
    {
        const toml::value<std::string>* text = node_.as_string();
        int at = 0;
        for (std::string_view word : Words) {
            // A value that is no string matches nothing and falls through to the message listing
            // the choices.
            if (text && SameNameInAnyCase(text->get(), word))
                return at;
            ++at;
        }
        std::string choices;
        at = 0;
        for (std::string_view word : Words) {
            // The separator depends on the position: three words come out as "a", "b" or "c", and
            // a single word stands alone.
            choices += std::string(at == 0 ? "" : at + 1 == int(Words.size()) ? " or " : ", ") + "\"" + std::string(word) + "\"";
            ++at;
        }
        Fail("'" + key_ + "' must be " + choices);
    }
    bool Boolean() const override
    {
        if (!node_.is_boolean())
            Fail("'" + key_ + "' must be true or false");
        return *node_.value_exact<bool>();
    }
    // Whole numbers in the shape of a TAmount: here each key's Weight holds the number itself, not
    // a weight from 0 to 256. Min and Max must fit an int, as the value is narrowed to one.
    TAmount Whole(long long Min, long long Max) const override
    {
        if (const toml::array* keys = node_.as_array())
            return KeyFrames(*keys, node_, key_, key_,
                [&](const toml::node& Value) { return int(::Integer(Value, key_, Min, Max)); });
        if (!node_.is_integer())
            Fail("'" + key_ + "' must be a whole number from " + std::to_string(Min) + " to " + std::to_string(Max)
                + ", or key frames [[tick, " + key_ + "], ...]");
        TAmount amount;
        amount.Keys.push_back({ 0, int(::Integer(node_, key_, Min, Max)) });
        return amount;
    }
    std::vector<std::pair<TRgb, TRgb>> ColourPairs(int Min, int Max) const override
    {
        const toml::array* list = node_.as_array();
        if (!list || int(list->size()) < Min || int(list->size()) > Max)
            Fail("'" + key_ + "' must be a list of " + std::to_string(Min) + " to " + std::to_string(Max)
                + " pairs [\"#rrggbb\", \"#rrggbb\"]");
        std::vector<std::pair<TRgb, TRgb>> pairs;
        for (const toml::node& item : *list) {
            const toml::array* pair = item.as_array();
            if (!pair || pair->size() != 2)
                ::Fail(item, "a pair is two colours [\"#rrggbb\", \"#rrggbb\"]");
            const TRgb from = ::Colour(*pair->get(0), key_), to = ::Colour(*pair->get(1), key_);
            // Colours are compared as bytes, so "#FF0000" and "#ff0000" count as the same first
            // colour. Two pairs may share their second colour. The message can read the node as a
            // string because Colour has already accepted it.
            for (const auto& [earlier, unused] : pairs)
                if (earlier == from)
                    ::Fail(*pair->get(0), "the colour " + pair->get(0)->as_string()->get() + " is swapped twice");
            pairs.emplace_back(from, to);
        }
        return pairs;
    }
    [[noreturn]] void Fail(const std::string& What) const override { ::Fail(node_, What); }

private:
    const toml::node& node_;
    std::string key_;
};

// Spell is the name as messages quote it, already through QuotedText. The effect is settled before
// any other key, because it decides which keys the step may have.
TSpellStep Step(const toml::table& Table, const std::string& Spell)
{
    const std::string where = "in a step of \"" + Spell + "\"";
    const toml::node& effectNode = Needed(Table, "effect", where);
    const TEffectEntry* entry = EffectNamed(Text(effectNode, "effect"));
    if (!entry)
        Fail(effectNode, "unknown effect '" + QuotedText(Text(effectNode, "effect")) + "' (the effects are "
                + EffectNameList() + ")");
    TSpellStep step;
    step.Effect = entry->Effect;
    const std::string of = "for " + std::string(entry->Name);
    std::vector<std::string_view> allowed { "effect", "from", "until", "every" };
    // An effect's key must be named with "colour" in the table, not "color": StepKeys looks for
    // the canonical spelling, and the other would never match.
    for (const TSettingKey& key : entry->Keys)
        allowed.push_back(key.Name);
    const auto values = StepKeys(Table, allowed, std::string(entry->Name));
    auto valueOf = [&](std::string_view Key) -> const toml::node* {
        const auto found = values.find(std::string(Key));
        return found == values.end() ? nullptr : found->second;
    };

    if (const toml::node* from = valueOf("from"))
        step.From = int(Integer(*from, "from", 0, 1000000));
    if (const toml::node* until = valueOf("until")) {
        step.Until = int(Integer(*until, "until", 1, 1000000));
        // Until is exclusive and must leave at least one tick: from 3 until 5 runs on ticks 3 and
        // 4, while from 3 until 3 is refused.
        if (*step.Until <= step.From)
            Fail(*until, "'until' must come after 'from'");
    }
    // The minimum of 1 matters beyond the message: RunsAt and RunsBy divide by Every.
    if (const toml::node* every = valueOf("every"))
        step.Every = int(Integer(*every, "every", 1, 1000000));
    for (const TSettingKey& key : entry->Keys) {
        const toml::node* value = valueOf(key.Name);
        if (!value && key.Needed)
            Fail(Table, "'" + std::string(key.Name) + "' is missing " + of);
        // An optional key that is absent leaves the step's default in place. The setting passed to
        // Read is a temporary, so Read must take its value at once and not keep the object.
        if (value)
            key.Read(TTomlSetting(*value, key.Name), step);
    }
    return step;
}

// A name as the list shows it: 1 to MaxSpellNameCharacters characters (code
// points; toml++ has checked that the text is UTF-8), not all blanks, and no
// control characters, which would draw a name over two lines or none.
void CheckName(const toml::node& Node, std::string_view Name)
{
    int characters = 0;
    bool blank = true, control = false;
    for (std::size_t i = 0; i < Name.size();) {
        const auto lead = static_cast<unsigned char>(Name[i]);
        // The lead byte gives the length of the sequence, and the mask keeps its payload bits:
        // 0x1F for two bytes, 0x0F for three, 0x07 for four. The bytes C3 A9 give 3, then 3 * 64 +
        // 0x29 = 0xE9.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < Name.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(Name[i + k]) & 0x3F);
        i += length;
        ++characters;
        // Beyond the ASCII controls this covers 0x7F to 0x9F and the Unicode line and paragraph
        // separators.
        control = control || c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
        const bool space = c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F
            || c == 0x205F || c == 0x3000 || c == 0xFEFF;
        blank = blank && space;
    }
    // Comes before the blank test because an empty name has blank still true and should be told
    // about its length.
    if (characters < 1 || characters > MaxSpellNameCharacters)
        Fail(Node, "'name' must have 1 to " + std::to_string(MaxSpellNameCharacters) + " characters");
    if (control)
        Fail(Node, "'name' must hold no control characters (a newline, a tab)");
    if (blank)
        Fail(Node, "'name' must not be blank");
}

// Earlier holds the spells already read from this file, and is what makes a repeated name a
// mistake at the second spell.
TSpellDefinition Spell(const toml::table& Table, const std::vector<TSpellDefinition>& Earlier)
{
    OnlyKeys(Table, { "name", "ticks", "repeat", "step" }, "in a [[spell]]");
    const toml::node& nameNode = Needed(Table, "name", "in a [[spell]]");
    TSpellDefinition spell;
    spell.Name = spell.Caption = std::string(Text(nameNode, "name"));
    CheckName(nameNode, spell.Name);
    // Built-in spells may have a caption that differs from their name, and a typed name can match
    // either, so both are reserved. Spells from a file have the two equal, so the next loop
    // compares names only.
    for (const TSpellDefinition& other : BuiltInSpells())
        if (SameNameInAnyCase(spell.Name, other.Caption) || SameNameInAnyCase(spell.Name, other.Name))
            Fail(nameNode, "the name \"" + QuotedText(spell.Name) + "\" is a built-in spell's");
    for (const TSpellDefinition& other : Earlier)
        if (SameNameInAnyCase(spell.Name, other.Name))
            Fail(nameNode, "the name \"" + QuotedText(spell.Name) + "\" is used twice");
    if (const toml::node* ticks = Table.get("ticks"))
        spell.Ticks = int(Integer(*ticks, "ticks", 1, MaxSpellTicks));
    if (const toml::node* repeat = Table.get("repeat")) {
        if (!repeat->is_boolean())
            Fail(*repeat, "'repeat' must be true or false");
        // Relies on ticks having been read above. Without a length a spell runs for ever, so even
        // an explicit true is refused.
        if (!spell.Ticks)
            Fail(*repeat, "'repeat' needs 'ticks'");
        spell.Repeat = *repeat->value_exact<bool>();
    }
    const std::string where = "in \"" + QuotedText(spell.Name) + "\"";
    const toml::node* steps = Table.get("step");
    const toml::array* list = steps ? steps->as_array() : nullptr;
    // Tells an absent or empty list from one of the wrong type: [spell.step] in single brackets is
    // a table, not an array, and gets the next message.
    if (!steps || (list && list->empty()))
        Fail(Table, "\"" + QuotedText(spell.Name) + "\" has no [[spell.step]]");
    // Also what allows as_table() to be dereferenced in the loop below.
    if (!list || !list->is_array_of_tables())
        Fail(*steps, "'step' must be [[spell.step]] tables");
    // Points at the first step over the limit, whose index equals MaxSpellSteps.
    if (int(list->size()) > MaxSpellSteps)
        Fail(*list->get(std::size_t(MaxSpellSteps)), "a spell has at most " + std::to_string(MaxSpellSteps) + " steps");
    for (const toml::node& step : *list)
        spell.Steps.push_back(Step(*step.as_table(), QuotedText(spell.Name)));
    return spell;
}

std::vector<TSpellDefinition> Spells(const toml::table& Root)
{
    OnlyKeys(Root, { "spell" }, "at the top (each spell is a [[spell]] table)");
    std::vector<TSpellDefinition> spells;
    const toml::node* all = Root.get("spell");
    // A file without spells, even an empty one, is valid and gives an empty list.
    if (!all)
        return spells;
    const toml::array* list = all->as_array();
    if (!list || !list->is_array_of_tables())
        Fail(*all, "'spell' must be [[spell]] tables");
    for (const toml::node& spell : *list) {
        // Tested before each spell is read, so a mistake in a spell within the limit is reported
        // ahead of the excess.
        if (int(spells.size()) == MaxFileSpells)
            Fail(spell, "a spells file has at most " + std::to_string(MaxFileSpells) + " spells");
        spells.push_back(Spell(*spell.as_table(), spells));
    }
    return spells;
}

// toml++'s message with each piece of the text it quotes ('a.b.c') cut to
// what a message quotes.
std::string WithQuotesBounded(std::string_view Description)
{
    std::string out;
    for (std::size_t at = 0; at < Description.size();) {
        const std::size_t open = Description.find('\'', at);
        if (open == std::string_view::npos) {
            out += Description.substr(at);
            break;
        }
        // toml++ may cut a long quote short before its closing quote.
        const std::size_t close = std::min(Description.find('\'', open + 1), Description.size());
        // Copies up to and including the opening quote, then the bounded quotation, then the
        // closing quote if there was one. In "a 'b' c" open is 2 and close is 4, and the search
        // goes on at 5. With no closing quote close is the size, and the loop ends.
        out += std::string(Description.substr(at, open + 1 - at)) + QuotedText(Description.substr(open + 1, close - open - 1))
            + (close < Description.size() ? "'" : "");
        at = close + 1;
    }
    return out;
}

} // namespace

// The message reads file:line:column: what, with the file's name made printable first.
ESpellsFileError::ESpellsFileError(const std::string& File, int Line, int Column, const std::string& What)
    : std::runtime_error(PrintableText(File) + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + What)
    , line_(Line)
    , column_(Column)
{
}

// The order matters: size and nesting are checked on the raw text, so that toml::parse is only
// given text within both limits. File serves for messages alone; nothing is opened here.
std::vector<TSpellDefinition> ParseSpells(std::string_view Text, const std::string& File)
{
    if (Text.size() > MaxSpellsFileBytes)
        throw ESpellsFileError(File, 1, 1, "the file is larger than " + std::to_string(MaxSpellsFileBytes / 1024) + " KiB");
    if (const TTomlNesting nesting = TomlNesting(Text); nesting.Depth > MaxNesting)
        throw ESpellsFileError(
            File, nesting.Line, nesting.Column, TooDeeplyNested("its tables and arrays", nesting.Depth));
    toml::table root;
    try {
        root = toml::parse(Text, File);
    } catch (const toml::parse_error& error) {
        // In the form of every message here: lower case, no full stop, and
        // what it quotes of the text within bounds.
        std::string what = WithQuotesBounded(error.description());
        if (!what.empty() && what.back() == '.')
            what.pop_back();
        // Lowers the first letter only when a small letter follows, so "Error" becomes "error" but
        // a word such as "UTF-8" keeps its capitals.
        if (what.size() > 1 && std::isupper(static_cast<unsigned char>(what[0]))
            && std::islower(static_cast<unsigned char>(what[1])))
            what[0] = char(std::tolower(static_cast<unsigned char>(what[0])));
        throw ESpellsFileError(File, int(error.source().begin.line), int(error.source().begin.column), what);
    }
    // root is declared outside both try blocks because the walk reads it by pointer and view. The
    // returned spells own their strings and do not depend on it.
    try {
        return Spells(root);
    } catch (const TMistake& mistake) {
        throw ESpellsFileError(File, int(mistake.At.line), int(mistake.At.column), mistake.What);
    }
}

std::vector<TSpellDefinition> ReadSpellsFile(const std::string& File)
{
    std::vector<std::uint8_t> bytes;
    // A file over the limit gives the same message as ParseSpells gives for text over it. A file
    // that cannot be opened leaves the switch and throws ECannotOpenFile, which has no line or
    // column.
    switch (ReadRegularFile(File, std::int64_t(MaxSpellsFileBytes), bytes)) {
    case TReadResult::Read:
        return ParseSpells(std::string(bytes.begin(), bytes.end()), File);
    case TReadResult::TooLarge:
        throw ESpellsFileError(File, 1, 1, "the file is larger than " + std::to_string(MaxSpellsFileBytes / 1024) + " KiB");
    case TReadResult::CannotOpen:
        break;
    }
    throw ECannotOpenFile(File);
}

std::string DefaultSpellsFileFor(const std::string& SpriteFile)
{
    // In the user's own spelling of the folder: on Windows either slash.
#ifdef _WIN32
    const std::size_t slash = SpriteFile.find_last_of("/\\:");
#else
    const std::size_t slash = SpriteFile.rfind('/');
#endif
    // Keeps the slash with the folder: "art/hero.png" gives "art/spells.toml", and a bare
    // "hero.png" gives "spells.toml". On Windows the colon counts too, so "C:hero.png" gives
    // "C:spells.toml".
    return (slash == std::string::npos ? std::string() : SpriteFile.substr(0, slash + 1)) + "spells.toml";
}
