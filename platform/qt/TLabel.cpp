/*
 * Draws a form's labels as Qt child widgets, answers clicks on them and describes them to screen
 * readers. A label keeps its bounds in the form's own pixels, while its widget lies in zoomed
 * ones. AdjustSize measures the caption into the bounds, and PlaceWidget, which has to come after
 * it, turns the bounds into widget geometry. PlaceWidget also leaves in raised_ the offset that
 * paintEvent needs to find the baseline. Mouse clicks and a screen reader's press action both end
 * in OnClick through DispatchEvent.
 */
#include "TLabel.h"

#include "TApplication.h"
#include "TForm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

class TLabelWidget : public QWidget {
public:
    TLabelWidget(TLabel& Label, QWidget* Parent)
        : QWidget(Parent)
        , label_(Label)
    {
        // Qt clears nothing behind an opaque widget, so paintEvent has to fill the whole rectangle
        // before it draws text.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    TLabel& Label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const TColor back = label_.owner_.Color();
        painter.fillRect(rect(), QColor(RedOf(back), GreenOf(back), BlueOf(back)));
        const TColor text = label_.font_.Color();
        painter.setPen(QColor(RedOf(text), GreenOf(text), BlueOf(text)));
        const QFont font = label_.DrawnFont();
        painter.setFont(font);
        const QString caption = QString::fromStdString(label_.caption_);
        if (label_.wordWrap_)
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
        else
            painter.drawText(QPoint(0, label_.raised_ + QFontMetrics(font).ascent()), caption);
    }

    void mousePressEvent(QMouseEvent* Event) override
    {
        // Pressing another button during a left press clears the flag and so abandons the click.
        pressed_ = Event->button() == Qt::LeftButton;
    }

    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        const bool click = pressed_ && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
        // Cleared before the handler runs, so that a handler with its own event loop finds no
        // press pending.
        pressed_ = false;
        if (click)
            DispatchEvent(label_.OnClick, &label_);
    }

private:
    TLabel& label_;
    bool pressed_ = false;
};

namespace {

// What a screen reader hears of a label: its caption, as static text, or as
// a button that can be pressed when the label answers clicks.
class TLabelAccessible : public QAccessibleWidget {
public:
    TLabelAccessible(QWidget* Widget, TLabel& Label)
        : QAccessibleWidget(Widget, QAccessible::StaticText)
        , label_(Label)
    {
    }

    // Worked out at each query, so a handler assigned or removed later changes the role.
    QAccessible::Role role() const override { return Pressable() ? QAccessible::Button : QAccessible::StaticText; }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name)
            return QString::fromStdString(label_.Caption());
        return QAccessibleWidget::text(Kind);
    }

    QStringList actionNames() const override
    {
        return Pressable() ? QStringList { QAccessibleActionInterface::pressAction() } : QStringList {};
    }

    void doAction(const QString& Action) override
    {
        if (Pressable() && Action == QAccessibleActionInterface::pressAction())
            DispatchEvent(label_.OnClick, &label_);
    }

private:
    bool Pressable() const { return bool(label_.OnClick); }

    TLabel& label_;
};

QAccessibleInterface* LabelAccessibleFactory(const QString& ClassName, QObject* Object);

} // namespace

TLabel::TLabel(TForm* Owner)
    : owner_(*Owner)
    , widget_(std::make_unique<TLabelWidget>(*this, Owner->Window()))
{
    // The static's initialiser runs once, so the factory is installed with the first label and not
    // again.
    static const bool accessible = (QAccessible::installFactory(LabelAccessibleFactory), true);
    (void)accessible;
    // Copied before OnChange is set, so this first assignment does not run the handler below.
    font_.Assign(*Owner->Font());
    font_.OnChange = [this] {
        AdjustSize();
        PlaceWidget();
        widget_->repaint();
    };
    // The form now owns the label and deletes it with its other components, so a label must come
    // from new.
    Owner->InsertComponent(this);
    widget_->show();
}

TLabel::~TLabel() = default;

// With autosize on, Width and Height give way to the measured caption. TForm::SetView passes a
// label its own bounds to place it anew after a zoom change.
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
    AdjustSize();
    PlaceWidget();
    widget_->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(widget_.get(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// Asks for the label's own flag: it counts as visible even while its form is not on screen.
bool TLabel::Visible() const { return !widget_->isHidden(); }

void TLabel::SetVisible(bool On) { widget_->setVisible(On); }

// Turning it off keeps the size measured last.
void TLabel::SetAutoSize(bool On)
{
    autoSize_ = On;
    AdjustSize();
    PlaceWidget();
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
    // The size in the form's own pixels, whatever its zoom.
    const QFontMetrics metrics(ToQFont(font_, widget_->devicePixelRatioF()));
    width_ = metrics.horizontalAdvance(QString::fromStdString(caption_));
    height_ = metrics.height();
}

// A ratio of at least 2.0 makes ToQFont choose the scalable font even on a screen of ratio 1. The
// size is rounded: 11 pixels at a factor of 1.5 give 16.5, drawn as 17.
QFont TLabel::DrawnFont() const
{
    const TZoom zoom = owner_.Zoom();
    const double ratio = widget_->devicePixelRatioF();
    if (zoom == TZoom {})
        return ToQFont(font_, ratio);
    // Zoomed text is drawn in the scalable font at the zoomed size.
    QFont drawn = ToQFont(font_, std::max(ratio, 2.0));
    drawn.setPixelSize(std::max(1, int(drawn.pixelSize() * zoom.Factor() + 0.5)));
    return drawn;
}

void TLabel::PlaceWidget()
{
    const TZoom zoom = owner_.Zoom();
    QRect geometry(zoom.Position(left_), zoom.Position(top_), zoom.Extent(width_), zoom.Extent(height_));
    raised_ = 0;
    if (!wordWrap_) {
        // The drawn text may run longer than the screen font's at zoom 1, and
        // an accent may stand above the font's ascent: the label takes its
        // whole ink, growing to the right and upwards.
        const QFontMetrics metrics(DrawnFont());
        const QString caption = QString::fromStdString(caption_);
        const QRect ink = metrics.boundingRect(caption);
        // Ink is measured from the baseline, upwards negative: with an ascent of 12 and ink from
        // -14, raised_ is 2. The widget then starts 2 pixels higher and is 2 taller, so the
        // baseline stays where it was.
        raised_ = std::max(0, -ink.top() - metrics.ascent());
        // QRect's right and bottom are the last pixel inside, hence the + 1 here and below.
        const int width = std::max({ geometry.width(), metrics.horizontalAdvance(caption), ink.right() + 1 });
        const int height = std::max({ geometry.height(), metrics.height(), metrics.ascent() + ink.bottom() + 1 });
        geometry.setSize(QSize(width, height + raised_));
        geometry.moveTop(geometry.top() - raised_);
    }
    widget_->setGeometry(geometry);
}

namespace {

// Goes by the object's type, as TLabelWidget declares no Qt class name of its own. A null result
// leaves other widgets to Qt's remaining factories.
QAccessibleInterface* LabelAccessibleFactory(const QString&, QObject* Object)
{
    if (auto* widget = dynamic_cast<TLabelWidget*>(Object))
        return new TLabelAccessible(widget, widget->Label());
    return nullptr;
}

} // namespace
