// The form on Win32: a top-level window whose client area shows the form's
// surface, every pixel an exact block at the zoom (and at the monitor's
// scale: 2 x 2 at 192 dpi), with the labels as child windows over it.
#include "TForm.h"

#include "TApplication.h"
#include "TCanvas.h"
#include "TLabel.h"
#include "Win32Window.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

constexpr const wchar_t* FormClass = L"KestrinForm";

std::map<HWND, TForm*>& Forms()
{
    static std::map<HWND, TForm*> forms;
    return forms;
}

// The form library's key code for a Windows key, or 0 for keys no handler
// knows. The codes are Windows' own; the keypad's + and - count as the
// main keyboard's.
unsigned short VirtualKeyOf(WPARAM Key)
{
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_SPACE:
    case VK_OEM_PLUS:
    case VK_OEM_MINUS:
    case VK_OEM_COMMA:
    case VK_OEM_PERIOD:
    case VK_OEM_4:
    case VK_OEM_6:
        return static_cast<unsigned short>(Key);
    case VK_ADD:
        return VK_OEM_PLUS;
    case VK_SUBTRACT:
        return VK_OEM_MINUS;
    default:
        break;
    }
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        return static_cast<unsigned short>(Key);
    return 0;
}

TShiftState ShiftStateNow()
{
    return (::GetKeyState(VK_SHIFT) < 0 ? ssShift : 0u) | (::GetKeyState(VK_MENU) < 0 ? ssAlt : 0u)
        | (::GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0u);
}

// The zoom on screen: the form's times the monitor's scale, in lowest terms.
TZoom OnScreen(TZoom Zoom, int Scale)
{
    TZoom shown { Zoom.Times * Scale, Zoom.Over };
    const int common = std::gcd(shown.Times, shown.Over);
    return { shown.Times / common, shown.Over / common };
}

} // namespace

// The window, and what it keeps of where it was placed.
class TFormWindow {
public:
    explicit TFormWindow(TForm& Form)
        : form_(Form)
    {
        static const bool registered = [] {
            WNDCLASSEXW kind {};
            kind.cbSize = sizeof kind;
            kind.lpfnWndProc = Procedure;
            kind.hInstance = ProgramInstance();
            kind.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            kind.hIcon = ::LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(1));
            kind.hIconSm = static_cast<HICON>(::LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
            kind.lpszClassName = FormClass;
            return ::RegisterClassExW(&kind) != 0;
        }();
        (void)registered;
        window_ = ::CreateWindowExW(0, FormClass, L"", Style(), CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr,
            ProgramInstance(), this);
        Forms()[window_] = &form_;
    }
    ~TFormWindow()
    {
        Forms().erase(window_);
        if (::IsWindow(window_))
            ::DestroyWindow(window_);
    }

    HWND Handle() const { return window_; }
    int Scale() const { return ScaleOf(window_); }
    TZoom Shown() const { return OnScreen(form_.Zoom(), Scale()); }

    DWORD Style() const
    {
        return dialog_ ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                       : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    }
    DWORD ExStyle() const { return dialog_ ? WS_EX_DLGMODALFRAME : 0; }
    void SetDialog(bool Dialog)
    {
        dialog_ = Dialog;
        ::SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(Style() | (::IsWindowVisible(window_) ? WS_VISIBLE : 0)));
        ::SetWindowLongPtrW(window_, GWL_EXSTYLE, LONG_PTR(ExStyle()));
        ::SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }

    // The window's size around a client area of this many screen pixels.
    SIZE SizeFor(int Width, int Height) const
    {
        RECT around { 0, 0, Width, Height };
        ::AdjustWindowRectExForDpi(&around, Style(), FALSE, ExStyle(), ::GetDpiForWindow(window_));
        return { around.right - around.left, around.bottom - around.top };
    }

    RECT WorkArea() const
    {
        MONITORINFO monitor {};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        return monitor.rcWork;
    }

    // Takes the size for the zoomed client area, around the window's centre
    // (the one the last resize aimed at, while the window stayed there) or
    // from its top-left corner, and stays within the work area.
    void Fit(bool AroundCentre)
    {
        const TZoom shown = Shown();
        const SIZE size = SizeFor(shown.Extent(form_.ClientWidth()), shown.Extent(form_.ClientHeight()));
        RECT now {};
        ::GetWindowRect(window_, &now);
        if (!::IsWindowVisible(window_)) {
            ::SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        const bool stayed = ::EqualRect(&now, &placed_);
        POINT centre { (now.left + now.right) / 2, (now.top + now.bottom) / 2 };
        if (stayed)
            centre = aimedCentre_;
        RECT wanted { now.left, now.top, now.left + size.cx, now.top + size.cy };
        if (AroundCentre)
            ::OffsetRect(&wanted, centre.x - size.cx / 2 - wanted.left, centre.y - size.cy / 2 - wanted.top);
        aimedCentre_ = { (wanted.left + wanted.right) / 2, (wanted.top + wanted.bottom) / 2 };
        const RECT area = WorkArea();
        ::OffsetRect(&wanted, std::min(0L, area.right - wanted.right), std::min(0L, area.bottom - wanted.bottom));
        ::OffsetRect(&wanted, std::max(0L, area.left - wanted.left), std::max(0L, area.top - wanted.top));
        ::SetWindowPos(window_, nullptr, wanted.left, wanted.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = wanted;
    }

    void Centre()
    {
        RECT now {};
        ::GetWindowRect(window_, &now);
        const RECT area = WorkArea();
        const int width = now.right - now.left, height = now.bottom - now.top;
        ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
            area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Shows the part of the surface in Area (client pixels) at once.
    void ShowArea(const TRect& Area)
    {
        if (!::IsWindowVisible(window_))
            return;
        const TZoom shown = Shown();
        const int left = shown.Position(Area.Left), top = shown.Position(Area.Top);
        const RECT changed { left, top, shown.Extent(Area.Left + Area.Width), shown.Extent(Area.Top + Area.Height) };
        ::InvalidateRect(window_, &changed, FALSE);
        ::UpdateWindow(window_);
    }

    void Paint(HDC Device, const RECT& Area)
    {
        const TBitmap& surface = form_.Surface();
        if (surface.Width() == 0)
            return;
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        const TZoom shown = Shown();
        // Windows may hold the window wider or taller than the picture (a
        // captioned window's least size): beyond it, the form's colour.
        const RECT picture { 0, 0, shown.Extent(surface.Width()), shown.Extent(surface.Height()) };
        if (Area.right > picture.right || Area.bottom > picture.bottom) {
            const TColor colour = form_.Color();
            HBRUSH brush = ::CreateSolidBrush(RGB(RedOf(colour), GreenOf(colour), BlueOf(colour)));
            const RECT right { std::max(Area.left, picture.right), Area.top, Area.right, Area.bottom };
            const RECT below { Area.left, std::max(Area.top, picture.bottom), Area.right, Area.bottom };
            ::FillRect(Device, &right, brush);
            ::FillRect(Device, &below, brush);
            ::DeleteObject(brush);
        }
        if (form_.Zoom().Over == 1) {
            // Every pixel an exact block: the nearest pixel, no smoothing.
            info.bmiHeader.biWidth = surface.Width();
            info.bmiHeader.biHeight = -surface.Height(); // top row first
            ::SetStretchBltMode(Device, COLORONCOLOR);
            ::StretchDIBits(Device, 0, 0, surface.Width() * shown.Times, surface.Height() * shown.Times, 0, 0,
                surface.Width(), surface.Height(), surface.ScanLine(0), &info, DIB_RGB_COLORS, SRCCOPY);
            return;
        }
        // Below 1, every Nth pixel of every Nth row, picked here so that no
        // scaler's sampling decides which, each a Scale x Scale block on a
        // scaled display (as Qt shows it): screen pixel s is the picked
        // pixel s / Scale, the surface's pixel (s / Scale) * N, which lies
        // within the surface for every s within its extent on screen.
        const int n = form_.Zoom().Over, scale = Scale();
        const int right = std::min<int>(Area.right, shown.Extent(surface.Width()));
        const int bottom = std::min<int>(Area.bottom, shown.Extent(surface.Height()));
        const int width = right - Area.left, height = bottom - Area.top;
        if (width <= 0 || height <= 0)
            return;
        const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
        picked_.assign(stride * std::size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = surface.ScanLine((Area.top + y) / scale * n);
            std::uint8_t* to = picked_.data() + stride * std::size_t(y);
            for (int x = 0; x < width; ++x)
                std::copy_n(row + 3 * std::size_t((Area.left + x) / scale * n), 3, to + 3 * x);
        }
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        ::SetDIBitsToDevice(Device, Area.left, Area.top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), picked_.data(),
            &info, DIB_RGB_COLORS);
    }

private:
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        if (Message == WM_NCCREATE) {
            auto* self = static_cast<TFormWindow*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
            ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->window_ = Window;
        }
        auto* self = reinterpret_cast<TFormWindow*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (!self)
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        return self->Handle(Message, WParam, LParam);
    }

    LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam)
    {
        switch (Message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint {};
            HDC device = ::BeginPaint(window_, &paint);
            Paint(device, paint.rcPaint);
            ::EndPaint(window_, &paint);
            return 0;
        }
        case WM_SHOWWINDOW:
            if (WParam)
                ::PostMessageW(window_, WM_KESTRIN_PAINT_HANDLER, 0, 0);
            break;
        case WM_SIZE:
            if (WParam == SIZE_MINIMIZED)
                minimised_ = true;
            else if (minimised_ && WParam == SIZE_RESTORED) {
                minimised_ = false;
                ::PostMessageW(window_, WM_KESTRIN_PAINT_HANDLER, 0, 0);
            }
            break;
        case WM_KESTRIN_PAINT_HANDLER:
            // Its own message once the window is up, so that its drawing (and
            // any error box it raises) happens outside the show.
            DispatchEvent(form_.OnPaint, &form_);
            return 0;
        case WM_DPICHANGED:
            form_.SetView(form_.ClientWidth(), form_.ClientHeight(), form_.Zoom());
            RelayOutLabels();
            Fit(true);
            return 0;
        case WM_DRAWITEM: {
            DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(LParam));
            return TRUE;
        }
        case WM_COMMAND:
            if (HIWORD(WParam) == BN_CLICKED && LParam) {
                if (auto* label = reinterpret_cast<TLabel*>(::GetWindowLongPtrW(HWND(LParam), GWLP_USERDATA))) {
                    ::SetFocus(window_); // keys stay the form's
                    DispatchEvent(label->OnClick, label);
                }
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (HWND(WParam) != window_ && LOWORD(LParam) == HTCLIENT
                && ::GetWindowLongPtrW(HWND(WParam), GWLP_USERDATA) != 0 && LabelWantsHand(HWND(WParam))) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_CLOSE:
            ::DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            if (Application && Application->MainForm() == &form_)
                ::PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return ::DefWindowProcW(window_, Message, WParam, LParam);
    }

    void RelayOutLabels();

    TForm& form_;
    HWND window_ = nullptr;
    bool dialog_ = false;
    bool minimised_ = false;
    RECT placed_ {}; // where the last resize put the window
    POINT aimedCentre_ {}; // and the centre it aimed at
    std::vector<std::uint8_t> picked_;
};

void TFormWindow::RelayOutLabels()
{
    form_.SetZoom(form_.Zoom());
}

bool FormTakesInput(const MSG& Message)
{
    if (Message.message != WM_KEYDOWN && Message.message != WM_SYSKEYDOWN && Message.message != WM_MOUSEWHEEL)
        return false;
    const auto found = Forms().find(::GetAncestor(Message.hwnd, GA_ROOT));
    if (found == Forms().end())
        return false;
    TForm& form = *found->second;
    if (Message.message == WM_MOUSEWHEEL) {
        bool handled = false;
        const int delta = GET_WHEEL_DELTA_WPARAM(Message.wParam);
        if (form.OnMouseWheel && delta != 0) {
            const TShiftState shift = ShiftStateNow();
            DispatchEvent([&](TObject* Sender) { form.OnMouseWheel(Sender, shift, delta, handled); }, &form);
        }
        return handled;
    }
    unsigned short key = VirtualKeyOf(Message.wParam);
    if (key == 0 || !form.OnKeyDown)
        return false;
    const TShiftState shift = ShiftStateNow();
    DispatchEvent([&](TObject* Sender) { form.OnKeyDown(Sender, key, shift); }, &form);
    return true;
}

// The form's privates, for the rest of the backend.
class TFormClient {
public:
    static TFormWindow& WindowOf(const TForm& Form) { return *Form.window_; }
};

HWND FormWindow(const TForm& Form) { return TFormClient::WindowOf(Form).Handle(); }
TZoom ShownZoom(const TForm& Form) { return TFormClient::WindowOf(Form).Shown(); }

TForm::TForm()
    : window_(std::make_unique<TFormWindow>(*this))
{
    SetClientSize(320, 240);
}

TForm::~TForm()
{
    // Controls first: their windows are children of the form's.
    components_.clear();
}

std::string TForm::Caption() const
{
    std::wstring text(std::size_t(::GetWindowTextLengthW(window_->Handle())) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(window_->Handle(), text.data(), int(text.size()))));
    return Utf8(text);
}

void TForm::SetCaption(const std::string& Caption) { ::SetWindowTextW(window_->Handle(), Utf16(Caption).c_str()); }

void TForm::SetBorderStyle(TFormBorderStyle Style)
{
    window_->SetDialog(Style == TFormBorderStyle::bsDialog);
    FitWindowToClient(false);
}

void TForm::SetClientSize(int Width, int Height) { SetView(Width, Height, zoom_); }

void TForm::SetZoom(TZoom Zoom) { SetView(ClientWidth(), ClientHeight(), Zoom); }

void TForm::SetView(int Width, int Height, TZoom Zoom)
{
    const bool zoomed = !(Zoom == zoom_);
    if (Width != ClientWidth() || Height != ClientHeight()) {
        // What was drawn stays where the surface goes on; the rest is the form's colour.
        TBitmap resized;
        resized.SetSize(Width, Height, color_);
        resized.Canvas()->Draw(0, 0, &surface_);
        surface_.Assign(resized);
    }
    zoom_ = Zoom;
    FitWindowToClient(zoomed);
    for (const std::unique_ptr<TObject>& component : components_)
        if (auto* label = dynamic_cast<TLabel*>(component.get()))
            label->SetBounds(label->Left(), label->Top(), label->Width(), label->Height());
    ::InvalidateRect(window_->Handle(), nullptr, FALSE);
}

TZoom TForm::LargestZoomThatFits(int Width, int Height, TZoom UpTo) const
{
    const RECT area = window_->WorkArea();
    const SIZE around = window_->SizeFor(0, 0);
    const int scale = window_->Scale();
    TZoom zoom = UpTo;
    while (zoom.Over < 8
        && (OnScreen(zoom, scale).Extent(Width) > area.right - area.left - around.cx
            || OnScreen(zoom, scale).Extent(Height) > area.bottom - area.top - around.cy))
        zoom = ZoomStep(zoom, -1);
    return zoom;
}

void TForm::FitWindowToClient(bool AroundCentre) { window_->Fit(AroundCentre); }

void TForm::SetColor(TColor Color)
{
    color_ = Color;
    surface_.SetSize(surface_.Width(), surface_.Height(), Color);
    ::InvalidateRect(window_->Handle(), nullptr, TRUE);
}

// The window's icon is the program's main icon, from its resources.
void TForm::SetIcon(const std::vector<std::string>&) {}

TCanvas* TForm::Canvas()
{
    TCanvas* canvas = surface_.Canvas();
    if (!canvas->OnChange)
        canvas->OnChange = [this](const TRect& Area) { window_->ShowArea(Area); };
    return canvas;
}

void TForm::DoCreate() { DispatchEvent(OnCreate, this); }

void TForm::Show()
{
    if (position_ == TPosition::poScreenCenter)
        window_->Centre();
    ::ShowWindow(window_->Handle(), SW_SHOW);
    ::UpdateWindow(window_->Handle());
}

void TForm::Hide() { ::ShowWindow(window_->Handle(), SW_HIDE); }

void TForm::Close() { ::PostMessageW(window_->Handle(), WM_CLOSE, 0, 0); }

void TForm::InsertComponent(TObject* Component) { components_.emplace_back(Component); }

void TForm::RemoveComponent(TObject* Component)
{
    std::erase_if(components_, [Component](const std::unique_ptr<TObject>& Owned) { return Owned.get() == Component; });
}
