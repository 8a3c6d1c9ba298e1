// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AlignLayout.h"

#include <QWidget>

TAlignLayout::~TAlignLayout()
{
    for (const TItem& item : FItems)
        delete item.Item;
}

void TAlignLayout::AddControl(QWidget* control, TAlign align)
{
    addChildWidget(control);
    FItems.push_back({new QWidgetItem(control), align});
    invalidate();
}

void TAlignLayout::addItem(QLayoutItem* item)
{
    // Only controls are docked; other items are kept but not placed.
    FItems.push_back({item, alClient});
}

QLayoutItem* TAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? FItems[static_cast<std::size_t>(index)].Item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = FItems[static_cast<std::size_t>(index)].Item;
    FItems.erase(FItems.begin() + index);
    return item;
}

QSize TAlignLayout::sizeHint() const
{
    return minimumSize();
}

QSize TAlignLayout::minimumSize() const
{
    // The parent may shrink to nothing; its controls are clipped, as in any window.
    return QSize(0, 0);
}

void TAlignLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QRect rest = rect;
    for (const TItem& item : FItems) {
        QWidget* control = item.Item->widget();
        if (item.Align != alTop || control == nullptr || item.Item->isEmpty())
            continue;
        // The control keeps the height it was given, whatever its size policy says.
        const int height = control->height();
        control->setGeometry(QRect(rest.left(), rest.top(), rest.width(), height));
        rest.setTop(rest.top() + height);
    }
    for (const TItem& item : FItems) {
        QWidget* control = item.Item->widget();
        if (item.Align == alClient && control != nullptr && !item.Item->isEmpty())
            control->setGeometry(rest);
    }
}
