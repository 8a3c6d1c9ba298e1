// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

const TFormatSettings point{u'.'};
const TFormatSettings comma{u','};

std::u16string U16(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

std::string Ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::u16string WithSeparator(std::string_view ascii, char16_t separator)
{
    std::u16string out = U16(ascii);
    for (char16_t& c : out) {
        if (c == u'.')
            c = separator;
    }
    return out;
}

std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// Expected texts are written with "."; every row also runs with "," in its place.
struct FormatCase {
    double value;
    const char* text;
};

const FormatCase formatCases[] = {
    {3.5, "3.5"}, {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {0.1 + 0.2, "0.3"}, {100, "100"},
    {120, "120"}, {-3.5, "-3.5"},
    // Around 10^15: the last fixed-form value and what rounds past it.
    {1e15 - 1, "999999999999999"}, {999999999999999.4, "999999999999999"}, {999999999999999.5, "1E15"},
    {999999999999999.9, "1E15"}, {1e15, "1E15"}, {-1e15, "-1E15"}, {1234567890123456, "1.23456789012346E15"},
    {123456789012345.6, "123456789012346"},
    // Around 10^16 and above.
    {9999999999999998, "1E16"}, {1e16, "1E16"}, {12345678901234567.0, "1.23456789012346E16"}, {1.23e17, "1.23E17"},
    {1e300, "1E300"}, {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    // Around 10^-3 and 10^-4.
    {1e-3, "0.001"}, {0.0009999999999999996, "0.001"}, {1e-4, "0.0001"}, {0.00012345, "0.00012345"},
    {0.00009999999999999995, "0.0001"}, {0.0000999999999999999, "9.99999999999999E-5"}, {1e-5, "1E-5"},
    {-1e-5, "-1E-5"}, {1.5e-7, "1.5E-7"}, {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    // Exact ties at the 16th digit round up, away from zero.
    {1000000000000005, "1.00000000000001E15"}, {123456789012344.5, "123456789012345"},
    {-123456789012344.5, "-123456789012345"},
    // ... and at 10^16, where the tie is the 17th digit of an even integer.
    {10000000000000050, "1.00000000000001E16"}, {-12345678901234450, "-1.23456789012345E16"},
    // The 16th and 17th digits read "50" but the exact value is not the tie.
    {505760524428.4585, "505760524428.458"},         // exactly ...428.45849609375
    {0.0008691118976868065, "0.000869111897686807"}, // exactly ...6868065018...
};

TEST(FloatToStr, GeneralFormatWithEitherSeparator)
{
    for (const auto& c : formatCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value, point), U16(c.text));
        EXPECT_EQ(FloatToStr(c.value, comma), WithSeparator(c.text, u','));
    }
}

TEST(FloatToStr, ZeroInfinityAndNaN)
{
    EXPECT_EQ(FloatToStr(0.0, point), u"0");
    EXPECT_EQ(FloatToStr(-0.0, point), u"0");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity(), comma), u"INF");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity(), comma), u"-INF");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), comma), u"NAN");
}

TEST(FloatToStr, CommaTextReadsBack)
{
    EXPECT_EQ(FloatToStr(3.5, comma), u"3,5");
    EXPECT_EQ(StrToFloat(FloatToStr(3.5, comma), comma), 3.5);
}

// Any decimal of 15 significant digits in the normal range survives a trip through
// a double: the shown text has the same digits and reads back to the same double.
TEST(FloatToStr, FifteenDigitDecimalsRoundTrip)
{
    std::mt19937_64 random(20240607);
    std::uniform_int_distribution<std::uint64_t> mantissa(100'000'000'000'000, 999'999'999'999'999);
    std::uniform_int_distribution<int> exponent(-290, 290);
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(mantissa(random));
        const std::string text = digits + "e" + std::to_string(exponent(random));
        const double x = StrToFloat(U16(text), point);
        const std::u16string shown = FloatToStr(x, comma);

        std::string shownDigits;
        for (char16_t c : shown) {
            if (c == u'E')
                break;
            if (c >= u'0' && c <= u'9')
                shownDigits += char(c);
        }
        shownDigits.erase(0, shownDigits.find_first_not_of('0'));
        shownDigits.erase(shownDigits.find_last_not_of('0') + 1);
        digits.erase(digits.find_last_not_of('0') + 1);
        ASSERT_EQ(shownDigits, digits) << text << " shown as " << Ascii(shown);
        ASSERT_EQ(Bits(StrToFloat(shown, comma)), Bits(x)) << text << " shown as " << Ascii(shown);
    }
}

struct ReadCase {
    const char* text;
    double value;
};

const double inf = std::numeric_limits<double>::infinity();

const ReadCase accepted[] = {
    {"1", 1},
    {"  1", 1},
    {"1  ", 1},
    {"  +1.5  ", 1.5},
    {"-2", -2},
    {"1.", 1},
    {".5", 0.5},
    {"-.5", -0.5},
    {"007.250", 7.25},
    {"1e5", 1e5},
    {"1E+5", 1e5},
    {"1.5e-3", 1.5e-3},
    {"-0", -0.0},
    {"0.000", 0},
    {"0.1", 0.1},
    {"1E0000000000000000000005", 1e5},
    {"0E99999999999999", 0},
    {"-0e-99999999999999999999", -0.0},
    {"1E-400", 0},
    {"-1E-400", -0.0},
    {"1E-99999999999999999999", 0},
    {"4.9e-324", std::numeric_limits<double>::denorm_min()},
    {"2.2250738585072011e-308", 2.2250738585072011e-308},
    // Half the least subnormal is 2.4703282292062327208...e-324.
    {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
    {"-2.4703282292062328e-324", -std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062327e-324", 0},
    // The largest double plus half an ulp is 1.7976931348623158079372...e308.
    {"1.7976931348623158079e308", std::numeric_limits<double>::max()},
    {"0.000000000000000000000000000001e338", 1e308},
    // 2^53 + 1 is halfway between two doubles: ties go to even, anything above goes up.
    {"9007199254740993", 9007199254740992.0},
    {"9007199254740993.000000000000000000000000000001", 9007199254740994.0},
    {"9007199254740995", 9007199254740996.0},
    // Digits past 2^53 with a fraction: the digits as one double, then a power of
    // ten, would round twice. 9007199254740992 is 2^53 itself.
    {"90071992547409.92", 90071992547409.921875},
    {"90071992547409.93", 90071992547409.9375},
    {"90071992547409.97", 90071992547409.96875},
    {"99999999999999.99", 99999999999999.984375},
    {"900719925474099.5", 900719925474099.5},
    {"123456789012345.67", 123456789012345.671875},
    {"9007199254740994.5", 9007199254740994.0},
    {"inf", inf},
    {"  +Inf", inf},
    {"-iNF", -inf},
};

TEST(StrToFloat, AcceptedTexts)
{
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Bits(StrToFloat(U16(c.text), point)), Bits(c.value));
        EXPECT_EQ(Bits(StrToFloat(WithSeparator(c.text, u','), comma)), Bits(c.value));
    }
    EXPECT_TRUE(std::isnan(StrToFloat(u"NAN", point)));
    EXPECT_TRUE(std::isnan(StrToFloat(u"  nan", point)));
}

TEST(StrToFloat, LongDigitStrings)
{
    // 400 digits.
    EXPECT_EQ(StrToFloat(U16("0." + std::string(400, '3')), point), 1.0 / 3);
    EXPECT_EQ(StrToFloat(U16(std::string(400, '9') + "e-400"), point), 1.0);
    // Five thousand zeros between the tie and the digit that breaks it.
    EXPECT_EQ(StrToFloat(U16("9007199254740993." + std::string(5000, '0') + "1"), point), 9007199254740994.0);
    EXPECT_EQ(StrToFloat(U16("1" + std::string(5000, '0') + "e-5000"), point), 1.0);
    EXPECT_EQ(StrToFloat(U16("0." + std::string(5000, '0') + "1e5001"), point), 1.0);
}

const char* const rejected[] = {
    "",
    " ",
    ".",
    "+",
    "-",
    "E5",
    "e5",
    ".e5",
    "1e",
    "1e+",
    "1E-",
    "1e ",
    "1E- ",
    "1e 5",
    "1e5.5",
    "\t1",
    "1\t",
    "- 1",
    "++1",
    "1..5",
    "1.5.",
    "1 000",
    "1,5",
    "0x10",
    "1f",
    "INF ",
    "-NAN",
    "+NAN",
    "Infinity",
    "IN",
    "Error",
    "Error5",
    "1E309",
    "-1E309",
    "1E99999999999999999999",
    "1.797693134862315808e308",
    "0.1e310",
};

TEST(StrToFloat, RejectedTexts)
{
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToFloat(U16(text), point), EConvertError);
    }
    // Only the settings' separator is a decimal point.
    EXPECT_THROW(StrToFloat(u"1.5", comma), EConvertError);
    // Digits outside ASCII: Arabic-Indic one, fullwidth one.
    EXPECT_THROW(StrToFloat(u"\u0661", point), EConvertError);
    EXPECT_THROW(StrToFloat(u"\uFF11", point), EConvertError);
    EXPECT_THROW(StrToFloat(u"1" + std::u16string(1, u'\0'), point), EConvertError);
}

TEST(EConvertError, MessageHoldsTheWholeText)
{
    const struct {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"", "''"},
        {u"  1,5 ", "'  1,5 '"},
        {u"Ошибка", "'\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0'"},
        {u"\U0001F600", "'\xF0\x9F\x98\x80'"},
        // The last pair: both halves at the top of their ranges.
        {u"\U0010FFFF", "'\xF4\x8F\xBF\xBF'"},
        // The last character of each UTF-8 length and the first of the next.
        {u"\u007F\u0080\u07FF\u0800\uFFFF", "'\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF'"},
        // An unpaired surrogate stays in Message() but is replaced in what().
        {std::u16string(u"a") + char16_t(0xD800) + u"b",
            "'a\xEF\xBF\xBD"
            "b'"},
        {std::u16string(1, char16_t(0xDC00)), "'\xEF\xBF\xBD'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        try {
            StrToFloat(c.text, point);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), u"'" + c.text + u"' is not a valid floating point value");
            EXPECT_EQ(std::string(error.what()), c.utf8 + " is not a valid floating point value");
        }
    }
}

// The C library's locale must not leak in; a decimal comma is what would show it.
TEST(NumberText, IgnoresTheCLocale)
{
    const char* found = nullptr;
    // glibc names, then Windows C runtime names.
    for (const char* name :
        {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8", "Russian_Russia.1251", "ru-RU"}) {
        if ((found = std::setlocale(LC_ALL, name)))
            break;
    }
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma is available";
    if (std::string(std::localeconv()->decimal_point) != ",") {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << found << " has no decimal comma here";
    }
    const std::string longThird = "0." + std::string(40, '3');
    const double read = StrToFloat(u"1234.5", point);
    const double readLong = StrToFloat(U16(longThird), point);
    const double readTie = StrToFloat(u"9007199254740993.0001", point);
    bool commaRejected = false;
    try {
        StrToFloat(u"1234,5", point);
    } catch (const EConvertError&) {
        commaRejected = true;
    }
    const std::u16string shown = FloatToStr(1234.5, point);
    const std::u16string shownTie = FloatToStr(123456789012344.5, point);
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(read, 1234.5);
    EXPECT_EQ(readLong, 1.0 / 3);
    EXPECT_EQ(readTie, 9007199254740994.0);
    EXPECT_TRUE(commaRejected);
    EXPECT_EQ(shown, u"1234.5");
    EXPECT_EQ(shownTie, u"123456789012345");
}

} // namespace
