// A form in a web page: a <div> with a caption bar over its client area,
// which holds the surface as a <canvas> and the labels as elements over
// it. The surface is put on the canvas exactly (ShowOnCanvas): at a zoom
// of N the canvas is scaled by CSS with "pixelated" rendering, every pixel
// an exact N x N block; below 1 the canvas holds every Nth pixel itself.
// Keys come from the page while no text field has the focus.
#include "TForm.h"

#include "TApplication.h"
#include "TCanvas.h"
#include "TLabel.h"
#include "WebCanvas.h"
#include "WebForm.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <string>

namespace {

int NextFormNumber = 1;

// The whole surface shown again, as a change of all of it, so that whoever
// follows the changes (the page's frame) sees it too.
void ShownAnew(TForm& Form)
{
    Form.Canvas()->OnChange({ 0, 0, Form.ClientWidth(), Form.ClientHeight() });
}

// The form's elements, in #forms (or the body): hidden until shown. Keys
// pressed on the page outside a text field, and the wheel over the form,
// go to the form.
EM_JS(void, CreateFormElement, (int Number, TForm* Form), {
    const id = "kestrin-form-" + Number;
    const form = document.createElement("div");
    form.id = id;
    form.className = "form";
    form.hidden = true;
    form.setAttribute("role", "group");
    const caption = document.createElement("div");
    caption.className = "caption";
    const client = document.createElement("div");
    client.className = "client";
    client.id = id + "-client";
    const surface = document.createElement("canvas");
    surface.id = id + "-surface";
    surface.className = "surface";
    surface.setAttribute("aria-hidden", "true");
    client.appendChild(surface);
    form.append(caption, client);
    (document.getElementById("forms") || document.body).appendChild(form);
    const inTextField = (target) => target instanceof HTMLElement
        && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));
    const keyCode = (event) => {
        const named = { ArrowUp: 0x26, ArrowDown: 0x28, ArrowLeft: 0x25, ArrowRight: 0x27, Home: 0x24, End: 0x23,
            " ": 0x20, "+": 0xBB, "=": 0xBB, "-": 0xBD, ",": 0xBC, ".": 0xBE, "[": 0xDB, "]": 0xDD };
        if (event.key in named)
            return named[event.key];
        if (event.key.length !== 1)
            return 0;
        const upper = event.key.toUpperCase();
        return (upper >= "0" && upper <= "9") || (upper >= "A" && upper <= "Z") ? upper.charCodeAt(0) : 0;
    };
    // Cmd stands for Ctrl on a Mac, as its own zoom keys do.
    const shiftState = (event) => (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0)
        | (event.ctrlKey || event.metaKey ? 4 : 0);
    const keys = (event) => {
        if (form.hidden || inTextField(event.target) || event.isComposing)
            return;
        const key = keyCode(event);
        if (key !== 0 && Module._kestrin_form_key(Form, key, shiftState(event)))
            event.preventDefault();
    };
    const wheel = (event) => {
        if (event.deltaY === 0)
            return;
        if (Module._kestrin_form_wheel(Form, shiftState(event), event.deltaY < 0 ? 120 : -120))
            event.preventDefault();
    };
    document.addEventListener("keydown", keys);
    form.addEventListener("wheel", wheel, { passive: false });
    Module.kestrinForms = Module.kestrinForms || {};
    Module.kestrinForms[Number] = { element: form, keys };
});

EM_JS(void, RemoveFormElement, (int Number), {
    const form = Module.kestrinForms && Module.kestrinForms[Number];
    if (!form)
        return;
    document.removeEventListener("keydown", form.keys);
    form.element.remove();
    delete Module.kestrinForms[Number];
});

EM_JS(void, SetFormCaption, (int Number, const char* Caption), {
    const form = document.getElementById("kestrin-form-" + Number);
    const caption = UTF8ToString(Caption);
    form.querySelector(".caption").textContent = caption;
    form.setAttribute("aria-label", caption);
});

// The client area's size on the page, the surface canvas scaled to it.
EM_JS(void, SetFormClientExtent, (int Number, int Width, int Height, int Color), {
    const id = "kestrin-form-" + Number;
    const client = document.getElementById(id + "-client");
    client.style.width = Width + "px";
    client.style.height = Height + "px";
    client.style.backgroundColor = "rgb(" + (Color & 255) + "," + ((Color >> 8) & 255) + "," + ((Color >> 16) & 255) + ")";
    const surface = document.getElementById(id + "-surface");
    surface.style.width = Width + "px";
    surface.style.height = Height + "px";
});

EM_JS(void, SetFormShown, (int Number, bool Shown), {
    document.getElementById("kestrin-form-" + Number).hidden = !Shown;
});

// The room the page's window leaves for the client area.
EM_JS(int, AvailableWidth, (), { return Math.max(window.innerWidth - 16, 1); });
EM_JS(int, AvailableHeight, (), {
    const form = document.querySelector(".form:not([hidden]) .caption");
    return Math.max(window.innerHeight - 16 - (form ? form.offsetHeight : 24), 1);
});

} // namespace

// What the page holds of a form: its number, which names its elements.
class TFormWindow {
public:
    explicit TFormWindow(TForm& Form)
        : number_(NextFormNumber++)
    {
        CreateFormElement(number_, &Form);
    }
    ~TFormWindow()
    {
        if (paint_ != 0)
            emscripten_clear_timeout(paint_);
        RemoveFormElement(number_);
    }
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    int Number() const { return number_; }
    std::string SurfaceId() const { return "kestrin-form-" + std::to_string(number_) + "-surface"; }
    std::string Caption;
    bool Shown = false;

    // The paint handler runs as its own event once the form is up, as
    // after a window's first show.
    void QueuePaint(TForm& Form)
    {
        if (paint_ != 0)
            emscripten_clear_timeout(paint_);
        form_ = &Form;
        paint_ = emscripten_set_timeout(&TFormWindow::Paint, 0, this);
    }

private:
    static void Paint(void* Window)
    {
        auto* window = static_cast<TFormWindow*>(Window);
        window->paint_ = 0;
        DispatchEvent(window->form_->OnPaint, window->form_);
    }

    int number_;
    long paint_ = 0;
    TForm* form_ = nullptr;
};

extern "C" EMSCRIPTEN_KEEPALIVE int kestrin_form_key(TForm* Form, int Key, int Shift)
{
    if (!Form->OnKeyDown)
        return 0;
    auto key = static_cast<unsigned short>(Key);
    DispatchEvent([&](TObject* Sender) { Form->OnKeyDown(Sender, key, TShiftState(Shift)); }, Form);
    return key == 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int kestrin_form_wheel(TForm* Form, int Shift, int Delta)
{
    bool handled = false;
    if (Form->OnMouseWheel)
        DispatchEvent([&](TObject* Sender) { Form->OnMouseWheel(Sender, TShiftState(Shift), Delta, handled); }, Form);
    return handled;
}

TForm::TForm()
    : window_(std::make_unique<TFormWindow>(*this))
{
    client_ = nullptr; // the page's client area is an element of window_'s
    SetClientSize(320, 240);
}

TForm::~TForm()
{
    // Controls first: their elements are inside the form's.
    components_.clear();
}

std::string TForm::Caption() const { return window_->Caption; }

void TForm::SetCaption(const std::string& Caption)
{
    window_->Caption = Caption;
    SetFormCaption(window_->Number(), Caption.c_str());
}

// A page's form is always as large as its client area asks.
void TForm::SetBorderStyle(TFormBorderStyle) {}

void TForm::SetClientSize(int Width, int Height) { SetView(Width, Height, zoom_); }

void TForm::SetZoom(TZoom Zoom) { SetView(ClientWidth(), ClientHeight(), Zoom); }

void TForm::SetView(int Width, int Height, TZoom Zoom)
{
    const bool zoomed = !(Zoom == zoom_);
    if (Width == ClientWidth() && Height == ClientHeight() && !zoomed)
        return;
    if (Width != ClientWidth() || Height != ClientHeight()) {
        TBitmap resized;
        resized.SetSize(Width, Height, color_);
        resized.Canvas()->Draw(0, 0, &surface_);
        surface_.Assign(resized);
    }
    zoom_ = Zoom;
    FitWindowToClient(zoomed);
    if (zoomed)
        for (const std::unique_ptr<TObject>& component : components_)
            if (auto* label = dynamic_cast<TLabel*>(component.get()))
                label->SetBounds(label->Left(), label->Top(), label->Width(), label->Height());
    ShownAnew(*this);
}

TZoom TForm::LargestZoomThatFits(int Width, int Height, TZoom UpTo) const
{
    const int width = AvailableWidth(), height = AvailableHeight();
    TZoom zoom = UpTo;
    while (zoom.Over < 8 && (zoom.Extent(Width) > width || zoom.Extent(Height) > height))
        zoom = ZoomStep(zoom, -1);
    return zoom;
}

void TForm::FitWindowToClient(bool)
{
    SetFormClientExtent(window_->Number(), zoom_.Extent(ClientWidth()), zoom_.Extent(ClientHeight()), int(color_));
}

void TForm::SetColor(TColor Color)
{
    color_ = Color;
    surface_.SetSize(surface_.Width(), surface_.Height(), Color);
    FitWindowToClient(false);
    ShownAnew(*this);
}

// The page's own icon stands for the program.
void TForm::SetIcon(const std::vector<std::string>&) {}

TCanvas* TForm::Canvas()
{
    TCanvas* canvas = surface_.Canvas();
    if (!canvas->OnChange)
        canvas->OnChange = [this](const TRect& Area) { ShowOnCanvas(surface_, Area, window_->SurfaceId(), zoom_.Over); };
    return canvas;
}

void TForm::DoCreate() { DispatchEvent(OnCreate, this); }

void TForm::Show()
{
    const bool wasShown = window_->Shown;
    window_->Shown = true;
    SetFormShown(window_->Number(), true);
    if (!wasShown)
        window_->QueuePaint(*this);
}

void TForm::Hide()
{
    window_->Shown = false;
    SetFormShown(window_->Number(), false);
}

void TForm::Close() { Hide(); }

void TForm::InsertComponent(TObject* Component) { components_.emplace_back(Component); }

void TForm::RemoveComponent(TObject* Component)
{
    std::erase_if(components_, [Component](const std::unique_ptr<TObject>& Owned) { return Owned.get() == Component; });
}

// There are no Qt widgets in a page.
QWidget* TForm::Window() const { return nullptr; }

QWidget* TForm::TopLevel() const { return nullptr; }

// The form's friend, for its number.
class TFormClient {
public:
    static int NumberOf(const TForm& Form) { return Form.window_->Number(); }
};

int FormNumberOf(const TForm& Form) { return TFormClient::NumberOf(Form); }
