#pragma once
// A text control on a form: drawn in its font over the form's colour,
// sized to its text when AutoSize is on, wrapped at word breaks when WordWrap
// is on. OnClick runs when the left button is pressed and released over it.
#include "TFont.h"
#include "TObject.h"

#include <memory>
#include <string>

class QWidget;
class TForm;
class TLabelWidget;

enum class TCursor { crDefault, crHandPoint };

class TLabel : public TObject {
public:
    // The owner deletes the label with itself.
    explicit TLabel(TForm* Owner);
    ~TLabel() override;

    void SetBounds(int Left, int Top, int Width, int Height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string Caption);
    void SetAutoSize(bool On);
    void SetWordWrap(bool On);
    void SetCursor(TCursor Cursor);
    TFont* Font() { return &font_; }

    TNotifyEvent OnClick;

    QWidget* Widget() const;

private:
    friend class TLabelWidget;
    void AdjustSize();

    TForm& owner_;
    std::unique_ptr<TLabelWidget> widget_;
    std::string caption_;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TFont font_;
};
