#pragma once
// A window with a 24-bit client surface that keeps what was drawn on it.
//
// Canvas() draws onto that surface and shows the changed area at once, with
// no paint event. OnPaint runs when the window is shown (first show, or a
// show after a hide or a minimise), not when the surface is merely redrawn.
// OnKeyDown hears the keys pressed while the window is active, OnMouseWheel
// the wheel turned over it. The form owns
// its components (labels, timers) and deletes them with itself.
//
// A dialog-style form is fixed in size. Where the desktop leaves the title
// bar to the program (Qt's own decorations under Wayland, which offer to
// maximise any window), the form draws its own: caption, icon, minimise and
// close, around the same client area.
#include "TBitmap.h"
#include "TColor.h"
#include "TFont.h"
#include "TKeys.h"
#include "TObject.h"
#include "TZoom.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TCanvas;
class TFormClient;
class TFormWindow;

enum class TFormBorderStyle { bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };

class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    std::string Caption() const;
    void SetCaption(const std::string& Caption);
    void SetBorderStyle(TFormBorderStyle Style);
    int ClientWidth() const { return surface_.Width(); }
    int ClientHeight() const { return surface_.Height(); }
    // Keeps what was drawn on the part of the surface that stays; a shown
    // window grows or shrinks from its top-left corner.
    void SetClientSize(int Width, int Height);
    // The client size and the zoom together, the window resized once:
    // around its centre when the zoom changes.
    void SetView(int Width, int Height, TZoom Zoom);
    // The client area on screen at Zoom: every surface pixel an exact block,
    // or below 1 every Nth pixel of every Nth row, the controls and their
    // text as many times as large. Sizes, positions and drawing stay in the
    // client's own pixels. A shown window grows or shrinks around its
    // centre and stays on the screen; zooming back returns it to where it
    // was.
    TZoom Zoom() const { return zoom_; }
    void SetZoom(TZoom Zoom);
    // The largest zoom up to UpTo at which the window around a client area
    // of Width x Height fits the screen's available area (1/8 when none does).
    TZoom LargestZoomThatFits(int Width, int Height, TZoom UpTo) const;
    TColor Color() const { return color_; }
    // Sets the colour and clears the surface to it.
    void SetColor(TColor Color);
    TFont* Font() { return &font_; }
    void SetPosition(TPosition Position) { position_ = Position; }
    // The window icon, one image file per size.
    void SetIcon(const std::vector<std::string>& ImageFiles);

    TCanvas* Canvas();
    const TBitmap& Surface() const { return surface_; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnPaint;
    TKeyEvent OnKeyDown;
    TMouseWheelEvent OnMouseWheel;

    // Runs OnCreate, reporting an exception as any handler's.
    void DoCreate();
    void Show();
    void Hide();
    void Close();

    void InsertComponent(TObject* Component);
    // Destroys a component the form owns, such as a control that goes.
    void RemoveComponent(TObject* Component);
    // The client area, where the controls are placed.
    QWidget* Window() const;
    // The top-level window: the client area, or its frame where the form
    // draws its own title bar.
    QWidget* TopLevel() const;

private:
    friend class TFormClient;
    // The window around the zoomed client area; a fixed-size one grows
    // around its centre or from its top-left corner.
    void FitWindowToClient(bool AroundCentre);

    std::vector<std::unique_ptr<TObject>> components_;
    std::unique_ptr<TFormWindow> window_;
    TFormClient* client_ = nullptr; // owned by window_, or window_ itself
    TBitmap surface_;
    TColor color_ = clBtnFace;
    TFont font_;
    TPosition position_ = TPosition::poDesigned;
    TZoom zoom_;
};
