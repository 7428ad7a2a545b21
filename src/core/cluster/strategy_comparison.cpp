#include "core/cluster/strategy_comparison.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <new>
#include <utility>

#include "core/app/option_commands.h"
#include "core/base/caption.h"
#include "core/base/parallel.h"
#include "core/base/thread_pool.h"
#include "core/cluster/agglomerate.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

constexpr float kNoKey = std::numeric_limits<float>::infinity();

// A value as a closeness key, smaller being closer for distances and similarities alike, or
// kNoKey for a value that can never be the best pair of a step (the scan's start values).
inline float closenessKey(float value, bool similarity) {
    if (similarity) return value >= 1e-36f ? -value : kNoKey;
    return value <= 1e38f ? value : kNoKey;
}

// What one row di of the replayed triangle (the pairs si < di) knows of its closest key. An
// exact row holds its smallest key and how many of its pairs have it; a stale row only a bound
// below which none of its keys lies.
struct RowKey {
    float bound = kNoKey;
    int count = 0;
    bool exact = true;

    void remove(float key) {
        if (!exact || key == kNoKey || key != bound) return;
        if (--count == 0) exact = false;
    }
    void insert(float key) {
        if (key == kNoKey) return;
        if (key < bound) {
            // Every other key of the row is at least the old bound, so this one is the smallest.
            bound = key;
            count = 1;
            exact = true;
        } else if (key == bound && exact) {
            ++count;
        }
    }
};

// Sends the agglomeration's captions on with the strategy named: " (Av, 3 of 8)".
class StrategyProgress : public Progress {
public:
    StrategyProgress(Progress* inner, std::string suffix) : m_inner(inner), m_suffix(std::move(suffix)) {}
    bool caption(const std::string& text) override { return m_inner->caption(text + m_suffix); }
    bool pump() override { return m_inner->pump(); }

private:
    Progress* m_inner;
    std::string m_suffix;
};

// A pump for loops whose steps differ much in cost: forwards once some million units of work
// have passed.
class WorkPump {
public:
    explicit WorkPump(Progress* progress) : m_tracker(progress) {}
    bool add(std::int64_t work) {
        m_work += work;
        if (m_work < kUnits) return true;
        m_work = 0;
        return m_tracker.pumpNow();
    }

private:
    static constexpr std::int64_t kUnits = std::int64_t{1} << 21;
    ProgressTracker m_tracker;
    std::int64_t m_work = 0;
};

// Runs work(b) for b = 0 .. blocks - 1 on up to `threads` threads (the calling one among them).
void forBlocks(int blocks, int threads, const std::function<void(int)>& work) {
    std::atomic<int> next{0};
    auto run = [&](int) {
        for (int b; (b = next.fetch_add(1)) < blocks;) work(b);
    };
    if (threads <= 1) {
        run(0);
        return;
    }
    ThreadPool pool(threads - 1);
    pool.run(run);
}

}  // namespace

std::vector<Strategy> comparableStrategies(const OptionSettings& settings) {
    std::vector<Strategy> methods;
    for (const Strategy m : kAllStrategies)
        if (commandState(settings, commandOf(m)).enabled) methods.push_back(m);
    return methods;
}

double copheneticCorrelation(const ResemblanceMatrix& resemblance, const Dendrogram& dendrogram) {
    const int n = dendrogram.leafCount();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n < 2 || resemblance.rows() != n || dendrogram.merges.size() != static_cast<std::size_t>(n - 1)) return nan;
    // leafAt[position]: the leaf of a position. Every cluster is a run of consecutive leaves, and
    // a merge puts the absorbed cluster's run right after the absorbing one's, so the merge that
    // first joins leaves u < v is the latest of the merges that made the joints between them:
    // joint j (between leaf j and j + 1) is made by the merge that joins the runs meeting there.
    std::vector<int> leafAt(static_cast<std::size_t>(n), -1);
    for (int k = 0; k < n; ++k) {
        const int p = dendrogram.leafOrder[k];
        if (p < 0 || p >= n || leafAt[p] >= 0) return nan;
        leafAt[p] = k;
    }
    for (const MergeStep& m : dendrogram.merges)
        if (m.first < 0 || m.first >= m.second || m.second >= n) return nan;
    std::vector<int> size(static_cast<std::size_t>(n), 1);
    std::vector<int> joint(static_cast<std::size_t>(n), -1);
    const double pairs = static_cast<double>(n) * (n - 1) / 2.0;
    // The mean height over the pairs: each merge joins size(p) * size(q) of them.
    double heightSum = 0.0;
    for (int s = 0; s < n - 1; ++s) {
        const MergeStep& m = dendrogram.merges[s];
        joint[leafAt[m.first] + size[m.first] - 1] = s;
        heightSum += static_cast<double>(m.height) * size[m.first] * size[m.second];
        size[m.first] += size[m.second];
    }
    const double heightMean = heightSum / pairs;
    double resemblanceSum = 0.0;
    for (std::int64_t k = 0; k < resemblance.count(); ++k) resemblanceSum += resemblance[k];
    const double resemblanceMean = resemblanceSum / pairs;

    // Centred heights per merge; the squares of the heights' side need no pass over the pairs.
    std::vector<double> centred(static_cast<std::size_t>(n - 1));
    std::fill(size.begin(), size.end(), 1);
    double syy = 0.0;
    for (int s = 0; s < n - 1; ++s) {
        const MergeStep& m = dendrogram.merges[s];
        centred[s] = static_cast<double>(m.height) - heightMean;
        syy += centred[s] * centred[s] * size[m.first] * size[m.second];
        size[m.first] += size[m.second];
    }
    // Per row di: the merge that joins it with every leaf, by running maxima of the joints'
    // merge numbers outwards from its own leaf. The rows go in fixed blocks, summed in block
    // order, so that the result does not depend on the number of threads.
    constexpr int kBlocks = 64;
    const auto rowStart = [&](int b) {
        // Blocks of about equal pair counts: row di starts pair di (di - 1) / 2.
        return b == kBlocks ? n : static_cast<int>(std::sqrt(2.0 * pairs * b / kBlocks)) + 1;
    };
    double partXX[kBlocks] = {};
    double partXY[kBlocks] = {};
    // Small trees are not worth starting threads for.
    const int threads = pairs < 1e6 ? 1 : std::min(threadCount(ParallelOptions{}), 8);
    forBlocks(kBlocks, threads, [&](int b) {
        std::vector<int> joinedBy(static_cast<std::size_t>(n));
        double sxx = 0.0;
        double sxy = 0.0;
        const int end = std::min(n, rowStart(b + 1));
        for (int di = std::max(1, rowStart(b)); di < end; ++di) {
            const int u = leafAt[di];
            int latest = -1;
            for (int v = u + 1; v < n; ++v) joinedBy[v] = latest = std::max(latest, joint[v - 1]);
            latest = -1;
            for (int v = u - 1; v >= 0; --v) joinedBy[v] = latest = std::max(latest, joint[v]);
            const float* row = resemblance.data() + HugeArray::pairIndex(0, di);
            for (int si = 0; si < di; ++si) {
                const double x = static_cast<double>(row[si]) - resemblanceMean;
                sxx += x * x;
                sxy += x * centred[joinedBy[leafAt[si]]];
            }
        }
        partXX[b] = sxx;
        partXY[b] = sxy;
    });
    double sxx = 0.0;
    double sxy = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
        sxx += partXX[b];
        sxy += partXY[b];
    }
    return sxy / std::sqrt(sxx * syy);
}

CopheneticGap copheneticGap(const ResemblanceMatrix& resemblance, const Dendrogram& dendrogram) {
    const int n = dendrogram.leafCount();
    if (n < 2 || resemblance.rows() != n || dendrogram.merges.size() != static_cast<std::size_t>(n - 1))
        return CopheneticGap::None;
    bool finite = true;
    for (const MergeStep& m : dendrogram.merges) finite = finite && std::isfinite(m.height);
    for (std::int64_t k = 0; k < resemblance.count() && finite; ++k) finite = std::isfinite(resemblance[k]);
    if (!finite) return CopheneticGap::NotFinite;
    if (n == 2) return CopheneticGap::OneMerge;
    const float first = dendrogram.merges.front().height;
    if (std::all_of(dendrogram.merges.begin(), dendrogram.merges.end(),
                    [&](const MergeStep& m) { return m.height == first; }))
        return CopheneticGap::EqualHeights;
    const float value = resemblance[0];
    bool equal = true;
    for (std::int64_t k = 1; k < resemblance.count() && equal; ++k) equal = resemblance[k] == value;
    return equal ? CopheneticGap::EqualResemblances : CopheneticGap::None;
}

std::string undefinedCopheneticMessage(const std::vector<StrategyFit>& fits) {
    constexpr std::pair<CopheneticGap, const char*> kWhy[] = {
        {CopheneticGap::OneMerge, "two objects make a single merge, so the heights do not vary"},
        {CopheneticGap::EqualHeights, "every merge of the tree is at the same height, so the heights do not vary"},
        {CopheneticGap::EqualResemblances,
         "every pair of objects has the same resemblance, so the resemblances do not vary"},
        {CopheneticGap::NotFinite, "a resemblance or a merge height is not a finite number"},
    };
    std::string out;
    for (const auto& [gap, why] : kWhy) {
        std::string codes;
        for (const StrategyFit& f : fits)
            if (f.gap == gap) codes += (codes.empty() ? "" : ", ") + strategyCode(f.method);
        if (codes.empty()) continue;
        out += out.empty() ? "The cophenetic correlation is undefined (nan) for " : "; for ";
        out += codes + ": " + why;
    }
    return out.empty() ? out : out + ".";
}

int countInversions(const std::vector<MergeStep>& merges, bool similarity) {
    int inversions = 0;
    for (std::size_t s = 1; s < merges.size(); ++s) {
        const float before = merges[s - 1].height;
        const float height = merges[s].height;
        if (similarity ? height > before : height < before) ++inversions;
    }
    return inversions;
}

Result<int> countTiedMerges(ResemblanceMatrix working, const std::vector<MergeStep>& merges, Strategy method,
                            bool similarity, double alpha, Progress* progress) {
    try {
        const int n = working.rows();
        const Error unfit{ErrorCode::Invalid, "The merges do not fit the resemblance matrix", 0};
        if (!working.isTriangle() || n < 2 || merges.size() != static_cast<std::size_t>(n - 1)) return unfit;
        WorkPump pump(progress);
        std::vector<int> size(static_cast<std::size_t>(n), 1);
        std::vector<char> active(static_cast<std::size_t>(n), 1);
        std::vector<RowKey> rows(static_cast<std::size_t>(n));
        const auto rescan = [&](int di) {
            RowKey r;
            const float* row = working.data() + HugeArray::pairIndex(0, di);
            for (int si = 0; si < di; ++si) {
                if (!active[si]) continue;
                const float key = closenessKey(row[si], similarity);
                if (key == kNoKey) continue;
                if (key < r.bound) {
                    r.bound = key;
                    r.count = 1;
                } else if (key == r.bound) {
                    ++r.count;
                }
            }
            rows[di] = r;
        };
        const auto at = [&](int a, int b) -> float& { return a < b ? working.AtPair(a, b) : working.AtPair(b, a); };
        for (int di = 1; di < n; ++di) rescan(di);
        if (!pump.add(working.count())) return cancelled();

        // The active clusters in ascending order, so that the steps late in the replay, with few
        // clusters left, cost little.
        std::vector<int> live(static_cast<std::size_t>(n));
        std::iota(live.begin(), live.end(), 0);
        int tied = 0;
        for (int s = 0; s < n - 1; ++s) {
            const int p = merges[s].first;
            const int q = merges[s].second;
            if (p < 0 || q >= n || p >= q || !active[p] || !active[q]) return unfit;
            const float dpq = working.AtPair(p, q);
            const float best = closenessKey(dpq, similarity);
            if (best != kNoKey) {
                // Every eligible pair of the step with the merged value; stale rows whose bound
                // reaches it are brought up to date first.
                int equal = 0;
                for (std::size_t i = 1; i < live.size() && equal < 2; ++i) {
                    const int di = live[i];
                    if (!(rows[di].bound <= best)) continue;
                    if (!rows[di].exact) {
                        rescan(di);
                        if (!pump.add(di)) return cancelled();
                    }
                    if (rows[di].bound == best) equal += rows[di].count;
                }
                if (equal >= 2) ++tied;
            }
            if (s == n - 2) break;
            // The update the agglomeration made: D(k, p+q) into p's place, sizes from before.
            // The pairs of p and q with a larger k lie a row apart each; fetching them some
            // clusters ahead keeps several reads in flight.
            constexpr std::size_t kAhead = 48;
            float* data = working.data();
            const std::size_t m = live.size();
            for (std::size_t i = 0; i < m; ++i) {
                if (i + kAhead < m) {
                    const int ahead = live[i + kAhead];
                    if (ahead > p) __builtin_prefetch(data + HugeArray::pairIndex(p, ahead), 1);
                    if (ahead > q) __builtin_prefetch(data + HugeArray::pairIndex(q, ahead), 0);
                }
                const int k = live[i];
                if (k == p || k == q) continue;
                float& kp = at(k, p);
                const float kq = at(k, q);
                const float old = kp;
                kp = lanceWilliams(method, similarity, alpha, old, kq, dpq, size[k], size[p], size[q]);
                if (k > p) {
                    RowKey& r = rows[k];
                    r.remove(closenessKey(old, similarity));
                    if (k > q) r.remove(closenessKey(kq, similarity));
                    r.insert(closenessKey(kp, similarity));
                }
            }
            active[q] = 0;
            live.erase(std::lower_bound(live.begin(), live.end(), q));
            size[p] += size[q];
            rescan(p);
            if (!pump.add(2 * n)) return cancelled();
        }
        return tied;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

namespace {

// The pumps of work done off the calling thread: they only say whether it should stop.
class StopFlag : public Progress {
public:
    bool caption(const std::string&) override { return !stop.load(); }
    bool pump() override { return !stop.load(); }
    std::atomic<bool> stop{false};
};

// A strategy's replay and cophenetic pass, run beside the next strategy's agglomeration.
struct FitJob {
    StrategyFit fit;
    Result<int> tied = 0;
};

void runFitJob(FitJob& job, const ResemblanceMatrix& resemblance, const Dendrogram& tree, bool similarity, double alpha,
               StopFlag& stop) {
    try {
        job.tied = countTiedMerges(resemblance, tree.merges, job.fit.method, similarity, alpha, &stop);
        if (!job.tied) return;
        job.fit.tiedMerges = *job.tied;
        job.fit.cophenetic = copheneticCorrelation(resemblance, tree);
        if (std::isnan(job.fit.cophenetic)) job.fit.gap = copheneticGap(resemblance, tree);
    } catch (const std::bad_alloc&) {
        job.tied = notEnoughMemory();
    }
}

}  // namespace

Result<std::vector<StrategyFit>> compareStrategies(const Selection& source, const OptionSettings& settings,
                                                   Progress* progress) {
    try {
        if (auto r = checkSelection(source); !r) return r.error();
        if (source.objectCount < 2) return Error{ErrorCode::TooFewObjects, kTooFewObjects, 0};
        Selection selection = source;
        auto resemblance = computeResemblance(selection, settings, progress);
        if (!resemblance) return resemblance.error();
        const bool similarity = selection.similarity == 1;
        const std::vector<Strategy> methods = comparableStrategies(settings);
        const int m = static_cast<int>(methods.size());
        std::vector<StrategyFit> fits;
        // Round i agglomerates strategy i on this thread, which alone talks to progress, while
        // the helper replays strategy i - 1 (or this thread does, after its agglomeration, when
        // the helper does not come).
        ThreadPool pool(1);
        StopFlag stop;
        FitJob job;
        Dendrogram replayed;
        for (int i = 0; i <= m; ++i) {
            const bool replay = i > 0;
            Result<Dendrogram> tree = Dendrogram{};
            std::atomic<bool> claimed{false};
            auto work = [&](int part) {
                if (part == 0 && i < m) {
                    StrategyProgress named(progress, " (" + strategyCode(methods[i]) + ", " + formatInt(i + 1) +
                                                         " of " + formatInt(m) + ")");
                    Selection ordered = selection;
                    tree = agglomerate(ResemblanceMatrix(resemblance->matrix), ordered, methods[i], settings.alpha,
                                       progress ? &named : nullptr);
                    if (!tree) stop.stop = true;
                }
                if (replay && !claimed.exchange(true))
                    runFitJob(job, resemblance->matrix, replayed, similarity, settings.alpha, stop);
            };
            auto wait = [&] {
                if (progress && !progress->pump()) stop.stop = true;
            };
            pool.run(work, wait, std::chrono::milliseconds(20));
            if (!tree) return tree.error();
            if (stop.stop) return cancelled();
            if (replay) {
                if (!job.tied) return job.tied.error();
                fits.push_back(job.fit);
            }
            if (i == m) break;
            job = FitJob{};
            job.fit.method = methods[i];
            job.fit.inversions = countInversions(tree->merges, similarity);
            replayed = std::move(*tree);
        }
        return fits;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<Selection> analysisOrder(const ClusterViewData& view) {
    const Selection& s = view.selection;
    const auto& order = view.dendrogram.leafOrder;
    const int n = s.objectCount;
    const Error unfit{ErrorCode::Invalid, "The dendrogram does not fit the view's objects", 0};
    if (order.size() != static_cast<std::size_t>(n) || s.objectIndex.size() < order.size()) return unfit;
    Selection start = s;
    std::vector<char> seen(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        const int p = order[k];
        if (p < 0 || p >= n || seen[p]) return unfit;
        seen[p] = 1;
        start.objectIndex[p] = s.objectIndex[k];
        if (static_cast<std::size_t>(k) < s.labels.size() && start.labels.size() == s.labels.size())
            start.labels[p] = s.labels[k];
    }
    return start;
}

std::string comparisonTitle(const Selection& selection, const OptionSettings& settings) {
    OptionSettings named = settings;
    named.clusterCode = "Cmp";
    return clusterTitle(selection, named, coefficientCode(settings.resemblance));
}

std::string comparisonReportText(const std::string& title, const std::vector<StrategyFit>& fits) {
    std::string text = captionHead(title) + "\n";
    text += "strategy\tcophenetic\tinversions\ttied\n";
    for (const StrategyFit& f : fits) {
        text += strategyCode(f.method) + "\t" + formatFixed(f.cophenetic, 6) + "\t" + formatInt(f.inversions) + "\t" +
                formatInt(f.tiedMerges) + "\n";
    }
    return text;
}

}  // namespace tamix
