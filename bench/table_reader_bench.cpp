// Reading a 5,000 x 1,000 table (the layout the program writes) from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "core/document/table_reader.h"
#include "core/output/number_format.h"

namespace {

// Values of seven significant digits between 0 and 1000, as a saved table holds them.
const std::string& tableText() {
    // Built on the first call and kept for the whole process, so every benchmark here parses
    // identical bytes.
    static const std::string text = [] {
        constexpr int kRows = 5000;
        constexpr int kColumns = 1000;
        // The counts and a blank line come first; the tab after them leaves the corner above the
        // row labels empty, so the column labels start one field in.
        std::string s = tamix::formatInt(kRows) + "\t" + tamix::formatInt(kColumns) + "\r\n\r\n\t";
        for (int j = 0; j < kColumns; ++j) s += "descriptor " + tamix::formatInt(j) + "\t";
        s += "\r\n";
        // The fixed seed gives the same table in every run. It must not be zero, since the shifts
        // and XORs below would then yield zero forever.
        std::uint64_t state = 88172645463325252ull;
        for (int i = 0; i < kRows; ++i) {
            s += "object " + tamix::formatInt(i) + "\t";
            for (int j = 0; j < kColumns; ++j) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                // The remainder keeps eight decimal digits and the division puts the point after
                // the third: 12345678 becomes 123.45678, written as 123.4568.
                const float v = static_cast<float>(state % 100000000) / 100000.0f;
                s += tamix::formatG(v, 7);
                s += '\t';
            }
            s += "\r\n";
        }
        return s;
    }();
    return text;
}

void BM_ReadTableText(benchmark::State& state) {
    // Fetched before the loop, so building the text is not timed.
    const std::string& text = tableText();
    for (auto _ : state) {
        auto t = tamix::readTableText(text, '\t');
        if (!t) state.SkipWithError(t.error().message().c_str());
        benchmark::DoNotOptimize(t);
    }
    // Iterations times the text's size lets the library report bytes per second, comparable across
    // the three readers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadTableText)->Unit(benchmark::kMillisecond);

// The rows in order on one thread, against which the reading in parts above is measured.
void BM_ReadTableTextInOrder(benchmark::State& state) {
    const std::string& text = tableText();
    for (auto _ : state) {
        auto t = tamix::readTableText(text, '\t', tamix::ParallelOptions{1});
        if (!t) state.SkipWithError(t.error().message().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadTableTextInOrder)->Unit(benchmark::kMillisecond);

// Through the stream interface, which first copies the stream into memory.
void BM_ReadTableStream(benchmark::State& state) {
    const std::string& text = tableText();
    for (auto _ : state) {
        // Reading uses up the stream, so each iteration needs a new one; the pause keeps copying
        // the text into it out of the time.
        state.PauseTiming();
        std::istringstream in(text);
        state.ResumeTiming();
        auto t = tamix::readTable(in, '\t');
        if (!t) state.SkipWithError(t.error().message().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadTableStream)->Unit(benchmark::kMillisecond);

}  // namespace
