// The Cut Levels report's figures for n objects by 4 descriptors and 1 to 20 groups, as
// Facts > Cut Levels and tamix-batch levels compute them after the clustering: for every number
// of groups the cut, the groups there and the sums of squares of the values. The dendrogram is
// balanced (neighbours first, then pairs of pairs, ...), each merge at a height of its own, so
// every number of groups can be had. Every number of groups costs a sort of the heights and a
// pass over the values: the time grows as n log n, not as n squared.
#include <benchmark/benchmark.h>

#include <random>

#include "core/cluster/cut_levels.h"

namespace {

using namespace tamix;

constexpr int kDescriptors = 4;

struct Prepared {
    explicit Prepared(int n) {
        dendrogram.leafOrder.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) dendrogram.leafOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
        int level = 1;
        for (int stride = 1; stride < n; stride *= 2, ++level)
            for (int i = 0; i + stride < n; i += 2 * stride)
                dendrogram.merges.push_back(
                    {static_cast<std::int16_t>(i), static_cast<std::int16_t>(i + stride),
                     static_cast<float>(level) + static_cast<float>(i) / static_cast<float>(n)});
        auto m = HugeArray::matrix(kDescriptors, n);
        if (!m) return;
        working = std::move(*m);
        std::mt19937 gen(4242);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (int d = 0; d < kDescriptors; ++d)
            for (int o = 0; o < n; ++o) working.At(d, o) = static_cast<float>(o % 7) + noise(gen);
    }
    Dendrogram dendrogram;
    HugeArray working;
};

void BM_CutLevels(benchmark::State& state) {
    Prepared p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto levels = computeCutLevels(p.working, p.dendrogram, false, kDefaultMaxGroups);
        if (!levels) state.SkipWithError(levels.error().message().c_str());
        benchmark::DoNotOptimize(levels);
    }
}

BENCHMARK(BM_CutLevels)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
