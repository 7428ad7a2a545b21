// Principal components on working matrices of the sizes users open: the whole analysis, and the
// cross products alone (which dominate it).
#include <benchmark/benchmark.h>

#include <cstdint>

#include <vector>

#include "core/ordination/cross_products_fast.h"
#include "core/ordination/principal_axes_fast.h"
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

// One product over the stored triangle of the cross products, as the axes of more than 4,096
// descriptors make it in every iteration. Arguments: descriptors, threads (0: every processor
// the process may use), tile rows.
void BM_PackedProducts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tamix::HugeArray x = workingMatrix(n, 20);
    tamix::ProgressTracker tracker(nullptr);
    const auto s = tamix::computeCrossProductsFast(x, tracker);
    std::vector<double> v(static_cast<std::size_t>(n), 0.5), w(static_cast<std::size_t>(n));
    const tamix::ParallelOptions options{static_cast<int>(state.range(1))};
    for (auto _ : state) {
        tamix::packedProducts(*s, v.data(), w.data(), static_cast<int>(state.range(2)), options);
        benchmark::DoNotOptimize(w.data());
    }
    state.SetBytesProcessed(state.iterations() * s->offDiagonal.count() * 4);
}

// The axes alone, from cross products made once. Arguments: descriptors, objects.
void BM_Axes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int p = static_cast<int>(state.range(1));
    const tamix::HugeArray x = workingMatrix(n, p);
    tamix::ProgressTracker tracker(nullptr);
    const auto s = tamix::computeCrossProductsFast(x, tracker);
    for (auto _ : state) {
        state.PauseTiming();
        tamix::CrossProductMatrix copy = *s;
        tamix::Ordination ord = *tamix::allocateOrdination(n, p);
        state.ResumeTiming();
        auto r = tamix::computeAxesFast(copy, x, ord, tracker);
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(ord.scores[0].data());
    }
}

// Arguments: descriptors, objects. 1,000 descriptors of 10,000 objects is the size of the
// speed goal for the whole analysis; 20,000 descriptors of 150 objects is a wide table (a few
// samples, many genes), whose axes run over the triangle.
BENCHMARK(BM_PrincipalComponents)
    ->Args({50, 1000})
    ->Args({200, 2000})
    ->Args({1000, 500})
    ->Args({1000, 10000})
    ->Args({5000, 1000})
    ->Args({20000, 150})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Axes)->Args({1000, 200})->Args({4000, 200})->Args({20000, 150})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedProducts)
    ->Args({20000, 1, 128})
    ->Args({20000, 0, 64})
    ->Args({20000, 0, 128})
    ->Args({20000, 0, 256})
    ->Args({20000, 0, 512})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossProducts)->Args({50, 1000})->Args({200, 2000})->Args({1000, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossProductsFast)
    ->Args({50, 1000})
    ->Args({200, 2000})
    ->Args({1000, 500})
    ->Args({1000, 10000})
    ->Args({20000, 150})
    ->Unit(benchmark::kMillisecond);

}  // namespace
