// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The application object: start-up, the event loop, the forms it owns, and the
// single point through which every event handler runs.
#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QString>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

class QApplication;
class QTranslator;
class QWidget;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates the toolkit's application object (unless one exists already),
    // makes the toolkit's own texts Russian and gives every window the
    // program's icon. The program takes no command line: the toolkit is
    // handed the program's name alone, so that none of its own options
    // (-reverse, -style, -stylesheet ...) acts; the environment variables it
    // reads still do.
    void Initialize(int argc, char** argv);

    // Qt gives every top-level window its own taskbar button, so the main form
    // is always on the taskbar; the flag records the program's choice.
    bool MainFormOnTaskBar = false;

    // Creates a form owned by the application; the first one becomes the main form.
    template <class TFormClass>
    void CreateForm(TFormClass*& reference)
    {
        auto form = std::make_unique<TFormClass>();
        reference = form.get();
        Adopt(std::move(form));
    }

    // Shows the main form and runs the event loop until it closes; then frees
    // the forms and the toolkit. Returns the program's exit code.
    int Run();

    // The title of the application's message boxes: the program's name, as
    // the window and the desktop entry give it.
    QString Title() const;

    // The program's icon, which every window and box of its own is given.
    const QIcon& Icon() const { return FIcon; }

    // Runs one event handler; whatever escapes it is reported by HandleException
    // and the event loop goes on. Nothing unwinds into the toolkit's frames.
    template <class THandler>
    void Dispatch(THandler&& handler) noexcept
    {
        try {
            std::forward<THandler>(handler)();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }

    // The default exception handler: an error box with the exception's message.
    void HandleException(std::exception_ptr error) noexcept;

    void MessageBox(QMessageBox::Icon icon, const QString& text);

private:
    void Adopt(std::unique_ptr<QWidget> form);

    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<QTranslator> FQtTranslator;
    std::vector<std::unique_ptr<QWidget>> FForms;
    QWidget* FMainForm = nullptr;
    bool FRunning = false; // inside Run's event loop
    QIcon FIcon;
};

extern TApplication Application;

// Connects a signal to a handler method taking the sender, through the
// application's dispatch point.
template <class TSender, class TSignal, class TReceiver, class TSenderParam>
void ConnectEvent(TSender* sender, TSignal signal, TReceiver* receiver, void (TReceiver::*handler)(TSenderParam*))
{
    QObject::connect(sender, signal, receiver,
        [sender, receiver, handler] { Application.Dispatch([&] { (receiver->*handler)(sender); }); });
}
