// Baseline of the resemblance computation: n objects by 50 descriptors, row analysis.
#include <benchmark/benchmark.h>

#include <random>

#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"

namespace {

// Times the resemblance computation for three coefficients over a seeded random table. Thin
// wrappers pass their coefficient to one shared runner, which prepares table, settings and
// selection once, so only the computation repeats under the clock.
constexpr int kDescriptors = 50;

tamix::DataTable randomTable(int rows, int columns) {
    tamix::DataTable t;
    if (!t.allocate(rows, columns)) return t;
    // A fixed seed and a fixed fill order, row by row, give each coefficient the same values at
    // the same size.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> value(0.0f, 10.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) t.values.At(r, c) = value(gen);
    return t;
}

void runResemblance(benchmark::State& state, tamix::Coefficient id) {
    const int n = static_cast<int>(state.range(0));
    const tamix::DataTable table = randomTable(n, kDescriptors);
    tamix::OptionSettings settings;
    settings.resemblance = id;
    auto selection = tamix::makeFullSelection(table, settings);
    if (!selection) {
        state.SkipWithError(selection.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        // The selection was made from these same settings, so the coefficient has to be set before
        // both calls.
        auto r = tamix::computeResemblance(*selection, settings, nullptr);
        if (!r) {
            state.SkipWithError(r.error().message().c_str());
            // SkipWithError does not leave the loop by itself; returning also keeps the failed
            // result from being dereferenced below.
            return;
        }
        benchmark::DoNotOptimize(r->matrix.data());
    }
    // Each iteration covers n(n-1)/2 pairs, 499,500 for 1,000 objects; the flag multiplies that by
    // the iterations and divides by the time.
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(n) * (n - 1) / 2,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ResemblanceSquaredEuclidic(benchmark::State& state) {
    runResemblance(state, tamix::Coefficient::SquaredEuclidic);
}
void BM_ResemblanceCorrelation(benchmark::State& state) { runResemblance(state, tamix::Coefficient::Correlation); }
void BM_ResemblancePercentageSimilarity(benchmark::State& state) {
    runResemblance(state, tamix::Coefficient::PercentageSimilarity);
}

}  // namespace

BENCHMARK(BM_ResemblanceSquaredEuclidic)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResemblanceCorrelation)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResemblancePercentageSimilarity)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
