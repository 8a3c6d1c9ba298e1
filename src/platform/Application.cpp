// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "Application_p.h"

#include "MessageBox.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QTranslator>
#include <QWidget>

#include <utility>

TApplication Application;

namespace {

// The command line Qt's application object is given: the program's name
// alone. The object keeps a reference to both for as long as it lives, which
// may be to the very end of the process (~TApplication), so they live as long
// as the process does.
int qtArgc = 0;
char* qtArgv[2] = {};
char fallbackName[] = "calculator";

} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // Reached with the event loop still running only when something ends the
    // process from inside it with exit(), as Qt's X11 platform does when the
    // display connection breaks. Qt has torn down part of its own global
    // state by then, and closing a window would call into it: the windows and
    // the toolkit are left to the ending process instead.
    if (FRunning) {
        for (auto& form : FForms)
            static_cast<void>(form.release());
        static_cast<void>(FQtTranslator.release());
        static_cast<void>(FApp.release());
    }
}

void TApplication::Initialize(int argc, char** argv)
{
    if (QApplication::instance() == nullptr) {
        // The name as the program was started (argv[0] lives as long as the
        // process), where the system gave one.
        qtArgv[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallbackName;
        qtArgc = 1;
        PrepareDesktop();
        FApp = std::make_unique<QApplication>(qtArgc, qtArgv);
    }

    // The interface is Russian whatever the system's language, so Qt's own
    // texts (the display's context menu, the message box's button) are too.
    // Numbers still follow the system's locale. Installed before any window
    // exists, so no window has to be told the language changed.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral(":/translations/qtbase_ru.qm"))) {
        QCoreApplication::installTranslator(translator.get());
        FQtTranslator = std::move(translator);
    }

    // The icon travels in the executable as its pixmaps hold it: uncompressed
    // premultiplied 32-bit ARGB pixels, which the pixmaps use where they lie,
    // with nothing to decode or convert at start-up. Sizes the executable
    // lacks are skipped.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the icon's pixels are stored as little-endian words");
    for (const int size : {CALC_ICON_SIZES}) {
        const QResource pixels(QStringLiteral(":/icons/calculator_%1.argb").arg(size));
        if (pixels.compressionAlgorithm() != QResource::NoCompression || pixels.size() != qint64(size) * size * 4)
            continue;
        const QImage image(pixels.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied);
        FIcon.addPixmap(QPixmap::fromImage(image, Qt::NoFormatConversion));
    }
    // Each window gets the icon as it is made (Adopt, MessageBox); the
    // application's icon, for any other window, follows once the main form
    // is shown (Run).
}

void TApplication::Adopt(std::unique_ptr<QWidget> form)
{
    form->setWindowIcon(FIcon);
    if (FMainForm == nullptr)
        FMainForm = form.get();
    FForms.push_back(std::move(form));
}

int TApplication::Run()
{
    // As Qt makes a native window it hands the window system the
    // application's icon, and then the window's own icon (or the
    // application's once more): every size converted and sent twice. So the
    // main form is shown with its own icon only, and the application's icon,
    // for windows made later, is set after it.
    if (FMainForm != nullptr)
        FMainForm->show();
    QApplication::setWindowIcon(FIcon);
    FRunning = true;
    const int exitCode = QApplication::exec();
    FRunning = false;
    FMainForm = nullptr;
    FForms.clear();
    FQtTranslator.reset();
    FApp.reset();
    return exitCode;
}

QString TApplication::Title() const
{
    return QStringLiteral(CALC_PRODUCT_NAME);
}

void TApplication::HandleException(std::exception_ptr error) noexcept
{
    try {
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            text = QString::fromUtf8(exception.what());
        } catch (...) {
            text = QStringLiteral("Unknown exception");
        }
        if (!text.isEmpty() && text.back().unicode() > u'.')
            text += u'.';
        MessageBox(QMessageBox::Critical, text);
    } catch (...) {
        // Reporting failed too (no memory for the box); the loop still goes on.
    }
}

namespace {

TMessageBoxFunc& MessageBoxFunc()
{
    static TMessageBoxFunc func;
    return func;
}

} // namespace

void SetMessageBoxFunc(TMessageBoxFunc func)
{
    MessageBoxFunc() = std::move(func);
}

void TApplication::MessageBox(QMessageBox::Icon icon, const QString& text)
{
    if (MessageBoxFunc()) {
        MessageBoxFunc()(icon, Title(), text);
        return;
    }
    QWidget* parent = FMainForm != nullptr && FMainForm->isVisible() ? FMainForm : nullptr;
    TMessageBox box(icon, Title(), text, parent);
    box.setWindowIcon(FIcon);
    PlayMessageSound(icon);
    box.exec();
}
