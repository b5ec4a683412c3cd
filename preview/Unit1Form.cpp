// The form definition of TForm1: window, controls and timers, with the
// values that differ from the platform's defaults.
#include "Unit1.h"

namespace {

TLabel* MakeLabel(TForm1* Form, int Left, int Top, int Width, int Height, const char* Caption)
{
    auto* label = new TLabel(Form);
    label->SetCaption(Caption);
    label->SetBounds(Left, Top, Width, Height);
    return label;
}

TLabel* MakeSpellLabel(TForm1* Form, int Top, int Width, const char* Caption, void (TForm1::*Handler)(TObject*))
{
    TLabel* label = MakeLabel(Form, 264, Top, Width, 13, Caption);
    label->SetCursor(TCursor::crHandPoint);
    label->OnClick = [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); };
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

TForm1::TForm1()
{
    SetCaption("Kestrin Spell Effect Preview 1");
    SetClientSize(343, 263);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    Font()->SetColor(clWindowText);
    SetPosition(TPosition::poScreenCenter);
    SetIcon({ ":/icons/icon-16.png", ":/icons/icon-32.png", ":/icons/icon-48.png", ":/icons/icon-64.png",
        ":/icons/icon-96.png", ":/icons/icon-128.png" });
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnPaint = [this](TObject* Sender) { Timer2Timer(Sender); };

    Timer1 = MakeTimer(this, 75, &TForm1::Button1Click);
    Timer2 = MakeTimer(this, 1, &TForm1::Timer2Timer);
    Label2 = MakeLabel(this, 264, 16, 71, 13, "Spells in demo:");
    Label6 = MakeSpellLabel(this, 40, 29, "Shield", &TForm1::Label6Click);
    Label7 = MakeSpellLabel(this, 64, 41, "Holy Fire", &TForm1::Label7Click);
    Label4 = MakeSpellLabel(this, 88, 28, "Stone", &TForm1::Label4Click);
    Label5 = MakeSpellLabel(this, 112, 40, "Strength", &TForm1::Label5Click);
    Label3 = MakeSpellLabel(this, 136, 36, "Healing", &TForm1::Label3Click);
    Label8 = new TLabel(this);
    Label8->SetAutoSize(false);
    Label8->SetWordWrap(true);
    Label8->SetCaption("Note that left motion blur is  being added to the sprite. The same effect would be done "
                       "if the sprite was walking. Click on spell name to view.");
    Label8->SetBounds(8, 216, 321, 41);
    // They learn their file names when the form is created.
    FileWatcher1 = MakeFileWatcher(this, &TForm1::FileWatcher1Change);
    FileWatcher2 = MakeFileWatcher(this, &TForm1::FileWatcher2Change);
}
