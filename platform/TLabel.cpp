/*
 * Shows text on a form through a child widget that reads the label's state whenever it paints.
 * Setters that affect the layout store their value, then call AdjustSize to measure the text and
 * PlaceWidget to turn the result into screen pixels; that order matters, since placing uses the
 * measured size. Mouse clicks and presses from a screen reader both end in OnClick through
 * DispatchEvent, so an exception from the handler is reported either way.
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

class TLabelWidget : public QWidget {
public:
    TLabelWidget(TLabel& Label, QWidget* Parent)
        : QWidget(Parent)
        , label_(Label)
    {
        // Qt need not clear the background first, because paintEvent fills the whole rectangle
        // itself.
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
        // Laid out in the form's own pixels, drawn at its zoom.
        const int zoom = label_.owner_.Zoom();
        painter.scale(zoom, zoom);
        painter.setFont(ToQFont(label_.font_, devicePixelRatioF() * zoom));
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label_.wordWrap_ ? Qt::TextWordWrap : 0);
        // The painter's scale is undone in the rectangle: at zoom 2 a widget 200 wide lays its
        // text out in 100 units, so lines wrap where they do at zoom 1.
        painter.drawText(QRectF(0, 0, double(width()) / zoom, double(height()) / zoom), flags,
            QString::fromStdString(label_.caption_));
    }

    void mousePressEvent(QMouseEvent* Event) override
    {
        pressed_ = Event->button() == Qt::LeftButton;
    }

    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so the position is checked to let the user drag away and cancel.
        const bool click = pressed_ && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
        // Cleared before the handler runs, which may open a modal box with an event loop of its
        // own.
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

    // Worked out at each query, because OnClick may be set or cleared after this object is made.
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
    // A static local is initialised once, so the first label installs the factory for the whole
    // process.
    static const bool accessible = (QAccessible::installFactory(LabelAccessibleFactory), true);
    (void)accessible;
    // Copied before OnChange is set, so the copy starts no layout. Later changes to the form's
    // font do not reach this label.
    font_.Assign(*Owner->Font());
    font_.OnChange = [this] {
        AdjustSize();
        PlaceWidget();
        widget_->repaint();
    };
    // Hands the label to the form, so it must be created with new.
    Owner->InsertComponent(this);
    widget_->show();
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
    // An unchanged caption causes no layout, no repaint and no announcement to screen readers.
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

// Tells the label's own setting: isHidden() stays false for a shown label whose form is not on
// screen yet.
bool TLabel::Visible() const { return !widget_->isHidden(); }

void TLabel::SetVisible(bool On) { widget_->setVisible(On); }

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
    // With AutoSize off the size from SetBounds stands; with it on, the measured size replaces
    // that one.
    if (!autoSize_)
        return;
    // The size in the form's own pixels, whatever its zoom.
    const QFontMetrics metrics(ToQFont(font_, widget_->devicePixelRatioF()));
    width_ = metrics.horizontalAdvance(QString::fromStdString(caption_));
    height_ = metrics.height();
}

void TLabel::PlaceWidget()
{
    const int zoom = owner_.Zoom();
    QSize size(width_ * zoom, height_ * zoom);
    if (autoSize_ && zoom > 1) {
        // Zoomed text is drawn in a scalable font, whose words may run a
        // little longer than the screen font's: the label takes them whole.
        QFont drawn = ToQFont(font_, widget_->devicePixelRatioF() * zoom);
        // No painter scales the text here, so the font itself is enlarged for measuring.
        drawn.setPixelSize(drawn.pixelSize() * zoom);
        const QFontMetrics metrics(drawn);
        // At zoom 2, a label measured as 50 x 13 starts at 100 x 26; if the enlarged text is 104
        // wide, the widget becomes 104 wide, while width_ stays 50.
        size = size.expandedTo(QSize(metrics.horizontalAdvance(QString::fromStdString(caption_)), metrics.height()));
    }
    widget_->setGeometry(QRect(QPoint(left_ * zoom, top_ * zoom), size));
}

namespace {

QAccessibleInterface* LabelAccessibleFactory(const QString&, QObject* Object)
{
    // Qt asks the factory about other objects too; null leaves those to Qt's other factories. The
    // type is tested by cast, as TLabelWidget has no Q_OBJECT and so no Qt class name of its own.
    if (auto* widget = dynamic_cast<TLabelWidget*>(Object))
        return new TLabelAccessible(widget, widget->Label());
    return nullptr;
}

} // namespace
