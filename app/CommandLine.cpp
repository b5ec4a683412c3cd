#include "CommandLine.h"

#include "PrintableText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

TCommandLine::TCommandLine(const char* ProgramName, const QString& Description, int MaxPositional, QString Epilogue)
    : program_(ProgramName)
    , maxPositional_(MaxPositional)
    , epilogue_(std::move(Epilogue))
    , help_({ "h", "help" }, "Shows this text.")
    , version_({ "v", "version" }, "Shows the program's name and version.")
{
    parser_.setApplicationDescription(Description);
    // "-platform wayland" as Qt programs take it, not as -p -l -a ...
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AddOptions({ help_, version_ });
}

void TCommandLine::AddOptions(std::initializer_list<QCommandLineOption> Options)
{
    for (const QCommandLineOption& option : Options) {
        parser_.addOption(option);
        options_.push_back(option);
    }
}

void TCommandLine::AddPositional(const QString& Name, const QString& Description, const QString& Syntax)
{
    parser_.addPositionalArgument(Name, Description, Syntax);
}

bool TCommandLine::Parse(const QStringList& Arguments, std::string& Error)
{
    if (!parser_.parse(Arguments)) {
        Error = ToolMessage(PrintableText(BytesOf(parser_.errorText())));
        return false;
    }
    // Each name found counts for the option it belongs to, so "-h --help"
    // is the same option twice.
    std::map<QString, int> seen;
    for (const QString& name : parser_.optionNames()) {
        for (const QCommandLineOption& option : options_) {
            if (!option.names().contains(name))
                continue;
            const QString longName = option.names().last();
            if (++seen[longName] == 2) {
                Error = "--" + longName.toStdString() + " is given twice";
                return false;
            }
        }
    }
    if (parser_.positionalArguments().size() > maxPositional_) {
        Error = "too many arguments (see --help)";
        return false;
    }
    return true;
}

bool TCommandLine::HelpAsked() const { return parser_.isSet(help_); }

bool TCommandLine::VersionAsked() const { return parser_.isSet(version_); }

QString TCommandLine::HelpText() const
{
    // Without an application object the parser cannot know the program's name.
    QString text = parser_.helpText();
    text.replace("<executable_name>", QString::fromStdString(program_));
    if (!epilogue_.isEmpty())
        text += "\n" + epilogue_;
    return text;
}

QString TCommandLine::VersionText() const { return QString::fromStdString(program_) + " " + ProgramVersion + "\n"; }

QStringList ArgumentsOf(int Argc, char** Argv)
{
    QStringList arguments;
    for (int i = 0; i < Argc; ++i)
        arguments << QString::fromLatin1(Argv[i]);
    return arguments;
}

QStringList ArgumentsOf(const std::vector<std::string>& Arguments)
{
    QStringList arguments;
    for (const std::string& argument : Arguments)
        arguments << QString::fromLatin1(argument.data(), qsizetype(argument.size()));
    return arguments;
}

std::string BytesOf(const QString& Argument) { return Argument.toLatin1().toStdString(); }

std::optional<int> NumberIn(const std::string& Text, int Min, int Max)
{
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Min || value > Max)
        return std::nullopt;
    return value;
}

std::string ToolMessage(std::string Text)
{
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
    const bool written = std::fputs(Text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written)
        ExitWithError(Program, std::string("cannot write to standard output: ") + std::strerror(errno));
    std::exit(0);
}

void AnswerHelpOrVersion(const TCommandLine& CommandLine)
{
    if (CommandLine.HelpAsked())
        PrintAndExit(CommandLine.Program(), CommandLine.HelpText().toStdString());
    if (CommandLine.VersionAsked())
        PrintAndExit(CommandLine.Program(), CommandLine.VersionText().toStdString());
}
