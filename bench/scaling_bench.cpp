// Cost of the cluster analysis and the ordination as the table grows: the resemblance matrix
// (squared Euclidic, 50 descriptors), the agglomeration per strategy from that matrix, the
// plain scan beside it where it is still bearable, and principal components (the whole
// ordination and its cross products alone). Run with --benchmark_filter to pick sizes;
// bench/run_scaling.sh times the whole tamix-batch process instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "core/cluster/agglomerate.h"
#include "core/cluster/agglomerate_fast.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"
#include "core/ordination/cross_products_fast.h"
#include "core/ordination/principal_components.h"

namespace {

constexpr int kDescriptors = 50;

// Objects scattered around a few centres, as measured data tends to be.
tamix::DataTable clusteredTable(int rows, int columns) {
    tamix::DataTable t;
    if (!t.allocate(rows, columns)) return t;
    std::mt19937 gen(4242);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_int_distribution<int> centre(0, 9);
    for (int r = 0; r < rows; ++r) {
        const int c = centre(gen);
        for (int k = 0; k < columns; ++k) t.values.At(r, k) = static_cast<float>((c * 7 + k) % 10) + noise(gen);
    }
    for (int r = 0; r < rows; ++r) t.rowLabels[r] = "R" + std::to_string(r);
    for (int k = 0; k < columns; ++k) t.columnLabels[k] = "C" + std::to_string(k);
    return t;
}

struct Prepared {
    tamix::DataTable table;
    tamix::Selection selection;
    tamix::OptionSettings settings;
};

Prepared prepare(int n) {
    Prepared p{clusteredTable(n, kDescriptors), {}, {}};
    p.settings.resemblance = tamix::Coefficient::SquaredEuclidic;
    p.selection = *tamix::makeFullSelection(p.table, p.settings);
    return p;
}

void BM_Resemblance(benchmark::State& state) {
    Prepared p = prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto r = tamix::computeResemblance(p.selection, p.settings, nullptr);
        benchmark::DoNotOptimize(r->matrix.data());
    }
}

// The resemblance when the previous one's triangle was given back pause milliseconds before
// (between the iterations of BM_Resemblance it is given back just before). Where the system
// under this one takes freed memory back after a moment (a virtual machine whose free pages
// are reported to its host), a fresh triangle's first touch then also waits for the host to
// provide every page anew: the difference between the two is that wait, which the program
// cannot avoid and the reading of a table cannot hide.
void BM_ResemblanceAfterPause(benchmark::State& state) {
    Prepared p = prepare(static_cast<int>(state.range(0)));
    const std::chrono::milliseconds pause(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(pause);
        state.ResumeTiming();
        auto r = tamix::computeResemblance(p.selection, p.settings, nullptr);
        benchmark::DoNotOptimize(r->matrix.data());
        state.PauseTiming();
        r->matrix.release();
        state.ResumeTiming();
    }
}

// The longest stretch between two points where the resemblance lets events run, and between
// the start and the first: what a user interface pumping there would wait at most. The fresh
// triangle's first touch (page faults, huge pages made up) falls into these stretches.
class PumpGaps : public tamix::Progress {
public:
    PumpGaps() { m_last = std::chrono::steady_clock::now(); }
    bool caption(const std::string&) override { return note(); }
    bool pump() override { return note(); }
    double longestMs() const { return m_longest; }

private:
    bool note() {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        return true;
    }
    std::chrono::steady_clock::time_point m_last;
    double m_longest = 0.0;
};

void BM_ResemblancePumpGap(benchmark::State& state) {
    Prepared p = prepare(static_cast<int>(state.range(0)));
    double longest = 0.0;
    for (auto _ : state) {
        PumpGaps gaps;
        auto r = tamix::computeResemblance(p.selection, p.settings, &gaps);
        benchmark::DoNotOptimize(r->matrix.data());
        longest = std::max(longest, gaps.longestMs());
    }
    state.counters["longest_gap_ms"] = longest;
}

void BM_ResemblancePlain(benchmark::State& state) {
    Prepared p = prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto r = tamix::computeResemblanceReference(p.selection, p.settings, nullptr);
        benchmark::DoNotOptimize(r->matrix.data());
    }
}

template <bool Plain>
void agglomeration(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto method = static_cast<tamix::Strategy>(state.range(1));
    Prepared p = prepare(n);
    tamix::Selection s = p.selection;
    const tamix::ResemblanceMatrix matrix = tamix::computeResemblance(s, p.settings, nullptr)->matrix;
    for (auto _ : state) {
        state.PauseTiming();
        tamix::ResemblanceMatrix copy = matrix;
        tamix::Selection sel = s;
        state.ResumeTiming();
        auto d = Plain ? tamix::agglomerateReference(std::move(copy), sel, method, 0.7, nullptr)
                       : tamix::agglomerateFast(std::move(copy), sel, method, 0.7, nullptr);
        benchmark::DoNotOptimize(d->merges.data());
    }
}
void BM_Agglomerate(benchmark::State& state) { agglomeration<false>(state); }

// One agglomeration of n objects with a given number of threads: how far sharing the steps
// pays on this machine.
void BM_AgglomerateThreads(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto method = static_cast<tamix::Strategy>(state.range(1));
    tamix::AgglomerationOptions options;
    options.parallel.threads = static_cast<int>(state.range(2));
    Prepared p = prepare(n);
    tamix::Selection s = p.selection;
    const tamix::ResemblanceMatrix matrix = tamix::computeResemblance(s, p.settings, nullptr)->matrix;
    for (auto _ : state) {
        state.PauseTiming();
        tamix::ResemblanceMatrix copy = matrix;
        tamix::Selection sel = s;
        state.ResumeTiming();
        auto d = tamix::agglomerateFast(std::move(copy), sel, method, 0.7, nullptr, options);
        benchmark::DoNotOptimize(d->merges.data());
    }
}
void BM_AgglomeratePlain(benchmark::State& state) { agglomeration<true>(state); }

void BM_CrossProducts(benchmark::State& state) {
    const int descriptors = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    tamix::HugeArray x = *tamix::HugeArray::matrix(descriptors, objects);
    std::mt19937 gen(99);
    std::normal_distribution<float> value(0.0f, 1.0f);
    for (std::int64_t e = 0; e < x.count(); ++e) x[e] = value(gen);
    for (auto _ : state) {
        tamix::ProgressTracker tracker(nullptr);
        auto s = tamix::computeCrossProductsFast(x, tracker);
        benchmark::DoNotOptimize(s->diagonal.data());
    }
}

// The whole ordination: cross products, both axes' iterations and the scores.
void BM_Ordination(benchmark::State& state) {
    const int descriptors = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    tamix::HugeArray x = *tamix::HugeArray::matrix(descriptors, objects);
    std::mt19937 gen(98);
    std::normal_distribution<float> value(0.0f, 1.0f);
    for (int d = 0; d < descriptors; ++d)
        for (int o = 0; o < objects; ++o) x.At(d, o) = value(gen) * 10.0f / (1.0f + 0.3f * static_cast<float>(d));
    for (auto _ : state) {
        tamix::Ordination ord;
        auto r = tamix::computePrincipalComponents(x, ord, nullptr);
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(ord.scores[0].data());
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 5000, 10000, 20000, 32767}) b->Arg(n);
}
void strategies(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 5000, 10000, 20000, 32767})
        for (const tamix::Strategy method : tamix::kAllStrategies) b->Args({n, static_cast<std::int64_t>(method)});
}
void plainStrategies(benchmark::internal::Benchmark* b) {
    for (const tamix::Strategy method : tamix::kAllStrategies) b->Args({1000, static_cast<std::int64_t>(method)});
}

}  // namespace

BENCHMARK(BM_Resemblance)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResemblanceAfterPause)->Args({32767, 3000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ResemblancePumpGap)->Arg(20000)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ResemblancePlain)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Agglomerate)->Apply(strategies)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AgglomerateThreads)
    ->ArgsProduct({{10000, 20000}, {static_cast<std::int64_t>(tamix::Strategy::Average)}, {1, 2, 4, 6, 8, 12, 15}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AgglomeratePlain)->Apply(plainStrategies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Ordination)->Args({50, 10000})->Args({1000, 10000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossProducts)
    ->Args({50, 1000})
    ->Args({200, 2000})
    ->Args({1000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
