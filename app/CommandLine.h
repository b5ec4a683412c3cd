#pragma once
// The command-line conventions both programs share, on QCommandLineParser:
// --help and --version print to standard output and end with status 0; a
// mistake (an unknown option, a missing value, an option given twice, too
// many arguments) is one line on standard error, "PROGRAM: reason", and
// status 2. Parsing needs no display and no application object, so the
// window program parses before it opens anything.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* ProgramVersion = "1.0.0.0";

class TCommandLine {
public:
    // Positional arguments beyond MaxPositional are a mistake. Epilogue
    // follows the list of options in the help (examples, exit statuses).
    TCommandLine(const char* ProgramName, const QString& Description, int MaxPositional, QString Epilogue = {});

    void AddOptions(std::initializer_list<QCommandLineOption> Options);
    void AddPositional(const QString& Name, const QString& Description, const QString& Syntax);

    // Parses Arguments (the program's name first). Returns false with a
    // one-line reason in Error on a mistake.
    bool Parse(const QStringList& Arguments, std::string& Error);
    bool HelpAsked() const;
    bool VersionAsked() const;
    QString HelpText() const;
    QString VersionText() const;

    const QCommandLineParser& Parser() const { return parser_; }
    const char* Program() const { return program_.c_str(); }

private:
    std::string program_;
    int maxPositional_;
    QString epilogue_;
    std::vector<QCommandLineOption> options_;
    QCommandLineParser parser_;
    QCommandLineOption help_, version_;
};

// The arguments as the parser takes them. File names are bytes, not always
// valid UTF-8: each byte becomes the character of the same number, which
// the parser leaves alone (every option name is ASCII) and BytesOf turns
// back into exactly the bytes given.
QStringList ArgumentsOf(int Argc, char** Argv);
QStringList ArgumentsOf(const std::vector<std::string>& Arguments);
std::string BytesOf(const QString& Argument);

// The whole number Text spells, when it lies from Min to Max; nothing else
// (no blanks, no sign, no trailing text).
std::optional<int> NumberIn(const std::string& Text, int Min, int Max);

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
