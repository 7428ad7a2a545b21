#pragma once
// Running the pairs of a triangle (every i < k of n items) on several threads while the caller
// sees the progress it would see from the plain loop: "<prefix> %d%%" for each outer position
// i = 0 .. n-2 with the integer part of 100 i / n, the same distinct captions in the same order,
// and pump points spread over the work. Only the calling thread ever talks to the tracker, so a
// user interface that pumps events from it stays single-threaded.
#include <cstdint>
#include <functional>
#include <string>

#include "output/progress.h"

namespace tamix {

// Which instruction set the vector kernels use. Baseline is the SSE2 every x86-64 processor
// has; Avx2 is taken only where the processor reports it.
enum class SimdLevel { Baseline, Avx2 };

// The best level this processor runs.
SimdLevel bestSimdLevel();

struct ParallelOptions {
    int threads = 0;                       // 0: one per hardware thread
    SimdLevel simd = bestSimdLevel();      // never above bestSimdLevel(): it is capped there
};

// The thread count that options ask for on this machine (at least 1).
int threadCount(const ParallelOptions& options);

// Runs tile(t) for t = 0 .. tileCount-1, each exactly once, on up to threads threads (the calling
// thread among them); tile(t) returns the number of pairs it computed, out of totalPairs =
// n(n-1)/2. Tiles must be independent. Captions and pumps go to tracker from the calling
// thread as the count of finished pairs grows; at the end every caption the plain loop shows has
// been shown. False as soon as the tracker cancels: the tiles not yet started are skipped and the
// running ones finish before this returns.
bool runPairTiles(int n, int tileCount, const std::function<std::int64_t(int)>& tile, int threads,
                  ProgressTracker& tracker, const std::string& captionPrefix);

}  // namespace tamix
