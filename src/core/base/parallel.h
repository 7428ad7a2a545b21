#pragma once
// How many threads and which vector instruction set the parallel computations use.

namespace tamix {

// Which instruction set the vector kernels use. Baseline is the SSE2 every x86-64 processor
// has; Avx2 is taken only where the processor reports it.
enum class SimdLevel { Baseline, Avx2 };

// The best level this processor runs.
SimdLevel bestSimdLevel();

// Whether a kernel compiled for AVX2 may run: asked for, and the processor has it.
bool runsAvx2(SimdLevel level);

struct ParallelOptions {
    int threads = 0;                   // 0: one per hardware thread
    SimdLevel simd = bestSimdLevel();  // never above bestSimdLevel(): it is capped there
};

// The thread count that options ask for on this machine (at least 1).
int threadCount(const ParallelOptions& options);

}  // namespace tamix

// The vector kernels are compiled once per instruction set from one source: a file includes
// its kernels inside namespace baseline with TAMIX_TARGET empty and, where TAMIX_HAVE_AVX2 is
// set, inside namespace avx2 with TAMIX_TARGET the AVX2 target attribute. TAMIX_PICK_KERNEL
// then names the one to run for a SimdLevel.
#if defined(__x86_64__) || defined(__i386__)
#define TAMIX_HAVE_AVX2 1
#define TAMIX_AVX2_TARGET __attribute__((target("avx2")))
#define TAMIX_PICK_KERNEL(level, name) (::tamix::runsAvx2(level) ? avx2::name : baseline::name)
#else
#define TAMIX_PICK_KERNEL(level, name) (static_cast<void>(level), baseline::name)
#endif

namespace tamix {}  // namespace tamix
