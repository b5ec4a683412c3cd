#include "TForm.h"

#include "TApplication.h"
#include "TCanvas.h"
#include "TLabel.h"
#include "TTitleBar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The form library's key code for a Qt key, or 0 for keys no handler knows.
unsigned short VirtualKeyOf(int Key)
{
    switch (Key) {
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Minus:
        return VK_OEM_MINUS;
    case Qt::Key_Comma:
        return VK_OEM_COMMA;
    case Qt::Key_Period:
        return VK_OEM_PERIOD;
    case Qt::Key_BracketLeft:
        return VK_OEM_4;
    case Qt::Key_BracketRight:
        return VK_OEM_6;
    default:
        break;
    }
    if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
        return static_cast<unsigned short>(Key); // the same codes as the characters
    return 0;
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers)
{
    return (Modifiers & Qt::ShiftModifier ? ssShift : 0u) | (Modifiers & Qt::AltModifier ? ssAlt : 0u)
        | (Modifiers & Qt::ControlModifier ? ssCtrl : 0u);
}

} // namespace

// The client area: shows the form's surface, holds its controls.
class TFormClient : public QWidget {
public:
    TFormClient(TForm& Form, QWidget* Parent)
        : QWidget(Parent)
        , form_(Form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        const TBitmap& surface = form_.Surface();
        if (surface.Width() == 0)
            return;
        const QImage image(surface.ScanLine(0), surface.Width(), surface.Height(), qsizetype(surface.Stride()),
            QImage::Format_BGR888);
        QPainter painter(this);
        const TZoom zoom = form_.Zoom();
        if (zoom.Over == 1) {
            // Every pixel an exact block at any zoom: no smoothing.
            painter.scale(zoom.Times, zoom.Times);
            painter.drawImage(0, 0, image);
            return;
        }
        // Below 1, every Nth pixel of every Nth row, picked here so that no
        // scaler's sampling decides which.
        const int n = zoom.Over;
        const QRect area = Event->rect() & QRect(0, 0, zoom.Extent(surface.Width()), zoom.Extent(surface.Height()));
        if (area.isEmpty())
            return;
        QImage shown(area.size(), QImage::Format_BGR888);
        for (int y = 0; y < area.height(); ++y) {
            const std::uint8_t* from = surface.ScanLine((area.top() + y) * n) + std::size_t(area.left()) * n * 3;
            std::uint8_t* to = shown.scanLine(y);
            for (int x = 0; x < area.width(); ++x, from += 3 * n)
                std::copy_n(from, 3, to + 3 * x);
        }
        painter.drawImage(area.topLeft(), shown);
    }

private:
    TForm& form_;
};

// The top-level window: the client area, under the form's own title bar
// where the desktop draws none.
class TFormWindow : public QWidget {
public:
    explicit TFormWindow(TForm& Form)
        : form_(Form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        drawsTitleBar_ = GiveOwnTitleBar(this) != nullptr;
    }

    // The window's size around a client area of this size.
    QSize SizeFor(const QSize& Client) const
    {
        const QMargins around = contentsMargins();
        return Client + QSize(around.left() + around.right(), around.top() + around.bottom());
    }
    QPoint ClientOffset() const { return contentsRect().topLeft(); }
    bool DrawsTitleBar() const { return drawsTitleBar_; }

protected:
    void paintEvent(QPaintEvent*) override {}

    void showEvent(QShowEvent*) override { QueuePaintHandler(); }

public:
    // Centres the window with its frame once a window manager has put one
    // around it: the frame's size is known only after the window is mapped,
    // so the client area is centred first and the whole moved when it is.
    void CentreWithFrameOnceKnown()
    {
        auto* clock = new QTimer(this);
        auto tries = std::make_shared<int>(0);
        connect(clock, &QTimer::timeout, this, [this, clock, tries] {
            const QRect frame = frameGeometry(), client = geometry();
            if (frame != client) {
                if (const QScreen* screen = this->screen()) {
                    const QRect area = screen->availableGeometry();
                    move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
                }
            }
            if (frame != client || ++*tries == 50)
                clock->deleteLater();
        });
        clock->start(20);
    }

    // Takes a new fixed size, growing or shrinking around the window's
    // centre or from its top-left corner, and stays on its screen as far as
    // it fits there (its top-left corner first). The centre is the one the
    // last resize aimed at while the window stayed where that put it, so
    // that a window the screen's edge pushed aside comes back to its place.
    void ResizeFixed(const QSize& Size, bool AroundCentre)
    {
        if (!isVisible()) {
            setFixedSize(Size);
            return;
        }
        const QRect frame = frameGeometry();
        const QSize decorations = frame.size() - size();
        QRect wanted(frame.topLeft(), Size + decorations);
        const QPoint centre = placed_ == frame ? aimedCentre_ : frame.center();
        if (AroundCentre)
            wanted.moveCenter(centre);
        aimedCentre_ = wanted.center();
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            wanted.moveRight(std::min(wanted.right(), area.right()));
            wanted.moveBottom(std::min(wanted.bottom(), area.bottom()));
            wanted.moveLeft(std::max(wanted.left(), area.left()));
            wanted.moveTop(std::max(wanted.top(), area.top()));
        }
        setFixedSize(Size);
        if (wanted.topLeft() != frame.topLeft())
            move(wanted.topLeft());
        placed_ = wanted;
    }

    // What the window takes around its client area: the frame's when it
    // has one on screen, and the form's own title bar's.
    QSize Decorations() const
    {
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
        return SizeFor(QSize(0, 0)) + frame;
    }

protected:
    void changeEvent(QEvent* Event) override
    {
        if (Event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(Event);
            if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
                QueuePaintHandler();
        }
        QWidget::changeEvent(Event);
    }

    void wheelEvent(QWheelEvent* Event) override
    {
        bool handled = false;
        if (form_.OnMouseWheel && Event->angleDelta().y() != 0) {
            const TShiftState shift = ShiftStateOf(Event->modifiers());
            const int delta = Event->angleDelta().y();
            DispatchEvent([&](TObject* Sender) { form_.OnMouseWheel(Sender, shift, delta, handled); }, &form_);
        }
        if (!handled)
            QWidget::wheelEvent(Event);
    }

    void keyPressEvent(QKeyEvent* Event) override
    {
        unsigned short key = VirtualKeyOf(Event->key());
        if (key == 0 || !form_.OnKeyDown) {
            QWidget::keyPressEvent(Event);
            return;
        }
        const TShiftState shift = ShiftStateOf(Event->modifiers());
        DispatchEvent([&](TObject* Sender) { form_.OnKeyDown(Sender, key, shift); }, &form_);
    }

private:
    // The handler runs as its own event once the window is up, so that its
    // drawing (and any error box it raises) happens outside Qt's show.
    void QueuePaintHandler()
    {
        QTimer::singleShot(0, this, [this] { DispatchEvent(form_.OnPaint, &form_); });
    }

    TForm& form_;
    bool drawsTitleBar_ = false;
    QRect placed_; // where the last resize put the window
    QPoint aimedCentre_; // and the centre it aimed at
};

TForm::TForm()
    : window_(std::make_unique<TFormWindow>(*this))
    , client_(new TFormClient(*this, window_.get()))
{
    SetClientSize(320, 240);
}

TForm::~TForm()
{
    // Controls first: their Qt widgets are children of the window.
    components_.clear();
}

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& Caption) { window_->setWindowTitle(QString::fromStdString(Caption)); }

void TForm::SetBorderStyle(TFormBorderStyle Style)
{
    const QSize size = window_->SizeFor(QSize(ClientWidth(), ClientHeight()));
    if (Style == TFormBorderStyle::bsDialog) {
        // Qt drops the frameless hint when title bar hints come with it.
        window_->setWindowFlags(window_->DrawsTitleBar()
                ? Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint
                : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                    | Qt::MSWindowsFixedSizeDialogHint);
        window_->setFixedSize(size);
    } else {
        window_->setWindowFlags(Qt::Window | (window_->DrawsTitleBar() ? Qt::FramelessWindowHint : Qt::WindowFlags()));
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::SetClientSize(int Width, int Height) { SetView(Width, Height, zoom_); }

void TForm::SetZoom(TZoom Zoom) { SetView(ClientWidth(), ClientHeight(), Zoom); }

void TForm::SetView(int Width, int Height, TZoom Zoom)
{
    const bool zoomed = !(Zoom == zoom_);
    if (Width == ClientWidth() && Height == ClientHeight() && !zoomed)
        return;
    if (Width != ClientWidth() || Height != ClientHeight()) {
        // What was drawn stays where the surface goes on; the rest is the form's colour.
        TBitmap resized;
        resized.SetSize(Width, Height, color_);
        resized.Canvas()->Draw(0, 0, &surface_);
        surface_.Assign(resized);
    }
    zoom_ = Zoom;
    FitWindowToClient(zoomed);
    if (!zoomed)
        return;
    for (const std::unique_ptr<TObject>& component : components_)
        if (auto* label = dynamic_cast<TLabel*>(component.get()))
            label->SetBounds(label->Left(), label->Top(), label->Width(), label->Height());
    client_->update();
}

TZoom TForm::LargestZoomThatFits(int Width, int Height, TZoom UpTo) const
{
    const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return UpTo;
    const QSize area = screen->availableGeometry().size() - window_->Decorations();
    TZoom zoom = UpTo;
    while (zoom.Over < 8 && (zoom.Extent(Width) > area.width() || zoom.Extent(Height) > area.height()))
        zoom = ZoomStep(zoom, -1);
    return zoom;
}

void TForm::FitWindowToClient(bool AroundCentre)
{
    const QSize client(zoom_.Extent(ClientWidth()), zoom_.Extent(ClientHeight()));
    client_->setGeometry(QRect(window_->ClientOffset(), client));
    const QSize size = window_->SizeFor(client);
    if (window_->minimumSize() == window_->maximumSize())
        window_->ResizeFixed(size, AroundCentre);
    else
        window_->resize(size);
}

void TForm::SetColor(TColor Color)
{
    color_ = Color;
    surface_.SetSize(surface_.Width(), surface_.Height(), Color);
    client_->update();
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
    if (!canvas->OnChange) {
        canvas->OnChange = [this](const TRect& Area) {
            if (client_->isVisible())
            {
                const int left = zoom_.Position(Area.Left), top = zoom_.Position(Area.Top);
                client_->repaint(left, top, zoom_.Extent(Area.Left + Area.Width) - left,
                    zoom_.Extent(Area.Top + Area.Height) - top);
            }
        };
    }
    return canvas;
}

void TForm::DoCreate() { DispatchEvent(OnCreate, this); }

void TForm::Show()
{
    if (position_ == TPosition::poScreenCenter) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The client area is centred until a window manager's frame,
            // unknown before the window is mapped, is there to centre.
            const QRect area = screen->availableGeometry();
            const QSize size = window_->size();
            window_->setGeometry(area.x() + (area.width() - zoom_.Extent(ClientWidth())) / 2 - window_->ClientOffset().x(),
                area.y() + (area.height() - zoom_.Extent(ClientHeight())) / 2 - window_->ClientOffset().y(), size.width(),
                size.height());
        }
    }
    window_->show();
    if (position_ == TPosition::poScreenCenter)
        window_->CentreWithFrameOnceKnown();
}

void TForm::Hide() { window_->hide(); }

void TForm::Close() { window_->close(); }

void TForm::InsertComponent(TObject* Component) { components_.emplace_back(Component); }

void TForm::RemoveComponent(TObject* Component)
{
    std::erase_if(components_, [Component](const std::unique_ptr<TObject>& Owned) { return Owned.get() == Component; });
}

QWidget* TForm::Window() const { return client_; }

QWidget* TForm::TopLevel() const { return window_.get(); }
