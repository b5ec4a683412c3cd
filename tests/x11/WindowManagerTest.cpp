// The real program under a real window manager (openbox) in its own Xvfb:
// where the window opens, what the window manager may do with it, its close
// button, and an error box above it; and who the window says it is.
#include "RealWindowFixture.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

const char* const AppId = "net.kestrin.SpellEffectPreview";

class UnderWindowManager : public RealWindow {
protected:
    static void SetUpTestSuite()
    {
        X = new TXvfb();
        manager_ = new TProgram("/usr/bin/openbox", wmFolder_.Path(), X->Name(), {}, { "--sm-disable" });
        // Managing once it names itself on the root window.
        for (int i = 0; i < 100 && X->AtomListOf(DefaultRootWindow(X->Connection()), "_NET_SUPPORTED").empty(); ++i)
            Pause(50ms);
    }
    static void TearDownTestSuite()
    {
        delete manager_;
        manager_ = nullptr;
        RealWindow::TearDownTestSuite();
    }

    void SetUp() override { ASSERT_TRUE(manager_->Running()) << "openbox did not start"; }

    // Waits until the window manager has framed the main window.
    Window FramedMainWindow()
    {
        const Window window = X->WaitForWindow(MainTitle, 15s);
        if (!window)
            throw std::runtime_error("the main window did not appear");
        for (int i = 0; i < 100; ++i) {
            const TXvfb::TGeometry frame = X->FrameOf(window), client = X->GeometryOf(window);
            if (frame.Width > client.Width && frame.Height > client.Height)
                break;
            Pause(50ms);
        }
        Pause(500ms); // placed, and centred again with its frame
        return window;
    }

    inline static TProgram* manager_ = nullptr;
    inline static TTempDir wmFolder_;
};

TEST_F(UnderWindowManager, OpensCentredWithItsFrameAndCannotBeResized)
{
    Start();
    const Window window = FramedMainWindow();
    const TXvfb::TGeometry client = X->GeometryOf(window), frame = X->FrameOf(window);
    EXPECT_EQ(client.Width, 343);
    EXPECT_EQ(client.Height, 263);
    EXPECT_GT(frame.Height, client.Height) << "no title bar";
    EXPECT_NEAR(frame.X, (1024 - frame.Width) / 2, 1);
    EXPECT_NEAR(frame.Y, (768 - frame.Height) / 2, 1);

    // The window manager offers neither resizing nor maximising.
    const std::vector<std::string> allowed = X->AtomListOf(window, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), "_NET_WM_ACTION_CLOSE"), allowed.end());
    for (const char* action : { "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT" })
        EXPECT_EQ(std::find(allowed.begin(), allowed.end(), action), allowed.end()) << action;
    // Asked as a pager would, it keeps the size.
    X->SendToWindowManager(window, "_NET_MOVERESIZE_WINDOW", { (1 << 10) | (1 << 11) | 10, 0, 0, 600, 500 });
    X->SendToWindowManager(window, "_NET_WM_STATE", { 1, long(XInternAtom(X->Connection(), "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
        long(XInternAtom(X->Connection(), "_NET_WM_STATE_MAXIMIZED_VERT", False)), 2 });
    Pause(500ms);
    EXPECT_EQ(X->GeometryOf(window).Width, 343);
    EXPECT_EQ(X->GeometryOf(window).Height, 263);
    EXPECT_TRUE(program_->Running());
}

TEST_F(UnderWindowManager, ItsCloseButtonEndsTheProgramWithStatusZero)
{
    Start();
    const Window window = FramedMainWindow();
    const TXvfb::TGeometry client = X->GeometryOf(window), frame = X->FrameOf(window);
    // The title bar's right end holds the close button.
    const int titleHeight = client.Y - frame.Y;
    X->Click(frame.X + frame.Width - 1 - titleHeight / 2, frame.Y + titleHeight / 2);
    EXPECT_EQ(program_->WaitForExit(10s), 0) << ErrorOutput();
}

TEST_F(UnderWindowManager, AnErrorBoxStaysAboveTheMainWindowAndTakesTheInput)
{
    Start();
    const Window window = FramedMainWindow();
    const TXvfb::TGeometry at = X->GeometryOf(window);
    std::filesystem::remove(folder_.Path() / "player.bmp");
    ClickSpell(at, Shield);
    const Window box = X->WaitForWindow(BoxTitle, 10s);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(X->TransientFor(box), window) << "the box does not belong to the main window";
    Pause(300ms);

    // A click on the main window neither raises it over the box nor reaches it.
    X->Click(at.X + 20, at.Y + 20);
    ClickSpell(at, Stone);
    Pause(400ms);
    const std::vector<Window> order = X->StackingOrder();
    const auto boxAt = std::find(order.begin(), order.end(), box), mainAt = std::find(order.begin(), order.end(), window);
    ASSERT_NE(boxAt, order.end());
    ASSERT_NE(mainAt, order.end());
    EXPECT_GT(boxAt, mainAt) << "the main window came above the box";
    const TRefImage stone = X->Screenshot(at.X + 264, at.Y + Stone.Top, Stone.Width, 13);
    EXPECT_EQ(std::count(stone.Pixels.begin(), stone.Pixels.end(), TBgrPixel { 0, 0, 255 }), 0)
        << "the click went past the box";

    // The box has the keyboard: Return closes it, and the window answers again.
    X->PressKey(XK_Return);
    Pause(500ms);
    EXPECT_TRUE(X->WindowsTitled(BoxTitle).empty()) << "the box did not take the key";
    std::filesystem::copy_file(Assets() / "player.bmp", folder_.Path() / "player.bmp");
    ClickSpell(at, Stone);
    Pause(400ms);
    const TRefImage red = X->Screenshot(at.X + 264, at.Y + Stone.Top, Stone.Width, 13);
    EXPECT_GT(std::count(red.Pixels.begin(), red.Pixels.end(), TBgrPixel { 0, 0, 255 }), 0);
}

TEST_F(UnderWindowManager, TheWindowClassIsTheDesktopEntrysId)
{
    Start();
    const Window window = FramedMainWindow();
    EXPECT_EQ(X->ClassOf(window).second, AppId);
    EXPECT_EQ(X->ClassOf(window).first, "Project1");
}

} // namespace
