#include "Edit.h"

#include <QSignalBlocker>

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& current) {
        if (!isReadOnly()) {
            FText = current;
        } else if (current != FText) {
            const QSignalBlocker blocker(this);
            setText(FText);
        }
    });
}

void TEdit::SetText(const QString& value)
{
    FText = value;
    setText(value);
}
