#include "core/cluster/agglomerate_fast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/option_commands.h"
#include "core/app/option_settings.h"
#include "core/base/parallel.h"
#include "core/base/thread_pool.h"
#include "core/document/huge_array.h"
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

// What the merged row's kernel needs besides the two values of a column: the pair's own value
// and the sizes of its two clusters, as the scalar recurrence takes them, in double.
struct MergeTerms {
    double pq;
    double sp;
    double sq;
    double alpha;
};

namespace baseline {
#define TAMIX_TARGET
#include "core/cluster/row_scan_kernels.inc"
#include "core/cluster/row_merge_kernels.inc"
#undef TAMIX_TARGET
}  // namespace baseline

#ifdef TAMIX_HAVE_AVX2
namespace avx2 {
#define TAMIX_TARGET TAMIX_AVX2_TARGET
#include "core/cluster/row_scan_kernels.inc"
#include "core/cluster/row_merge_kernels.inc"
#undef TAMIX_TARGET
}  // namespace avx2
#endif

using RowScan = void (*)(const float*, const int*, int, int, float*, int*);

// Ordered: the rows' names ascend with the rows, so that ties need not compare them.
template <bool Similarity>
RowScan rowScanFor(SimdLevel level, bool ordered) {
    if (ordered)
        return Similarity ? TAMIX_PICK_KERNEL(level, scanOrderedSimilarityRow)
                          : TAMIX_PICK_KERNEL(level, scanOrderedDistanceRow);
    return Similarity ? TAMIX_PICK_KERNEL(level, scanSimilarityRow) : TAMIX_PICK_KERNEL(level, scanDistanceRow);
}

using RowMerge = void (*)(float*, const float*, const float*, const int*, const int*, int, int, const MergeTerms&);

template <Strategy S, bool Similarity>
RowMerge rowMergeFor(SimdLevel level) {
#ifdef TAMIX_HAVE_AVX2
    if (runsAvx2(level)) return &avx2::mergeRowRange<S, Similarity>;
#endif
    static_cast<void>(level);
    return &baseline::mergeRowRange<S, Similarity>;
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

// The triangle as the resemblance leaves it: row k holds the pairs (k, 0) .. (k, k-1) side by
// side. A merge reads and writes one column of every later row, an entry a row apart each, and
// its own row whole.
class Triangle {
public:
    explicit Triangle(float* data) : m_data(data) {}
    static std::int64_t rowStart(int k) { return static_cast<std::int64_t>(k) * (k - 1) / 2; }
    const float* row(int k) const { return m_data + rowStart(k); }
    float* mutableRow(int k) const { return m_data + rowStart(k); }
    // The pair s < k.
    float& at(int k, int s) const { return m_data[rowStart(k) + s]; }

private:
    float* m_data;
};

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

// The scan's rule between two pairs of equal value: the one it meets last, whose clusters' names
// (larger, smaller) are the larger pair.
inline bool laterPair(int a1, int a2, int b1, int b2) {
    const int ahi = std::max(a1, a2);
    const int bhi = std::max(b1, b2);
    return ahi != bhi ? ahi > bhi : std::min(a1, a2) > std::min(b1, b2);
}

// A tournament over the rows: each node holds the row that wins its range, the closest value
// and among equal values the pair the scan meets last. Where the names ascend with the rows
// (Ordered), that is the later row. Else a stale row wins a tie, so that it is rescanned before
// its bound is trusted to lose one, and fresh rows compare their pairs' names. The root is the
// step's winner.
template <bool Similarity, bool Ordered>
class RowTournament {
public:
    RowTournament(const std::vector<RowBest>& rows, const std::vector<int>& name) : m_rows(rows), m_name(name) {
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
    int wins(int left, int right) const {
        if (right < 0) return left;
        if (left < 0) return right;
        const RowBest& a = m_rows[left];
        const RowBest& b = m_rows[right];
        if (closer<Similarity>(a.value, b.value)) return left;
        if (Ordered || closer<Similarity>(b.value, a.value)) return right;
        if (b.stale) return right;
        if (a.stale) return left;
        // A row whose best is gone awaits its own update (the rows a step changed are brought
        // in one by one): it loses for now.
        if (a.si < 0 || b.si < 0) return a.si < 0 ? right : left;
        return laterPair(m_name[left], m_name[a.si], m_name[right], m_name[b.si]) ? left : right;
    }
    const std::vector<RowBest>& m_rows;
    const std::vector<int>& m_name;
    std::vector<int> m_node;
    int m_leaves = 1;
};

// Whether the merged cluster takes the later of its two rows (else the earlier, the one of the
// smaller name, whose rows then keep the order of the names). A merge updates the rows past its
// row through their entries a cache line apart each, and the rows before it in its own row. With
// centroid and median linkage one cluster tends to absorb most others: kept in the earlier row,
// nearly every row would come after it; in the later one, far fewer do. With the others the
// earlier row measures faster.
template <Strategy S>
constexpr bool kKeepLaterFor = S == Strategy::Centroid || S == Strategy::Median;

// The column updates are bound by memory; beyond a few threads they gain little. A thread
// count the caller names is taken as it is.
constexpr int kAgglomerationThreads = 6;

// One agglomeration with the strategy and the kind of values fixed at compile time. run()
// goes through the phases: every row's best pair is found; then each step picks the closest
// pair, records it, brings the new cluster's values up to date (its row and its column, shared
// out together when long) and retires the absorbed cluster.
template <Strategy S, bool Similarity>
class Agglomeration {
    static constexpr bool kKeepLater = kKeepLaterFor<S>;

public:
    Agglomeration(ResemblanceMatrix& matrix, int n, double alpha, ProgressTracker& tracker,
                  std::vector<MergeStep>& merges, const AgglomerationOptions& options)
        : m_triangle(matrix.data()), m_n(n), m_alpha(alpha), m_tracker(tracker), m_merges(merges),
          m_scan(rowScanFor<Similarity>(options.parallel.simd, !kKeepLater)),
          m_merge(rowMergeFor<S, Similarity>(options.parallel.simd)),
          m_shared(std::max<std::size_t>(options.sharedRows, 1)),
          m_pool(static_cast<std::size_t>(n) > m_shared
                     ? (options.parallel.threads > 0 ? options.parallel.threads
                                                     : std::min(threadCount(options.parallel), kAgglomerationThreads)) -
                           1
                     : 0) {}

    Result<void> run() {
        if constexpr (S == Strategy::Single) {
            auto tree = singleLinkageFromSpanningTree();
            if (!tree) return tree.error();
            if (*tree) return {};
        }
        if (auto r = allocate(); !r) return r;
        if (!firstScan()) return cancelled();
        RowTournament<Similarity, !kKeepLater> tournament(m_rows, m_name);
        m_tournament = &tournament;
        int pumpCount = 0;
        for (int s = 0; s <= m_n - 2; ++s) {
            if (!m_tracker.caption(agglomerationCaption(s, m_n))) return cancelled();
            // The plain scan pumps once per position and step; forwarded once in 4096 calls.
            pumpCount += m_n - 1;
            if (pumpCount >= 4096) {
                pumpCount %= 4096;
                if (!m_tracker.pumpNow()) return cancelled();
            }
            // The rows of the pair's clusters: kept takes the merged cluster, gone is retired.
            const auto [si, di] = closestPair();
            const int kept = kKeepLater ? di : si;
            const int gone = kKeepLater ? si : di;
            const float dpq = m_triangle.at(di, si);
            const int p = std::min(m_name[gone], m_name[kept]);
            const int q = std::max(m_name[gone], m_name[kept]);
            record(s, p, q, dpq);
            updateStep(kept, gone, dpq);
            retire(kept, gone);
        }
        return {};
    }

private:
    // Single linkage as a minimum spanning tree (a maximum one for similarities), one pass over
    // the triangle instead of one per merge. The scan merges, at each step, the closest pair of
    // clusters, and with single linkage D(A, B) is the closest value between their members.
    // When every value passes the scan's test and none is a negative zero, a tree edge whose
    // value no other tree edge has is the only closest pair of clusters at its step: the scan
    // merges in the order of the tree's values. Its merges are then
    // the tree's edges in that order, named by each cluster's smallest position, with the same
    // heights to the bit. Runs of tree edges with equal values are settled by tiedEdges. Where
    // that cannot be done, or a value does not qualify, the triangle is left untouched and
    // false returned: the general agglomeration runs instead.
    // A run of tree edges [e, f) with one value h, met when every cluster is a component of the
    // tree's closer edges. Every pair of clusters is then at h or beyond, and those at h are
    // the ones joined by a member pair of value h. When no such pair joins two of the run's
    // clusters that no edge of the run joins (checked on the members, within budget), the
    // clusters at h are exactly those the run's edges join, and the scan merges them one by
    // one, the pair with the largest di (then si) of the clusters' names first. The merges in
    // that order, by a member of each cluster; nothing when the run cannot be settled so.
    template <typename Edge, typename Find>
    std::optional<std::vector<std::pair<int, int>>> tiedEdges(const std::vector<Edge>& edges, std::size_t e,
                                                              std::size_t f, Find& find, const std::vector<int>& name,
                                                              const std::vector<int>& ring,
                                                              const std::vector<int>& members, const float* tri,
                                                              std::int64_t& budget) {
        constexpr std::size_t kLongestRun = 64;
        if (f - e > kLongestRun) return std::nullopt;
        const float h = edges[e].value;
        // The run's clusters, and its edges between them.
        std::vector<int> clusters;
        std::vector<std::pair<int, int>> joined;
        for (std::size_t i = e; i < f; ++i) {
            const int ra = find(edges[i].a);
            const int rb = find(edges[i].b);
            joined.emplace_back(ra, rb);
            clusters.push_back(ra);
            clusters.push_back(rb);
        }
        std::sort(clusters.begin(), clusters.end());
        clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
        const auto adjacent = [&](int x, int y) {
            for (const auto& [a, b] : joined)
                if ((a == x && b == y) || (a == y && b == x)) return true;
            return false;
        };
        const auto indexOf = [&](int cluster) {
            return static_cast<int>(std::lower_bound(clusters.begin(), clusters.end(), cluster) - clusters.begin());
        };
        // The parts of the run: its clusters as its edges connect them.
        std::vector<int> part(clusters.size());
        for (std::size_t i = 0; i < part.size(); ++i) part[i] = static_cast<int>(i);
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [a, b] : joined) {
                const int i = indexOf(a);
                const int j = indexOf(b);
                const int low = std::min(part[i], part[j]);
                if (part[i] != low || part[j] != low) {
                    part[i] = part[j] = low;
                    changed = true;
                }
            }
        }
        // No member pair of value h between two clusters of a part that the run does not join.
        // Pairs in different parts cannot be at h: the tree would join them.
        for (std::size_t i = 0; i < clusters.size(); ++i)
            for (std::size_t j = i + 1; j < clusters.size(); ++j) {
                const int x = clusters[i];
                const int y = clusters[j];
                if (part[i] != part[j] || adjacent(x, y)) continue;
                budget -= static_cast<std::int64_t>(members[x]) * members[y];
                if (budget < 0) return std::nullopt;
                int a = x;
                do {
                    int b = y;
                    do {
                        const int lo = std::min(a, b);
                        const int hi = std::max(a, b);
                        if (tri[static_cast<std::int64_t>(hi) * (hi - 1) / 2 + lo] == h) return std::nullopt;
                        b = ring[b];
                    } while (b != y);
                    a = ring[a];
                } while (a != x);
            }
        // The scan's order on the run: each time the joined pair of clusters whose names give
        // the largest (di, si). local maps each cluster to the one it has joined so far.
        std::vector<int> local(clusters.size());
        std::vector<int> localName(clusters.size());
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            local[i] = static_cast<int>(i);
            localName[i] = name[clusters[i]];
        }
        const auto at = [&](int cluster) {
            int i = indexOf(cluster);
            while (local[i] != i) i = local[i];
            return i;
        };
        std::vector<std::pair<int, int>> order;
        for (std::size_t step = 0; step < joined.size(); ++step) {
            int bestEdge = -1;
            int bestSi = -1;
            int bestDi = -1;
            for (std::size_t i = 0; i < joined.size(); ++i) {
                const int x = at(joined[i].first);
                const int y = at(joined[i].second);
                if (x == y) continue;
                const int si = std::min(localName[x], localName[y]);
                const int di = std::max(localName[x], localName[y]);
                if (di > bestDi || (di == bestDi && si > bestSi)) {
                    bestEdge = static_cast<int>(i);
                    bestSi = si;
                    bestDi = di;
                }
            }
            const int x = at(joined[static_cast<std::size_t>(bestEdge)].first);
            const int y = at(joined[static_cast<std::size_t>(bestEdge)].second);
            local[y] = x;
            localName[x] = bestSi;
            order.push_back(joined[static_cast<std::size_t>(bestEdge)]);
        }
        return order;
    }

    Result<bool> singleLinkageFromSpanningTree() {
        const float* tri = m_triangle.row(0);
        const int n = m_n;
        struct Edge {
            float value;
            int a;
            int b;
        };
        std::vector<Edge> edges;
        std::vector<float> best;
        std::vector<int> from;
        std::vector<int> open;  // the positions not yet in the tree, ascending
        if (auto r = tryResize(best, n); !r) return r.error();
        if (auto r = tryResize(from, n); !r) return r.error();
        if (auto r = tryResize(open, n - 1); !r) return r.error();
        edges.reserve(static_cast<std::size_t>(n - 1));
        for (int k = 1; k < n; ++k) {
            open[static_cast<std::size_t>(k - 1)] = k;
            from[k] = -1;
        }
        // The same first caption as the steps below and as the general agglomeration.
        if (!m_tracker.caption(agglomerationCaption(0, n))) return cancelled();
        const auto qualifies = [](float x) {
            return atLeastAsClose<Similarity>(x, kStart<Similarity>) && !(x == 0.0f && std::signbit(x));
        };
        // Prim: each position joining the tree offers its values to every open position, and
        // the open position nearest to the tree joins next. Every pair is read once; from
        // m_shared open positions on, the offers are shared out among the pool.
        int v = 0;
        std::int64_t pumpCount = 0;
        // The open position nearest to the tree among a range of them, with the values of v
        // offered on the way; false when a value does not qualify.
        struct Nearest {
            float value = 0.0f;
            std::size_t at = 0;
            bool found = false;
        };
        const auto offerRange = [&](int added, std::size_t begin, std::size_t end, Nearest& nearest) {
            const float* rowV = tri + static_cast<std::int64_t>(added) * (added - 1) / 2;
            // Positions past added hold their value with it in their own rows, far apart: fetch
            // ahead, from the range's first positions on.
            constexpr std::size_t kAhead = 96;
            for (std::size_t i = begin; i < std::min(end, begin + kAhead); ++i) {
                const int ahead = open[i];
                if (ahead > added)
                    __builtin_prefetch(tri + static_cast<std::int64_t>(ahead) * (ahead - 1) / 2 + added, 0);
            }
            for (std::size_t i = begin; i < end; ++i) {
                const int w = open[i];
                float x;
                if (w < added) {
                    x = rowV[w];
                } else {
                    if (i + kAhead < end) {
                        const int ahead = open[i + kAhead];
                        __builtin_prefetch(tri + static_cast<std::int64_t>(ahead) * (ahead - 1) / 2 + added, 0);
                    }
                    x = tri[static_cast<std::int64_t>(w) * (w - 1) / 2 + added];
                }
                if (!qualifies(x)) return false;
                if (from[w] < 0 || closer<Similarity>(x, best[w])) {
                    best[w] = x;
                    from[w] = added;
                }
                if (!nearest.found || closer<Similarity>(best[w], nearest.value)) nearest = Nearest{best[w], i, true};
            }
            return true;
        };
        std::vector<Nearest> partNearest(static_cast<std::size_t>(m_pool.size()));
        for (int step = 0; step < n - 1; ++step) {
            const std::size_t count = open.size();
            Nearest nearest;
            if (count < m_shared || m_pool.size() == 1) {
                if (!offerRange(v, 0, count, nearest)) return false;
            } else {
                // Ranges handed out as the threads come for them, each a share of what is left
                // (as a step's updates are); any nearest position will do (a tree is a tree), so
                // the parts' own nearest are simply compared.
                const std::size_t parts = m_pool.size();
                const std::size_t shortest = std::max<std::size_t>(m_shared / 8, 1);
                std::atomic<std::size_t> nextIndex{0};
                std::atomic<bool> unqualified{false};
                for (Nearest& p : partNearest) p = Nearest{};
                auto share = [&](int part) {
                    Nearest& mine = partNearest[static_cast<std::size_t>(part)];
                    std::size_t begin = nextIndex.load(std::memory_order_relaxed);
                    while (begin < count) {
                        const std::size_t end = std::min(count,
                                                         begin + std::max(shortest, (count - begin) / (2 * parts)));
                        if (!nextIndex.compare_exchange_weak(begin, end, std::memory_order_relaxed)) continue;
                        Nearest local;
                        if (!offerRange(v, begin, end, local)) {
                            unqualified.store(true, std::memory_order_relaxed);
                            nextIndex.store(count, std::memory_order_relaxed);
                            return;
                        }
                        if (local.found && (!mine.found || closer<Similarity>(local.value, mine.value))) mine = local;
                        begin = nextIndex.load(std::memory_order_relaxed);
                    }
                };
                m_pool.run(share);
                if (unqualified.load()) return false;
                for (const Nearest& p : partNearest)
                    if (p.found && (!nearest.found || closer<Similarity>(p.value, nearest.value))) nearest = p;
            }
            const std::size_t next = nearest.at;
            const int joining = open[next];
            edges.push_back(Edge{best[joining], std::min(from[joining], joining), std::max(from[joining], joining)});
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(next));
            v = joining;
            pumpCount += static_cast<std::int64_t>(count);
            if (pumpCount >= 4096) {
                pumpCount %= 4096;
                if (!m_tracker.pumpNow()) return cancelled();
            }
        }
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& x, const Edge& y) { return closer<Similarity>(x.value, y.value); });

        // The merges in the tree's order; a cluster is named by its smallest position and its
        // members are kept in a ring.
        std::vector<int> root;
        std::vector<int> name;
        std::vector<int> ring;
        std::vector<int> members;
        if (auto r = tryResize(root, n); !r) return r.error();
        if (auto r = tryResize(name, n); !r) return r.error();
        if (auto r = tryResize(ring, n); !r) return r.error();
        if (auto r = tryResize(members, n); !r) return r.error();
        for (int k = 0; k < n; ++k) {
            root[k] = name[k] = ring[k] = k;
            members[k] = 1;
        }
        const auto find = [&root](int k) {
            while (root[k] != k) {
                root[k] = root[root[k]];
                k = root[k];
            }
            return k;
        };
        int s = 0;
        const auto join = [&](int ra, int rb, float value) -> bool {
            if (!m_tracker.caption(agglomerationCaption(s, n))) return false;
            const int p = std::min(name[ra], name[rb]);
            const int q = std::max(name[ra], name[rb]);
            root[rb] = ra;
            name[ra] = p;
            members[ra] += members[rb];
            std::swap(ring[ra], ring[rb]);
            record(s++, p, q, value);
            return true;
        };
        // Pairs of members looked at for ties; beyond this the general agglomeration is cheaper.
        std::int64_t tieBudget = 32 * static_cast<std::int64_t>(n);
        for (std::size_t e = 0; e < edges.size();) {
            std::size_t f = e + 1;
            while (f < edges.size() && edges[f].value == edges[e].value) ++f;
            if (f == e + 1) {
                if (!join(find(edges[e].a), find(edges[e].b), edges[e].value)) return cancelled();
                e = f;
                continue;
            }
            auto run = tiedEdges(edges, e, f, find, name, ring, members, tri, tieBudget);
            if (!run) return false;
            for (const auto& [ra, rb] : *run)
                if (!join(find(ra), find(rb), edges[e].value)) return cancelled();
            e = f;
        }
        return true;
    }

    Result<void> allocate() {
        if (auto r = tryResize(m_name, m_n); !r) return r;
        if (auto r = tryResize(m_size, m_n); !r) return r;
        if (auto r = tryResize(m_active, m_n); !r) return r;
        if (auto r = tryResize(m_rowStart, m_n); !r) return r;
        if (auto r = tryResize(m_rows, m_n); !r) return r;
        m_changed.resize(static_cast<std::size_t>(m_pool.size()));
        m_partBest.resize(static_cast<std::size_t>(m_pool.size()));
        m_partRows.resize(static_cast<std::size_t>(m_pool.size()));
        for (auto& c : m_changed) c.reserve(static_cast<std::size_t>(m_n));
        for (int k = 0; k < m_n; ++k) {
            m_size[k] = 1;
            m_active[k] = k;
            m_name[k] = k;
            m_rowStart[k] = Triangle::rowStart(k);
        }
        return {};
    }

    // The best pair of active row k, found exactly.
    void scanRow(int k) {
        float value;
        int si;
        m_scan(m_triangle.row(k), m_name.data(), 0, k, &value, &si);
        m_rows[k] = RowBest{value, si, false};
    }

    // As scanRow, for a row that wins a step while its bound is stale: from m_shared columns
    // on, its columns are shared out among the pool, one stretch per thread, and the row's best
    // is the best of the stretches' under the same rule.
    void rescanRow(int k) {
        if (m_pool.size() == 1 || static_cast<std::size_t>(k) < m_shared) {
            scanRow(k);
            return;
        }
        // One stretch of the row per thread, read front to back.
        const int parts = static_cast<int>(m_pool.size());
        const int chunk = std::max(16, ((k + parts - 1) / parts + 15) / 16 * 16);
        const int chunks = (k + chunk - 1) / chunk;
        std::atomic<int> nextChunk{0};
        for (auto& part : m_partRows) part = RowBest{kStart<Similarity>, -1, false};
        auto share = [&](int part) {
            RowBest& best = m_partRows[static_cast<std::size_t>(part)];
            for (int c = nextChunk.fetch_add(1, std::memory_order_relaxed); c < chunks;
                 c = nextChunk.fetch_add(1, std::memory_order_relaxed)) {
                float value;
                int si;
                const int from = c * chunk;
                m_scan(m_triangle.row(k), m_name.data(), from, std::min(k, from + chunk), &value, &si);
                best = betterOf(best, RowBest{value, si, false});
            }
        };
        m_pool.run(share);
        RowBest best{kStart<Similarity>, -1, false};
        for (const auto& part : m_partRows) best = betterOf(best, part);
        m_rows[k] = best;
    }

    // Every row's best pair found, the rows shared out in chunks. This reads the whole
    // triangle, so for large matrices the calling thread pumps between its chunks; a cancel
    // ends the handing out. False when cancelled.
    bool firstScan() {
        std::atomic<int> nextRow{0};
        bool stopped = false;
        auto scanAll = [&](int part) {
            constexpr int kRows = 64;
            int chunks = 0;
            for (int k0 = nextRow.fetch_add(kRows); k0 < m_n; k0 = nextRow.fetch_add(kRows)) {
                for (int k = k0; k < std::min(m_n, k0 + kRows); ++k) scanRow(k);
                if (part == 0 && m_n > 4096 && ++chunks % 16 == 0 && !m_tracker.pumpNow()) {
                    stopped = true;
                    nextRow.store(m_n);
                }
            }
        };
        m_pool.run(scanAll);
        return !stopped;
    }

    // The rows (si, di), si < di, of the step's pair: the best row's best pair; a stale winner
    // is brought up to date and the contest held again. With no passing pair left, the first
    // pair the scan meets: the clusters of the two smallest names.
    std::pair<int, int> closestPair() {
        int q = m_tournament->winner();
        while (q >= 0 && m_rows[q].stale) {
            rescanRow(q);
            m_tournament->update(q);
            q = m_tournament->winner();
        }
        if (q >= 0) return {m_rows[q].si, q};
        int first = -1;
        int second = -1;
        for (const int k : m_active) {
            if (m_name[k] < 0) continue;
            if (first < 0 || m_name[k] < m_name[first]) {
                second = first;
                first = k;
            } else if (second < 0 || m_name[k] < m_name[second]) {
                second = k;
            }
        }
        return {std::min(first, second), std::max(first, second)};
    }

    void record(int s, int p, int q, float dpq) {
        float height = dpq;
        if constexpr (S == Strategy::Ward && !Similarity) {
            // The running total is the error sum of squares when the values are Squared
            // Euclidic distances.
            m_total = toFloat(static_cast<double>(m_total) + 0.5 * static_cast<double>(dpq));
            height = m_total;
        }
        m_merges[static_cast<std::size_t>(s)] = MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(q),
                                                          height};
    }

    // D(k, p+q) by the recurrence, with the sizes of the rows k, p and q from before the merge.
    float merged(float dkp, float dkq, float dpq, int k, int p, int q) const {
        return toFloat(recurrence<S, Similarity>(dkp, dkq, dpq, m_size[k], m_size[p], m_size[q], m_alpha));
    }

    // The value at rows a and b, a != b.
    float& entry(int a, int b) const { return a > b ? m_triangle.at(a, b) : m_triangle.at(b, a); }

    // Whether value v at column si of a row beats that row's best so far under the scan's rule
    // (the name of the column decides among equal values). best.si -1 is nothing yet, which
    // every passing value beats.
    bool beats(float v, int si, const RowBest& best) const {
        if (closer<Similarity>(v, best.value)) return true;
        return v == best.value && m_name[si] > (best.si >= 0 ? m_name[best.si] : -1);
    }
    RowBest betterOf(const RowBest& a, const RowBest& b) const {
        if (b.si < 0) return a;
        return beats(b.value, b.si, a) ? b : a;
    }

    // The merge of the clusters in rows kept and gone: every active row's value with the
    // merged cluster is computed by the recurrence and stored in kept's place, its own row (k
    // < kept) or its column (k > kept). The scan's p is the cluster of the smaller name.
    struct Step {
        int kept;
        int gone;
        int keptWasP;  // whether kept holds p, the cluster that names the merged one
        int name;      // the merged cluster's name, p
        int keptName;  // kept's name before the merge
        float dpq;
    };

    float mergedAt(const Step& m, int k, float dkKept, float dkGone) const {
        // Kept in the earlier row, the merged cluster keeps p's row.
        return !kKeepLater || m.keptWasP ? merged(dkKept, dkGone, m.dpq, k, m.kept, m.gone)
                                         : merged(dkGone, dkKept, m.dpq, k, m.gone, m.kept);
    }

    // The active rows k < kept in m_active[begin, end): their values with the merged cluster go
    // into kept's own row, whose best pair among them goes to best. A row between gone and kept
    // loses its value with gone: if that was its best, the best is a bound from now on.
    void updateRowRange(std::size_t begin, std::size_t end, const Step m, RowBest& best, std::vector<int>& moved) {
        if constexpr (kKeepLater) {
            // A range across gone: its rows before gone are merged as a range of their own (a
            // few columns at a time where they can be), the rest one by one.
            if (begin < end && m_active[begin] < m.gone && m_active[end - 1] > m.gone) {
                const auto from = m_active.begin() + static_cast<std::ptrdiff_t>(begin);
                const auto to = m_active.begin() + static_cast<std::ptrdiff_t>(end);
                const std::size_t split = static_cast<std::size_t>(std::lower_bound(from, to, m.gone) -
                                                                   m_active.begin());
                updateRowRange(begin, split, m, best, moved);
                begin = split;
            }
        }
        if (begin < end && updateDenseRowRange(m_active[begin], m_active[end - 1] + 1, end - begin, m, best)) return;
        constexpr std::size_t kAhead = 32;
        RowBest rp{kStart<Similarity>, -1, false};
        for (std::size_t i = begin; i < end; ++i) {
            const int k = m_active[i];
            if (k == m.gone || m_name[k] < 0) continue;
            // Past gone (when it comes first), its entries lie in its column, a row apart each:
            // fetch ahead.
            if (kKeepLater && i + kAhead < end && m_active[i + kAhead] > m.gone)
                __builtin_prefetch(&m_triangle.at(m_active[i + kAhead], m.gone), 0);
            float& dkKept = m_triangle.at(m.kept, k);
            const float v = mergedAt(m, k, dkKept, entry(k, m.gone));
            dkKept = v;
            if (beats(v, k, rp)) rp = RowBest{v, k, false};
            if (kKeepLater && k > m.gone) {
                // Row k held its value with gone; if that was its best, the best is a bound now.
                RowBest& r = m_rows[k];
                if (!r.stale && r.si == m.gone) {
                    r.stale = true;
                    moved.push_back(k);
                }
            }
        }
        best = betterOf(best, rp);
    }

    // As updateRowRange for the columns [from, to) of kept's own row, count of them active,
    // when those are most of them and all lie before gone: both rows' values of a column are
    // then side by side, and the whole range is merged a few columns at a time, retired
    // columns left as they are, and then scanned for its best pair as a rescan would. False
    // (nothing done) otherwise.
    bool updateDenseRowRange(int from, int to, std::size_t count, const Step& m, RowBest& best) {
        constexpr int kDenser = 4;  // at most this many columns per active one
        if (to > m.gone || to - from < 8 || static_cast<std::size_t>(to - from) > kDenser * count) return false;
        const bool keptFirst = !kKeepLater || m.keptWasP;
        const int first = keptFirst ? m.kept : m.gone;
        const int second = keptFirst ? m.gone : m.kept;
        const MergeTerms terms{m.dpq, static_cast<double>(m_size[first]), static_cast<double>(m_size[second]), m_alpha};
        float* kept = m_triangle.mutableRow(m.kept);
        m_merge(kept, m_triangle.row(first), m_triangle.row(second), m_name.data(), m_size.data(), from, to, terms);
        float value;
        int si;
        m_scan(kept, m_name.data(), from, to, &value, &si);
        best = betterOf(best, RowBest{value, si, false});
        return true;
    }

    // The active rows k > kept in m_active[begin, end): their value with the merged cluster in
    // kept's column, and each row's best pair after that change and the loss of gone; rows
    // whose best changed are listed in moved.
    void updateColumnRange(std::size_t begin, std::size_t end, const Step m, std::vector<int>& moved) {
        // The rows before gone hold their value with gone in gone's own row, the rows past it in
        // gone's column: two loops, so that neither asks which each row is.
        const std::size_t past = static_cast<std::size_t>(
            std::upper_bound(m_active.begin() + static_cast<std::ptrdiff_t>(begin),
                             m_active.begin() + static_cast<std::ptrdiff_t>(end), m.gone) -
            m_active.begin());
        // gone itself is in neither.
        const std::size_t before = past > begin && m_active[past - 1] == m.gone ? past - 1 : past;
        if (begin < before) updateColumnRows<false>(begin, before, m, moved);
        if (past < end) updateColumnRows<true>(past, end, m, moved);
    }

    template <bool PastGone>
    void updateColumnRows(std::size_t begin, std::size_t end, const Step m, std::vector<int>& moved) {
        constexpr std::size_t kAhead = 32;
        float* const tri = m_triangle.mutableRow(0);
        const float* const goneRow = m_triangle.row(m.gone);
        const std::int64_t* const start = m_rowStart.data();
        const int* const active = m_active.data();
        // The column entries lie a row apart each, far apart: fetch ahead, from the range's
        // first rows on, so that a range handed out alone does not start by waiting on each.
        // A row before gone holds its value with gone in gone's own row, read front to back,
        // which needs no fetching ahead. A retired row still listed is fetched too, for
        // nothing, rather than asked about.
        for (std::size_t b = begin; b < std::min(end, begin + kAhead); ++b) {
            const float* ahead = tri + start[active[b]];
            __builtin_prefetch(ahead + m.kept, 1);
            if constexpr (PastGone) __builtin_prefetch(ahead + m.gone, 0);
        }
        for (std::size_t b = begin; b < end; ++b) {
            const int k = active[b];
            if (b + kAhead < end) {
                const float* ahead = tri + start[active[b + kAhead]];
                __builtin_prefetch(ahead + m.kept, 1);
                if constexpr (PastGone) __builtin_prefetch(ahead + m.gone, 0);
            }
            if (m_name[k] < 0) continue;
            float* const row = tri + start[k];
            const float v = mergedAt(m, k, row[m.kept], PastGone ? row[m.gone] : goneRow[k]);
            row[m.kept] = v;

            RowBest& r = m_rows[k];
            const bool passes = atLeastAsClose<Similarity>(v, kStart<Similarity>);
            if (r.stale) {
                // Nothing else in the row is closer than the bound, so a value beyond it wins.
                if (passes && closer<Similarity>(v, r.value)) {
                    r = RowBest{v, m.kept, false};
                    moved.push_back(k);
                }
            } else if (r.si == m.gone) {
                if (passes && closer<Similarity>(v, r.value)) {
                    r = RowBest{v, m.kept, false};
                    moved.push_back(k);
                } else {
                    // The lost value still bounds the rest of the row. Only a contest that
                    // compares names treats a stale row differently.
                    r.stale = true;
                    if (kKeepLater) moved.push_back(k);
                }
            } else if (r.si == m.kept) {
                // Still the best if closer, or as close under a name that did not change.
                if (passes && (closer<Similarity>(v, r.value) || (v == r.value && m.name == m.keptName))) {
                    if (v != r.value) moved.push_back(k);
                    r.value = v;
                } else {
                    r.stale = true;
                    if (kKeepLater) moved.push_back(k);
                }
            } else if (passes &&
                       (r.si < 0 || closer<Similarity>(v, r.value) || (v == r.value && m.name > m_name[r.si]))) {
                r = RowBest{v, m.kept, false};
                moved.push_back(k);
            }
        }
    }

    // Every active row's value with the merged cluster, which takes kept's place: kept's own
    // row (k < kept), from which its best pair is found, and kept's entry in each later row.
    // From m_shared rows on the rows are shared out among the pool in chunks handed out as the
    // threads come for them, both kinds in one round.
    void updateStep(int kept, int gone, float dpq) {
        const int p = std::min(m_name[kept], m_name[gone]);
        const Step m{kept, gone, m_name[kept] == p, p, m_name[kept], dpq};
        const std::size_t count = m_active.size();
        const std::size_t at = static_cast<std::size_t>(std::lower_bound(m_active.begin(), m_active.end(), kept) -
                                                        m_active.begin());
        const RowBest none{kStart<Similarity>, -1, false};
        if (count - 1 < m_shared || m_pool.size() == 1) {
            RowBest best = none;
            m_changed[0].clear();
            updateRowRange(0, at, m, best, m_changed[0]);
            m_rows[kept] = best;
            updateColumnRange(at + 1, count, m, m_changed[0]);
            rename(m);
            for (int k : m_changed[0]) m_tournament->update(k);
            return;
        }
        // Guided hand-out: each range a share of what is left, so that the first ones (the
        // kept row's own columns, read front to back) are long and the last ones short enough
        // for the threads to finish together.
        // The shortest range (256 rows by default): the column entries are fetched a few dozen
        // rows ahead, which a range must cover to pay off.
        const std::size_t parts = m_pool.size();
        const std::size_t shortest = std::max<std::size_t>(m_shared / 8, 1);
        std::atomic<std::size_t> nextIndex{0};
        for (auto& c : m_changed) c.clear();
        for (RowBest& b : m_partBest) b = none;
        auto share = [&](int part) {
            std::vector<int>& moved = m_changed[static_cast<std::size_t>(part)];
            RowBest& best = m_partBest[static_cast<std::size_t>(part)];
            std::size_t begin = nextIndex.load(std::memory_order_relaxed);
            while (begin < count) {
                const std::size_t size = std::max(shortest, (count - begin) / (2 * parts));
                const std::size_t end = std::min(count, begin + size);
                if (!nextIndex.compare_exchange_weak(begin, end, std::memory_order_relaxed)) continue;
                if (begin < at) updateRowRange(begin, std::min(end, at), m, best, moved);
                if (end > at + 1) updateColumnRange(std::max(begin, at + 1), end, m, moved);
                begin = nextIndex.load(std::memory_order_relaxed);
            }
        };
        m_pool.run(share);
        RowBest best = none;
        for (const RowBest& b : m_partBest) best = betterOf(best, b);
        m_rows[kept] = best;
        rename(m);
        for (const auto& c : m_changed)
            for (int k : c) m_tournament->update(k);
    }

    // The merged cluster's name and best pair in kept, none in gone, before the contest looks
    // at the rows whose best moved.
    void rename(const Step& m) {
        m_name[m.kept] = m.name;
        m_name[m.gone] = -1;
        m_rows[m.gone] = RowBest{};
        m_tournament->update(m.gone);
        m_tournament->update(m.kept);
    }

    // gone stays in the active list, its name -1, until retired rows are one in 64 of the
    // list: then they are taken out in one pass, instead of moving the list's tail every step.
    // Until then every pass over the list skips them.
    void retire(int kept, int gone) {
        m_size[kept] += m_size[gone];
        if (++m_retired * 64 < m_active.size()) return;
        std::erase_if(m_active, [this](int k) { return m_name[k] < 0; });
        m_retired = 0;
    }

    Triangle m_triangle;
    int m_n;
    double m_alpha;
    ProgressTracker& m_tracker;
    std::vector<MergeStep>& m_merges;
    RowScan m_scan;
    RowMerge m_merge;
    std::size_t m_shared;  // rows past p from which a step's updates are shared out
    std::vector<int> m_size;
    std::vector<std::int64_t> m_rowStart;  // where each row starts in the triangle
    std::vector<int> m_active;             // the active positions in ascending order, and retired ones
    std::size_t m_retired = 0;             // the retired positions still in m_active
    std::vector<RowBest> m_rows;
    std::vector<int> m_name;                  // the name (smallest position) of each row's cluster, -1 once retired
    std::vector<std::vector<int>> m_changed;  // one per part: rows whose best moved
    std::vector<RowBest> m_partBest;          // one per part: row p's best among its entries
    std::vector<RowBest> m_partRows;          // one per part: a rescanned row's best
    RowTournament<Similarity, !kKeepLater>* m_tournament = nullptr;
    float m_total = 0.0f;
    ThreadPool m_pool;
};

template <Strategy S>
Result<void> mergeBoth(ResemblanceMatrix& matrix, int n, bool similarity, double alpha, ProgressTracker& tracker,
                       std::vector<MergeStep>& merges, const AgglomerationOptions& options) {
    if (similarity) return Agglomeration<S, true>(matrix, n, alpha, tracker, merges, options).run();
    return Agglomeration<S, false>(matrix, n, alpha, tracker, merges, options).run();
}

}  // namespace

Result<Dendrogram> agglomerateFast(ResemblanceMatrix&& input, Selection& selection, Strategy method, double alpha,
                                   Progress* progress, const AgglomerationOptions& options) {
    // Owned here, so the matrix is released on every way out.
    ResemblanceMatrix matrix = std::move(input);
    try {
        if (auto fits = checkAgglomerationInput(matrix, selection, method); !fits) return fits.error();
        const int n = selection.objectCount;
        const bool similarity = selection.similarity == 1;
        Dendrogram dendrogram;
        if (auto r = tryResize(dendrogram.merges, n - 1); !r) return r.error();
        ProgressTracker tracker(progress);
        Result<void> merged;
        auto& m = dendrogram.merges;
        switch (method) {
        case Strategy::Single:
            merged = mergeBoth<Strategy::Single>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Complete:
            merged = mergeBoth<Strategy::Complete>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Average:
            merged = mergeBoth<Strategy::Average>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::WeightedAverage:
            merged = mergeBoth<Strategy::WeightedAverage>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Centroid:
            merged = mergeBoth<Strategy::Centroid>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Median:
            merged = mergeBoth<Strategy::Median>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Ward:
            merged = mergeBoth<Strategy::Ward>(matrix, n, similarity, alpha, tracker, m, options);
            break;
        case Strategy::Flexible:
            merged = mergeBoth<Strategy::Flexible>(matrix, n, similarity, alpha, tracker, m, options);
            break;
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
