// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: any text through StrToFloat, every finite result through
// FloatToStr and back, each checked against slow oracles written apart from the
// library. A failed check aborts, which the fuzzer reports as a finding.
#include "NumberText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <system_error>

namespace {

// Prints code units in hex so that NULs, control characters and lone surrogates in the text stay
// visible. It does not return, which lets callers go on as if the checked condition held.
[[noreturn]] void Finding(const char* what, const std::u16string& text)
{
    std::fprintf(stderr, "FINDING: %s; text as UTF-16 code units:", what);
    for (char16_t c : text)
        std::fprintf(stderr, " %04X", unsigned(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// Code after a Check may rely on its condition: CheckAgainstGrammar dereferences result right
// after checking has_value(), which is valid only because a failure ends the process.
void Check(bool ok, const char* what, const std::u16string& text)
{
    if (!ok)
        Finding(what, text);
}

// UTF-16 to UTF-8 by table of ranges; lone surrogates become U+FFFD.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t c = text[i++];
        const bool high = c >= 0xD800 && c < 0xDC00;
        const bool low = c >= 0xDC00 && c < 0xE000;
        // Joins a pair and consumes its second unit: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. A high surrogate at the end or before any other unit consumes only
        // itself, so the next unit is still decoded on its own.
        if (high && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00u);
        else if (high || low)
            c = 0xFFFD;
        if (c <= 0x7F) {
            out.push_back(char(c));
        } else if (c <= 0x7FF) {
            out.push_back(char(0xC0 + (c >> 6)));
            out.push_back(char(0x80 + (c & 0x3F)));
        } else if (c <= 0xFFFF) {
            out.push_back(char(0xE0 + (c >> 12)));
            out.push_back(char(0x80 + ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 + (c & 0x3F)));
        } else {
            // Six bits go into each trailing byte and the rest into the lead: U+1F600 becomes F0
            // 9F 98 80.
            out.push_back(char(0xF0 + (c >> 18)));
            out.push_back(char(0x80 + ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 + ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 + (c & 0x3F)));
        }
    }
    return out;
}

// Copies each char by value, so it is correct only for ASCII. The \x01 placeholder used by Layout
// passes through unchanged.
std::u16string Widen(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

// x rounded to 15 significant digits half up, from its exact decimal expansion
// (no double has more than 767 significant digits): the digits, trailing zeros
// dropped, and the exponent of the first one.
struct Rounded {
    std::string digits;
    int exponent;
};

// Needs a finite x, since infinity and NaN print without digits or an exponent. The sign is
// dropped here; callers pass it on separately as negative.
Rounded RoundExactly(double x)
{
    static char buffer[1024];
    // 780 places after the point cover every digit a double can have, so to_chars does no rounding
    // of its own. It also pads with zeros, so digits[15] below exists even for 3.5.
    const auto end
        = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific, 780).ptr;
    const std::string text(buffer, end);
    const auto e = text.find('e');
    // The text has the form d.ddd...e+NN; this joins the digits around the point.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    int exponent = std::stoi(text.substr(e + 1));
    // With an exact expansion the 16th digit alone decides half up: 123456789012344.5 has a 5
    // there and becomes 123456789012345. Digits after it cannot change the choice.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int k = 14;
        while (k >= 0 && digits[std::size_t(k)] == '9')
            digits[std::size_t(k--)] = '0';
        // All fifteen digits were nines and are now zeros. 999999999999999.5 turns into a 1 and
        // fourteen zeros, with the exponent going from 14 to 15, and is trimmed to "1" below.
        if (k < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[std::size_t(k)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return {digits, exponent};
}

// The rounded value as a double, or nothing when the rounding went past the largest
// double (1.79769313486232E308 for anything from 1.797693134862315E308 up).
std::optional<double> ReadBack(const Rounded& r, bool negative)
{
    // Writes the digits as an integer and moves the exponent to match: digits "35" with exponent 0
    // become 35e-1, which is 3.5.
    const std::string text
        = (negative ? "-" : "") + r.digits + "e" + std::to_string(r.exponent - int(r.digits.size()) + 1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only overflow is an expected outcome. Any other failure, underflow included, means the
    // oracle itself is broken and ends in the abort below.
    if (result.ec == std::errc::result_out_of_range && r.exponent > 0)
        return std::nullopt;
    if (result.ec != std::errc())
        std::abort();
    return value;
}

// How the value should look: scientific outside 1E-4 .. 999999999999999.
std::u16string Layout(const Rounded& r, bool negative, char16_t separator)
{
    std::string out = negative ? "-" : "";
    const int e = r.exponent; // the first digit stands for 10^e
    const std::string& d = r.digits;
    if (e >= 15 || e < -4) {
        out += d.substr(0, 1);
        // A single digit gets no separator, so 10^15 is laid out as 1E15.
        if (d.size() > 1)
            out += "\x01" + d.substr(1);
        out += "E" + std::to_string(e);
    } else if (e < 0) {
        // For digits 12345 and e = -4 this writes three zeros after the separator: 0.00012345.
        out += "0\x01" + std::string(std::size_t(-e - 1), '0') + d;
    } else {
        // The whole part has e + 1 digits, and resize restores zeros that were trimmed: digits "1"
        // with e = 2 become "100".
        std::string whole = d.substr(0, std::min(d.size(), std::size_t(e + 1)));
        whole.resize(std::size_t(e + 1), '0');
        out += whole;
        if (d.size() > std::size_t(e + 1))
            out += "\x01" + d.substr(std::size_t(e + 1));
    }
    std::u16string wide = Widen(out);
    // The separator may lie outside ASCII, as U+066B does, so it can only replace its placeholder
    // once the text is wide.
    for (char16_t& c : wide) {
        if (c == 1)
            c = separator;
    }
    return wide;
}

// For short ASCII texts: what the grammar accepts, with the separator written as \x01.
const std::regex& NumberPattern()
{
    // Only spaces may surround the number, and an exponent needs at least one digit. Both digit
    // groups may be empty here; CheckAgainstGrammar rejects that case itself.
    static const std::regex pattern("^ *([+-]?)([0-9]*)(?:\x01([0-9]*))?(?:[eE]([+-]?[0-9]+))? *$");
    return pattern;
}

const std::regex& WordPattern()
{
    // Unlike numbers, words allow no trailing spaces, and NAN takes no sign.
    static const std::regex pattern("^ *([+-]?[iI][nN][fF]|[nN][aA][nN])$");
    return pattern;
}

// The decimal exponent N with value = 0.ddd x 10^N, or nothing for zero.
std::optional<long long> Magnitude(const std::string& whole, const std::string& fraction, const std::string& exponent)
{
    long long n = 0;
    const auto firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string::npos) {
        // Leading zeros do not count: "007" gives 1, since 7 is 0.7 x 10^1.
        n = (long long)(whole.size() - firstWhole);
    } else {
        const auto firstFraction = fraction.find_first_not_of('0');
        if (firstFraction == std::string::npos)
            return std::nullopt;
        // "0.005" gives -2, since it is 0.5 x 10^-2.
        n = -(long long)firstFraction;
    }
    long long e = 0;
    // The cap keeps a long run of exponent digits from overflowing long long. It stays far beyond
    // what the digits of a 64-character text could offset.
    for (char c : exponent) {
        if (c >= '0' && c <= '9')
            e = std::min(e * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return n + (exponent.starts_with('-') ? -e : e);
}

void CheckAgainstGrammar(const std::u16string& text, char16_t separator, std::optional<double> result)
{
    std::string ascii;
    for (char16_t c : text) {
        // The separator is tested first so that a non-ASCII one is still accepted. A real U+0001
        // in the text ends the check, because it would look like the placeholder.
        if (c == separator)
            ascii += '\x01';
        else if (c >= 0x80 || c == 1)
            return;
        else
            ascii += char(c);
    }
    // Bounds the cost of regex matching. Longer texts still get the message and round-trip checks
    // of the caller.
    if (ascii.size() > 64)
        return;

    std::smatch m;
    if (std::regex_match(ascii, WordPattern())) {
        // The pattern already matched, so a letter A can only come from NAN.
        const bool nan = ascii.find_first_of("aA") != std::string::npos;
        const bool minus = ascii.find('-') != std::string::npos;
        Check(result.has_value() && (nan ? std::isnan(*result) : std::isinf(*result) && std::signbit(*result) == minus),
            "INF/NAN mishandled", text);
        return;
    }
    if (!std::regex_match(ascii, m, NumberPattern()) || (m[2].length() == 0 && m[3].length() == 0)) {
        Check(!result.has_value(), "accepted outside the grammar", text);
        return;
    }
    const std::string sign = m[1], whole = m[2], fraction = m[3], exponent = m[4];
    const auto magnitude = Magnitude(whole, fraction, exponent);
    // Rewrites the text into what from_chars reads: a "." as separator, no leading plus or spaces,
    // and a digit before the point. With "," as separator, "+,5" becomes "0.5e0".
    const std::string plain = (sign == "-" ? "-" : "") + (whole.empty() ? "0" : whole) + "." + fraction + "e"
        + (exponent.empty() ? "0" : exponent);
    double expected = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    // from_chars reports overflow and underflow with the same code, so the magnitude tells them
    // apart: 1E309 gives 310 and must be rejected, 1E-400 gives -399 and must read as zero with
    // its sign kept.
    if (r.ec == std::errc::result_out_of_range) {
        if (magnitude && *magnitude > 0) {
            Check(!result.has_value(), "overflow accepted", text);
        } else {
            Check(result.has_value() && *result == 0 && std::signbit(*result) == (sign == "-"),
                "underflow not a signed zero", text);
        }
        return;
    }
    Check(r.ec == std::errc() && r.ptr == plain.data() + plain.size(), "oracle could not read", text);
    Check(result.has_value(), "grammatical text rejected", text);
    // Comparing bits also tells -0 from 0, which == would not.
    Check(std::bit_cast<std::uint64_t>(*result) == std::bit_cast<std::uint64_t>(expected), "wrong value", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // First byte: bits 0-1 pick the separator, bit 2 reads the rest as UTF-16 pairs
    // instead of one byte per code unit (the latter finds number-like texts sooner).
    static const char16_t separators[] = {u'.', u',', u'\u066B', u'.'};
    const TFormatSettings settings{separators[data[0] & 3]};
    std::u16string text;
    if (data[0] & 4) {
        // Pairs are little-endian, so 31 00 is "1"; an odd last byte is dropped.
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    } else {
        for (std::size_t i = 1; i < size; ++i)
            text.push_back(char16_t(data[i]));
    }

    // Stays empty when StrToFloat throws EConvertError, which is how the later checks recognise a
    // rejection.
    std::optional<double> result;
    try {
        result = StrToFloat(text, settings);
    } catch (const EConvertError& error) {
        Check(error.Message() == u"'" + text + u"' is not a valid floating point value", "Message() differs", text);
        // what() is a C string, so it ends at a NUL the text may hold.
        const std::string utf8 = "'" + Utf8(text) + "' is not a valid floating point value";
        Check(error.what() == utf8.substr(0, utf8.find('\0')), "what() differs", text);
    }
    // Runs for rejected texts too, so that a wrong rejection is found as well as a wrong value.
    CheckAgainstGrammar(text, settings.DecimalSeparator, result);

    if (result && std::isfinite(*result)) {
        const double x = *result;
        const std::u16string shown = FloatToStr(x, settings);
        std::optional<double> back;
        try {
            back = StrToFloat(shown, settings);
        } catch (const EConvertError&) {
        }
        // Negative zero is shown without its sign, so it must come back as positive zero.
        if (x == 0) {
            Check(shown == u"0", "zero not shown as 0", text);
            Check(back && *back == 0 && !std::signbit(*back), "zero does not read back as 0", text);
        } else {
            const Rounded rounded = RoundExactly(x);
            Check(shown == Layout(rounded, x < 0, settings.DecimalSeparator), "shown text differs", text);
            const std::optional<double> expected = ReadBack(rounded, x < 0);
            if (!expected) {
                Check(!back, "overflowing display text read back", text);
            } else {
                // The comparison is with the rounded value, not with x: 0.1 + 0.2 is shown as 0.3
                // and reads back as the double nearest 0.3, which differs from x.
                Check(back.has_value(), "shown text does not read back", text);
                Check(std::bit_cast<std::uint64_t>(*back) == std::bit_cast<std::uint64_t>(*expected),
                    "round trip differs", text);
            }
        }
    }
    return 0;
}
