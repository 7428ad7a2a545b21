/*
 * Probes the processor once for its vector level and settles a thread count from the caller's wish
 * or, failing that, the system.
 */
#include "core/base/parallel.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace tamix {

SimdLevel bestSimdLevel() {
    static const SimdLevel best = [] {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
#endif
        return SimdLevel::Baseline;
    }();
    return best;
}

bool runsAvx2(SimdLevel level) { return level == SimdLevel::Avx2 && bestSimdLevel() == SimdLevel::Avx2; }

int threadCount(const ParallelOptions& options) {
    // A positive request is not capped, so 64 on 8 processors gives 64; zero and negatives go on
    // to detection.
    if (options.threads > 0) return options.threads;
#ifdef __linux__
    // The processors this process may run on (taskset, container limits), which
    // hardware_concurrency does not see.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when it cannot tell.
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace tamix
