// The real program natively under a Wayland compositor (weston): its
// identity, the floor and the frame as under X11, the ticks, clicks, keys,
// the error box, and the title bar it draws there.
#include "BmpFile.h"
#include "WestonSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

using namespace std::chrono_literals;

const char* const AppId = "net.kestrin.SpellEffectPreview";

std::filesystem::path Assets() { return KESTRIN_ASSETS_DIR; }

TRefImage Load(const std::filesystem::path& File)
{
    TBitmap bitmap;
    bitmap.LoadFromFile(File.string());
    return RefFromBitmap(bitmap);
}

// The floor and the frame: the client area left of the spell names and
// above the note, where text rendering plays no part.
TRefImage FloorAndFrame(const TRefImage& Client) { return RefCrop(Client, 0, 0, 264, 216); }

class UnderWayland : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "player.bmp", "tile.bmp" })
            std::filesystem::copy_file(Assets() / name, folder_.Path() / name);
    }

    void StartIn(const TWeston& Weston)
    {
        program_ = std::make_unique<TProgram>(KESTRIN_PROJECT1, folder_.Path(), display_, Weston.ClientEnvironment());
    }

    // Waits for the preview on Weston's output; its client area's place.
    std::pair<int, int> WaitForClientArea(const TWeston& Weston, std::chrono::seconds Timeout = 15s)
    {
        const TRefImage tile = Load(Assets() / "tile.bmp");
        const auto end = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < end) {
            const auto at = FindClientArea(Weston.Screenshot(), tile);
            if (at.first >= 0)
                return at;
            Pause(100ms);
        }
        throw std::runtime_error("the window did not show on weston: " + program_->ErrorOutput());
    }

    TRefImage ClientAt(const TWeston& Weston, std::pair<int, int> At) const
    {
        return RefCrop(Weston.Screenshot(), At.first, At.second, 343, 263);
    }

    // The same program under X11, for the pixels to compare with.
    TRefImage X11Client(const std::function<void(TXvfb&, const TXvfb::TGeometry&)>& Before = {})
    {
        TXvfb x;
        TTempDir folder;
        for (const char* name : { "player.bmp", "tile.bmp" })
            std::filesystem::copy_file(Assets() / name, folder.Path() / name);
        TProgram program(KESTRIN_PROJECT1, folder.Path(), x.Name());
        const Window window = x.WaitForWindow("Kestrin Spell Effect Preview 1", 15s);
        if (!window)
            throw std::runtime_error("the window did not show under X11");
        Pause(400ms);
        const TXvfb::TGeometry at = x.GeometryOf(window);
        if (Before) {
            Before(x, at);
            Pause(400ms);
        }
        return x.Screenshot(at.X, at.Y, at.Width, at.Height);
    }

    void TearDown() override
    {
        if (program_) {
            program_.reset();
            EXPECT_EQ(SanitizerReport(ReadLog()), "");
        }
    }

    std::string ReadLog() const
    {
        std::ifstream in(folder_.Path() / "stderr.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TTempDir folder_;
    std::string display_; // none under the headless compositor
    std::unique_ptr<TProgram> program_;
};

TEST_F(UnderWayland, HeadlessTheFloorAndTheFrameEqualTheX11PixelsAndTheAppIdIsTheEntrysId)
{
    const TRefImage x11 = FloorAndFrame(X11Client());
    TWeston weston(TWeston::TBackend::Headless);
    StartIn(weston);
    const auto at = WaitForClientArea(weston);
    Pause(500ms); // some ticks: with the tile under the whole sprite, every frame is the same
    EXPECT_EQ(FloorAndFrame(ClientAt(weston, at)), x11);
    const TRefImage tile = Load(Assets() / "tile.bmp"), sprite = Load(Assets() / "player.bmp");
    EXPECT_EQ(x11, FloorAndFrame(RefWindow(tile, RefComposeFrame(sprite, tile, sprite))));

    const std::string log = weston.ProtocolLog();
    EXPECT_NE(log.find("set_app_id(\"" + std::string(AppId) + "\")"), std::string::npos) << "no app id";
    EXPECT_NE(log.find("set_title(\"Kestrin Spell Effect Preview 1\")"), std::string::npos);
    // Fixed in size: the client area under the program's own title bar, and
    // nothing of Qt's decorations (which add borders all round) around them.
    EXPECT_NE(log.find("set_max_size(343, 287)"), std::string::npos) << "not fixed at its size with its title bar";
    EXPECT_NE(log.find("set_window_geometry(0, 0, 343, 287)"), std::string::npos) << "Qt's decorations around it";
    EXPECT_TRUE(program_->Running());
}

class UnderWaylandInX : public UnderWayland {
protected:
    void SetUp() override
    {
        UnderWayland::SetUp();
        StartSession();
    }

    // An Xvfb of its own with weston nested in it. The X screen is larger
    // than weston's 1024 x 768 output window, so that the pointer can leave
    // that window and come back in (see PointerFollowed).
    void StartSession()
    {
        x_ = std::make_unique<TXvfb>("1280x1024x24");
        weston_ = std::make_unique<TWeston>(TWeston::TBackend::NestedInX, x_->Name());
        display_ = x_->Name();
    }

    // Starts the program and waits for its window, on a weston that follows
    // the pointer. Now and then weston's X11 backend takes no notice of the
    // pointer's motion for the whole of a session (its own cursor stays in
    // the corner, and every click lands there); such a session is started
    // again, up to three times.
    std::pair<int, int> StartWithThePointer()
    {
        for (int session = 0;; ++session) {
            StartIn(*weston_);
            const auto at = WaitForClientArea(*weston_);
            if (PointerFollowed(at) || session == 2)
                return at;
            program_.reset();
            weston_.reset();
            StartSession();
        }
    }

    // Whether weston draws its cursor where the pointer went, over the floor.
    // Weston's X11 backend often takes no notice of a pointer that was in
    // its window from the start; one that enters the window from outside it
    // wakes it, so the pointer comes in from the X screen's free corner.
    bool PointerFollowed(std::pair<int, int> At)
    {
        const TRefImage floor = RefCrop(ClientAt(*weston_, At), 56, 56, 16, 24);
        for (int i = 0; i < 10; ++i) {
            x_->MovePointer(1200, 1000);
            Pause(50ms);
            x_->MovePointer(At.first + 60 + i % 2, At.second + 60);
            Pause(100ms);
            if (!(RefCrop(ClientAt(*weston_, At), 56, 56, 16, 24) == floor))
                return true;
        }
        return false;
    }
    void TearDown() override
    {
        UnderWayland::TearDown();
        weston_.reset();
        x_.reset();
    }

    // Weston's output window fills the X screen from (0, 0). It follows the
    // pointer from the motion it is told of, and may miss a single jump: the
    // pointer comes to rest next to the point first.
    void Click(std::pair<int, int> At, int X, int Y) const
    {
        x_->MovePointer(At.first + X + 1, At.second + Y + 1);
        Pause(60ms);
        x_->Click(At.first + X, At.second + Y);
    }

    // Clicks a spell name until it turns red: weston may take the first
    // press before it has given the window the pointer.
    bool ClickSpell(std::pair<int, int> At, int Top, int Width)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            Click(At, 264 + Width / 2, Top + 6);
            Pause(400ms);
            const TRefImage name = RefCrop(ClientAt(*weston_, At), 264, Top, Width, 13);
            if (std::find(name.Pixels.begin(), name.Pixels.end(), TBgrPixel { 0, 0, 255 }) != name.Pixels.end())
                return true;
        }
        return false;
    }

    std::unique_ptr<TXvfb> x_;
    std::unique_ptr<TWeston> weston_;
};

TEST_F(UnderWaylandInX, AClickTicksTheSpellAsUnderX11)
{
    const TRefImage x11 = FloorAndFrame(X11Client([](TXvfb& X, const TXvfb::TGeometry& At) {
        X.Click(At.X + 264 + 14, At.Y + 88 + 6); // Stone
    }));
    const auto at = StartWithThePointer();
    ASSERT_TRUE(ClickSpell(at, 88, 28)) << "Stone did not turn red";
    Pause(200ms);
    EXPECT_EQ(FloorAndFrame(ClientAt(*weston_, at)), x11) << "Stone differs from X11";

    // Shield ticks every 75 ms: three frames go round, and no other. A
    // screenshot takes a while, so the pauses between them vary, lest they
    // keep step with the ticks.
    ASSERT_TRUE(ClickSpell(at, 40, 29)) << "Shield did not turn red";
    std::set<std::vector<std::uint8_t>> frames;
    auto takeFrame = [&] {
        std::vector<std::uint8_t> bytes;
        for (TBgrPixel p : RefCrop(ClientAt(*weston_, at), 100, 100, 32, 40).Pixels)
            bytes.insert(bytes.end(), { p.B, p.G, p.R });
        frames.insert(bytes);
    };
    for (int i = 0; i < 40 && frames.size() < 3; ++i) {
        takeFrame();
        Pause(std::chrono::milliseconds(11 * (i % 7)));
    }
    for (int i = 0; i < 6; ++i)
        takeFrame();
    EXPECT_EQ(frames.size(), 3u) << "Shield does not tick, or ticks more than its three frames";
}

TEST_F(UnderWaylandInX, KeysSelectAndTheTitleBarHasNoMaximiseButton)
{
    const auto at = StartWithThePointer();
    // Weston gives the window the keyboard when it is clicked (the click
    // lands on the floor, which does nothing), but on a slow machine it may
    // take a while, or miss the first click: so End is pressed, after a
    // click, until Healing shows red. Pressing End again changes nothing.
    auto healingIsRed = [&] {
        const TRefImage healing = RefCrop(ClientAt(*weston_, at), 264, 136, 36, 13);
        return std::find(healing.Pixels.begin(), healing.Pixels.end(), TBgrPixel { 0, 0, 255 }) != healing.Pixels.end();
    };
    bool selected = false;
    for (int attempt = 0; attempt < 8 && !selected; ++attempt) {
        Click(at, 50, 50);
        x_->FocusFollowsPointer();
        x_->PressKey(XK_End);
        for (int look = 0; look < 10 && !selected; ++look) {
            Pause(100ms);
            selected = healingIsRed();
        }
    }
    EXPECT_TRUE(selected) << "End did not select Healing";

    // The title bar above the client area is the program's own: its colour
    // across the bar, broken only by the icon, the caption and two buttons
    // at the right (minimise, close), none for maximising. The bar may be
    // caught while it is being drawn anew (weston tells the window of its
    // activation after the click): it is read until it shows its buttons.
    auto buttonsAtTheRight = [&] {
        const TRefImage screen = weston_->Screenshot();
        const int barY = at.second - 12;
        const TBgrPixel bar = screen.At(at.first + 150, at.second - 2);
        int buttons = 0;
        bool inButton = false;
        for (int x = at.first + 343 - 70; x < at.first + 343; ++x) {
            bool marked = false;
            for (int y = barY - 6; y <= barY + 6; ++y)
                marked = marked || !(screen.At(x, y) == bar);
            buttons += marked && !inButton;
            inButton = marked;
        }
        return buttons;
    };
    int buttons = buttonsAtTheRight();
    for (int attempt = 0; attempt < 20 && buttons != 2; ++attempt) {
        Pause(250ms);
        buttons = buttonsAtTheRight();
    }
    EXPECT_EQ(buttons, 2) << "buttons at the right of the title bar";
}

TEST_F(UnderWaylandInX, TheErrorBoxAppearsAndBelongsToTheWindow)
{
    const auto at = StartWithThePointer();
    std::filesystem::remove(folder_.Path() / "player.bmp");
    Click(at, 50, 50); // the window has the pointer before the name is clicked
    Pause(300ms);
    Click(at, 264 + 14, 40 + 6);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (weston_->ProtocolLog().find("set_title(\"Project1\")") == std::string::npos
        && std::chrono::steady_clock::now() < end)
        Pause(100ms);
    const std::string log = weston_->ProtocolLog();
    const std::size_t box = log.find("set_title(\"Project1\")");
    ASSERT_NE(box, std::string::npos) << "no error box";
    EXPECT_NE(log.find("set_parent(xdg_toplevel@", log.rfind("get_toplevel", box)), std::string::npos)
        << "the box has no parent window";

    // The box has the keyboard; Ctrl+C puts its text on the clipboard. The
    // box may get the keyboard a little after it shows: the keys are pressed
    // until the clipboard holds the text.
    std::string pasted;
    for (int attempt = 0; attempt < 10 && pasted.find("\nCannot open file player.bmp.\n") == std::string::npos;
         ++attempt) {
        Pause(300ms);
        x_->FocusFollowsPointer();
        x_->PressKey(XK_c, XK_Control_L);
        Pause(200ms);
        TTempDir pasteFolder;
        TProgram paste("/usr/bin/wl-paste", pasteFolder.Path(), display_, weston_->ClientEnvironment(), { "--no-newline" });
        paste.WaitForExit(10s);
        pasted = paste.Output();
    }
    EXPECT_NE(pasted.find("\nCannot open file player.bmp.\n"), std::string::npos) << pasted;
    EXPECT_TRUE(program_->Running());
}

} // namespace
