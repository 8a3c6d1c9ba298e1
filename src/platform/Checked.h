// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Index-checked access: the program's tables and strings raise ERangeError
// instead of reading outside their bounds.
#pragma once

#include "Errors.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

// A fixed array indexed from Low to High inclusive.
template <class T, int Low, int High>
class TBoundedArray {
    static_assert(Low <= High);

public:
    TBoundedArray() = default;
    TBoundedArray(std::initializer_list<T> items)
    {
        if (items.size() != FItems.size())
            throw ERangeError();
        std::copy(items.begin(), items.end(), FItems.begin());
    }

    const T& operator[](int index) const { return FItems[Offset(index)]; }
    T& operator[](int index) { return FItems[Offset(index)]; }

private:
    static std::size_t Offset(int index)
    {
        if (index < Low || index > High)
            throw ERangeError();
        return static_cast<std::size_t>(index - Low);
    }

    std::array<T, High - Low + 1> FItems{};
};

// The character at a zero-based position of a string.
inline QChar CharAt(const QString& text, qsizetype index)
{
    if (index < 0 || index >= text.size())
        throw ERangeError();
    return text.at(index);
}
