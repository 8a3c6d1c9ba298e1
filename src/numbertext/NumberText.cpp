// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

TFormatSettings FormatSettings;

namespace {

constexpr std::u16string_view notValid = u"' is not a valid floating point value";

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The error text may hold anything the user pasted, unpaired surrogates included;
// those become U+FFFD so what() is always valid UTF-8.
std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

bool EqualsNoCase(std::u16string_view text, std::u16string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiUpper(text[i]) != upper[i])
            return false;
    }
    return true;
}

[[noreturn]] void Fail(std::u16string_view text)
{
    throw EConvertError(text);
}

// Past these decimal exponents (value = 0.ddd x 10^N) the answer is known without
// rounding: 0.1E310 overflows, and 0.999E-330 is far below half the least subnormal.
constexpr std::int64_t overflowExponent = 310;
constexpr std::int64_t underflowExponent = -330;
// The written exponent stops growing here, so a long run of exponent digits cannot
// overflow; the digit count of any text in memory is far below it.
constexpr std::int64_t exponentClamp = 100'000'000'000'000'000;

constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Significant digits and the exponent as read by to_chars(scientific) output
// "d.ddd...e+XX".
struct TDecimal {
    std::uint64_t Digits = 0;
    int Exponent = 0;
};

TDecimal ParseScientific(const char* first, const char* last)
{
    TDecimal result;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.')
            result.Digits = result.Digits * 10 + std::uint64_t(*p - '0');
    }
    ++p; // 'e'
    const bool negative = *p == '-';
    ++p; // sign
    int exponent = 0;
    for (; p != last; ++p)
        exponent = exponent * 10 + (*p - '0');
    result.Exponent = negative ? -exponent : exponent;
    return result;
}

// Whether the positive finite x equals tie * 10^k exactly, for an odd tie below 10^16.
// With x = m * 2^e and m odd, the powers of two must match (e == k) and the odd parts
// must agree: m == tie * 5^k for k >= 0, tie == m * 5^-k for k < 0. Both sides stay
// below 2^64 because tie < 10^16 and 5^22 is the largest power of five below it.
bool IsExactly(double x, std::uint64_t tie, int k)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = int(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t(1) << 52;
        e = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e != k || k > 1 || k < -22)
        return false;
    std::uint64_t power = 1;
    for (int i = 0; i < (k < 0 ? -k : k); ++i)
        power *= 5;
    if (k >= 0)
        return m == tie * power;
    return tie % power == 0 && tie / power == m;
}

// The first 15 significant digits of the exact value of x > 0, rounded half up.
TDecimal RoundTo15(double x)
{
    std::array<char, 32> buffer;
    // 17 digits, correctly rounded: enough to decide the 15th digit except when the
    // 16th and 17th read "50", where the exact value may sit on, above or below the tie.
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::scientific, 16);
    const TDecimal d17 = ParseScientific(buffer.data(), r.ptr);
    TDecimal d15{d17.Digits / 100, d17.Exponent};
    const std::uint64_t tail = d17.Digits % 100;
    bool up = tail > 50;
    if (tail == 50) {
        if (IsExactly(x, d15.Digits * 10 + 5, d17.Exponent - 15)) {
            up = true;
        } else {
            // Not a tie, so rounding to nearest, whatever its tie rule, is the answer.
            r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::scientific, 14);
            d15 = ParseScientific(buffer.data(), r.ptr);
        }
    }
    if (up && ++d15.Digits == 1'000'000'000'000'000) {
        d15.Digits = 100'000'000'000'000;
        ++d15.Exponent;
    }
    return d15;
}

} // namespace

EConvertError::EConvertError(std::u16string_view text)
{
    FMessage.reserve(text.size() + notValid.size() + 1);
    FMessage += u'\'';
    FMessage += text;
    FMessage += notValid;
    FUtf8Message = ToUtf8(FMessage);
}

double StrToFloat(std::u16string_view text, const TFormatSettings& settings)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == u' ')
        ++i;

    if (n - i <= 4) {
        const std::u16string_view word = text.substr(i);
        if (EqualsNoCase(word, u"INF") || EqualsNoCase(word, u"+INF"))
            return std::numeric_limits<double>::infinity();
        if (EqualsNoCase(word, u"-INF"))
            return -std::numeric_limits<double>::infinity();
        if (EqualsNoCase(word, u"NAN"))
            return std::numeric_limits<double>::quiet_NaN();
    }

    // The significant digits go to an ASCII buffer as they are read, without the
    // zeros that lead; the value is then 0.<buffer> x 10^decimalExponent.
    std::array<char, 64> local;
    std::string heap;
    char* buffer = local.data();
    if (n + 24 > local.size()) {
        heap.resize(n + 24);
        buffer = heap.data();
    }
    std::size_t count = 0;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t digitsBegin = i;
    while (i < n && text[i] == u'0')
        ++i;
    for (; i < n && IsDigit(text[i]); ++i)
        buffer[count++] = char(text[i]);
    std::int64_t decimalExponent = std::int64_t(count);
    bool anyDigit = i != digitsBegin;
    if (i < n && text[i] == settings.DecimalSeparator) {
        const std::size_t fractionBegin = ++i;
        if (count == 0) {
            while (i < n && text[i] == u'0')
                ++i;
            decimalExponent = -std::int64_t(i - fractionBegin);
        }
        for (; i < n && IsDigit(text[i]); ++i)
            buffer[count++] = char(text[i]);
        anyDigit = anyDigit || i != fractionBegin;
    }
    if (!anyDigit)
        Fail(text);

    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i == n || !IsDigit(text[i]))
            Fail(text);
        std::int64_t exponent = 0;
        for (; i < n && IsDigit(text[i]); ++i) {
            if (exponent < exponentClamp)
                exponent = exponent * 10 + (text[i] - u'0');
        }
        decimalExponent += negativeExponent ? -exponent : exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        Fail(text);

    const double zero = negative ? -0.0 : 0.0;
    if (count == 0)
        return zero;
    if (decimalExponent > overflowExponent)
        Fail(text);
    if (decimalExponent < underflowExponent)
        return zero;

    // Exact fast path: a mantissa up to 2^53 and a power of ten below 10^23 are both
    // doubles, so one multiplication or division rounds once, correctly.
    const std::int64_t scale = decimalExponent - std::int64_t(count);
    std::uint64_t mantissa = 0;
    if (count <= 19) {
        for (std::size_t k = 0; k < count; ++k)
            mantissa = mantissa * 10 + std::uint64_t(buffer[k] - '0');
    }
    if (count <= 19 && mantissa <= (std::uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        const double m = double(mantissa);
        const double value = scale < 0 ? m / powersOfTen[-scale] : m * powersOfTen[scale];
        return negative ? -value : value;
    }

    // Otherwise "<digits>e<scale>" for from_chars, which rounds correctly however many
    // digits there are and ignores the C locale.
    char* end = buffer + count;
    *end++ = 'e';
    end = std::to_chars(end, buffer + n + 24, scale).ptr;
    double value = 0;
    const auto result = std::from_chars(buffer, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range both ways; the magnitude tells which.
        if (decimalExponent > 0)
            Fail(text);
        return zero;
    }
    if (result.ec != std::errc() || result.ptr != end)
        Fail(text);
    return negative ? -value : value;
}

std::u16string FloatToStr(double value, const TFormatSettings& settings)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    if (value == 0)
        return u"0";

    const TDecimal rounded = RoundTo15(std::fabs(value));
    std::array<char16_t, 15> digits;
    std::uint64_t rest = rounded.Digits;
    for (std::size_t k = digits.size(); k-- > 0; rest /= 10)
        digits[k] = char16_t(u'0' + rest % 10);
    std::size_t count = digits.size();
    while (digits[count - 1] == u'0')
        --count;
    const std::u16string_view significant(digits.data(), count);
    const int e = rounded.Exponent + 1; // value = 0.d1d2... x 10^e

    std::u16string out;
    out.reserve(24);
    if (value < 0)
        out += u'-';
    if (e > 15 || e < -3) {
        out += significant[0];
        if (count > 1) {
            out += settings.DecimalSeparator;
            out += significant.substr(1);
        }
        out += u'E';
        const int shown = e - 1;
        if (shown < 0)
            out += u'-';
        std::array<char, 8> exponent;
        const auto end
            = std::to_chars(exponent.data(), exponent.data() + exponent.size(), shown < 0 ? -shown : shown).ptr;
        for (const char* c = exponent.data(); c != end; ++c)
            out += char16_t(*c);
    } else if (e <= 0) {
        out += u'0';
        out += settings.DecimalSeparator;
        out.append(std::size_t(-e), u'0');
        out += significant;
    } else {
        const auto whole = std::size_t(e);
        if (count <= whole) {
            out += significant;
            out.append(whole - count, u'0');
        } else {
            out += significant.substr(0, whole);
            out += settings.DecimalSeparator;
            out += significant.substr(whole);
        }
    }
    return out;
}
