// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Docks controls to the edges of their parent: a top control keeps its height
// and takes the full width; client controls share whatever remains. Hidden
// controls take no space.
#pragma once

#include <QLayout>

#include <vector>

enum TAlign { alTop, alClient };

class TAlignLayout : public QLayout {
public:
    explicit TAlignLayout(QWidget* parent)
        : QLayout(parent)
    {
    }
    ~TAlignLayout() override;

    // Top controls are stacked in the order added; then client controls fill the rest.
    void AddControl(QWidget* control, TAlign align);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(FItems.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct TItem {
        QLayoutItem* Item;
        TAlign Align;
    };
    std::vector<TItem> FItems;
};
