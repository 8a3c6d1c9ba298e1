// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Run-time errors raised by the platform layer's checks.
#pragma once

#include <stdexcept>

// An index outside the bounds of a checked array or string.
class ERangeError : public std::out_of_range {
public:
    ERangeError()
        : std::out_of_range("Range check error")
    {
    }
};

// An object taken as a class it does not belong to.
class EInvalidCast : public std::runtime_error {
public:
    EInvalidCast()
        : std::runtime_error("Invalid class typecast")
    {
    }
};
