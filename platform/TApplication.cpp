/*
 * Wraps QApplication and gives event handlers one place for their exceptions to end. DispatchEvent
 * catches what a handler throws and passes it to HandleException, which calls OnException if set
 * and otherwise shows a message box. The constructor publishes the object through the global
 * Application pointer.
 */
#include "TApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

TApplication* Application = nullptr;

TApplication::TApplication(int& Argc, char** Argv)
    : qt_(std::make_unique<QApplication>(Argc, Argv))
{
    title_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    Application = this;
}

TApplication::~TApplication()
{
    // Forms are cleared while the QApplication and the Application pointer still exist.
    forms_.clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() { QApplication::setQuitOnLastWindowClosed(true); }

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    return QApplication::exec();
}

void TApplication::HandleException(TObject* Sender)
{
    std::string message;
    try {
        // Rethrows the exception being handled to learn its type, so this must be called from
        // within a catch block; elsewhere the program would terminate.
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    if (OnException)
        OnException(Sender, message);
    else
        ShowException(message);
}

void TApplication::ShowException(const std::string& Message)
{
    QWidget* parent = mainForm_ ? mainForm_->Window() : nullptr;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromStdString(ErrorBoxText(Message)),
        QMessageBox::Ok, parent);
    box.exec();
}

void DispatchEvent(const TNotifyEvent& Handler, TObject* Sender)
{
    if (!Handler)
        return;
    try {
        Handler(Sender);
    } catch (...) {
        if (Application) {
            Application->HandleException(Sender);
        } else {
            // With no application object the text goes to stderr, and exceptions not derived from
            // std::exception are dropped.
            try {
                throw;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", ErrorBoxText(error.what()).c_str());
            } catch (...) {
            }
        }
    }
}

std::string ErrorBoxText(const std::string& Message)
{
    // "Disk full" gains a full stop, "Done!" does not. The unsigned cast lets a UTF-8 byte above
    // 127 count as a letter.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}
