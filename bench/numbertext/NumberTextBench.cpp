// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Our conversions beside the standard library's on the same values; the closing
// table gives ours/std for each pair (the aim is 3x or less).
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Times conversion between double and text in both directions, plus the reading of very long digit
// runs, once with FloatToStr and StrToFloat and once with to_chars and from_chars. TRatioReporter
// collects the CPU times by benchmark name while the runs are printed, and main then divides the
// two sides. The names are the only link between the sides of a pair: they must be alike except
// for "/ours" and "/std", or the pair drops out of the table.
const TFormatSettings settings{u'.'};

// What a calculator shows: small integers, repeating fractions, big and tiny results.
const std::vector<double>& Values()
{
    // Some values sit on the edge of 15 digits: 123456789012344.5 is a tie at the 16th digit, and
    // 4.9e-324 is the smallest subnormal double.
    static const std::vector<double> values = {0, 1, 7, 42, 100, 12345, -3, 3.5, -7.25, 0.1 + 0.2, 1.0 / 3, 2.0 / 3,
        std::sqrt(2.0), 22.0 / 7, 123456789.125, 1e15 - 1, 1.23e17, 6.02214076e23, 1e300, 1.5e-7, 1e-300, 4.9e-324,
        123456789012344.5, 1000000000000005};
    return values;
}

std::string StdText(double x)
{
    // At 15 significant digits the longest result has 22 characters (sign, digit, point, 14
    // digits, e-324), so to_chars cannot run out of room and its error code is not looked at.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15).ptr;
    return {buffer, end};
}

void FormatOurs(benchmark::State& state)
{
    for (auto _ : state) {
        for (double x : Values())
            benchmark::DoNotOptimize(FloatToStr(x, settings));
    }
    // Counts single conversions: 1000 iterations over the 24 values are 24000 items.
    state.SetItemsProcessed(state.iterations() * std::int64_t(Values().size()));
}

void FormatStd(benchmark::State& state)
{
    for (auto _ : state) {
        for (double x : Values()) {
            // Into a string as well, so both sides pay for their result.
            benchmark::DoNotOptimize(StdText(x));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Values().size()));
}

void ReadOurs(benchmark::State& state)
{
    // The texts are made before the timed loop, so only the reading is measured.
    std::vector<std::u16string> texts;
    for (double x : Values())
        texts.push_back(FloatToStr(x, settings));
    for (auto _ : state) {
        for (const auto& text : texts)
            benchmark::DoNotOptimize(StrToFloat(text, settings));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}

void ReadStd(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (double x : Values())
        texts.push_back(StdText(x));
    for (auto _ : state) {
        for (const auto& text : texts) {
            double x = 0;
            std::from_chars(text.data(), text.data() + text.size(), x);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}

// A pasted run of digits: the time must grow linearly with its length.
std::string LongText(std::int64_t digits)
{
    // LongText(100) is "0.", a hundred threes and "e1", about 3.33; the exponent comes after the
    // digits, so a reader has to get past the whole run to find it.
    return "0." + std::string(std::size_t(digits), '3') + "e1";
}

void ReadLongOurs(benchmark::State& state)
{
    const std::string ascii = LongText(state.range(0));
    const std::u16string text(ascii.begin(), ascii.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToFloat(text, settings));
    // The fit requested by Complexity() at registration needs this length; it counts the digits,
    // not the few characters around them.
    state.SetComplexityN(state.range(0));
}

void ReadLongStd(benchmark::State& state)
{
    const std::string text = LongText(state.range(0));
    for (auto _ : state) {
        double x = 0;
        std::from_chars(text.data(), text.data() + text.size(), x);
        benchmark::DoNotOptimize(x);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(FormatOurs)->Name("format/ours");
BENCHMARK(FormatStd)->Name("format/std");
BENCHMARK(ReadOurs)->Name("read/ours");
BENCHMARK(ReadStd)->Name("read/std");
// Runs with 100, 1000, 10000 and 100000 digits; the length is appended to the name, as in
// "read_long/ours/1000".
BENCHMARK(ReadLongOurs)->Name("read_long/ours")->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);
BENCHMARK(ReadLongStd)->Name("read_long/std")->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);

// Prints as usual and keeps each run's CPU time per iteration for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // The fitted complexity rows are aggregates, not iteration runs, and stay out. With
            // repetitions the last run of a name replaces the earlier ones.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nours / std (CPU time; aim: 3.00 or less)\n");
    for (const auto& [name, ours] : reporter.Times) {
        // Searched for inside the name, not just at its end, because a length may follow:
        // "read_long/ours/1000" is paired with "read_long/std/1000".
        const auto at = name.find("/ours");
        if (at == std::string::npos)
            continue;
        std::string stdName = name;
        stdName.replace(at, 5, "/std");
        const auto counterpart = reporter.Times.find(stdName);
        // A command-line filter can leave out the std side, and a time of zero cannot be divided
        // by.
        if (counterpart == reporter.Times.end() || counterpart->second <= 0)
            continue;
        std::printf("  %-28s %6.2f\n", name.c_str(), ours / counterpart->second);
    }
    return 0;
}
