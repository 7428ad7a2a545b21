#pragma once
// How many threads and which vector instruction set the parallel computations use.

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

}  // namespace tamix
