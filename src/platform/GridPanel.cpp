// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GridPanel.h"

#include "Application.h"

#include <cmath>

void TCellCollection::Clear()
{
    FItems.clear();
    FPanel.Realign();
}

void TCellItem::SetValue(double value)
{
    FValue = value;
    FPanel->Realign();
}

TCellItem& TCellCollection::Add()
{
    FItems.emplace_back(FPanel);
    FPanel.Realign();
    return FItems.back();
}

std::vector<int> TCellCollection::Edges(int length) const
{
    double total = 0;
    for (const TCellItem& item : FItems)
        total += item.Value();

    std::vector<int> edges{0};
    double sum = 0;
    for (const TCellItem& item : FItems) {
        sum += item.Value();
        // Rounding the running sum, not each share, keeps every edge within
        // half a pixel of its exact place and the last one at the panel's end.
        edges.push_back(total > 0 ? static_cast<int>(std::lround(length * sum / total)) : 0);
    }
    return edges;
}

void TControlCollection::AddControl(QWidget* control, int column, int row)
{
    FItems.push_back({control, column, row});
    FPanel.Realign();
}

TGridPanel::TGridPanel(QWidget* parent)
    : QWidget(parent)
{
    // The panel paints its whole area, so whatever lies below it stays unpainted.
    setAutoFillBackground(true);
}

namespace {

// The cell between the given column and row edges.
QRect CellBetween(const std::vector<int>& x, const std::vector<int>& y, int column, int row)
{
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    return QRect(QPoint(x[c], y[r]), QPoint(x[c + 1] - 1, y[r + 1] - 1));
}

} // namespace

void TGridPanel::Realign()
{
    // The edges once for all controls: the panel realigns after each control
    // it is given.
    const std::vector<int> x = ColumnCollection.Edges(width());
    const std::vector<int> y = RowCollection.Edges(height());
    for (const TControlCollection::TControlItem& item : ControlCollection.Items()) {
        // A control whose cell no longer exists shows nothing.
        const bool hasCell = item.Column >= 0 && item.Column < ColumnCollection.Count() && item.Row >= 0
            && item.Row < RowCollection.Count();
        item.Control->setGeometry(hasCell ? CellBetween(x, y, item.Column, item.Row) : QRect());
    }
}

void TGridPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Application.Dispatch([this] { Realign(); });
}
