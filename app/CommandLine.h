#pragma once
// The command-line conventions both programs share: --help and --version
// print to standard output and end with status 0; a mistake (an unknown
// option, a missing value, an option given twice, too many arguments) is one
// line on standard error, "PROGRAM: reason", and status 2. Parsing needs no
// display and no library of a window system, so the window program parses
// before it opens anything, and spell-frames needs no window system at all.
//
// Options are spelt --name VALUE, --name=VALUE, or with one dash (-name), and
// one-letter names as -h; "--" ends the options.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* ProgramVersion = "1.0.0.0";

struct TOption {
    // One-letter names first, the long name last: "--" plus the last name is
    // how messages call the option.
    std::vector<std::string> Names;
    std::string Description;
    // The value's name in the help ("--zoom <N>"); empty for an option
    // without a value.
    std::string ValueName;
    bool Hidden = false;

    TOption(std::initializer_list<std::string> OptionNames, std::string OptionDescription, std::string Value = {})
        : Names(OptionNames)
        , Description(std::move(OptionDescription))
        , ValueName(std::move(Value))
    {
    }
    TOption(std::string Name, std::string OptionDescription, std::string Value = {})
        : TOption({ std::move(Name) }, std::move(OptionDescription), std::move(Value))
    {
    }
    const std::string& LongName() const { return Names.back(); }
};

class TCommandLine {
public:
    // Positional arguments beyond MaxPositional are a mistake. Epilogue
    // follows the list of options in the help (examples, exit statuses).
    TCommandLine(const char* ProgramName, std::string Description, int MaxPositional, std::string Epilogue = {});

    void AddOptions(std::initializer_list<TOption> Options);
    void AddPositional(const std::string& Name, const std::string& Description, const std::string& Syntax);

    // Parses Arguments (the program's name first). Returns false with a
    // one-line reason in Error on a mistake.
    bool Parse(const std::vector<std::string>& Arguments, std::string& Error);
    bool HelpAsked() const;
    bool VersionAsked() const;
    std::string HelpText() const;
    std::string VersionText() const;

    bool IsSet(const TOption& Option) const;
    // The value given to Option; empty when it is not set.
    std::string Value(const TOption& Option) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    const char* Program() const { return program_.c_str(); }

private:
    struct TPositional {
        std::string Name, Description, Syntax;
    };
    const TOption* Find(const std::string& Name) const;

    std::string program_;
    std::string description_;
    int maxPositional_;
    std::string epilogue_;
    std::vector<TOption> options_;
    std::vector<TPositional> positionalHelp_;
    // Set options by long name, with the value given.
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// The program's arguments, its name first, each as UTF-8 on Windows (read
// from the system's own UTF-16 command line) and as the bytes given elsewhere.
std::vector<std::string> ArgumentsOf(int Argc, char** Argv);

// The whole number Text spells, when it lies from Min to Max; nothing else
// (no blanks, no sign, no trailing text).
std::optional<int> NumberIn(const std::string& Text, int Min, int Max);
// "WxH" (or "WXH"), each from 1 to Max.
std::optional<std::pair<int, int>> SizeIn(const std::string& Text, int Max);

// Every message of both programs has one form, as command-line tools write
// them: "PROGRAM: what is wrong", starting in lower case (but for a name
// in capitals) and without a full stop.
std::string ToolMessage(std::string Text);

// "PROGRAM: Message" on standard error, and status 2.
[[noreturn]] void ExitWithError(const char* Program, const std::string& Message);

// Prints Text on standard output and ends with status 0, or with status 2
// when it cannot be written (a closed or full output).
[[noreturn]] void PrintAndExit(const char* Program, const std::string& Text);

// Prints --help or --version and ends with status 0 when one was asked for.
void AnswerHelpOrVersion(const TCommandLine& CommandLine);
