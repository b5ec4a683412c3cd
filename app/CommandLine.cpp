/*
 * Turns a program's arguments into set options and positional arguments, and builds the help,
 * version and error texts that go with them. Options are registered first; Parse then looks each
 * given name up in that list and files the value under the option's long name, where IsSet and
 * Value find it through the caller's own TOption. Parse leaves the response to a mistake to its
 * caller, while AnswerHelpOrVersion, which relies on a finished Parse, may end the program itself.
 * The helpers at the end check numeric values, shape messages and set the exit status.
 */
#include "CommandLine.h"

#include "PrintableText.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const TOption Help({ "h", "help" }, "Shows this text.");
const TOption Version({ "v", "version" }, "Shows the program's name and version.");

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r'; }

// One entry of the help's lists: the names in a column of Width, the
// description wrapped beside them within 79 columns, each line breaking at
// its last blank (or, with none, where the line is full) and at a newline.
std::string HelpEntry(const std::string& Names, int Width, const std::string& Description)
{
    const std::string indentation = "  ";
    std::size_t nameIndex = 0;
    // Hands out the names Width characters at a time. Once they run out it gives blanks, which
    // keep further description lines aligned under the first.
    auto nextNameSection = [&] {
        std::string section = nameIndex < Names.size() ? Names.substr(nameIndex, std::size_t(Width)) : std::string();
        nameIndex += section.size();
        if (section.size() < std::size_t(Width))
            section.resize(std::size_t(Width), ' ');
        return section;
    };
    std::string text;
    // The indentation, the names column and one separating blank come off the 79: a Width of 19
    // leaves 57 for the description.
    const int max = 79 - (int(indentation.size()) + Width + 1);
    const std::ptrdiff_t length = std::ptrdiff_t(Description.size());
    std::ptrdiff_t lineStart = 0, lastBreakable = -1;
    int x = 0;
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        ++x;
        const char c = Description[std::size_t(i)];
        if (IsBlank(c))
            lastBreakable = i;
        std::ptrdiff_t breakAt = -1, nextLineStart = -1;
        // Waiting until x has passed max lets a word that ends exactly at the limit stay on its
        // line. The blank at the break is left out of both lines.
        if (x > max && lastBreakable != -1) {
            breakAt = lastBreakable;
            nextLineStart = lastBreakable + 1;
        } else if ((x > max - 1 && lastBreakable == -1) || i == length - 1) {
            breakAt = i + 1;
            nextLineStart = breakAt;
        } else if (c == '\n') {
            breakAt = i;
            nextLineStart = i + 1;
        }
        if (breakAt != -1) {
            text += indentation + nextNameSection() + ' ';
            text += Description.substr(std::size_t(lineStart), std::size_t(breakAt - lineStart)) + '\n';
            x = 0;
            lastBreakable = -1;
            lineStart = nextLineStart;
            if (lineStart < length && IsBlank(Description[std::size_t(lineStart)]))
                ++lineStart; // no line starts with a blank
            i = lineStart;
        }
    }
    // Names longer than the description's lines could hold go on alone here. An entry with an
    // empty description is printed entirely by this loop, since the one above never runs.
    while (nameIndex < Names.size()) {
        std::string section = Names.substr(nameIndex, std::size_t(Width));
        nameIndex += section.size();
        text += indentation + section + '\n';
    }
    return text;
}

} // namespace

TCommandLine::TCommandLine(const char* ProgramName, std::string Description, int MaxPositional, std::string Epilogue)
    : program_(ProgramName)
    , description_(std::move(Description))
    , maxPositional_(MaxPositional)
    , epilogue_(std::move(Epilogue))
{
    // Registered before the caller's options, these two head the help's list and win in Find if a
    // later option reuses one of their names.
    AddOptions({ Help, Version });
}

void TCommandLine::AddOptions(std::initializer_list<TOption> Options)
{
    options_.insert(options_.end(), Options.begin(), Options.end());
}

void TCommandLine::AddPositional(const std::string& Name, const std::string& Description, const std::string& Syntax)
{
    positionalHelp_.push_back({ Name, Description, Syntax });
}

// The match is exact, case included, and the first registered option wins. The pointer goes into
// options_, so a later AddOptions can invalidate it.
const TOption* TCommandLine::Find(const std::string& Name) const
{
    for (const TOption& option : options_)
        if (std::find(option.Names.begin(), option.Names.end(), Name) != option.Names.end())
            return &option;
    return nullptr;
}

bool TCommandLine::Parse(const std::vector<std::string>& Arguments, std::string& Error)
{
    values_.clear();
    positional_.clear();
    // As the whole line is read, the last mistake of a value wins over
    // unknown names, which are listed together.
    std::string valueMistake;
    std::vector<std::string> unknown;
    std::map<std::string, int> seen;
    std::string givenTwice;
    bool onlyPositional = false;
    for (std::size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        // A lone "-" and an empty argument count as positional, as does everything after "--",
        // even with a leading dash.
        if (onlyPositional || argument.size() < 2 || argument[0] != '-') {
            positional_.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyPositional = true;
            continue;
        }
        const std::size_t dashes = argument[1] == '-' ? 2 : 1;
        // The first '=' ends the name, so "--tag=a=b" gives the name "tag" and the value "a=b".
        const std::size_t assign = argument.find('=');
        const std::string name = argument.substr(dashes, assign == std::string::npos ? std::string::npos : assign - dashes);
        const TOption* option = Find(name);
        if (!option) {
            unknown.push_back(name);
            continue;
        }
        // Counting by long name makes "-h --help" a repeat too. The first option repeated is the
        // one reported.
        if (++seen[option->LongName()] == 2 && givenTwice.empty())
            givenTwice = option->LongName();
        // An option without a value is stored as an empty entry: its key alone is what IsSet looks
        // for.
        if (option->ValueName.empty()) {
            if (assign != std::string::npos)
                valueMistake = "Unexpected value after '" + QuotedText(argument.substr(0, assign)) + "'.";
            else
                values_[option->LongName()];
        } else if (assign != std::string::npos) {
            values_[option->LongName()] = argument.substr(assign + 1);
        } else if (i + 1 < Arguments.size()) {
            // The next argument is taken as the value whatever it looks like, so "--tag --fit"
            // sets tag to "--fit" and leaves fit unset.
            values_[option->LongName()] = Arguments[++i];
        } else {
            valueMistake = "Missing value after '" + QuotedText(argument) + "'.";
        }
    }
    // One mistake is reported, in this order: a value's, unknown names, a repeat, too many
    // arguments. values_ and positional_ keep what was read even when Parse fails.
    std::string mistake = valueMistake;
    if (mistake.empty() && unknown.size() == 1)
        mistake = "Unknown option '" + QuotedText(unknown.front()) + "'.";
    if (mistake.empty() && unknown.size() > 1) {
        mistake = "Unknown options: ";
        for (const std::string& name : unknown)
            mistake += (&name == &unknown.front() ? "" : ", ") + QuotedText(name);
        mistake += ".";
    }
    if (!mistake.empty()) {
        Error = ToolMessage(PrintableText(mistake));
        return false;
    }
    if (!givenTwice.empty()) {
        Error = "--" + givenTwice + " is given twice";
        return false;
    }
    if (int(positional_.size()) > maxPositional_) {
        Error = "too many arguments (see --help)";
        return false;
    }
    return true;
}

bool TCommandLine::IsSet(const TOption& Option) const { return values_.count(Option.LongName()) != 0; }

std::string TCommandLine::Value(const TOption& Option) const
{
    // An option given as "--spells=" also yields an empty string; IsSet tells it from one that was
    // not given.
    const auto found = values_.find(Option.LongName());
    return found == values_.end() ? std::string() : found->second;
}

bool TCommandLine::HelpAsked() const { return IsSet(Help); }

bool TCommandLine::VersionAsked() const { return IsSet(Version); }

std::string TCommandLine::HelpText() const
{
    std::string usage = program_;
    if (!options_.empty())
        usage += " [options]";
    // Syntax goes in as written, so brackets may span entries: "[SPRITE" and "[TILE]]" together
    // read "[SPRITE [TILE]]".
    for (const TPositional& positional : positionalHelp_)
        usage += " " + positional.Syntax;
    std::string text = "Usage: " + usage + "\n";
    if (!description_.empty())
        text += description_ + "\n";
    text += "\n";
    if (!options_.empty())
        text += "Options:\n";
    // The names are gathered before anything is laid out, because the column's width depends on
    // the longest of them. Hidden options are skipped and so don't widen it.
    std::vector<std::pair<std::string, const TOption*>> shown;
    std::size_t longest = 0;
    for (const TOption& option : options_) {
        if (option.Hidden)
            continue;
        std::string names;
        for (const std::string& name : option.Names)
            names += (names.empty() ? "" : ", ") + std::string(name.size() == 1 ? "-" : "--") + name;
        if (!option.ValueName.empty())
            names += " <" + option.ValueName + ">";
        longest = std::max(longest, names.size());
        shown.emplace_back(names, &option);
    }
    // The extra column keeps the longest names clear of the text: "--frame-size <WxH>" has 18
    // characters and gives 19. The cap of 50 leaves the description 26 columns; longer names wrap
    // within their own column.
    const int width = int(std::min<std::size_t>(50, longest + 1));
    for (const auto& [names, option] : shown)
        text += HelpEntry(names, width, option->Description);
    if (!positionalHelp_.empty()) {
        if (!options_.empty())
            text += "\n";
        text += "Arguments:\n";
        for (const TPositional& positional : positionalHelp_)
            text += HelpEntry(positional.Name, width, positional.Description);
    }
    // No newline is added after the epilogue, so it has to bring its own.
    if (!epilogue_.empty())
        text += "\n" + epilogue_;
    return text;
}

std::string TCommandLine::VersionText() const { return program_ + " " + ProgramVersion + "\n"; }

std::vector<std::string> ArgumentsOf(int Argc, char** Argv)
{
#ifdef _WIN32
    // The narrow arguments are in the ANSI code page; the wide ones are what
    // the user typed.
    (void)Argc;
    (void)Argv;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // CommandLineToArgvW returns null on failure; the result is then an empty list, which Parse
    // reads as no arguments.
    for (int i = 0; wide && i < count; ++i) {
        // A length of -1 makes the count include the terminating null: "abc" needs 4 bytes and is
        // cut back to 3 below. A failed conversion returns 0, which the max with 1 turns into an
        // empty argument.
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(std::size_t(std::max(bytes, 1)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);
        argument.resize(std::size_t(std::max(bytes, 1)) - 1);
        arguments.push_back(std::move(argument));
    }
    ::LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(Argv, Argv + Argc);
#endif
}

std::optional<int> NumberIn(const std::string& Text, int Min, int Max)
{
    int value = 0;
    // from_chars skips no blanks and accepts no plus sign; empty or overflowing text sets error,
    // and "12px" stops short of the end. A minus sign is read, so with a Min of 1 it is the range
    // check that turns "-3" away.
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Min || value > Max)
        return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> SizeIn(const std::string& Text, int Max)
{
    const std::size_t x = Text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    // The split is at the first x, so "32x48x2" leaves "48x2" for the height, which NumberIn
    // refuses, as it does the empty half of "x48".
    const auto width = NumberIn(Text.substr(0, x), 1, Max);
    const auto height = NumberIn(Text.substr(x + 1), 1, Max);
    if (!width || !height)
        return std::nullopt;
    return std::pair(*width, *height);
}

std::string ToolMessage(std::string Text)
{
    // The second letter decides: "Unknown option" becomes "unknown option", while "PNG" keeps its
    // capitals. The casts matter because a negative char, as in UTF-8 text, is undefined for these
    // functions.
    if (Text.size() > 1 && std::isupper(static_cast<unsigned char>(Text[0]))
        && std::islower(static_cast<unsigned char>(Text[1])))
        Text[0] = char(std::tolower(static_cast<unsigned char>(Text[0])));
    if (!Text.empty() && Text.back() == '.')
        Text.pop_back();
    return Text;
}

void ExitWithError(const char* Program, const std::string& Message)
{
    std::fprintf(stderr, "%s: %s\n", Program, Message.c_str());
    std::exit(2);
}

void PrintAndExit(const char* Program, const std::string& Text)
{
    // fputs may merely fill the buffer, so a full disk can first show at the flush; without it the
    // program could report success for lost output.
    const bool written = std::fputs(Text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written)
        ExitWithError(Program, std::string("cannot write to standard output: ") + std::strerror(errno));
    std::exit(0);
}

void AnswerHelpOrVersion(const TCommandLine& CommandLine)
{
    // Help wins when both were asked for. PrintAndExit doesn't return, so control comes back to
    // the caller when neither was.
    if (CommandLine.HelpAsked())
        PrintAndExit(CommandLine.Program(), CommandLine.HelpText());
    if (CommandLine.VersionAsked())
        PrintAndExit(CommandLine.Program(), CommandLine.VersionText());
}
