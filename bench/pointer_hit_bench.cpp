// What one pointer move costs in the largest windows: the hit tests of a scatter plot and a
// dendrogram of 32,767 objects, which look at every object or merge once (the status bar asks
// at each move of the mouse).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/cluster/dendrogram_hit.h"
#include "core/ordination/scatter_hit.h"

namespace tamix {
namespace {

constexpr int kObjects = 32767;

void scatterHit(benchmark::State& state) {
    std::mt19937 random(7);
    std::normal_distribution<float> score(0.0f, 1.0f);
    ScatterViewData view;
    view.selection.objectCount = kObjects;
    view.ordination = *allocateOrdination(2, kObjects);
    for (int k = 0; k < kObjects; ++k) {
        view.selection.labels.push_back("O" + std::to_string(k + 1));
        view.ordination.scores[0][k] = score(random);
        view.ordination.scores[1][k] = score(random);
    }
    findScoreRange(view.ordination, 0);
    findScoreRange(view.ordination, 1);
    const ScatterGeometry g = layoutScatter(DrawingFrame{0, 0, 1000, 1800}, view.ordination, kObjects);
    // The points only: the classic labels' widths are measured on the window's canvas.
    const ScatterScreen screen{&g, Layout::Classic, nullptr, nullptr, {}};
    double x = 0.0;
    for (auto _ : state) {
        x = x > 1800.0 ? 0.0 : x + 7.0;
        benchmark::DoNotOptimize(scatterObjectAt(view, screen, PointerAt{x, 500.0, 8.0, 8.0}));
    }
}
BENCHMARK(scatterHit)->Unit(benchmark::kMicrosecond);

void dendrogramHit(benchmark::State& state) {
    // Random merges of the clusters still there, each named by its smallest position.
    std::mt19937 random(11);
    Dendrogram tree;
    std::vector<std::int16_t> alive(kObjects);
    for (int k = 0; k < kObjects; ++k) alive[k] = static_cast<std::int16_t>(k);
    float height = 0.0f;
    while (alive.size() > 1) {
        std::uniform_int_distribution<std::size_t> pick(0, alive.size() - 1);
        std::size_t a = pick(random), b = pick(random);
        if (a == b) continue;
        if (alive[a] > alive[b]) std::swap(a, b);
        tree.merges.push_back(MergeStep{alive[a], alive[b], height += 1.0f});
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(b));
    }
    tree.leafOrder = *leafOrderOf(tree.merges, kObjects);
    DendrogramGeometry g;
    g.frame = DrawingFrame{0, 0, 1000, 1800};
    g.axisLeft = 200;
    g.axisRight = 1800;
    g.axisY = 950;
    g.leafTop = 10;
    g.leafStep = 940.0f / (kObjects + 1);
    g.axisMin = 1.0f;
    g.axisMax = height;
    g.axisScale = 1600.0f / height;
    g.treeRight = heightToX(g, height);
    double y = 10.0;
    for (auto _ : state) {
        y = y > 940.0 ? 10.0 : y + 3.0;
        benchmark::DoNotOptimize(dendrogramHitAt(tree, g, kObjects, PointerAt{900.0, y, 8.0, 8.0}));
    }
}
BENCHMARK(dendrogramHit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamix
