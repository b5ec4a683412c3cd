#include "SpellsFile.h"

#include "BitmapErrors.h"
#include "PrintableText.h"

#include <toml++/toml.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A mistake at a value of the document; the file's name is added on the way out.
struct TMistake {
    toml::source_position At;
    std::string What;
};

[[noreturn]] void Fail(const toml::node& At, std::string What) { throw TMistake { At.source().begin, std::move(What) }; }
[[noreturn]] void Fail(const toml::key& At, std::string What) { throw TMistake { At.source().begin, std::move(What) }; }

constexpr std::array<std::string_view, 9> EffectNames { "cycle", "stir", "invert", "grey", "tint", "ramp", "outline",
    "dissolve", "blink" };

// The keys each effect takes besides effect, from, until and every.
std::vector<std::string_view> SettingsOf(TEffect Effect)
{
    switch (Effect) {
    case TEffect::Stir:
        return { "channel" };
    case TEffect::Tint:
        return { "colour", "amount", "blend" };
    case TEffect::Ramp:
        return { "colours" };
    case TEffect::Outline:
        return { "colour", "connect" };
    case TEffect::Dissolve:
        return { "amount", "seed", "edge", "edge_width" };
    case TEffect::Blink:
        return { "period", "on" };
    default:
        return {};
    }
}

void OnlyKeys(const toml::table& Table, const std::vector<std::string_view>& Allowed, const std::string& Where)
{
    for (auto&& [key, value] : Table)
        if (std::find(Allowed.begin(), Allowed.end(), key.str()) == Allowed.end())
            Fail(key, "unknown key '" + PrintableText(key.str()) + "' " + Where);
}

const toml::node& Needed(const toml::table& Table, std::string_view Key, const std::string& Where)
{
    const toml::node* node = Table.get(Key);
    if (!node)
        Fail(Table, "'" + std::string(Key) + "' is missing " + Where);
    return *node;
}

long long Integer(const toml::node& Node, std::string_view Key, long long Min, long long Max)
{
    const auto value = Node.value_exact<std::int64_t>();
    if (!value || *value < Min || *value > Max)
        Fail(Node, "'" + std::string(Key) + "' must be a whole number from " + std::to_string(Min) + " to "
                + std::to_string(Max));
    return *value;
}

double Fraction(const toml::node& Node, std::string_view Key)
{
    std::optional<double> value;
    if (Node.is_integer())
        value = double(*Node.value_exact<std::int64_t>());
    else if (Node.is_floating_point())
        value = *Node.value_exact<double>();
    if (!value || !(*value >= 0.0 && *value <= 1.0))
        Fail(Node, "'" + std::string(Key) + "' must be a number from 0 to 1");
    return *value;
}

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
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    bool valid = text && text->get().size() == 7 && text->get()[0] == '#';
    for (std::size_t i = 1; valid && i < 7; ++i)
        valid = hex(text->get()[i]) >= 0;
    if (!valid)
        Fail(Node, "'" + std::string(Key) + "' must be a colour \"#rrggbb\"");
    const std::string& s = text->get();
    auto byte = [&](std::size_t At) { return std::uint8_t(hex(s[At]) * 16 + hex(s[At + 1])); };
    return { byte(1), byte(3), byte(5) };
}

TAmount Amount(const toml::node& Node, std::string_view Key)
{
    TAmount amount;
    const toml::array* keys = Node.as_array();
    if (!keys) {
        if (!Node.is_number())
            Fail(Node, "'" + std::string(Key) + "' must be a number from 0 to 1, or key frames [[tick, value], ...]");
        amount.Keys.push_back({ 0, WeightOf(Fraction(Node, Key)) });
        return amount;
    }
    if (keys->empty())
        Fail(Node, "'" + std::string(Key) + "' has no key frames");
    for (const toml::node& key : *keys) {
        const toml::array* pair = key.as_array();
        if (!pair || pair->size() != 2)
            Fail(key, "a key frame is [tick, value]");
        const int tick = int(Integer(*pair->get(0), "a key frame's tick", 0, 1000000));
        if (!amount.Keys.empty() && tick <= amount.Keys.back().Tick)
            Fail(*pair->get(0), "key frames' ticks must rise");
        amount.Keys.push_back({ tick, WeightOf(Fraction(*pair->get(1), "a key frame's value")) });
    }
    return amount;
}

TSpellStep Step(const toml::table& Table, const std::string& Spell)
{
    const std::string where = "in a step of \"" + Spell + "\"";
    const toml::node& effectNode = Needed(Table, "effect", where);
    const std::string_view effectName = Text(effectNode, "effect");
    const auto found = std::find(EffectNames.begin(), EffectNames.end(), effectName);
    if (found == EffectNames.end())
        Fail(effectNode, "unknown effect '" + PrintableText(effectName)
                + "' (the effects are cycle, stir, invert, grey, tint, ramp, outline, dissolve, blink)");
    TSpellStep step;
    step.Effect = TEffect(found - EffectNames.begin());
    const std::string of = "for " + std::string(effectName);
    std::vector<std::string_view> allowed { "effect", "from", "until", "every" };
    for (std::string_view key : SettingsOf(step.Effect))
        allowed.push_back(key);
    OnlyKeys(Table, allowed, of);

    if (const toml::node* from = Table.get("from"))
        step.From = int(Integer(*from, "from", 0, 1000000));
    if (const toml::node* until = Table.get("until")) {
        step.Until = int(Integer(*until, "until", 1, 1000000));
        if (*step.Until <= step.From)
            Fail(*until, "'until' must come after 'from'");
    }
    if (const toml::node* every = Table.get("every"))
        step.Every = int(Integer(*every, "every", 1, 1000000));

    switch (step.Effect) {
    case TEffect::Stir:
        if (const toml::node* channel = Table.get("channel")) {
            const std::string_view name = Text(*channel, "channel");
            if (name == "red")
                step.Channel = 2;
            else if (name == "green")
                step.Channel = 1;
            else if (name == "blue")
                step.Channel = 0;
            else
                Fail(*channel, "'channel' must be \"red\", \"green\" or \"blue\"");
        }
        break;
    case TEffect::Tint:
        step.Colour = Colour(Needed(Table, "colour", of), "colour");
        step.Amount = Amount(Needed(Table, "amount", of), "amount");
        if (const toml::node* blend = Table.get("blend")) {
            const std::string_view name = Text(*blend, "blend");
            if (name == "mix")
                step.Blend = TBlend::Mix;
            else if (name == "add")
                step.Blend = TBlend::Add;
            else if (name == "multiply")
                step.Blend = TBlend::Multiply;
            else
                Fail(*blend, "'blend' must be \"mix\", \"add\" or \"multiply\"");
        }
        break;
    case TEffect::Ramp: {
        const toml::node& colours = Needed(Table, "colours", of);
        const toml::array* list = colours.as_array();
        if (!list || list->size() < 2 || list->size() > 16)
            Fail(colours, "'colours' must be a list of 2 to 16 colours");
        for (const toml::node& colour : *list)
            step.Colours.push_back(Colour(colour, "colours"));
        break;
    }
    case TEffect::Outline:
        step.Colour = Colour(Needed(Table, "colour", of), "colour");
        if (const toml::node* connect = Table.get("connect")) {
            step.Connect = int(Integer(*connect, "connect", 4, 8));
            if (step.Connect != 4 && step.Connect != 8)
                Fail(*connect, "'connect' must be 4 or 8");
        }
        break;
    case TEffect::Dissolve:
        step.Amount = Amount(Needed(Table, "amount", of), "amount");
        if (const toml::node* seed = Table.get("seed"))
            step.Seed = std::uint32_t(Integer(*seed, "seed", 0, 0xFFFFFFFFLL));
        if (const toml::node* edge = Table.get("edge"))
            step.Edge = Colour(*edge, "edge");
        if (const toml::node* width = Table.get("edge_width"))
            step.EdgeWeight = WeightOf(Fraction(*width, "edge_width"));
        break;
    case TEffect::Blink:
        step.Period = int(Integer(Needed(Table, "period", of), "period", 2, 10000));
        step.On = std::max(1, step.Period / 2);
        if (const toml::node* on = Table.get("on"))
            step.On = int(Integer(*on, "on", 1, step.Period));
        break;
    default:
        break;
    }
    return step;
}

TSpellDefinition Spell(const toml::table& Table, const std::vector<TSpellDefinition>& Earlier)
{
    OnlyKeys(Table, { "name", "ticks", "repeat", "step" }, "in a [[spell]]");
    const toml::node& nameNode = Needed(Table, "name", "in a [[spell]]");
    TSpellDefinition spell;
    spell.Name = spell.Caption = std::string(Text(nameNode, "name"));
    if (spell.Name.empty() || spell.Name.size() > 40)
        Fail(nameNode, "'name' must have 1 to 40 characters");
    for (const TSpellDefinition& other : BuiltInSpells())
        if (SameNameInAnyCase(spell.Name, other.Caption) || SameNameInAnyCase(spell.Name, other.Name))
            Fail(nameNode, "the name \"" + PrintableText(spell.Name) + "\" is a built-in spell's");
    for (const TSpellDefinition& other : Earlier)
        if (SameNameInAnyCase(spell.Name, other.Name))
            Fail(nameNode, "the name \"" + PrintableText(spell.Name) + "\" is used twice");
    if (const toml::node* ticks = Table.get("ticks"))
        spell.Ticks = int(Integer(*ticks, "ticks", 1, MaxSpellTicks));
    if (const toml::node* repeat = Table.get("repeat")) {
        if (!repeat->is_boolean())
            Fail(*repeat, "'repeat' must be true or false");
        if (!spell.Ticks)
            Fail(*repeat, "'repeat' needs 'ticks'");
        spell.Repeat = *repeat->value_exact<bool>();
    }
    const std::string where = "in \"" + PrintableText(spell.Name) + "\"";
    const toml::node* steps = Table.get("step");
    const toml::array* list = steps ? steps->as_array() : nullptr;
    if (!steps || (list && list->empty()))
        Fail(Table, "\"" + PrintableText(spell.Name) + "\" has no [[spell.step]]");
    if (!list || !list->is_array_of_tables())
        Fail(*steps, "'step' must be [[spell.step]] tables");
    if (int(list->size()) > MaxSpellSteps)
        Fail(*list->get(std::size_t(MaxSpellSteps)), "a spell has at most " + std::to_string(MaxSpellSteps) + " steps");
    for (const toml::node& step : *list)
        spell.Steps.push_back(Step(*step.as_table(), PrintableText(spell.Name)));
    return spell;
}

std::vector<TSpellDefinition> Spells(const toml::table& Root)
{
    OnlyKeys(Root, { "spell" }, "at the top (each spell is a [[spell]] table)");
    std::vector<TSpellDefinition> spells;
    const toml::node* all = Root.get("spell");
    if (!all)
        return spells;
    const toml::array* list = all->as_array();
    if (!list || !list->is_array_of_tables())
        Fail(*all, "'spell' must be [[spell]] tables");
    for (const toml::node& spell : *list) {
        if (int(spells.size()) == MaxFileSpells)
            Fail(spell, "a spells file has at most " + std::to_string(MaxFileSpells) + " spells");
        spells.push_back(Spell(*spell.as_table(), spells));
    }
    return spells;
}

} // namespace

ESpellsFileError::ESpellsFileError(const std::string& File, int Line, int Column, const std::string& What)
    : std::runtime_error(PrintableText(File) + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + What)
    , line_(Line)
    , column_(Column)
{
}

std::vector<TSpellDefinition> ParseSpells(std::string_view Text, const std::string& File)
{
    if (Text.size() > MaxSpellsFileBytes)
        throw ESpellsFileError(File, 1, 1, "the file is larger than " + std::to_string(MaxSpellsFileBytes / 1024) + " KiB");
    toml::table root;
    try {
        root = toml::parse(Text, File);
    } catch (const toml::parse_error& error) {
        // In the form of every message here: lower case, no full stop.
        std::string what(error.description());
        if (!what.empty() && what.back() == '.')
            what.pop_back();
        if (what.size() > 1 && std::isupper(static_cast<unsigned char>(what[0]))
            && std::islower(static_cast<unsigned char>(what[1])))
            what[0] = char(std::tolower(static_cast<unsigned char>(what[0])));
        throw ESpellsFileError(File, int(error.source().begin.line), int(error.source().begin.column), what);
    }
    try {
        return Spells(root);
    } catch (const TMistake& mistake) {
        throw ESpellsFileError(File, int(mistake.At.line), int(mistake.At.column), mistake.What);
    }
}

std::vector<TSpellDefinition> ReadSpellsFile(const std::string& File)
{
    struct stat info {};
    if (::stat(File.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ECannotOpenFile(File);
    if (std::size_t(info.st_size) > MaxSpellsFileBytes)
        throw ESpellsFileError(File, 1, 1, "the file is larger than " + std::to_string(MaxSpellsFileBytes / 1024) + " KiB");
    std::ifstream in(File, std::ios::binary);
    if (!in)
        throw ECannotOpenFile(File);
    std::string text;
    text.reserve(std::size_t(info.st_size));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ParseSpells(text, File);
}

std::string DefaultSpellsFileFor(const std::string& SpriteFile)
{
    return (std::filesystem::path(SpriteFile).parent_path() / "spells.toml").string();
}
