// A label in a web page: an element over the form's client area, in the
// form's colour, with its caption as text, so that screen readers read it.
// A label that shows the hand cursor answers clicks, and is a <button>
// named by its caption; the others tell screen readers of every change.
#include "TLabel.h"

#include "TApplication.h"
#include "TForm.h"
#include "WebForm.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

EM_JS(void, CreateLabelElement, (TLabel* Label, int Form), {
    const element = document.createElement("span");
    element.className = "label";
    element.setAttribute("aria-live", "polite");
    element.addEventListener("click", (event) => {
        if (event.button === 0)
            Module._kestrin_label_click(Label);
    });
    document.getElementById("kestrin-form-" + Form + "-client").appendChild(element);
    Module.kestrinLabels = Module.kestrinLabels || new Map();
    Module.kestrinLabels.set(Label, element);
});

EM_JS(void, RemoveLabelElement, (TLabel* Label), {
    const element = Module.kestrinLabels.get(Label);
    if (element)
        element.remove();
    Module.kestrinLabels.delete(Label);
});

// A label that answers clicks becomes a button, in the same place.
EM_JS(void, MakeLabelAButton, (TLabel* Label), {
    const old = Module.kestrinLabels.get(Label);
    if (old.tagName === "BUTTON")
        return;
    const button = document.createElement("button");
    button.type = "button";
    button.className = old.className + " pressable";
    button.style.cssText = old.style.cssText;
    button.hidden = old.hidden;
    button.textContent = old.textContent;
    button.addEventListener("click", (event) => {
        if (event.button === 0)
            Module._kestrin_label_click(Label);
    });
    old.replaceWith(button);
    Module.kestrinLabels.set(Label, button);
});

EM_JS(void, SetLabelText, (TLabel* Label, const char* Caption), {
    Module.kestrinLabels.get(Label).textContent = UTF8ToString(Caption);
});

EM_JS(void, SetLabelVisible, (TLabel* Label, bool On), { Module.kestrinLabels.get(Label).hidden = !On; });

// Places the label in screen pixels, in a font of Pixels pixels; a label
// that does not wrap may grow to the right for its whole text.
EM_JS(void, PlaceLabelElement,
    (TLabel* Label, int Left, int Top, int Width, int Height, int Pixels, int Color, int Back, bool Wraps), {
        const style = Module.kestrinLabels.get(Label).style;
        const rgb = (c) => "rgb(" + (c & 255) + "," + ((c >> 8) & 255) + "," + ((c >> 16) & 255) + ")";
        style.left = Left + "px";
        style.top = Top + "px";
        style.minWidth = Width + "px";
        style.width = Wraps ? Width + "px" : "auto";
        style.height = Height + "px";
        style.fontSize = Pixels + "px";
        style.color = rgb(Color);
        style.backgroundColor = rgb(Back);
        style.whiteSpace = Wraps ? "pre-wrap" : "pre";
    });

// The width of Caption in a font of Pixels pixels, as the page draws it.
EM_JS(int, TextWidth, (const char* Caption, int Pixels), {
    const context = (Module.kestrinMeasure = Module.kestrinMeasure || document.createElement("canvas").getContext("2d"));
    const label = document.querySelector(".label");
    const family = label ? getComputedStyle(label).fontFamily : "sans-serif";
    context.font = Pixels + "px " + family;
    return Math.ceil(context.measureText(UTF8ToString(Caption)).width);
});

// The font's size in pixels: Height < 0 is the character height itself.
int PixelsOf(const TFont& Font) { return std::max(1, std::abs(Font.Height())); }

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kestrin_label_click(TLabel* Label) { DispatchEvent(Label->OnClick, Label); }

// The page's element stands for the label; it goes with it.
class TLabelWidget {
public:
    explicit TLabelWidget(TLabel* Label)
        : label_(Label)
    {
    }
    ~TLabelWidget() { RemoveLabelElement(label_); }
    TLabelWidget(const TLabelWidget&) = delete;
    TLabelWidget& operator=(const TLabelWidget&) = delete;

    bool Visible = true;

private:
    TLabel* label_;
};

TLabel::TLabel(TForm* Owner)
    : owner_(*Owner)
{
    CreateLabelElement(this, FormNumberOf(*Owner));
    widget_ = std::make_unique<TLabelWidget>(this);
    font_.Assign(*Owner->Font());
    font_.OnChange = [this] {
        AdjustSize();
        PlaceWidget();
    };
    Owner->InsertComponent(this);
    PlaceWidget();
}

TLabel::~TLabel() = default;

void TLabel::SetBounds(int Left, int Top, int Width, int Height)
{
    left_ = Left;
    top_ = Top;
    width_ = Width;
    height_ = Height;
    AdjustSize();
    PlaceWidget();
}

void TLabel::SetCaption(std::string Caption)
{
    if (Caption == caption_)
        return;
    caption_ = std::move(Caption);
    SetLabelText(this, caption_.c_str());
    AdjustSize();
    PlaceWidget();
}

bool TLabel::Visible() const { return widget_->Visible; }

void TLabel::SetVisible(bool On)
{
    widget_->Visible = On;
    SetLabelVisible(this, On);
}

void TLabel::SetAutoSize(bool On)
{
    autoSize_ = On;
    AdjustSize();
    PlaceWidget();
}

void TLabel::SetWordWrap(bool On)
{
    wordWrap_ = On;
    PlaceWidget();
}

void TLabel::SetCursor(TCursor Cursor)
{
    if (Cursor == TCursor::crHandPoint)
        MakeLabelAButton(this);
}

QWidget* TLabel::Widget() const { return nullptr; }

void TLabel::AdjustSize()
{
    if (!autoSize_)
        return;
    // The size in the form's own pixels, whatever its zoom.
    const int pixels = PixelsOf(font_);
    width_ = TextWidth(caption_.c_str(), pixels);
    height_ = int(std::ceil(pixels * 1.2));
}

void TLabel::PlaceWidget()
{
    const TZoom zoom = owner_.Zoom();
    const int pixels = std::max(1, int(PixelsOf(font_) * zoom.Factor() + 0.5));
    PlaceLabelElement(this, zoom.Position(left_), zoom.Position(top_), zoom.Extent(width_), zoom.Extent(height_), pixels,
        int(font_.Color()), int(owner_.Color()), wordWrap_);
}
