// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The message as the box shows it, in place of Qt's label, whose text it
// keeps the look and the selection of. Its size follows the text and the
// screen: as wide as the text's longest line, up to half the screen or, for
// a text that would then be taller than half the screen, three quarters of
// it; and as tall as the text wrapped to that width, up to two thirds of the
// screen, past which it scrolls. The rest of the box fits in what is left.
class TMessageText : public QTextEdit {
public:
    TMessageText(const QLabel& label, QWidget* parent)
        : QTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setReadOnly(true);
        setTextInteractionFlags(label.textInteractionFlags());
        setFocusPolicy(label.focusPolicy());
        setFont(label.font());
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setPlainText(label.text());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // A scroll bar only for a text that does not fit: one shown while
        // the box is still being laid out would stay, for the narrower text
        // would then need more height than it is given.
        const int width = sizeHint().width() - 2 * frameWidth();
        if (TextHeight(width) <= MaxTextHeight())
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const int frame = 2 * frameWidth();
        return frame + std::min(TextHeight(width - frame), MaxTextHeight());
    }

    QSize sizeHint() const override
    {
        const QSize screen = Screen();
        const int natural = TextWidth();
        int width = std::min(natural, screen.width() / 2);
        if (TextHeight(width) > screen.height() / 2)
            width = std::min(natural, screen.width() * 3 / 4);
        width += 2 * frameWidth();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    // The text laid out at a width, or unwrapped.
    std::unique_ptr<QTextDocument> LaidOut(std::optional<int> width) const
    {
        std::unique_ptr<QTextDocument> laidOut(document()->clone());
        laidOut->setDefaultFont(font());
        laidOut->setTextWidth(width.value_or(-1));
        return laidOut;
    }

    int TextWidth() const { return int(std::ceil(LaidOut(std::nullopt)->idealWidth())); }
    int TextHeight(int width) const { return int(std::ceil(LaidOut(width)->size().height())); }

    QSize Screen() const { return screen()->availableGeometry().size(); }
    int MaxTextHeight() const { return Screen().height() * 2 / 3; }
};

} // namespace

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text, QWidget* parent)
    : QMessageBox(icon, title, text, QMessageBox::Ok, parent)
{
    // Qt's label stays, hidden: it holds the text that text() returns. As a
    // window of its own that is never shown, it is out of the box's
    // accessible children too, which leave windows out: a screen reader
    // finds the message once, in the text view.
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        return;
    auto* shown = new TMessageText(*label, this);
    delete layout()->replaceWidget(label, shown);
    label->setParent(this, Qt::Window);
    label->hide();
}

void TMessageBox::keyPressEvent(QKeyEvent* event)
{
    // On Windows, Qt's box copies its title, text and buttons with Ctrl+C;
    // elsewhere it copies nothing, and the message is copied here.
#ifndef Q_OS_WIN
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(text());
        return;
    }
#endif
    QMessageBox::keyPressEvent(event);
}
