// The whole strategy comparison as Facts > Compare Strategies and tamix-batch compare run it:
// one squared Euclidic resemblance matrix of n objects by 50 descriptors, then for all eight
// strategies the agglomeration, the replay that counts tied merges and the cophenetic
// correlation; and each of the three parts alone for one strategy. The targets are 2 s for
// 2,000 objects and 15 s for 10,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/cluster/agglomerate.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"

namespace {

using namespace tamix;

constexpr int kDescriptors = 50;

// Objects scattered around a few centres, as measured data tends to be.
struct Prepared {
    explicit Prepared(int rows) {
        if (!table.allocate(rows, kDescriptors)) return;
        std::mt19937 gen(4242);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        std::uniform_int_distribution<int> centre(0, 9);
        for (int r = 0; r < rows; ++r) {
            const int c = centre(gen);
            for (int k = 0; k < kDescriptors; ++k)
                table.values.At(r, k) = static_cast<float>((c * 7 + k) % 10) + noise(gen);
            table.rowLabels[r] = "R" + std::to_string(r);
        }
        for (int k = 0; k < kDescriptors; ++k) table.columnLabels[k] = "C" + std::to_string(k);
        settings.resemblance = Coefficient::SquaredEuclidic;
        selection = *makeFullSelection(table, settings);
    }
    DataTable table;
    Selection selection;
    OptionSettings settings;
};

void BM_CompareAllStrategies(benchmark::State& state) {
    Prepared p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OptionSettings settings = p.settings;
        auto fits = compareStrategies(p.selection, settings, nullptr);
        if (!fits) state.SkipWithError(fits.error().message().c_str());
        benchmark::DoNotOptimize(fits);
    }
}

// One strategy's three parts: 0 the agglomeration, 1 the tie replay, 2 the cophenetic pass.
void BM_ComparePart(benchmark::State& state) {
    Prepared p(static_cast<int>(state.range(0)));
    const auto method = static_cast<Strategy>(state.range(1));
    const auto part = state.range(2);
    OptionSettings settings = p.settings;
    Selection selection = p.selection;
    auto resemblance = computeResemblance(selection, settings, nullptr);
    const ResemblanceMatrix* matrix = &resemblance->matrix;
    Selection ordered = selection;
    auto tree = agglomerate(ResemblanceMatrix(*matrix), ordered, method, 0.7, nullptr);
    for (auto _ : state) {
        if (part == 0) {
            Selection s = selection;
            auto t = agglomerate(ResemblanceMatrix(*matrix), s, method, 0.7, nullptr);
            benchmark::DoNotOptimize(t);
        } else if (part == 1) {
            auto tied = countTiedMerges(*matrix, tree->merges, method, false, 0.7, nullptr);
            benchmark::DoNotOptimize(tied);
        } else {
            benchmark::DoNotOptimize(copheneticCorrelation(*matrix, *tree));
        }
    }
}

std::int64_t arg(Strategy s) { return static_cast<std::int64_t>(s); }

BENCHMARK(BM_CompareAllStrategies)->Arg(2000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ComparePart)
    ->ArgNames({"n", "method", "part"})
    ->ArgsProduct({{10000},
                   {arg(Strategy::Single), arg(Strategy::Average), arg(Strategy::Centroid), arg(Strategy::Ward)},
                   {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
