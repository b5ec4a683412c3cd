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

using namespace std::chrono_literals;

inline constexpr const char* MainTitle = "Kestrin Spell Effect Preview 1";
inline constexpr const char* BoxTitle = "Project1";

struct TSpellLabel {
    const char* Spell;
    int Top, Width;
};
inline constexpr TSpellLabel Shield { "Shield", 40, 29 }, HolyFire { "HolyFire", 64, 41 }, Stone { "Stone", 88, 28 },
    Strength { "Strength", 112, 40 }, Healing { "Healing", 136, 36 };

class RealWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { X = new TXvfb(); }
    static void TearDownTestSuite()
    {
        delete X;
        X = nullptr;
    }

    void Start(bool WithPlayer = true, bool WithTile = true,
        const std::vector<std::pair<std::string, std::string>>& Environment = {})
    {
        if (WithPlayer)
            std::filesystem::copy_file(Assets() / "player.bmp", folder_.Path() / "player.bmp");
        if (WithTile)
            std::filesystem::copy_file(Assets() / "tile.bmp", folder_.Path() / "tile.bmp");
        program_ = std::make_unique<TProgram>(KESTRIN_PROJECT1, folder_.Path(), X->Name(), Environment);
    }

    // Starts the program in Folder (the test's own by default) with Arguments.
    void StartWith(const std::vector<std::string>& Arguments, const std::filesystem::path& Folder = {})
    {
        programFolder_ = Folder.empty() ? folder_.Path() : Folder;
        program_ = std::make_unique<TProgram>(KESTRIN_PROJECT1, programFolder_, X->Name(),
            std::vector<std::pair<std::string, std::string>> {}, Arguments);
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

    std::string BoxText(Window Box) const
    {
        X->Focus(Box);
        X->PressKey(XK_c, XK_Control_L);
        Pause(200ms);
        return X->Clipboard();
    }

    void CloseBox(Window Box) const
    {
        X->Focus(Box);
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
