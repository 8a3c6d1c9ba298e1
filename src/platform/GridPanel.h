// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A panel that lays its controls out on a grid of rows and columns whose
// sizes are percentages of the panel. Each control fills its cell.
#pragma once

#include <QWidget>

#include <deque>
#include <vector>

class TGridPanel;

// One row or column; its value is a percentage of the panel's height or width.
class TCellItem {
public:
    explicit TCellItem(TGridPanel& panel)
        : FPanel(&panel)
    {
    }

    double Value() const { return FValue; }
    void SetValue(double value);

private:
    TGridPanel* FPanel;
    double FValue = 0;
};

class TCellCollection {
public:
    explicit TCellCollection(TGridPanel& panel)
        : FPanel(panel)
    {
    }

    void Clear();
    // Adds an item and returns it; a new item takes no space until given a value.
    TCellItem& Add();
    int Count() const { return static_cast<int>(FItems.size()); }

    // Pixel offsets of the cell edges along a panel side of the given length:
    // Count() + 1 values, rounded from the exact shares so that neighbouring
    // cells differ by at most one pixel.
    std::vector<int> Edges(int length) const;

private:
    TGridPanel& FPanel;
    std::deque<TCellItem> FItems; // references to items stay valid as items are added
};

class TControlCollection {
public:
    explicit TControlCollection(TGridPanel& panel)
        : FPanel(panel)
    {
    }

    // Places a control (a child of the panel) at a cell.
    void AddControl(QWidget* control, int column, int row);

    struct TControlItem {
        QWidget* Control;
        int Column;
        int Row;
    };
    const std::vector<TControlItem>& Items() const { return FItems; }

private:
    TGridPanel& FPanel;
    std::vector<TControlItem> FItems;
};

class TGridPanel : public QWidget {
    Q_OBJECT

public:
    explicit TGridPanel(QWidget* parent = nullptr);

    TCellCollection RowCollection{*this};
    TCellCollection ColumnCollection{*this};
    TControlCollection ControlCollection{*this};

    // Lays the controls out again after a change of the grid.
    void Realign();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
