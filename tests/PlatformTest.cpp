// The Qt side of the platform layer: error boxes, timers, labels and the
// form's surface.
#include "BmpFile.h"
#include "QtWait.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TForm.h"
#include "TLabel.h"
#include "TTimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Qt widgets and timers run here under a live event loop, and the tests watch them through
// handlers that capture local counters by reference. One table checks the text rule of the error
// box; the timer, label and form tests build a TForm on the stack, attach what they need and let
// events run through RunEventsUntil or RunEventsFor. In the error box test the modal box runs the
// loop itself. Application is shared by the tests, so a handler set on it has to be taken off
// before the locals it captures are gone.
struct TBoxTextCase {
    const char* Message;
    const char* Shown;
};

// The trailing underscore keeps the fixture's name apart from ErrorBoxText, which the test body
// calls.
class ErrorBoxText_ : public testing::TestWithParam<TBoxTextCase> {};

TEST_P(ErrorBoxText_, AddsAFullStopAfterCharactersBeyondIt)
{
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Shown);
}

// The rows pin the comparison to the code of the last character against '.', which is 46: '/' is
// 47 and gains a full stop, '-' is 45 and gains none. These two neighbours catch a comparison that
// is off by one. An empty text has no last character and stays empty.
INSTANTIATE_TEST_SUITE_P(Rule, ErrorBoxText_,
    testing::Values(TBoxTextCase { "Cannot open file player.bmp", "Cannot open file player.bmp." },
        TBoxTextCase { "Bitmap image is not valid", "Bitmap image is not valid." },
        TBoxTextCase { "error 42", "error 42." }, TBoxTextCase { "done.", "done." }, TBoxTextCase { "stop!", "stop!" },
        TBoxTextCase { "a-", "a-" }, TBoxTextCase { "a/", "a/." }, TBoxTextCase { "", "" }));

// Opens the error box through a handler that throws, reads the box while it
// is open and counts the ticks of a timer meanwhile.
TEST(ErrorBox, ShowsCaptionIconAndTextWhileTimersTick)
{
    TForm owner;
    auto* timer = new TTimer(&owner);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(10);

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // -1 means not seen yet. If the box never opens, the final check compares -1 with -1 + 5 = 4
    // and fails.
    int ticksWhenOpen = -1, ticksAtClose = -1;
    QTimer poll;
    // DispatchEvent does not return while the box is open, so the box can only be read and closed
    // from a callback that its own event loop runs.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The first poll that finds the box reads it and notes the tick count; later polls leave
        // it open until five more ticks have come. Opened at 3 ticks, it is accepted at 8 or
        // later.
        if (ticksWhenOpen < 0) {
            ticksWhenOpen = ticks;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
        } else if (ticks >= ticksWhenOpen + 5) {
            ticksAtClose = ticks;
            box->accept();
        }
    });
    poll.start(5);

    // Becomes true only if DispatchEvent returns normally; an exception that escaped it would end
    // the test before that.
    bool after = false;
    DispatchEvent([](TObject*) { throw std::runtime_error("Cannot open file player.bmp"); }, nullptr);
    after = true;
    poll.stop();

    EXPECT_TRUE(after);
    EXPECT_EQ(title.toStdString(), Application->Title());
    // completeBaseName drops the last extension only, so "a.b.exe" would give the title "a.b".
    EXPECT_EQ(Application->Title(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    EXPECT_EQ(text.toStdString(), "Cannot open file player.bmp.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_GE(ticksAtClose, ticksWhenOpen + 5) << "the timer stood still while the box was open";
}

TEST(ErrorBox, ExceptionFromATimerGoesToTheApplicationAndTicksGoOn)
{
    std::vector<std::string> reports;
    std::vector<TObject*> senders;
    Application->OnException = [&](TObject* Sender, const std::string& Message) {
        reports.push_back(Message);
        senders.push_back(Sender);
    };
    TForm owner;
    auto* timer = new TTimer(&owner);
    int ticks = 0;
    timer->SetInterval(5);
    timer->OnTimer = [&](TObject*) {
        // The count rises before the throw, so the failing tick is counted too. A timer that
        // stopped after it would stay at 1 and let the wait run out.
        if (++ticks == 1)
            throw std::runtime_error("first tick fails");
    };
    EXPECT_TRUE(RunEventsUntil([&] { return ticks >= 3; }, 5000));
    // Taken off before the ASSERT below, which leaves the test on failure: the handler refers to
    // local vectors that Application outlives.
    Application->OnException = nullptr;
    ASSERT_EQ(reports.size(), 1u);
    // The handler receives the text as thrown, without the full stop the box adds.
    EXPECT_EQ(reports[0], "first tick fails");
    EXPECT_EQ(senders[0], timer);
}

TEST(Timer, SwitchingOnStartsThePeriodAgain)
{
    TForm owner;
    auto* timer = new TTimer(&owner);
    QElapsedTimer clock;
    qint64 firstTick = -1;
    timer->OnTimer = [&](TObject*) {
        if (firstTick < 0)
            firstTick = clock.elapsed();
    };
    timer->SetInterval(200);
    // Started before any events run, so the handler cannot read a clock that has not been started.
    clock.start();
    RunEventsFor(120);
    const qint64 restartedAt = clock.elapsed();
    // The timer is on already, so this checks that assigning true again restarts the period.
    // Restarted at about 120 ms, the first tick is due near 320; asking for 190 ms rather than 200
    // leaves room for a slightly early one.
    timer->SetEnabled(true);
    EXPECT_TRUE(RunEventsUntil([&] { return firstTick >= 0; }, 5000));
    // A timer that kept its first period would have ticked at about 200 ms.
    EXPECT_GE(firstTick, restartedAt + 190);
}

TEST(Timer, SwitchedOffDoesNotTick)
{
    TForm owner;
    auto* timer = new TTimer(&owner);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(5);
    timer->SetEnabled(false);
    RunEventsFor(60);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer->Enabled());
}

TEST(Label, ClickNeedsPressAndReleaseOfTheLeftButtonOverIt)
{
    TForm form;
    auto* label = new TLabel(&form);
    label->SetCaption("Click me");
    label->SetBounds(10, 10, 0, 0);
    int clicks = 0;
    TObject* sender = nullptr;
    label->OnClick = [&](TObject* Sender) {
        ++clicks;
        sender = Sender;
    };
    form.Show();
    QWidget* widget = label->Widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, label);
    QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(2, 2));
    // QTest sends both events to the label itself, so the label has to judge the release by its
    // position, five pixels past its right edge. The count still being 1 also covers the right
    // click before it.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(widget->width() + 5, 2));
    EXPECT_EQ(clicks, 1);
}

TEST(Label, ColourChangeRepaintsInTheNewColour)
{
    TForm form;
    auto* label = new TLabel(&form);
    label->SetCaption("Shield");
    label->SetBounds(0, 0, 0, 0);
    form.Show();
    // Set after Show, so the label has to change the colour of a caption already on display.
    label->Font()->SetColor(clRed);
    const QImage image = label->Widget()->grab().toImage();
    bool red = false, black = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red = red || image.pixel(x, y) == qRgb(255, 0, 0);
            black = black || image.pixel(x, y) == qRgb(0, 0, 0);
        }
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(black);
}

// The box around a label's ink: every pixel not in the form's colour.
QRect InkOf(const QImage& Image)
{
    const QRgb back = qRgb(RedOf(clBtnFace), GreenOf(clBtnFace), BlueOf(clBtnFace));
    // A null rectangle united with another gives the other, so the first ink pixel sets the box.
    // An image without ink returns the null rectangle.
    QRect ink;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) != back)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Whatever the zoom, a label shows as much ink as the same caption in a
// label far larger than its text: no letter and no accent cut off.
TEST(Label, ShowsItsWholeCaptionAtEveryZoom)
{
    for (const TZoom zoom : ZoomLadder) {
        for (const char* caption : { "Spells in demo:", "Holy Fire", "Strength", "Healing", "\u00C9clair \u00C9t\u00E9",
                 "Wyvern's Jagged Frostbite of the Far North" }) {
            TForm form;
            form.Font()->SetName("MS Sans Serif");
            form.Font()->SetHeight(-11);
            auto* label = new TLabel(&form);
            label->SetCaption(caption);
            label->SetBounds(20, 40, 0, 0);
            auto* roomy = new TLabel(&form);
            roomy->SetAutoSize(false);
            roomy->SetCaption(caption);
            roomy->SetBounds(20, 80, 600, 40);
            form.SetClientSize(700, 140);
            form.SetZoom(zoom);
            const QRect shown = InkOf(label->Widget()->grab().toImage());
            const QRect whole = InkOf(roomy->Widget()->grab().toImage());
            // Only sizes are compared, because the two labels need not place their text alike. Ink
            // cut off at any edge makes the left box smaller.
            EXPECT_EQ(shown.size(), whole.size()) << caption << " at zoom " << ZoomName(zoom);
        }
    }
}

TEST(Form, SurfaceStartsInTheFormColourAndDrawsShowAtOnce)
{
    TForm form;
    form.SetClientSize(20, 10);
    form.SetColor(RGBToColor(1, 2, 3));
    EXPECT_EQ(PixelAt(form.Surface(), 19, 9), (TBgrPixel { 3, 2, 1 }));
    form.Show();
    TBitmap red;
    red.SetSize(4, 4, clRed);
    // Only the bitmap's top left 2 x 2 pixels fall on the 20 x 10 surface. So (19, 9) turns red,
    // while (17, 7), diagonally next to the bitmap's corner, keeps the form's colour.
    form.Canvas()->Draw(18, 8, &red);
    // The window, as it paints itself, shows the drawn pixels and the form colour.
    const QImage shown = form.Window()->grab().toImage();
    EXPECT_EQ(shown.pixel(19, 9), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(17, 7), qRgb(1, 2, 3));
}

TEST(Form, PaintHandlerRunsWhenShownNotWhenDrawnOn)
{
    TForm form;
    int paints = 0;
    form.OnPaint = [&](TObject*) { ++paints; };
    form.Show();
    EXPECT_TRUE(RunEventsUntil([&] { return paints == 1; }, 2000));
    TBitmap tile;
    tile.SetSize(4, 4, clRed);
    form.Canvas()->Draw(0, 0, &tile);
    // Gives paint events queued by the drawing time to arrive, so that an unwanted OnPaint would
    // be counted.
    RunEventsFor(30);
    EXPECT_EQ(paints, 1);
    form.Hide();
    form.Show();
    EXPECT_TRUE(RunEventsUntil([&] { return paints == 2; }, 2000));
}

} // namespace
