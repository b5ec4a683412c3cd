/*
 * Puts a form on screen as a Qt widget backed by a bitmap that keeps the drawing. Drawing through
 * Canvas() changes the bitmap and then repaints the touched area, while Qt's paint events merely
 * copy the bitmap to the window. The form's OnPaint is therefore not tied to those events: it is
 * queued when the window is shown or comes back from being minimised.
 */
#include "TForm.h"

#include "TApplication.h"
#include "TCanvas.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

class TFormWindow : public QWidget {
public:
    explicit TFormWindow(TForm& Form)
        : form_(Form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TBitmap& surface = form_.Surface();
        if (surface.Width() == 0)
            return;
        // The image wraps the surface's own memory without copying it, so the row length is passed
        // along; BGR888 matches the blue, green, red byte order in which TCanvas writes.
        const QImage image(surface.ScanLine(0), surface.Width(), surface.Height(), qsizetype(surface.Stride()),
            QImage::Format_BGR888);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

    void showEvent(QShowEvent*) override { QueuePaintHandler(); }

    void changeEvent(QEvent* Event) override
    {
        if (Event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(Event);
            // Other state changes, such as maximising, do not run OnPaint.
            if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
                QueuePaintHandler();
        }
        QWidget::changeEvent(Event);
    }

private:
    // The handler runs as its own event once the window is up, so that its
    // drawing (and any error box it raises) happens outside Qt's show.
    void QueuePaintHandler()
    {
        // With the window as the timer's context, a call still waiting is dropped when the window
        // is destroyed.
        QTimer::singleShot(0, this, [this] { DispatchEvent(form_.OnPaint, &form_); });
    }

    TForm& form_;
};

TForm::TForm()
    : window_(std::make_unique<TFormWindow>(*this))
{
    SetClientSize(320, 240);
}

// Members go in reverse order of declaration, so window_ would otherwise go before components_,
// and the labels would then delete widgets that had already gone with their parent.
TForm::~TForm()
{
    // Controls first: their Qt widgets are children of the window.
    components_.clear();
}

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& Caption) { window_->setWindowTitle(QString::fromStdString(Caption)); }

// Qt hides a visible window when its flags change, so a form already on screen needs Show() again
// afterwards.
void TForm::SetBorderStyle(TFormBorderStyle Style)
{
    if (Style == TFormBorderStyle::bsDialog) {
        window_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
        window_->setFixedSize(ClientWidth(), ClientHeight());
    } else {
        window_->setWindowFlags(Qt::Window);
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::SetClientSize(int Width, int Height)
{
    surface_.SetSize(Width, Height, color_);
    // Equal limits mark the fixed size that bsDialog sets; resize() could not leave them, so the
    // limits themselves have to move.
    if (window_->minimumSize() == window_->maximumSize())
        window_->setFixedSize(Width, Height);
    else
        window_->resize(Width, Height);
}

void TForm::SetColor(TColor Color)
{
    color_ = Color;
    surface_.SetSize(surface_.Width(), surface_.Height(), Color);
    window_->update();
}

void TForm::SetIcon(const std::vector<std::string>& ImageFiles)
{
    QIcon icon;
    for (const std::string& file : ImageFiles)
        icon.addFile(QString::fromStdString(file));
    window_->setWindowIcon(icon);
}

TCanvas* TForm::Canvas()
{
    TCanvas* canvas = surface_.Canvas();
    // The hook is installed on the first call and kept. repaint() draws before it returns, so
    // progress shows even in the middle of a long handler; a hidden window is skipped, as the
    // surface holds the drawing until it is shown.
    if (!canvas->OnChange) {
        canvas->OnChange = [this](const TRect& Area) {
            if (window_->isVisible())
                window_->repaint(Area.Left, Area.Top, Area.Width, Area.Height);
        };
    }
    return canvas;
}

void TForm::DoCreate() { DispatchEvent(OnCreate, this); }

void TForm::Show()
{
    if (position_ == TPosition::poScreenCenter) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The client area is centred; a window manager's frame, unknown
            // before the window is mapped, spreads evenly around it.
            const QRect area = screen->availableGeometry();
            // On an available area 1920 wide starting at x = 0, a client 320 wide goes to x = 800.
            // Adding area.x() allows for a panel at the left edge. Each Show() centres the window
            // again.
            window_->setGeometry(area.x() + (area.width() - ClientWidth()) / 2,
                area.y() + (area.height() - ClientHeight()) / 2, ClientWidth(), ClientHeight());
        }
    }
    window_->show();
}

void TForm::Hide() { window_->hide(); }

void TForm::Close() { window_->close(); }

// Takes ownership of the pointer, so the component must come from new and must not be deleted
// elsewhere.
void TForm::InsertComponent(TObject* Component) { components_.emplace_back(Component); }

QWidget* TForm::Window() const { return window_.get(); }
