#include "TApplication.h"

#include "TTitleBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

class TEventLoop : public QApplication {
public:
    using QApplication::QApplication;
};

namespace {

// The error box. Ctrl+C copies its caption and text, as users of other
// desktops expect of an error box; before the main window is up it stands
// in the middle of the screen.
class TErrorBox : public QMessageBox {
public:
    TErrorBox(const QString& Title, const QString& Text, QWidget* Parent)
        : QMessageBox(QMessageBox::Critical, Title, Text, QMessageBox::Ok, Parent,
            ProgramDrawsTitleBars() ? Qt::FramelessWindowHint : Qt::WindowFlags())
    {
        GiveOwnTitleBar(this);
        installEventFilter(this);
        for (QAbstractButton* button : buttons())
            button->installEventFilter(this);
    }

protected:
    // Return, Enter and Escape dismiss the box when they are released after
    // a press that the box itself saw, as a button does under the mouse. A
    // box that went at the press left the release, and with it Qt's idea of
    // the key, to whatever came next: a key sent to the box while another
    // program kept the focus then dismissed every later box as it appeared.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease)
            return QMessageBox::eventFilter(Watched, Event);
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool dismisses = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!dismisses)
            return QMessageBox::eventFilter(Watched, Event);
        if (key->isAutoRepeat())
            return true;
        if (Event->type() == QEvent::KeyPress) {
            pressed_ = key->key();
        } else if (pressed_ == key->key()) {
            pressed_ = 0;
            if (QAbstractButton* ok = button(QMessageBox::Ok))
                ok->click();
        }
        return true;
    }

    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->matches(QKeySequence::Copy)) {
            const QString line = QStringLiteral("---------------------------\n");
            QGuiApplication::clipboard()->setText(line + windowTitle() + "\n" + line + text() + "\n" + line);
            return;
        }
        QMessageBox::keyPressEvent(Event);
    }

    void showEvent(QShowEvent* Event) override
    {
        QMessageBox::showEvent(Event);
        if (parentWidget() && parentWidget()->isVisible())
            return;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

private:
    int pressed_ = 0; // the dismissing key pressed in this box, until its release
};

} // namespace

namespace {

// While Qt starts: its platform plugin's complaints are held back, so that
// a program that finds no display says so in one line of its own and ends
// with status 2 instead of aborting. Once Qt is up they go where Qt's
// messages go.
struct TStartUpMessages {
    QtMessageHandler Previous = nullptr;
    std::string Program;
    std::vector<std::string> Held; // the plugin's complaints, the first the reason
};
TStartUpMessages* StartUp = nullptr;

void HoldStartUpMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    const bool platform = Context.category && std::string_view(Context.category).rfind("qt.qpa", 0) == 0;
    if (Type == QtFatalMsg) {
        const std::string reason
            = StartUp->Held.empty() ? Message.section('\n', 0, 0).toStdString() : StartUp->Held.front();
        std::fprintf(stderr, "%s: cannot open a display (%s)\n", StartUp->Program.c_str(), reason.c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (platform) {
        StartUp->Held.push_back(Message.section('\n', 0, 0).trimmed().toStdString());
        return; // said below, should Qt start after all
    }
    if (StartUp->Previous)
        StartUp->Previous(Type, Context, Message);
}

std::unique_ptr<TEventLoop> StartQt(int& Argc, char** Argv)
{
    TStartUpMessages messages;
    messages.Program = std::filesystem::path(Argc > 0 ? Argv[0] : "Project1").stem().string();
    StartUp = &messages;
    messages.Previous = qInstallMessageHandler(HoldStartUpMessage);
    auto qt = std::make_unique<TEventLoop>(Argc, Argv);
    qInstallMessageHandler(messages.Previous);
    StartUp = nullptr;
    for (const std::string& message : messages.Held)
        qWarning("%s", message.c_str());
    return qt;
}

} // namespace

TApplication::TApplication(int& Argc, char** Argv)
    : loop_(StartQt(Argc, Argv))
{
    title_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    Application = this;
}

TApplication::~TApplication()
{
    forms_.clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() { QApplication::setQuitOnLastWindowClosed(true); }

void TApplication::SetDesktopId(const std::string& Id)
{
    QGuiApplication::setDesktopFileName(QString::fromStdString(Id));
    // Qt takes the X11 class from the application's name. The error box's
    // caption comes from the executable's name and stays as it is.
    QCoreApplication::setApplicationName(QString::fromStdString(Id));
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    return QApplication::exec();
}

void TApplication::ShowException(const std::string& Message)
{
    // The box belongs to the main window once that is up: it stays above it,
    // and the desktop shows the two together.
    QWidget* parent = mainForm_ && mainForm_->TopLevel()->isVisible() ? mainForm_->TopLevel() : nullptr;
    TErrorBox box(QString::fromStdString(title_), QString::fromStdString(ErrorBoxText(Message)), parent);
    box.exec();
}
