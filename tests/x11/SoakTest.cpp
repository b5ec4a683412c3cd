// Long runs of the real program: thousands of ticks through every spell with
// "player.bmp" swapped under it, a huge sprite, and a clean exit at the end.
// Under the sanitized build these also catch memory errors and leaks.
#include "RealWindowFixture.h"

#include <cstdlib>

namespace {

// Nearest-neighbour rescale of the sample sprite, so every variant is a
// real sprite on white.
TRefImage Rescaled(const TRefImage& Image, int Width, int Height)
{
    TRefImage out { Width, Height, {} };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            out.Pixels.push_back(Image.At(x * Image.Width / Width, y * Image.Height / Height));
    return out;
}

class Soak : public RealWindow {
protected:
    void SetUp() override
    {
        // A small quarantine, so that freed sprites do not look like growth.
        std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (options + ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64").c_str(), 1);
        const TRefImage sample = Load(Assets() / "player.bmp");
        variants_ = { sample, Rescaled(sample, 80, 120), Rescaled(sample, 16, 24), Rescaled(sample, 33, 47) };
        Start();
    }

    // Puts variant Index in place of "player.bmp" in one step, so the
    // program never reads half a file.
    void SwapPlayer(std::size_t Index)
    {
        const TRefImage& image = variants_[Index % variants_.size()];
        const auto next = Folder() / "next.bmp";
        WriteFile(next, Bmp24(image.Width, image.Height, image.Pixels));
        std::filesystem::rename(next, Folder() / "player.bmp");
    }

    // Clicks through the spells with a new image before each click.
    void ClickThroughSpells(const TXvfb::TGeometry& At, std::chrono::seconds Time)
    {
        const TSpellLabel labels[] = { Shield, HolyFire, Stone, Strength, Healing };
        const auto end = std::chrono::steady_clock::now() + Time;
        for (std::size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
            SwapPlayer(i);
            ClickSpell(At, labels[i % 5]);
            Pause(std::chrono::milliseconds(150 + 40 * (i % 4)));
        }
    }

    void EndWithOneErrorBox(const std::string& Text)
    {
        const Window box = X->WaitForWindow(BoxTitle, 20s);
        ASSERT_NE(box, 0u) << "no error box";
        EXPECT_NE(BoxText(box).find("\n" + Text + "\n"), std::string::npos);
        CloseBox(box);
        Pause(1s);
        EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "another error box";
    }

    // Closes the window as its close button would, and expects a clean exit.
    void CloseAndExpectCleanExit()
    {
        const Window window = X->WaitForWindow(MainTitle, 5s);
        ASSERT_NE(window, 0u);
        X->RequestClose(window);
        EXPECT_EQ(program_->WaitForExit(60s), 0) << ErrorOutput();
        EXPECT_EQ(SanitizerReport(ErrorOutput()), "");
    }

    std::filesystem::path Folder() const { return folder_.Path(); }

    std::vector<TRefImage> variants_;
};

std::chrono::seconds SoakTime()
{
    const char* text = std::getenv("KESTRIN_SOAK_SECONDS");
    return std::chrono::seconds(text ? std::atoi(text) : 240);
}

TEST_F(Soak, ThousandsOfTicksThroughEverySpellWithSwappedImages)
{
    const TXvfb::TGeometry at = MainWindow();
    ClickThroughSpells(at, 15s); // every path has run once: caches are warm
    const long startKiB = program_->ResidentKiB();
    ClickThroughSpells(at, SoakTime()); // at 75 ms a tick, some 3000 ticks
    const long endKiB = program_->ResidentKiB();
    EXPECT_LT(endKiB - startKiB, 8 * 1024) << "resident memory grew from " << startKiB << " to " << endKiB << " KiB";
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty());
    ASSERT_TRUE(program_->Running());

    std::filesystem::remove(Folder() / "player.bmp");
    ClickSpell(at, Stone);
    EndWithOneErrorBox("Cannot open file player.bmp.");
    CloseAndExpectCleanExit();
}

TEST_F(Soak, AnInvalidImageStopsTheAnimationAndTheProgramStillEndsCleanly)
{
    const TXvfb::TGeometry at = MainWindow();
    ClickThroughSpells(at, 10s);
    WriteFile(Folder() / "next.bmp", { 'B', 'M', 'n', 'o', 't', ' ', 'a', 'n', 'y', ' ', 'm', 'o', 'r', 'e' });
    std::filesystem::rename(Folder() / "next.bmp", Folder() / "player.bmp");
    ClickSpell(at, Healing);
    EndWithOneErrorBox("Bitmap image is not valid.");
    CloseAndExpectCleanExit();
}

// A 4000 x 4000 sprite: coloured blocks with white between them.
TRefImage HugeSprite()
{
    TRefImage image { 4000, 4000, {} };
    image.Pixels.reserve(4000u * 4000u);
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 4000; ++x)
            image.Pixels.push_back((x / 7 + y / 5) % 3 == 0
                    ? TBgrPixel { 255, 255, 255 }
                    : TBgrPixel { std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y) });
    return image;
}

TEST_F(RealWindow, AHugeSpriteAnimatesClippedAndTheWindowStaysResponsive)
{
    const TRefImage huge = HugeSprite();
    WriteFile(folder_.Path() / "player.bmp", Bmp24(huge.Width, huge.Height, huge.Pixels));
    Start(false, true);
    const TXvfb::TGeometry at = MainWindow();
    ClickSpell(at, Healing);
    const auto clicked = std::chrono::steady_clock::now();
    bool red = false;
    while (!red && std::chrono::steady_clock::now() - clicked < 30s) {
        const TRefImage label = X->Screenshot(at.X + 264, at.Y + Healing.Top, Healing.Width, 13);
        for (TBgrPixel p : label.Pixels)
            red = red || p == TBgrPixel { 0, 0, 255 };
        Pause(100ms);
    }
    EXPECT_TRUE(red) << "the click on Healing was not answered";
    EXPECT_GE(FramesOver(at, 4s).size(), 2u) << "the huge sprite does not animate";
    // Clipped to the window: the screen right of it and below it is untouched.
    EXPECT_EQ(X->Screenshot(at.X + at.Width + 3, at.Y + 150, 1, 1).Pixels[0], (TBgrPixel { 0, 0, 0 }));
    EXPECT_EQ(X->Screenshot(at.X + 150, at.Y + at.Height + 3, 1, 1).Pixels[0], (TBgrPixel { 0, 0, 0 }));
    // The labels stay on top of the frame that runs under them.
    const TRefImage heading = X->Screenshot(at.X + 264, at.Y + 16, 71, 13);
    bool text = false;
    for (TBgrPixel p : heading.Pixels)
        text = text || p == TBgrPixel { 0, 0, 0 };
    EXPECT_TRUE(text);
    EXPECT_TRUE(program_->Running());
}

} // namespace
