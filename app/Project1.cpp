// The program entry: read the command line, start the application, create
// the main form, run.
#include "CommandLine.h"
#include "TApplication.h"
#include "Unit1.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#endif

namespace {

// Qt's own options (-platform wayland, -style ...) go on to the application
// object untouched; they are known here only so as not to be refused.
TOption QtOption(const char* Name, bool TakesValue)
{
    TOption option(Name, "Qt's own option.", TakesValue ? "value" : "");
    option.Hidden = true;
    return option;
}

#ifdef _WIN32
// Whether what the program prints reaches anyone: a console, a file or a pipe.
bool Heard = false;

// A window program has no console of its own: started from one, it prints
// --help, --version and a mistake on the command line there. (Started from
// a prompt, Project1.com starts it with the prompt's handles and waits, so
// that this comes before the next prompt.)
void UseTheStartingConsole()
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
        Heard = true; // already goes somewhere: a console, a file, a pipe
        return;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    Heard = std::freopen("CONOUT$", "w", stdout) && std::freopen("CONOUT$", "w", stderr);
}

std::wstring Utf16(const std::string& Text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), wide.data(), length);
    return wide;
}

// Started with nowhere to print (from a shortcut, Explorer or Open With),
// what it would print shows in a box, a mistake with the error icon.
[[noreturn]] void ShowAndExit(const std::string& Text, bool Mistake)
{
    ::MessageBoxW(nullptr, Utf16(Text).c_str(), L"Project1", MB_OK | (Mistake ? MB_ICONERROR : MB_ICONINFORMATION));
    std::exit(Mistake ? 2 : 0);
}
#endif

// A mistake on the command line: one line on standard error and status 2.
[[noreturn]] void Refuse(const std::string& Message)
{
#ifdef _WIN32
    if (!Heard)
        ShowAndExit(Message, true);
#endif
    ExitWithError("Project1", Message);
}

// --help and --version: printed, or where nothing would be heard, shown.
void AnswerHelpOrVersionAnywhere(const TCommandLine& CommandLine)
{
#ifdef _WIN32
    if (!Heard && (CommandLine.HelpAsked() || CommandLine.VersionAsked()))
        ShowAndExit(CommandLine.HelpAsked() ? CommandLine.HelpText() : CommandLine.VersionText(), false);
#endif
    AnswerHelpOrVersion(CommandLine);
}

void ReadCommandLine(int Argc, char** Argv)
{
    TCommandLine commandLine("Project1",
        "Previews animated spell colour effects on a sprite standing on a tiled floor.\n"
        "SPRITE is a BMP or PNG image, or a character that moves: an animated GIF,\n"
        "an .aseprite file, a sheet with its JSON beside it, or a sheet cut by\n"
        "--frame-size. TILE is a BMP or PNG. Without them the preview reads\n"
        "\"player.bmp\" and \"tile.bmp\" from the current folder. Pure white, and\n"
        "every pixel with alpha below 128, is the sprite's background. Saving\n"
        "either file again shows at once. A spells file's spells (--spells, or\n"
        "spells.toml beside the sprite) are listed below the five.",
        2);
    const TOption spells("spells", "A spells file (TOML) whose spells are listed below the five "
                                              "(default: spells.toml beside the sprite, if there is one).",
        "FILE");
    const TOption zoom("zoom", "Show the window N times as large, 1 to 8 (default 1); Ctrl with + - 0 "
                                          "or the wheel changes it.",
        "N");
    const TOption fit("fit", "Lay the window out for the art: the floor's tiles side by side at their own "
                                        "size, the spell names and the note clear of the floor and the sprite.");
    const TOption frameSize("frame-size",
        "The sprite is a sheet of frames of W x H pixels, read left to right and top to bottom.", "WxH");
    const TOption frameMs("frame-ms", "Each frame of a --frame-size sheet shows N ms, 1 to 60000 (default 100).", "N");
    const TOption tag("tag", "Play the character's frames of tag NAME (in any case); T plays the next tag.", "NAME");
    commandLine.AddOptions({ spells, zoom, fit, frameSize, frameMs, tag });
    commandLine.AddPositional("SPRITE", "The sprite (default player.bmp).", "[SPRITE");
    commandLine.AddPositional("TILE", "The floor tile (default tile.bmp).", "[TILE]]");
    for (const char* name : { "platform", "platformpluginpath", "platformtheme", "plugin", "display", "name",
             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "dialogs" })
        commandLine.AddOptions({ QtOption(name, true) });
    for (const char* name : { "reverse", "widgetcount", "nograb", "dograb", "sync" })
        commandLine.AddOptions({ QtOption(name, false) });

    std::string error;
    if (!commandLine.Parse(ArgumentsOf(Argc, Argv), error))
        Refuse(error);
    AnswerHelpOrVersionAnywhere(commandLine);
    if (commandLine.IsSet(zoom)) {
        const std::optional<int> parsed = NumberIn(commandLine.Value(zoom), 1, MaxZoom);
        if (!parsed)
            Refuse("--zoom takes a whole number from 1 to " + std::to_string(MaxZoom));
        StartZoom = *parsed;
    }
    FitLayout = commandLine.IsSet(fit);
    if (commandLine.IsSet(frameSize)) {
        const auto size = SizeIn(commandLine.Value(frameSize), MaxImageSide);
        if (!size)
            ExitWithError("Project1",
                "--frame-size takes a width and a height from 1 to " + std::to_string(MaxImageSide) + ", as 32x48");
        std::tie(CharacterOptions.FrameWidth, CharacterOptions.FrameHeight) = *size;
    }
    if (commandLine.IsSet(frameMs)) {
        const std::optional<int> parsed = NumberIn(commandLine.Value(frameMs), 1, 60000);
        if (!parsed || !commandLine.IsSet(frameSize))
            Refuse(parsed ? "--frame-ms is for a --frame-size sheet only"
                                             : "--frame-ms takes a whole number from 1 to 60000");
        CharacterOptions.FrameMs = *parsed;
    }
    CharacterTag = commandLine.Value(tag);
    if (commandLine.IsSet(spells))
        SpellsFile = commandLine.Value(spells);
    const std::vector<std::string>& files = commandLine.Positional();
    if (files.size() > 0)
        SpriteFile = files[0];
    if (files.size() > 1)
        TileFile = files[1];
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    UseTheStartingConsole();
#endif
    ReadCommandLine(argc, argv);
    TApplication application(argc, argv);
    Application->Initialize();
    Application->SetDesktopId("net.kestrin.SpellEffectPreview");
    Application->CreateForm(Form1);
    return Application->Run();
}
