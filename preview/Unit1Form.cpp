// The form definition of TForm1: window, controls and timers, with the
// values that differ from the platform's defaults.
#include "SpellLabels.h"
#include "Unit1.h"

namespace {

// The handler is a pointer to a form method, called on the captured Form, so one helper serves
// every timer. Enabling comes last, once the interval and the handler are in place.
TLabel* MakeLabel(TForm1* Form, int Left, int Top, int Width, int Height, const char* Caption)
{
    auto* label = new TLabel(Form);
    label->SetCaption(Caption);
    label->SetBounds(Left, Top, Width, Height);
    return label;
}

TTimer* MakeTimer(TForm1* Form, unsigned Interval, void (TForm1::*Handler)(TObject*))
{
    auto* timer = new TTimer(Form);
    timer->SetInterval(Interval);
    timer->OnTimer = [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); };
    timer->SetEnabled(true);
    return timer;
}

TFileWatcher* MakeFileWatcher(TForm1* Form, void (TForm1::*Handler)(TObject*))
{
    auto* watcher = new TFileWatcher(Form);
    watcher->OnChange = [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); };
    return watcher;
}

} // namespace

// Defined outside the unnamed namespace so that other sources can make a spell label the same way.
// The caption is copied into a std::string first because a string_view need not end in a null
// character, which c_str() guarantees.
TLabel* MakeSpellLabel(TForm1* Form, int Top, std::string_view Caption, void (TForm1::*Handler)(TObject*))
{
    TLabel* label = MakeLabel(Form, 264, Top, 0, 13, std::string(Caption).c_str());
    label->SetCursor(TCursor::crHandPoint);
    label->OnClick = [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); };
    return label;
}

TForm1::TForm1()
{
    SetCaption("Kestrin Spell Effect Preview 1");
    SetClientSize(343, 263);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    // A negative height gives the size of the characters themselves without the leading above
    // them; 11 pixels is about 8 points at 96 dots per inch.
    Font()->SetHeight(-11);
    Font()->SetColor(clWindowText);
    SetPosition(TPosition::poScreenCenter);
    SetIcon({ ":/icons/icon-16.png", ":/icons/icon-32.png", ":/icons/icon-48.png", ":/icons/icon-64.png",
        ":/icons/icon-96.png", ":/icons/icon-128.png" });
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnPaint = [this](TObject* Sender) { Timer2Timer(Sender); };
    OnKeyDown = [this](TObject* Sender, unsigned short& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled) {
        FormMouseWheel(Sender, Shift, WheelDelta, Handled);
    };

    Timer1 = MakeTimer(this, 75, &TForm1::Button1Click);
    Timer2 = MakeTimer(this, 1, &TForm1::Timer2Timer);
    Timer3 = MakeTimer(this, 1, &TForm1::Timer3Timer);
    // MakeTimer starts every timer, but this one has to wait: StepBackNow takes an enabled Timer3
    // to mean that a step back is pending.
    Timer3->SetEnabled(false);
    Label2 = MakeLabel(this, 264, 16, 71, 13, "Spells in demo:");
    // The spell names, one under the other in the order of the spell table.
    for (std::size_t i = 0; i < SpellList.size(); ++i) {
        // The slot names the form's own label member for this spell, so the new label is stored
        // through a pointer to member.
        const TSpellLabelSlot& slot = SpellLabelSlotOf(SpellList[i]);
        this->*slot.Label = MakeSpellLabel(this, SpellLabelTop(int(i)), SpellList[i].Caption, slot.Click);
    }
    Label8 = new TLabel(this);
    // The size is fixed and the text wraps inside it; UpdateLayout later reads this label's height
    // to place the status line below it.
    Label8->SetAutoSize(false);
    Label8->SetWordWrap(true);
    Label8->SetCaption("Note that left motion blur is  being added to the sprite. The same effect would be done "
                       "if the sprite was walking. Click on spell name to view.");
    Label8->SetBounds(8, 216, 321, 41);
    Label9 = new TLabel(this);
    Label9->SetAutoSize(false);
    // The top follows from the note: 216 + 41 + a gap of 3 = 260. The line ends at 273, below the
    // client height of 263, so UpdateLayout adds 16 pixels to the window whenever there is text to
    // show.
    Label9->SetBounds(8, 260, 321, 13);
    Label9->SetVisible(false);
    // They learn their file names when the form is created.
    FileWatcher1 = MakeFileWatcher(this, &TForm1::FileWatcher1Change);
    FileWatcher2 = MakeFileWatcher(this, &TForm1::FileWatcher2Change);
    FileWatcher3 = MakeFileWatcher(this, &TForm1::FileWatcher3Change);
    FileWatcher4 = MakeFileWatcher(this, &TForm1::FileWatcher4Change);
    // The sprite and its sheet data share one handler, so either file staying unreadable ends in
    // the same stop.
    for (TFileWatcher* sprite : { FileWatcher1, FileWatcher4 })
        sprite->OnGiveUp = [this](TObject* Sender) { FileWatcher1GiveUp(Sender); };
}
