#pragma once
// A text control on a form: drawn in its font over the form's colour,
// sized to its text when AutoSize is on, wrapped at word breaks when WordWrap
// is on. OnClick runs when the left button is pressed and released over it.
// Screen readers hear its caption, and hear of every change to it.
#include "TFont.h"
#include "TObject.h"

#include <memory>
#include <string>

class QFont;
class QWidget;
class TForm;
class TLabelWidget;

enum class TCursor { crDefault, crHandPoint };

class TLabel : public TObject {
public:
    // The owner deletes the label with itself.
    explicit TLabel(TForm* Owner);
    ~TLabel() override;

    // In the form's own pixels: at a zoom the label is as many times as large.
    void SetBounds(int Left, int Top, int Width, int Height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string Caption);
    void SetAutoSize(bool On);
    void SetWordWrap(bool On);
    void SetCursor(TCursor Cursor);
    // A hidden label is neither drawn nor heard by screen readers.
    bool Visible() const;
    void SetVisible(bool On);
    TFont* Font() { return &font_; }

    TNotifyEvent OnClick;

    QWidget* Widget() const;

private:
    friend class TLabelWidget;
    void AdjustSize();
    void PlaceWidget();
    QFont DrawnFont() const;

    TForm& owner_;
    std::unique_ptr<TLabelWidget> widget_;
    std::string caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    int raised_ = 0; // screen pixels the widget stands above Top, for accents
    TFont font_;
};
