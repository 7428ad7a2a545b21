// The plain agglomeration scan on random distance matrices of 1,000 and 2,000 objects.
#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/cluster/agglomerate.h"
#include "core/document/data_table.h"

namespace {

using namespace tamix;

// Times the plain agglomeration for three strategies on seeded random distances. One set of
// objects is built before the loop, and each iteration copies its matrix and selection with the
// clock stopped, because the timed call takes the matrix by move.
struct Objects {
    explicit Objects(int n) {
        if (!table.allocate(n, 1)) return;
        for (int r = 0; r < n; ++r) table.rowLabels[r] = "R" + std::to_string(r);
        // The selection keeps the address of this object's own table, so the table must outlive
        // each copy of the selection made in the loop.
        selection.document = &table;
        selection.objectCount = n;
        selection.descriptorCount = 1;
        selection.objectIndex.resize(static_cast<std::size_t>(n));
        // Positions are 16-bit, so n can be at most 32,768; for 1,000 objects they run from 0 to
        // 999.
        std::iota(selection.objectIndex.begin(), selection.objectIndex.end(), std::int16_t{0});
        selection.descriptorIndex = {0};
        auto m = HugeArray::triangle(n);
        if (!m) return;
        // The fixed seed gives all strategies the same distances at a given size, which keeps
        // their times comparable.
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> value(0.0f, 100.0f);
        for (std::int64_t k = 0; k < m->count(); ++k) (*m)[k] = value(random);
        matrix = std::move(*m);
    }
    DataTable table;
    Selection selection;
    ResemblanceMatrix matrix;
};

void agglomerateReferenceBench(benchmark::State& state, Strategy method) {
    const Objects objects(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ResemblanceMatrix matrix = objects.matrix;
        Selection selection = objects.selection;
        state.ResumeTiming();
        auto result = agglomerateReference(std::move(matrix), selection, method, 0.7, nullptr);
        if (!result) state.SkipWithError(result.error().message().c_str());
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK_CAPTURE(agglomerateReferenceBench, single, Strategy::Single)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(agglomerateReferenceBench, average, Strategy::Average)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(agglomerateReferenceBench, ward, Strategy::Ward)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
