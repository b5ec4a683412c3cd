// The preview as a web page: the same form and handlers as the desktop's,
// on the page's platform classes, with the page's files in memory. The
// page (page.js) writes what the user picks, drops or types into the
// current folder and tells the form through the calls below, as a save
// on the desktop tells it through its file watchers.
#include "PageFiles.h"
#include "SpellFramesOptions.h"
#include "SpellFramesRender.h"
#include "SpellLabels.h"
#include "SpellsFile.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WebCanvas.h"
#include "WebForm.h"

#include "CharacterFile.h"
#include "Random.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

extern "C" void kestrin_file_changed(const char* Path);

namespace {

// What a call hands back to the page: kept until the next call.
std::string Answer;

const char* Answered(std::string Text)
{
    Answer = std::move(Text);
    return Answer.c_str();
}

// The sprite frame's area in the window, as spell-frames cuts each frame.
TRect FrameRect()
{
    if (!Form1 || !FrameBuffer || FrameBuffer->Width() == 0)
        return {};
    const TPreviewLayout& layout = Form1->State.Layout;
    return { layout.FrameLeft, layout.FrameTop, std::min(FrameBuffer->Width(), Form1->ClientWidth() - layout.FrameLeft),
        std::min(FrameBuffer->Height(), Form1->ClientHeight() - layout.FrameTop) };
}

// #frame stands over the sprite frame's area of the form's client area,
// shown at the form's zoom; it is made the first time.
EM_JS(void, PlaceFrameCanvas, (int Form, int Left, int Top, int Width, int Height), {
    let frame = document.getElementById("frame");
    if (!frame) {
        frame = document.createElement("canvas");
        frame.id = "frame";
        frame.setAttribute("role", "img");
        frame.setAttribute("aria-label", "The sprite frame");
        document.getElementById("kestrin-form-" + Form + "-client").appendChild(frame);
    }
    const style = frame.style;
    style.left = Left + "px";
    style.top = Top + "px";
    style.width = Width + "px";
    style.height = Height + "px";
});

// #frame holds the sprite frame's area 1:1, copied whenever the window's
// surface changes there.
void ShowFrame(const TRect& Changed)
{
    const TRect frame = FrameRect();
    if (frame.Width <= 0 || frame.Height <= 0)
        return;
    const bool meets = Changed.Left < frame.Left + frame.Width && frame.Left < Changed.Left + Changed.Width
        && Changed.Top < frame.Top + frame.Height && frame.Top < Changed.Top + Changed.Height;
    if (!meets)
        return;
    const TZoom zoom = Form1->Zoom();
    const int left = zoom.Position(frame.Left), top = zoom.Position(frame.Top);
    const TRect placed { left, top, zoom.Position(frame.Left + frame.Width) - left,
        zoom.Position(frame.Top + frame.Height) - top };
    static TRect placedBefore;
    if (placed.Left != placedBefore.Left || placed.Top != placedBefore.Top || placed.Width != placedBefore.Width
        || placed.Height != placedBefore.Height) {
        PlaceFrameCanvas(FormNumberOf(*Form1), placed.Left, placed.Top, placed.Width, placed.Height);
        placedBefore = placed;
    }
    ShowPartOnCanvas(Form1->Surface(), frame, frame, "frame");
}

// The program's random sequence from its start, as a fresh run draws it.
TPcg32 FreshRandom;

} // namespace

extern "C" {

// The sprite is now Name (with its sheet's data beside it, if any).
EMSCRIPTEN_KEEPALIVE void page_use_sprite(const char* Name)
{
    if (!PlainName(Name))
        return;
    SpriteFile = Name;
    Form1->FileWatcher1->SetFileName(SpriteFile);
    Form1->FileWatcher4->SetFileName(SheetDataFileFor(SpriteFile));
    if (SpellsFile.empty())
        Form1->FileWatcher3->SetFileName(DefaultSpellsFileFor(SpriteFile));
    kestrin_file_changed(Name);
}

EMSCRIPTEN_KEEPALIVE void page_use_tile(const char* Name)
{
    if (!PlainName(Name))
        return;
    TileFile = Name;
    Form1->FileWatcher2->SetFileName(TileFile);
    kestrin_file_changed(Name);
}

// The spells file is now Name: picked, or the text typed on the page.
EMSCRIPTEN_KEEPALIVE void page_use_spells(const char* Name)
{
    if (!PlainName(Name))
        return;
    SpellsFile = Name;
    Form1->FileWatcher3->SetFileName(SpellsFile);
    kestrin_file_changed(Name);
}

// The spells file the page's text goes to.
EMSCRIPTEN_KEEPALIVE const char* page_spells_file()
{
    return Answered(SpellsFile.empty() ? DefaultSpellsFileFor(SpriteFile) : SpellsFile);
}

// The first mistake of Text as a spells file, "LINE:COLUMN: what is
// wrong", or nothing.
EMSCRIPTEN_KEEPALIVE const char* page_check_spells(const char* Text)
{
    try {
        ParseSpells(Text, "spells");
        return Answered("");
    } catch (const ESpellsFileError& Error) {
        const std::string what = Error.what();
        const std::string prefix = "spells:";
        return Answered(what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what);
    } catch (const std::exception& Error) {
        return Answered(Error.what());
    }
}

// What a link opens: Spell (its caption or name, in any case) from a fresh start (the random sequence and
// the frame from the beginning, as spell-frames renders), paused at Tick.
// Returns whether the spell is listed.
EMSCRIPTEN_KEEPALIVE int page_open_link(const char* Spell, int Tick)
{
    const TSpellDefinition* spell = Form1->State.Spellbook.FindTyped(Spell);
    const int index = spell ? Form1->State.Spellbook.IndexOf(spell->Name) : -1;
    if (index < 0 || !StartUpComplete())
        return 0;
    FreshRandom = TPcg32();
    SetRandomSource(&FreshRandom);
    FrameBuffer = std::make_unique<TBitmap>();
    FrameBuffer->SetTransparentColor(clWhite);
    FrameBuffer->SetTransparent(true);
    if (!Form1->State.Playback.Paused)
        Form1->Controller.Pause(true);
    if (std::size_t(index) < SpellList.size()) {
        const TSpellLabelSlot& slot = SpellLabelSlotOf(SpellList[std::size_t(index)]);
        (Form1->*slot.Click)(Form1->*slot.Label);
    } else {
        Form1->SpellFileLabelClick(Form1->SpellFileLabels[std::size_t(index) - SpellList.size()]);
    }
    for (int t = 0; t < std::clamp(Tick, 0, MaxTicks - 1); ++t)
        Form1->Controller.StepForward();
    return 1;
}

// The selected spell's caption, as the link names it, while paused with a
// tick shown; else nothing.
EMSCRIPTEN_KEEPALIVE const char* page_paused_spell()
{
    if (!Form1 || !Form1->State.Playback.Paused || Form1->State.TicksShown == 0)
        return Answered("");
    const TSpellDefinition* spell = Form1->State.Spellbook.Find(CurrentSpell);
    return Answered(spell ? spell->Caption : "");
}

EMSCRIPTEN_KEEPALIVE const char* page_selected_spell() { return Answered(CurrentSpell); }

EMSCRIPTEN_KEEPALIVE int page_paused_tick() { return Form1 ? Form1->State.TicksShown - 1 : -1; }

// Where #frame stands in the client area: left, top, width, height.
EMSCRIPTEN_KEEPALIVE int page_frame_rect(int Part)
{
    const TRect frame = FrameRect();
    const int parts[] = { frame.Left, frame.Top, frame.Width, frame.Height };
    return Part >= 0 && Part < 4 ? parts[Part] : 0;
}


// Writes what spell-frames writes for the selected spell with these
// options into Out (and Data, for a sheet's JSON): the same code, from a
// fresh start. Ticks 0 is spell-frames' own count. Returns the error, or
// nothing.
EMSCRIPTEN_KEEPALIVE const char* page_export(const char* Out, const char* Data, int Ticks)
{
    if (CurrentSpell.empty())
        return Answered("Click a spell name first: the export is of the selected spell");
    std::vector<std::string> arguments { "--sprite", SpriteFile, "--tile", TileFile, "--spell", CurrentSpell, "--out", Out };
    if (!SpellsFile.empty())
        arguments.insert(arguments.end(), { "--spells", SpellsFile });
    if (Ticks > 0)
        arguments.insert(arguments.end(), { "--ticks", std::to_string(Ticks) });
    if (*Data)
        arguments.insert(arguments.end(), { "--data", Data });
    std::string error;
    auto options = ParseSpellFramesOptions(arguments, error);
    if (!options)
        return Answered(error);
    TPcg32 fresh;
    TRandomSource* shown = SetRandomSource(&fresh);
    try {
        RenderOutputs(*options, {});
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory for this export";
    } catch (const std::exception& Failure) {
        error = Failure.what();
    }
    SetRandomSource(shown);
    return Answered(error);
}

} // extern "C"

int main(int argc, char** argv)
{
    auto* application = new TApplication(argc, argv); // lives as long as the page
    (void)application;
    Application->Initialize();
    Application->CreateForm(Form1);
    TCanvas* canvas = Form1->Canvas();
    canvas->OnChange = [shown = canvas->OnChange](const TRect& Area) {
        shown(Area);
        ShowFrame(Area);
    };
    Application->Run();
    return 0;
}
