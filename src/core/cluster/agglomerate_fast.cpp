#include "core/cluster/agglomerate_fast.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/app/option_commands.h"
#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/pair_schedule.h"
#include "core/document/selection_ops.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

// D(k, p+q) in double, exactly as lanceWilliams computes it, with the strategy fixed at compile
// time so that the update loop carries no switch.
template <Strategy S, bool Similarity>
inline double recurrence(double kp, double kq, double pq, double sk, double sp, double sq, double alpha) {
    if constexpr (S == Strategy::Single) {
        // Distances: min(D(k,p), D(k,q)); similarities: max.
        if constexpr (Similarity) return kq > kp ? kq : kp;
        else return kq < kp ? kq : kp;
    } else if constexpr (S == Strategy::Complete) {
        // Distances: max(D(k,p), D(k,q)); similarities: min.
        if constexpr (Similarity) return kq < kp ? kq : kp;
        else return kq > kp ? kq : kp;
    } else if constexpr (S == Strategy::Average) {
        // (np D(k,p) + nq D(k,q)) / (np + nq)
        return (sp * kp + sq * kq) / (sp + sq);
    } else if constexpr (S == Strategy::WeightedAverage) {
        // (D(k,p) + D(k,q)) 0.5
        return (kp + kq) * 0.5;
    } else if constexpr (S == Strategy::Centroid) {
        // (np D(k,p) + nq D(k,q)) / (np + nq) - (np nq / (np + nq)^2) D(p,q)
        return (sp * kp + sq * kq) / (sp + sq) - (sp * sq / ((sp + sq) * (sp + sq))) * pq;
    } else if constexpr (S == Strategy::Median) {
        // (D(k,p) + D(k,q)) 0.5 - 0.25 D(p,q)
        return (kp + kq) * 0.5 - 0.25 * pq;
    } else if constexpr (S == Strategy::Ward) {
        // ((nk + np) D(k,p) + (nk + nq) D(k,q) - nk D(p,q)) / (nk + np + nq)
        return ((sk + sp) * kp + (sk + sq) * kq - sk * pq) / (sk + sp + sq);
    } else {
        // alpha (D(k,p) + D(k,q)) + (1 - 2 alpha) D(p,q)
        return alpha * (kp + kq) + (1.0 - 2.0 * alpha) * pq;
    }
}

// The scan's rule for one value: it passes when it could become the best pair at all (NaN,
// distances above 1e38 and similarities below 1e-36 never do), and it replaces the best so far
// when it is at least as close, so that among equal values the one met last wins.
template <bool Similarity>
inline bool atLeastAsClose(float value, float best) {
    if constexpr (Similarity) return value >= best;
    else return value <= best;
}
template <bool Similarity>
constexpr float kStart = Similarity ? 1e-36f : 1e38f;

namespace baseline {
#define TAMIX_TARGET
#include "core/cluster/row_scan_kernels.inc"
#undef TAMIX_TARGET
}  // namespace baseline

#if defined(__x86_64__) || defined(__i386__)
#define TAMIX_HAVE_AVX2 1
namespace avx2 {
#define TAMIX_TARGET __attribute__((target("avx2")))
#include "core/cluster/row_scan_kernels.inc"
#undef TAMIX_TARGET
}  // namespace avx2
#endif

using RowScan = void (*)(const float*, const signed char*, int, float&, int&);

template <bool Similarity>
RowScan rowScanFor(SimdLevel level) {
#ifdef TAMIX_HAVE_AVX2
    if (level == SimdLevel::Avx2 && bestSimdLevel() == SimdLevel::Avx2)
        return Similarity ? avx2::rescanSimilarities : avx2::rescanDistances;
#endif
    (void)level;
    return Similarity ? baseline::rescanSimilarities : baseline::rescanDistances;
}

std::string agglomerationCaption(int step, int n) {
    // With two objects there is one step and no divisor; it is the last step, so 100%.
    const int percent = n > 2 ? 100 * step / (n - 2) : 100;
    return "TAMIX: Agglomeration " + formatInt(percent) + "%";
}

// Strictly closer: the value would beat best even where the scan's tie rule does not help it.
template <bool Similarity>
inline bool closer(float value, float best) {
    if constexpr (Similarity) return value > best;
    else return value < best;
}

// What each row knows of its best pair. A fresh row holds its best passing pair exactly (si -1:
// none). A stale row holds only a bound: no pair of the row is closer than value, and it is
// rescanned when that bound would win a step, so rows whose best pair got worse cost nothing
// until they matter.
struct RowBest {
    float value = 0.0f;
    int si = -1;
    bool stale = false;

    bool candidate() const { return stale || si >= 0; }
};

// A tournament over the rows: each node holds the row that wins its range, the closest value
// and among equal values the largest di, which is the scan's rule for the rows. The root is the
// step's winner.
template <bool Similarity>
class RowTournament {
public:
    explicit RowTournament(const std::vector<RowBest>& rows) : m_rows(rows) {
        m_leaves = 1;
        while (m_leaves < static_cast<int>(rows.size())) m_leaves *= 2;
        m_node.assign(static_cast<std::size_t>(2 * m_leaves), -1);
        for (int k = 0; k < static_cast<int>(rows.size()); ++k) m_node[m_leaves + k] = rows[k].candidate() ? k : -1;
        for (int i = m_leaves - 1; i >= 1; --i) m_node[i] = wins(m_node[2 * i], m_node[2 * i + 1]);
    }
    int winner() const { return m_node[1]; }
    void update(int k) {
        int i = m_leaves + k;
        m_node[i] = m_rows[k].candidate() ? k : -1;
        for (i /= 2; i >= 1; i /= 2) {
            const int w = wins(m_node[2 * i], m_node[2 * i + 1]);
            if (w == m_node[i] && w != k) break;
            m_node[i] = w;
        }
    }

private:
    // left's rows all come before right's, so a tie goes to right.
    int wins(int left, int right) const {
        if (right < 0) return left;
        if (left < 0) return right;
        return closer<Similarity>(m_rows[left].value, m_rows[right].value) ? left : right;
    }
    const std::vector<RowBest>& m_rows;
    std::vector<int> m_node;
    int m_leaves = 1;
};

// A hint to the processor that this thread only waits.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A few threads that stay with one agglomeration and share each step's column updates: those
// entries lie one per row, far apart in memory, and several threads keep more of them in
// flight. Work is handed out in chunks to whichever thread comes for it, and a step never waits
// for a helper that has not joined it, so a helper the system runs late only does less.
// Between steps the helpers spin for a moment, then sleep until the next step is posted.
class StepTeam {
public:
    explicit StepTeam(int helpers) {
        for (int h = 0; h < helpers; ++h) {
            try {
                m_threads.emplace_back([this, h] { serve(h + 1); });
            } catch (const std::system_error&) {
                break;  // fewer helpers than asked: the steps still get done
            }
        }
    }
    ~StepTeam() {
        m_stop.store(true);
        m_generation.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.notify_all();
        }
        for (std::thread& t : m_threads) t.join();
    }
    int size() const { return static_cast<int>(m_threads.size()) + 1; }

    // Calls work(part) on the calling thread (part 0) and on every helper that joins in time
    // (parts 1 ..), and returns when each of those calls has returned. work must share its
    // items out itself, so that it is complete whoever joins.
    template <typename Work>
    void run(Work& work) {
        m_context.store(&work, std::memory_order_relaxed);
        m_call.store([](void* context, int part) { (*static_cast<Work*>(context))(part); }, std::memory_order_relaxed);
        m_closed.store(false);
        m_generation.fetch_add(1);
        // A helper counts itself asleep before it last looks at the generation, so one that
        // missed this step's generation is seen here and woken.
        if (m_sleepers.load() > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.notify_all();
        }
        work(0);
        m_closed.store(true);
        for (int spin = 0; m_busy.load() > 0; ++spin) {
            if (spin < 4096) cpuRelax();
            else std::this_thread::yield();
        }
    }

private:
    void serve(int part) {
        // A helper that starts late may first look after the last step, or after the stop:
        // the stop flag, not only a new generation, ends its wait.
        unsigned seen = m_generation.load();
        while (true) {
            unsigned now = m_generation.load();
            const auto since = std::chrono::steady_clock::now();
            for (int spin = 0; now == seen && !m_stop.load(); ++spin) {
                cpuRelax();
                now = m_generation.load();
                if ((spin & 255) == 255 && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(2)) {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_sleepers.fetch_add(1);
                    while ((now = m_generation.load()) == seen && !m_stop.load()) m_posted.wait(lock);
                    m_sleepers.fetch_sub(1);
                }
            }
            if (m_stop.load()) return;
            seen = now;
            // Joins the step only while it is open; the calling thread waits for those that did.
            m_busy.fetch_add(1);
            if (!m_closed.load() && m_generation.load() == seen)
                m_call.load(std::memory_order_relaxed)(m_context.load(std::memory_order_relaxed), part);
            m_busy.fetch_sub(1);
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_busy{0};
    std::atomic<int> m_sleepers{0};
    std::atomic<bool> m_closed{true};
    std::atomic<bool> m_stop{false};
    std::atomic<void*> m_context{nullptr};
    std::atomic<void (*)(void*, int)> m_call{nullptr};
};

// The column updates are bound by memory; beyond a few threads they gain little.
constexpr int kAgglomerationThreads = 6;

template <Strategy S, bool Similarity>
Result<void> merge(ResemblanceMatrix& matrix, int n, double alpha, ProgressTracker& tracker,
                   std::vector<MergeStep>& merges, const AgglomerationOptions& options) {
    float* tri = matrix.data();
    const auto rowOf = [tri](int k) { return tri + static_cast<std::int64_t>(k) * (k - 1) / 2; };

    std::vector<int> size;
    std::vector<int> active;  // the active positions in ascending order
    std::vector<RowBest> rows;
    std::vector<signed char> alive;  // -1 active, 0 retired, as a lane mask
    if (auto r = tryResize(alive, n); !r) return r;
    if (auto r = tryResize(size, n); !r) return r;
    if (auto r = tryResize(active, n); !r) return r;
    if (auto r = tryResize(rows, n); !r) return r;
    for (int k = 0; k < n; ++k) {
        size[k] = 1;
        active[k] = k;
        alive[k] = -1;
    }
    const RowScan scan = rowScanFor<Similarity>(options.parallel.simd);
    const auto rescan = [&](int k) {
        scan(rowOf(k), alive.data(), k, rows[k].value, rows[k].si);
        rows[k].stale = false;
    };
    // Rows past p from which a step's updates are shared out.
    const std::size_t shared = std::max<std::size_t>(options.sharedRows, 1);
    const int threads = std::min(threadCount(options.parallel), kAgglomerationThreads);
    StepTeam team(static_cast<std::size_t>(n) > shared ? threads - 1 : 0);

    // Every row's best pair, the rows shared out in chunks. This reads the whole triangle, so
    // for large matrices the calling thread pumps between its chunks; a cancel ends the
    // handing out.
    {
        std::atomic<int> nextRow{1};
        bool stopped = false;
        auto scanAll = [&](int part) {
            constexpr int kRows = 64;
            int chunks = 0;
            for (int k0 = nextRow.fetch_add(kRows); k0 < n; k0 = nextRow.fetch_add(kRows)) {
                for (int k = k0; k < std::min(n, k0 + kRows); ++k) rescan(k);
                if (part == 0 && n > 4096 && ++chunks % 16 == 0 && !tracker.pumpNow()) {
                    stopped = true;
                    nextRow.store(n);
                }
            }
        };
        team.run(scanAll);
        if (stopped) return cancelled();
    }
    RowTournament<Similarity> tournament(rows);
    std::vector<std::vector<int>> changed(static_cast<std::size_t>(team.size()));
    for (auto& c : changed) c.reserve(static_cast<std::size_t>(n));

    float total = 0.0f;
    int pumpCount = 0;
    for (int s = 0; s <= n - 2; ++s) {
        if (!tracker.caption(agglomerationCaption(s, n))) return cancelled();
        // The plain scan pumps once per position and step; forwarded once in 4096 calls.
        pumpCount += n - 1;
        if (pumpCount >= 4096) {
            pumpCount %= 4096;
            if (!tracker.pumpNow()) return cancelled();
        }

        // The best row; a stale winner is brought up to date and the contest held again.
        int q = tournament.winner();
        while (q >= 0 && rows[q].stale) {
            rescan(q);
            tournament.update(q);
            q = tournament.winner();
        }
        // No passing pair: the first active pair, at its own value.
        const int p = q >= 0 ? rows[q].si : 0;
        if (q < 0) q = active[1];
        const float dpq = rowOf(q)[p];
        float height = dpq;
        if constexpr (S == Strategy::Ward && !Similarity) {
            // The running total is the error sum of squares when the values are Squared
            // Euclidic distances.
            total = toFloat(static_cast<double>(total) + 0.5 * static_cast<double>(dpq));
            height = total;
        }
        merges[static_cast<std::size_t>(s)] =
            MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(q), height};

        // D(k, p+q) for every other active k, stored in p's place with the sizes from before
        // the merge. q's entries stay as they are; the row scans skip retired positions.
        const double sp = size[p];
        const double sq = size[q];
        const double pq = dpq;
        float* rowP = rowOf(p);
        float* rowQ = rowOf(q);
        const std::size_t count = active.size();
        std::size_t a = 0;
        // Row p: its entries are the pairs (k, p), k < p, side by side; its best pair is found
        // on the way, as a scan of the row would find it.
        RowBest& rp = rows[p];
        rp = RowBest{kStart<Similarity>, -1, false};
        for (; a < count && active[a] < p; ++a) {
            const int k = active[a];
            const float v = toFloat(recurrence<S, Similarity>(rowP[k], rowQ[k], pq, size[k], sp, sq, alpha));
            rowP[k] = v;
            if (atLeastAsClose<Similarity>(v, rp.value)) {
                rp.value = v;
                rp.si = k;
            }
        }
        // The rows past p, shared out among the team.
        const std::size_t first = a + 1;
        const auto updateRows = [&](std::size_t begin, std::size_t end, std::vector<int>& moved) {
            constexpr std::size_t kAhead = 32;
            for (std::size_t b = begin; b < end; ++b) {
                const int k = active[b];
                if (k == q) continue;
                // The column entries of p and q lie one per row, far apart: fetch ahead.
                if (b + kAhead < end) {
                    float* ahead = rowOf(active[b + kAhead]);
                    __builtin_prefetch(ahead + p, 1);
                    __builtin_prefetch(ahead + q, 0);
                }
                float* rowK = rowOf(k);
                const float dkq = k < q ? rowQ[k] : rowK[q];
                const float v = toFloat(recurrence<S, Similarity>(rowK[p], dkq, pq, size[k], sp, sq, alpha));
                rowK[p] = v;

                // Row k's best pair after the change of its entry at p and the loss of q.
                RowBest& r = rows[k];
                const bool passes = atLeastAsClose<Similarity>(v, kStart<Similarity>);
                if (r.stale) {
                    // Nothing else in the row is closer than the bound, so a value beyond it wins.
                    if (passes && closer<Similarity>(v, r.value)) {
                        r = RowBest{v, p, false};
                        moved.push_back(k);
                    }
                } else if (r.si == q) {
                    if (passes && closer<Similarity>(v, r.value)) {
                        r = RowBest{v, p, false};
                        moved.push_back(k);
                    } else {
                        r.stale = true;  // the lost value still bounds the rest of the row
                    }
                } else if (r.si == p) {
                    if (passes && atLeastAsClose<Similarity>(v, r.value)) {
                        const bool nearer = closer<Similarity>(v, r.value);
                        r.value = v;
                        if (nearer) moved.push_back(k);
                    } else {
                        r.stale = true;
                    }
                } else if (passes && (r.si < 0 || closer<Similarity>(v, r.value) || (v == r.value && p > r.si))) {
                    r = RowBest{v, p, false};
                    moved.push_back(k);
                }
            }
        };
        const std::size_t rest = count > first ? count - first : 0;
        if (rest < shared || team.size() == 1) {
            changed[0].clear();
            updateRows(first, count, changed[0]);
            for (int k : changed[0]) tournament.update(k);
        } else {
            // Chunks handed out as the threads come for them, so a thread that starts late
            // only does less.
            const std::size_t kChunk = std::max<std::size_t>(shared / 4, 1);
            std::atomic<std::size_t> nextChunk{0};
            for (auto& c : changed) c.clear();
            auto share = [&](int part) {
                std::vector<int>& moved = changed[static_cast<std::size_t>(part)];
                for (std::size_t c = nextChunk.fetch_add(1, std::memory_order_relaxed); c * kChunk < rest;
                     c = nextChunk.fetch_add(1, std::memory_order_relaxed))
                    updateRows(first + c * kChunk, std::min(count, first + (c + 1) * kChunk), moved);
            };
            team.run(share);
            for (const auto& c : changed)
                for (int k : c) tournament.update(k);
        }
        size[p] += size[q];
        active.erase(std::lower_bound(active.begin(), active.end(), q));
        alive[q] = 0;
        rows[q] = RowBest{};
        tournament.update(q);
        tournament.update(p);
    }
    return {};
}

template <Strategy S>
Result<void> mergeBoth(ResemblanceMatrix& matrix, int n, bool similarity, double alpha, ProgressTracker& tracker,
                       std::vector<MergeStep>& merges, const AgglomerationOptions& options) {
    return similarity ? merge<S, true>(matrix, n, alpha, tracker, merges, options)
                      : merge<S, false>(matrix, n, alpha, tracker, merges, options);
}

}  // namespace

Result<Dendrogram> agglomerateFast(ResemblanceMatrix&& input, Selection& selection, std::int16_t method,
                                   double alpha, Progress* progress, const AgglomerationOptions& options) {
    // Owned here, so the matrix is released on every way out.
    ResemblanceMatrix matrix = std::move(input);
    try {
        const int n = selection.objectCount;
        if (n < 2) return Error{ErrorCode::TooFewObjects, kTooFewObjects, 0};
        if (n > std::numeric_limits<std::int16_t>::max() ||
            selection.objectIndex.size() < static_cast<std::size_t>(n) || !matrix.isTriangle() ||
            matrix.rows() != n || matrix.count() != HugeArray::pairIndex(0, n))
            return Error{ErrorCode::Invalid, "The resemblance matrix does not fit the selection", 0};
        if (method < static_cast<std::int16_t>(Strategy::Single) ||
            method > static_cast<std::int16_t>(Strategy::Flexible))
            return Error{ErrorCode::Invalid, "Unknown clustering strategy " + formatInt(method), 0};

        const bool similarity = selection.similarity == 1;
        Dendrogram dendrogram;
        if (auto r = tryResize(dendrogram.merges, n - 1); !r) return r.error();
        ProgressTracker tracker(progress);
        Result<void> merged;
        switch (static_cast<Strategy>(method)) {
            case Strategy::Single: merged = mergeBoth<Strategy::Single>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Complete: merged = mergeBoth<Strategy::Complete>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Average: merged = mergeBoth<Strategy::Average>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::WeightedAverage: merged = mergeBoth<Strategy::WeightedAverage>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Centroid: merged = mergeBoth<Strategy::Centroid>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Median: merged = mergeBoth<Strategy::Median>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Ward: merged = mergeBoth<Strategy::Ward>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
            case Strategy::Flexible: merged = mergeBoth<Strategy::Flexible>(matrix, n, similarity, alpha, tracker, dendrogram.merges, options); break;
        }
        if (!merged) return merged.error();
        matrix.release();

        if (auto ordered = orderLeaves(dendrogram, n, selection); !ordered) return ordered.error();
        return dendrogram;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
