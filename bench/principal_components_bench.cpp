// Principal components on working matrices of the sizes users open: the whole analysis, and the
// cross products alone (which dominate it).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/ordination/cross_products_fast.h"
#include "core/ordination/principal_components.h"

namespace {

// Descriptors with decreasing spread, so that the iteration settles in a typical number of steps.
tamix::HugeArray workingMatrix(int descriptors, int objects) {
    tamix::HugeArray x = *tamix::HugeArray::matrix(descriptors, objects);
    std::uint32_t state = 2024;
    for (int d = 0; d < descriptors; ++d) {
        const double spread = 10.0 / (1.0 + 0.3 * d);
        for (int o = 0; o < objects; ++o) {
            state = state * 1664525u + 1013904223u;
            x.At(d, o) = static_cast<float>(spread * (static_cast<double>(state >> 8) / (1u << 24) - 0.5));
        }
    }
    return x;
}

void BM_PrincipalComponents(benchmark::State& state) {
    const tamix::HugeArray x = workingMatrix(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        tamix::Ordination ord;
        auto r = tamix::computePrincipalComponents(x, ord, nullptr);
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(ord.scores[0].data());
    }
}

void BM_CrossProducts(benchmark::State& state) {
    const tamix::HugeArray x = workingMatrix(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        tamix::ProgressTracker tracker(nullptr);
        auto s = tamix::computeCrossProducts(x, tracker);
        benchmark::DoNotOptimize(s->diagonal.data());
    }
}

// The vector kernel on every processor the process may use.
void BM_CrossProductsFast(benchmark::State& state) {
    const tamix::HugeArray x = workingMatrix(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        tamix::ProgressTracker tracker(nullptr);
        auto s = tamix::computeCrossProductsFast(x, tracker);
        benchmark::DoNotOptimize(s->diagonal.data());
    }
}

// Arguments: descriptors, objects. 1,000 descriptors of 10,000 objects is the size of the
// speed goal for the whole analysis.
BENCHMARK(BM_PrincipalComponents)
    ->Args({50, 1000})
    ->Args({200, 2000})
    ->Args({1000, 500})
    ->Args({1000, 10000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossProducts)->Args({50, 1000})->Args({200, 2000})->Args({1000, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossProductsFast)
    ->Args({50, 1000})
    ->Args({200, 2000})
    ->Args({1000, 500})
    ->Args({1000, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
