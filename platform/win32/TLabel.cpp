// Labels on Win32: child windows of the form, drawn by the form (owner
// draw) in the label's font over the form's colour. A label that answers
// clicks is a button, the others static text, so that screen readers hear
// each name as what it is, by its caption (the window's text).
#include "TLabel.h"

#include "TApplication.h"
#include "TForm.h"
#include "Win32Window.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// The label's font at Pixels height (negative: the character height), made
// once for each face, size and the form library's meaning of a height.
// The label's font at Zoom on screen: its height times the zoom, below 1
// as above, so that the text keeps its place in the layout (as Qt draws it).
HFONT FontOf(const TFont& Font, TZoom Zoom)
{
    static std::map<std::pair<std::string, int>, HFONT> made;
    const int scaled = (std::abs(Font.Height()) * Zoom.Times + Zoom.Over / 2) / Zoom.Over;
    const int height = (Font.Height() < 0 ? -1 : 1) * std::max(1, scaled);
    const auto key = std::make_pair(Font.Name(), height);
    const auto found = made.find(key);
    if (found != made.end())
        return found->second;
    LOGFONTW description {};
    description.lfHeight = height;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = NONANTIALIASED_QUALITY;
    const std::wstring face = Utf16(Font.Name());
    std::copy_n(face.c_str(), std::min<std::size_t>(face.size() + 1, LF_FACESIZE - 1), description.lfFaceName);
    HFONT font = ::CreateFontIndirectW(&description);
    made[key] = font;
    return font;
}

} // namespace

class TLabelWidget {
public:
    explicit TLabelWidget(TLabel& Label)
        : label_(Label)
    {
    }
    ~TLabelWidget() { Destroy(); }

    HWND Handle() const { return window_; }
    bool Button() const { return button_; }

    // Makes the window, a button or static text; a window of the other kind
    // is made anew in its place.
    void Make(HWND Parent, bool Button, bool Visible)
    {
        if (window_ && Button == button_)
            return;
        Destroy();
        button_ = Button;
        const DWORD style = WS_CHILD | (Visible ? WS_VISIBLE : 0) | (Button ? DWORD(BS_OWNERDRAW) : DWORD(SS_OWNERDRAW));
        window_ = ::CreateWindowExW(0, Button ? L"BUTTON" : L"STATIC", Utf16(label_.Caption()).c_str(), style, 0, 0, 0, 0,
            Parent, nullptr, ProgramInstance(), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&label_));
    }

private:
    void Destroy()
    {
        if (window_ && ::IsWindow(window_))
            ::DestroyWindow(window_);
        window_ = nullptr;
    }

    TLabel& label_;
    HWND window_ = nullptr;
    bool button_ = false;

public:
    TCursor cursor_ = TCursor::crDefault;

    static void Draw(TLabel& Label, const DRAWITEMSTRUCT& Item);
    static bool WantsHand(HWND Child);
};


TLabel::TLabel(TForm* Owner)
    : owner_(*Owner)
    , widget_(std::make_unique<TLabelWidget>(*this))
{
    font_.Assign(*Owner->Font());
    font_.OnChange = [this] {
        AdjustSize();
        PlaceWidget();
        ::InvalidateRect(widget_->Handle(), nullptr, FALSE);
    };
    widget_->Make(FormWindow(owner_), false, true);
    Owner->InsertComponent(this);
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
    // The window's text is what screen readers read; setting it tells them.
    ::SetWindowTextW(widget_->Handle(), Utf16(caption_).c_str());
    AdjustSize();
    PlaceWidget();
    ::InvalidateRect(widget_->Handle(), nullptr, FALSE);
}

bool TLabel::Visible() const { return ::GetWindowLongPtrW(widget_->Handle(), GWL_STYLE) & WS_VISIBLE; }

void TLabel::SetVisible(bool On) { ::ShowWindow(widget_->Handle(), On ? SW_SHOWNA : SW_HIDE); }

void TLabel::SetAutoSize(bool On)
{
    autoSize_ = On;
    AdjustSize();
    PlaceWidget();
}

void TLabel::SetWordWrap(bool On)
{
    wordWrap_ = On;
    ::InvalidateRect(widget_->Handle(), nullptr, FALSE);
}

void TLabel::SetCursor(TCursor Cursor)
{
    widget_->cursor_ = Cursor;
    // The spell names are the labels with the hand: buttons for screen readers.
    const bool visible = Visible();
    widget_->Make(FormWindow(owner_), Cursor == TCursor::crHandPoint, visible);
    PlaceWidget();
}

void TLabel::AdjustSize()
{
    if (!autoSize_)
        return;
    // The size in the form's own pixels, whatever its zoom.
    HDC device = ::GetDC(widget_->Handle());
    const HGDIOBJ was = ::SelectObject(device, FontOf(font_, TZoom {}));
    const std::wstring caption = Utf16(caption_);
    SIZE extent {};
    ::GetTextExtentPoint32W(device, caption.c_str(), int(caption.size()), &extent);
    TEXTMETRICW metrics {};
    ::GetTextMetricsW(device, &metrics);
    ::SelectObject(device, was);
    ::ReleaseDC(widget_->Handle(), device);
    width_ = extent.cx;
    height_ = metrics.tmHeight;
}

void TLabel::PlaceWidget()
{
    const TZoom zoom = ShownZoom(owner_);
    int width = zoom.Extent(width_), height = zoom.Extent(height_);
    if (!wordWrap_) {
        // The drawn text takes its whole width at any zoom.
        HDC device = ::GetDC(widget_->Handle());
        const HGDIOBJ was = ::SelectObject(device, FontOf(font_, zoom));
        const std::wstring caption = Utf16(caption_);
        SIZE extent {};
        ::GetTextExtentPoint32W(device, caption.c_str(), int(caption.size()), &extent);
        ::SelectObject(device, was);
        ::ReleaseDC(widget_->Handle(), device);
        width = std::max<int>(width, extent.cx);
        height = std::max<int>(height, extent.cy);
    }
    // Nothing of it beyond the picture, where Windows may hold the window
    // wider than the form (a captioned window's least size).
    width = std::max(0, std::min(width, zoom.Extent(owner_.ClientWidth()) - zoom.Position(left_)));
    height = std::max(0, std::min(height, zoom.Extent(owner_.ClientHeight()) - zoom.Position(top_)));
    RECT now {};
    ::GetWindowRect(widget_->Handle(), &now);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(widget_->Handle()), reinterpret_cast<POINT*>(&now), 2);
    if (now.left == zoom.Position(left_) && now.top == zoom.Position(top_) && now.right - now.left == width
        && now.bottom - now.top == height)
        return;
    // Moved or resized, its text is drawn anew: copying the old pixels along
    // would leave the text of the last zoom over the new.
    ::SetWindowPos(widget_->Handle(), nullptr, zoom.Position(left_), zoom.Position(top_), width, height,
        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    ::InvalidateRect(widget_->Handle(), nullptr, FALSE);
}

void TLabelWidget::Draw(TLabel& Label, const DRAWITEMSTRUCT& Item)
{
    const TColor back = Label.owner_.Color();
    HBRUSH brush = ::CreateSolidBrush(RGB(RedOf(back), GreenOf(back), BlueOf(back)));
    ::FillRect(Item.hDC, &Item.rcItem, brush);
    ::DeleteObject(brush);
    const TColor text = Label.font_.Color();
    ::SetTextColor(Item.hDC, RGB(RedOf(text), GreenOf(text), BlueOf(text)));
    ::SetBkMode(Item.hDC, TRANSPARENT);
    const TZoom zoom = ShownZoom(Label.owner_);
    const HGDIOBJ was = ::SelectObject(Item.hDC, FontOf(Label.font_, zoom));
    const std::wstring caption = Utf16(Label.caption_);
    RECT area = Item.rcItem;
    ::DrawTextW(Item.hDC, caption.c_str(), int(caption.size()), &area,
        DT_LEFT | DT_TOP | DT_NOPREFIX | (Label.wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(Item.hDC, was);
}

bool TLabelWidget::WantsHand(HWND Child)
{
    auto* label = reinterpret_cast<TLabel*>(::GetWindowLongPtrW(Child, GWLP_USERDATA));
    return label && label->widget_->cursor_ == TCursor::crHandPoint;
}

void DrawLabel(const DRAWITEMSTRUCT& Item)
{
    if (auto* label = reinterpret_cast<TLabel*>(::GetWindowLongPtrW(Item.hwndItem, GWLP_USERDATA)))
        TLabelWidget::Draw(*label, Item);
}

bool LabelWantsHand(HWND Child) { return TLabelWidget::WantsHand(Child); }
