#include "TLabel.h"

#include "TApplication.h"
#include "TForm.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

class TLabelWidget : public QWidget {
public:
    TLabelWidget(TLabel& Label, QWidget* Parent)
        : QWidget(Parent)
        , label_(Label)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const TColor back = label_.owner_.Color();
        painter.fillRect(rect(), QColor(RedOf(back), GreenOf(back), BlueOf(back)));
        const TColor text = label_.font_.Color();
        painter.setPen(QColor(RedOf(text), GreenOf(text), BlueOf(text)));
        painter.setFont(ToQFont(label_.font_, devicePixelRatioF()));
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label_.wordWrap_ ? Qt::TextWordWrap : 0);
        painter.drawText(rect(), flags, QString::fromStdString(label_.caption_));
    }

    void mousePressEvent(QMouseEvent* Event) override
    {
        pressed_ = Event->button() == Qt::LeftButton;
    }

    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        const bool click = pressed_ && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
        pressed_ = false;
        if (click)
            DispatchEvent(label_.OnClick, &label_);
    }

private:
    TLabel& label_;
    bool pressed_ = false;
};

TLabel::TLabel(TForm* Owner)
    : owner_(*Owner)
    , widget_(std::make_unique<TLabelWidget>(*this, Owner->Window()))
{
    font_.Assign(*Owner->Font());
    font_.OnChange = [this] {
        AdjustSize();
        widget_->repaint();
    };
    Owner->InsertComponent(this);
    widget_->show();
}

TLabel::~TLabel() = default;

void TLabel::SetBounds(int Left, int Top, int Width, int Height)
{
    widget_->setGeometry(Left, Top, Width, Height);
    AdjustSize();
}

int TLabel::Left() const { return widget_->x(); }
int TLabel::Top() const { return widget_->y(); }
int TLabel::Width() const { return widget_->width(); }
int TLabel::Height() const { return widget_->height(); }

void TLabel::SetCaption(std::string Caption)
{
    caption_ = std::move(Caption);
    AdjustSize();
    widget_->update();
}

void TLabel::SetAutoSize(bool On)
{
    autoSize_ = On;
    AdjustSize();
}

void TLabel::SetWordWrap(bool On)
{
    wordWrap_ = On;
    widget_->update();
}

void TLabel::SetCursor(TCursor Cursor)
{
    if (Cursor == TCursor::crHandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
    else
        widget_->unsetCursor();
}

QWidget* TLabel::Widget() const { return widget_.get(); }

void TLabel::AdjustSize()
{
    if (!autoSize_)
        return;
    const QFontMetrics metrics(ToQFont(font_, widget_->devicePixelRatioF()));
    widget_->resize(metrics.horizontalAdvance(QString::fromStdString(caption_)), metrics.height());
}
