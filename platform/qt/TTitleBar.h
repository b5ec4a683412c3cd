#pragma once
// The title bar a form draws itself where the desktop leaves decorations to
// the program: the window's icon and caption, and buttons to minimise and
// to close. There is no maximise button: the forms that draw it are fixed
// in size. Dragging the bar moves the window through the desktop.
#include <QWidget>

class TTitleBar : public QWidget {
public:
    static constexpr int BarHeight = 24;

    explicit TTitleBar(QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    enum class TButton { None, Minimise, Close };
    QRect ButtonRect(TButton Button) const;
    TButton ButtonAt(const QPoint& Point) const;

    TButton pressed_ = TButton::None;
};

// Whether windows on this desktop get their title bar from the program.
bool ProgramDrawsTitleBars();

// Where windows get their title bar from the program: turns off Qt's own
// decorations on Window (a top-level, before it is shown), puts a TTitleBar
// across its top and moves its contents below it. Returns the bar, or
// nullptr where the desktop draws title bars.
TTitleBar* GiveOwnTitleBar(QWidget* Window);
