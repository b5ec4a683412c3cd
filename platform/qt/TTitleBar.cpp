/*
 * Gives a window a bar drawn by the program on Wayland. GiveOwnTitleBar makes the bar and a filter
 * on the window's events, which keeps the bar's width and repaints it for a new caption or icon.
 * Painting and mouse handling both take the buttons' places from ButtonRect, so what is drawn is
 * what reacts. A press is remembered in pressed_ until the release decides whether it was a click.
 */
#include "TTitleBar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int ButtonSize = 16;
const QColor ActiveBar(58, 76, 110), InactiveBar(128, 128, 128), BarText(255, 255, 255);

} // namespace

// The prefix also takes in plugin names such as wayland-egl.
bool ProgramDrawsTitleBars() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

namespace {

// Keeps the bar across the whole width of its window.
class TBarPlacer : public QObject {
public:
    TBarPlacer(QWidget* Window, TTitleBar* Bar)
        : QObject(Bar)
        , bar_(Bar)
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Resize || Event->type() == QEvent::Show)
            bar_->setGeometry(0, 0, static_cast<QWidget*>(Watched)->width(), TTitleBar::BarHeight);
        if (Event->type() == QEvent::WindowTitleChange || Event->type() == QEvent::WindowIconChange)
            bar_->update();
        // False lets the window handle the event itself as well.
        return false;
    }

private:
    TTitleBar* bar_;
};

} // namespace

TTitleBar* GiveOwnTitleBar(QWidget* Window)
{
    if (!ProgramDrawsTitleBars())
        return nullptr;
    Window->setWindowFlag(Qt::FramelessWindowHint);
    auto* bar = new TTitleBar(Window);
    const QMargins margins = Window->contentsMargins();
    // Added to the margins already there, so a second call for the same window would move its
    // contents down again.
    Window->setContentsMargins(margins.left(), margins.top() + TTitleBar::BarHeight, margins.right(), margins.bottom());
    // Owned by the bar, as the bar is by Window, so neither needs deleting.
    new TBarPlacer(Window, bar);
    return bar;
}

TTitleBar::TTitleBar(QWidget* Parent)
    : QWidget(Parent)
{
    setFixedHeight(BarHeight);
    // Qt no longer clears the background, so paintEvent has to fill the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TTitleBar::ButtonRect(TButton Button) const
{
    // Measured from the right edge: in a bar 200 wide, Close starts at x = 180 and Minimise at
    // 160, both at y = 4.
    const int top = (BarHeight - ButtonSize) / 2;
    const int closeLeft = width() - 4 - ButtonSize;
    return Button == TButton::Close ? QRect(closeLeft, top, ButtonSize, ButtonSize)
                                    : QRect(closeLeft - 4 - ButtonSize, top, ButtonSize, ButtonSize);
}

TTitleBar::TButton TTitleBar::ButtonAt(const QPoint& Point) const
{
    for (TButton button : { TButton::Minimise, TButton::Close })
        if (ButtonRect(button).contains(Point))
            return button;
    return TButton::None;
}

void TTitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    painter.fillRect(rect(), active ? ActiveBar : InactiveBar);
    const QIcon icon = window()->windowIcon();
    const int iconTop = (BarHeight - 16) / 2;
    if (!icon.isNull())
        icon.paint(&painter, QRect(4, iconTop, 16, 16));
    painter.setPen(BarText);
    // Starts after the icon and ends 4 pixels before Minimise: with that button at 160, the width
    // is 130 and the text stops at 156.
    const QRect textArea(26, 0, ButtonRect(TButton::Minimise).left() - 30, BarHeight);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, textArea.width()));

    QPen pen(BarText);
    pen.setWidth(2);
    painter.setPen(pen);
    const QRect minimise = ButtonRect(TButton::Minimise).adjusted(4, 4, -4, -4);
    painter.drawLine(minimise.bottomLeft(), minimise.bottomRight());
    const QRect close = ButtonRect(TButton::Close).adjusted(4, 4, -4, -4);
    // Set after the level minimise line, so that it smooths just the cross's diagonals.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(close.topLeft(), close.bottomRight());
    painter.drawLine(close.bottomLeft(), close.topRight());
}

void TTitleBar::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    pressed_ = ButtonAt(Event->position().toPoint());
    // The desktop does the dragging; windowHandle is null until the window has a native one.
    if (pressed_ == TButton::None && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void TTitleBar::mouseReleaseEvent(QMouseEvent* Event)
{
    const TButton released = Event->button() == Qt::LeftButton ? ButtonAt(Event->position().toPoint()) : TButton::None;
    // Any button's release ends the press, so pressed_ can't linger into a later click.
    const TButton pressed = std::exchange(pressed_, TButton::None);
    // Sliding off a button before letting go cancels it.
    if (released != pressed)
        return;
    if (released == TButton::Close)
        window()->close();
    else if (released == TButton::Minimise)
        window()->showMinimized();
}

bool TTitleBar::event(QEvent* Event)
{
    // The bar's colour follows the window's activation.
    if (Event->type() == QEvent::WindowActivate || Event->type() == QEvent::WindowDeactivate)
        update();
    // QWidget::event is what calls paintEvent and the mouse handlers.
    return QWidget::event(Event);
}
