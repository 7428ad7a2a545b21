// Reading a 5,000 x 1,000 CSV from memory, as spreadsheets and R write it (quoted labels in
// the first column, comma-separated values, LF line ends), beside the tokeniser alone.
#include <benchmark/benchmark.h>
#include <csv.h>

#include <cstdint>
#include <string>

#include "core/document/delimited_reader.h"
#include "core/output/number_format.h"

namespace {

// Values of seven significant digits between 0 and 1000, as in the table reader's benchmark.
const std::string& csvText() {
    static const std::string text = [] {
        constexpr int kRows = 5000;
        constexpr int kColumns = 1000;
        std::string s = "\"\"";
        for (int j = 0; j < kColumns; ++j) s += ",\"descriptor " + tamix::formatInt(j) + "\"";
        s += "\n";
        std::uint64_t state = 88172645463325252ull;
        for (int i = 0; i < kRows; ++i) {
            s += "\"object " + tamix::formatInt(i) + "\"";
            for (int j = 0; j < kColumns; ++j) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const float v = static_cast<float>(state % 100000000) / 100000.0f;
                s += ',';
                s += tamix::formatG(v, 7);
            }
            s += "\n";
        }
        return s;
    }();
    return text;
}

void BM_ReadDelimitedText(benchmark::State& state) {
    const std::string& text = csvText();
    for (auto _ : state) {
        auto t = tamix::readDelimitedText(text, tamix::DelimitedOptions{});
        if (!t) state.SkipWithError(t.error().message().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadDelimitedText)->Unit(benchmark::kMillisecond);

// libcsv over the whole text with callbacks that only count: the tokeniser's own ceiling.
void BM_LibcsvTokensOnly(benchmark::State& state) {
    const std::string& text = csvText();
    for (auto _ : state) {
        csv_parser p{};
        csv_init(&p, CSV_EMPTY_IS_NULL);
        std::size_t counts[2] = {0, 0};
        csv_parse(
            &p, text.data(), text.size(), [](void*, std::size_t, void* c) { ++static_cast<std::size_t*>(c)[0]; },
            [](int, void* c) { ++static_cast<std::size_t*>(c)[1]; }, counts);
        csv_fini(&p, nullptr, nullptr, nullptr);
        csv_free(&p);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LibcsvTokensOnly)->Unit(benchmark::kMillisecond);

}  // namespace
