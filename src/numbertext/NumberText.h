// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Number text: the calculator's conversions between display text and doubles.
// Needs no window toolkit; the decimal separator comes in through the settings,
// and nothing here depends on the C library's locale.
#pragma once

#include <exception>
#include <string>
#include <string_view>

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
};

// Process-wide settings; start-up fills them from the user's regional settings.
extern TFormatSettings FormatSettings;

// Raised when a text is not a number: "'<text>' is not a valid floating point value".
class EConvertError : public std::exception {
public:
    explicit EConvertError(std::u16string_view text);

    const char* what() const noexcept override { return FUtf8Message.c_str(); }
    // The same message as UTF-16, for the window's error box.
    const std::u16string& Message() const noexcept { return FMessage; }

private:
    std::u16string FMessage;
    std::string FUtf8Message;
};

// Reads optional spaces, a sign, digits with the settings' decimal separator and
// an optional exponent, or INF / +INF / -INF / NAN; gives the nearest double.
// Anything else, or a magnitude past the largest double, raises EConvertError.
double StrToFloat(std::u16string_view text, const TFormatSettings& settings);

// The general format with 15 significant digits, rounded half up from the exact
// binary value; scientific form outside 1E-4 .. 999999999999999.
std::u16string FloatToStr(double value, const TFormatSettings& settings);
