#pragma once
// The real program in a private X server, with what the tests do to it.
#include "BmpFile.h"
#include "ReferenceModel.h"
#include "XSession.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <cstdlib>

using namespace std::chrono_literals;

inline constexpr const char* MainTitle = "Kestrin Spell Effect Preview 1";
inline constexpr const char* BoxTitle = "Project1";

struct TSpellLabel {
    const char* Spell;
    int Top, Width;
};
inline constexpr TSpellLabel Shield { "Shield", 40, 29 }, HolyFire { "HolyFire", 64, 41 }, Stone { "Stone", 88, 28 },
    Strength { "Strength", 112, 40 }, Healing { "Healing", 136, 36 };

// Where KESTRIN_WINDOWS_PROJECT1 names the Windows build's Project1.exe,
// the tests drive that program under Wine, in the prefix KESTRIN_WINE_PREFIX,
// instead of Project1.
inline const char* WindowsProgram() { return std::getenv("KESTRIN_WINDOWS_PROJECT1"); }

class RealWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        X = new TXvfb();
        StopWineServer(); // one that served another display would open the windows there
    }
    static void TearDownTestSuite()
    {
        StopWineServer();
        delete X;
        X = nullptr;
    }

    void SetUp() override
    {
        if (WindowsProgram() && !std::filesystem::exists(WindowsProgram()))
            GTEST_SKIP() << "no Windows build at " << WindowsProgram() << " (scripts/test --target windows makes it)";
    }

    // The prefix for a screen of Scale times 96 dpi, as QT_SCALE_FACTOR
    // asks of Qt: the tests' own (KESTRIN_WINE_PREFIX, or wine-prefix-window
    // in the Windows build), or one beside it made for that scale.
    static std::string WinePrefix(int Scale = 1)
    {
        std::string prefix;
        if (const char* named = std::getenv("KESTRIN_WINE_PREFIX"))
            prefix = named;
        else if (WindowsProgram())
            prefix = (std::filesystem::path(WindowsProgram()).parent_path().parent_path() / "wine-prefix-window").string();
        if (prefix.empty())
            return {};
        return Scale == 1 ? prefix : prefix + "-" + std::to_string(96 * Scale) + "dpi";
    }

    // The wine servers of the tests' prefixes, with every program they run.
    static void StopWineServer()
    {
        if (!WindowsProgram() || WinePrefix().empty())
            return;
        for (int scale : { 1, 2, 3 }) {
            const std::string command = "WINEPREFIX='" + WinePrefix(scale) + "' wineserver -k 2>/dev/null";
            if (std::system(command.c_str()) != 0) {
                // none was running
            }
        }
        Pause(200ms);
    }

    // The program to start with Arguments and Environment: Project1 itself,
    // or Project1.exe through scripts/wine-run.
    std::unique_ptr<TProgram> Program(const std::filesystem::path& Folder,
        std::vector<std::pair<std::string, std::string>> Environment, std::vector<std::string> Arguments) const
    {
        if (!WindowsProgram())
            return std::make_unique<TProgram>(KESTRIN_PROJECT1, Folder, X->Name(), Environment, Arguments);
        Arguments.insert(Arguments.begin(), WindowsProgram());
        int scale = 1;
        for (const auto& [name, value] : Environment)
            if (name == "QT_SCALE_FACTOR")
                scale = std::atoi(value.c_str());
        const std::string prefix = WinePrefix(scale);
        if (!prefix.empty()) {
            if (scale != 1 && !std::filesystem::exists(prefix + "/system.reg")) {
                const std::string make = std::string(KESTRIN_WINE_PREFIX_SCRIPT) + " '" + prefix + "' " + std::to_string(96 * scale);
                if (std::system(make.c_str()) != 0)
                    throw std::runtime_error("cannot make the Wine prefix " + prefix);
            }
            Environment.emplace_back("WINEPREFIX", prefix);
        }
        return std::make_unique<TProgram>(KESTRIN_WINE_RUN, Folder, X->Name(), Environment, Arguments);
    }

    void Start(bool WithPlayer = true, bool WithTile = true,
        const std::vector<std::pair<std::string, std::string>>& Environment = {})
    {
        if (WithPlayer)
            std::filesystem::copy_file(Assets() / "player.bmp", folder_.Path() / "player.bmp");
        if (WithTile)
            std::filesystem::copy_file(Assets() / "tile.bmp", folder_.Path() / "tile.bmp");
        program_ = Program(folder_.Path(), Environment, {});
    }

    // Starts the program in Folder (the test's own by default) with Arguments.
    void StartWith(const std::vector<std::string>& Arguments, const std::filesystem::path& Folder = {})
    {
        programFolder_ = Folder.empty() ? folder_.Path() : Folder;
        program_ = Program(programFolder_, {}, Arguments);
    }

    // Waits for the main window and returns its client area on screen.
    TXvfb::TGeometry MainWindow()
    {
        const Window window = X->WaitForWindow(MainTitle, 15s);
        if (!window)
            throw std::runtime_error("the main window did not appear");
        Pause(300ms); // its first ticks
        return X->GeometryOf(window);
    }

    TRefImage Client(const TXvfb::TGeometry& At) const { return X->Screenshot(At.X, At.Y, At.Width, At.Height); }

    // The part of the frame that the tile covers: the same for every tick
    // with the same sprite.
    TRefImage TileCoveredFrame(const TXvfb::TGeometry& At) const { return X->Screenshot(At.X + 100, At.Y + 100, 32, 40); }

    void ClickSpell(const TXvfb::TGeometry& At, TSpellLabel Label) const
    {
        X->Click(At.X + 264 + Label.Width / 2, At.Y + Label.Top + 6);
    }

    // Wine's windows take the focus from a click, not from the X server.
    void FocusBox(Window Box) const
    {
        X->Focus(Box);
        if (WindowsProgram()) {
            const TXvfb::TGeometry at = X->GeometryOf(Box);
            X->Click(at.X + 4, at.Y + 4); // beside the icon, clear of the button
            Pause(100ms);
        }
    }

    std::string BoxText(Window Box) const
    {
        FocusBox(Box);
        X->PressKey(XK_c, XK_Control_L);
        Pause(200ms);
        return X->Clipboard();
    }

    void CloseBox(Window Box) const
    {
        FocusBox(Box);
        X->PressKey(XK_Return);
    }

    // Distinct frames seen over Time, taken a little faster than the ticks.
    std::set<std::vector<std::uint8_t>> FramesOver(const TXvfb::TGeometry& At, std::chrono::milliseconds Time) const
    {
        std::set<std::vector<std::uint8_t>> frames;
        const auto end = std::chrono::steady_clock::now() + Time;
        while (std::chrono::steady_clock::now() < end) {
            const TRefImage shot = TileCoveredFrame(At);
            std::vector<std::uint8_t> bytes;
            for (TBgrPixel p : shot.Pixels)
                bytes.insert(bytes.end(), { p.B, p.G, p.R });
            frames.insert(bytes);
            Pause(20ms);
        }
        return frames;
    }

    static std::filesystem::path Assets() { return KESTRIN_ASSETS_DIR; }
    static TRefImage Load(const std::filesystem::path& File)
    {
        TBitmap bitmap;
        bitmap.LoadFromFile(File.string());
        return RefFromBitmap(bitmap);
    }

    // Whatever else a test checks, the program must not have tripped a sanitizer.
    void TearDown() override
    {
        if (program_) {
            program_.reset();
            EXPECT_EQ(SanitizerReport(ErrorOutput()), "");
        }
    }

    std::string ErrorOutput() const
    {
        std::ifstream in((programFolder_.empty() ? folder_.Path() : programFolder_) / "stderr.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    inline static TXvfb* X = nullptr;
    TTempDir folder_;
    std::filesystem::path programFolder_; // where the program runs, when not in folder_
    std::unique_ptr<TProgram> program_;
};
