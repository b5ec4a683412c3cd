#include "Unit1Playback.h"

#include "SpellLabels.h"
#include "SpellTick.h"

#include <algorithm>
#include <utility>

namespace {

// The status line: 13 pixels of text, 3 below the note and 3 below it.
constexpr int StatusLineGap = 3, StatusLineHeight = 13;

// Shows the tick Ticks after the selection again (1 the first): the state
// at the latest checkpoint before it, then the ticks from there, drawn off
// screen, and the last one shown. The random source draws the same numbers
// again.
void ReplayTo(TForm1& Form, int Ticks)
{
    TPreviewState& state = Form.State;
    if (Ticks < 1 || !state.Checkpoints.Captured() || !StartUpComplete())
        return;
    const int from
        = state.Checkpoints.Restore(Ticks, *Sprite, *FrameBuffer, state.ReplayedArea, state.SpellRun, &state.Character);
    FillPixelArray(SpriteRows, *Sprite);
    if (from == 0)
        StartSpellOnSprite(Form);
    for (int tick = from + 1; tick <= Ticks; ++tick) {
        const TBitmap* shown = SpellTickOnSprite(Form, tick - 1);
        state.Composer.Compose(*FrameBuffer, *Tile, shown, state.Layout, Form.Color());
        state.Composer.Show(*FrameBuffer, *state.ReplayedArea.Canvas(), 0, 0, state.Layout);
        state.Checkpoints.Offer(
            tick, *Sprite, *FrameBuffer, state.ReplayedArea, 0, 0, state.SpellRun, &state.Character);
    }
    Form.Canvas()->Draw(state.Layout.FrameLeft, state.Layout.FrameTop, &state.ReplayedArea);
    state.TicksShown = Ticks;
    UpdateLayout(Form);
}

void Pause(TForm1& Form, bool On)
{
    StepBackNow(Form);
    Form.State.Playback.Paused = On;
    Form.Timer1->SetEnabled(!On);
    UpdateLayout(Form);
}

void PaceChanged(TForm1& Form)
{
    Form.Timer1->SetInterval(Form.State.Playback.Period());
    UpdateLayout(Form);
}

// The status line with the character's frame ("walk 3/8": the tag and the
// place in its loop of the frame shown) while its loop has more than one.
std::string WithCharacterFrame(TForm1& Form, std::string Status)
{
    TPreviewState& state = Form.State;
    if (!state.Character.Animated())
        return Status;
    const int shown = std::max(state.TicksShown - 1, 0);
    const std::string frame = (state.Character.Tag() ? state.Character.Tag()->Name : std::string("frame")) + " "
        + std::to_string(state.Character.Clock().PlaceAt(std::int64_t(TickMs) * shown) + 1) + "/"
        + std::to_string(state.Character.Clock().Length());
    return Status.empty() ? frame : Status + " \u00B7 " + frame;
}

int NamesWidth(TForm1& Form)
{
    int width = Form.Label2->Width();
    for (const TSpell& spell : SpellList)
        width = std::max(width, SpellLabelOf(Form, spell)->Width());
    for (const TLabel* label : Form.SpellFileLabels)
        width = std::max(width, label->Width());
    return width;
}

} // namespace

bool PlaybackKey(TForm1& Form, unsigned short Key)
{
    switch (Key) {
    case VK_SPACE:
        Pause(Form, !Form.State.Playback.Paused);
        return true;
    case VK_RIGHT:
    case VK_OEM_PERIOD:
        if (Form.State.Playback.Paused)
            Form.Button1Click(&Form);
        return true;
    case VK_LEFT:
    case VK_OEM_COMMA:
        if (Form.State.Playback.Paused && Form.State.TicksShown > 1) {
            const int from = Form.Timer3->Enabled() ? Form.State.StepBackTo : Form.State.TicksShown;
            Form.State.StepBackTo = std::max(1, from - 1);
            Form.Timer3->SetEnabled(true);
        }
        return true;
    case VK_OEM_MINUS:
    case VK_OEM_4:
        if (Form.State.Playback.Slower())
            PaceChanged(Form);
        return true;
    case VK_OEM_PLUS:
    case VK_OEM_6:
        if (Form.State.Playback.Faster())
            PaceChanged(Form);
        return true;
    case '0':
        Form.State.Playback.Pace = NormalPace;
        PaceChanged(Form);
        return true;
    default:
        return false;
    }
}

void StepBackNow(TForm1& Form)
{
    if (!Form.Timer3->Enabled())
        return;
    Form.Timer3->SetEnabled(false);
    ReplayTo(Form, Form.State.StepBackTo);
}

void CancelStepBack(TForm1& Form) { Form.Timer3->SetEnabled(false); }

bool ZoomKey(TForm1& Form, unsigned short Key)
{
    switch (Key) {
    case VK_OEM_PLUS:
        ZoomTo(Form, ZoomStep(Form.Zoom(), 1));
        return true;
    case VK_OEM_MINUS:
        ZoomTo(Form, ZoomStep(Form.Zoom(), -1));
        return true;
    case '0':
        ZoomTo(Form, TZoom {});
        return true;
    default:
        return false;
    }
}

void ZoomTo(TForm1& Form, TZoom Zoom)
{
    Form.State.WantedZoom = Zoom;
    UpdateLayout(Form);
}

void ZoomByWheel(TForm1& Form, int WheelDelta)
{
    constexpr int Notch = 120;
    Form.State.WheelRest += WheelDelta;
    const int notches = Form.State.WheelRest / Notch;
    Form.State.WheelRest -= notches * Notch;
    if (notches != 0)
        ZoomTo(Form, ZoomStep(Form.Zoom(), notches));
}

void UpdateLayout(TForm1& Form)
{
    TPreviewState& state = Form.State;
    const int fileSpells = int(Form.SpellFileLabels.size());
    const TPreviewLayout next = FitLayout
        ? FittedLayout(Loaded(Tile) ? Tile->Width() : 0, Loaded(Tile) ? Tile->Height() : 0,
            Loaded(FrameBuffer) ? FrameBuffer->Width() : 0, Loaded(FrameBuffer) ? FrameBuffer->Height() : 0,
            NamesWidth(Form), fileSpells)
        : FixedLayout(fileSpells, NamesWidth(Form));
    // The zoom asked for, as far as the window then fits the screen; the
    // status line, which says so, is part of the window.
    const auto statusAt = [&](TZoom Zoom) {
        return WithCharacterFrame(
            Form, StatusText(state.Playback, std::max(state.TicksShown - 1, 0), Zoom, Smaller(Zoom, state.WantedZoom)));
    };
    TZoom zoom = state.WantedZoom;
    std::string status;
    int height = next.ClientHeight;
    for (int pass = 0; pass < 2; ++pass) {
        status = statusAt(zoom);
        height = next.ClientHeight + (status.empty() ? 0 : StatusLineGap + StatusLineHeight);
        zoom = Form.LargestZoomThatFits(next.ClientWidth, height, state.WantedZoom);
    }
    status = statusAt(zoom);
    Form.Label9->SetCaption(status);
    Form.Label9->SetVisible(!status.empty());
    // The controls take their places every time: labels made since the
    // last call (a spells file saved again) stand where the layout says,
    // even when its numbers did not change.
    Form.Label2->SetBounds(next.NamesLeft, Form.Label2->Top(), 0, 0);
    for (const TSpell& spell : SpellList)
        SpellLabelOf(Form, spell)->SetBounds(next.NamesLeft, SpellLabelOf(Form, spell)->Top(), 0, 0);
    for (TLabel* label : Form.SpellFileLabels)
        label->SetBounds(next.NamesLeft, label->Top(), 0, 0);
    Form.Label8->SetBounds(8, next.NoteTop, next.NoteWidth, Form.Label8->Height());
    Form.Label9->SetBounds(8, next.NoteTop + Form.Label8->Height() + StatusLineGap, next.NoteWidth, StatusLineHeight);
    const bool moved = !(next == state.Layout);
    if (!moved && Form.ClientWidth() == next.ClientWidth && Form.ClientHeight() == height && Form.Zoom() == zoom)
        return;
    state.Layout = next;
    Form.SetView(next.ClientWidth, height, zoom);
    if (!moved)
        return; // the status line came or went, or the zoom: the rest stays as it was drawn
    Form.Canvas()->FillRect({ 0, 0, Form.ClientWidth(), Form.ClientHeight() }, Form.Color());
    if (Loaded(Tile))
        DrawFloor(*Form.Canvas(), *Tile, state.Layout);
    if (state.Playback.Paused)
        ShowHeldFrame(Form);
}

void RestartSpell(TForm1& Form)
{
    TPreviewState& state = Form.State;
    StepBackNow(Form);
    if (!state.Playback.Paused || !state.Checkpoints.Captured() || state.TicksShown < 1 || !StartUpComplete()) {
        SpellChanged = true;
        if (!state.Playback.Paused && !Form.Timer1->Enabled())
            Form.Timer1->SetEnabled(true);
        return;
    }
    if (!state.NewCharacter.Frames.empty()) {
        // The same ticks again from the saved frames: the selection's
        // checkpoint takes them; a sprite of another size lays the frame
        // out again, as after a selection.
        TakeCharacter(Form, std::exchange(state.NewCharacter, {}));
        state.Checkpoints.TakeSprite(*Sprite);
        if (Sprite->Width() != FrameBuffer->Width() || Sprite->Height() != FrameBuffer->Height()) {
            RedrawFloorOver(*Form.Canvas(), FitFrameToSprite(*FrameBuffer, *Sprite, state.Layout), *Tile,
                Form.Color(), state.Layout);
            UpdateLayout(Form);
            state.Checkpoints.TakeFrame(*FrameBuffer, Form.Surface(), state.Layout);
        }
    }
    ReplayTo(Form, state.TicksShown);
}

void FloorChanged(TForm1& Form)
{
    StepBackNow(Form);
    if (!Form.State.Checkpoints.Captured() || !StartUpComplete())
        return;
    Form.State.Checkpoints.TakeWindowArea(Form.Surface(), Form.State.Layout);
    if (Form.State.Playback.Paused)
        ReplayTo(Form, Form.State.TicksShown);
}

void ShowHeldFrame(TForm1& Form)
{
    TPreviewState& state = Form.State;
    if (StartUpComplete() && state.TicksShown > 0)
        state.Composer.Show(*FrameBuffer, *Form.Canvas(), state.Layout.FrameLeft, state.Layout.FrameTop, state.Layout);
}
