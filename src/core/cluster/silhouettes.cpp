#include "core/cluster/silhouettes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "core/base/caption.h"
#include "core/base/thread_pool.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/cluster/group_profiles.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/selection_ops.h"
#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Error unfit() { return Error{ErrorCode::Invalid, "The groups do not fit the window's objects", 0}; }

// Rows handed out to the threads at a time: few enough to balance, enough that the counter is
// not fought over.
constexpr int kRowsPerTake = 8;

// Runs work(i, part) for every i = 0 .. n-1 exactly once, on up to `threads` threads; part is
// the thread's own number (0 .. threads-1, the calling thread 0), for scratch memory of its
// own. Only the calling thread talks to the tracker: a caption "TAMIX: Silhouettes %d%%" as the
// finished rows grow, from firstPercent over percentSpan, and pumps between its rows. False once
// the tracker cancelled (the rows not yet begun are skipped).
template <typename Work>
bool runRows(int n, int threads, ProgressTracker& tracker, int firstPercent, int percentSpan, Work& work) {
    const auto caption = [&](std::int64_t done) {
        const long long percent = firstPercent + (n > 0 ? static_cast<long long>(percentSpan) * done / n : 0);
        return tracker.caption("TAMIX: Silhouettes " + formatInt(percent) + "%") && tracker.pumpNow();
    };
    if (!caption(0)) return false;
    std::atomic<int> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    auto share = [&](int part) {
        while (!stop.load(std::memory_order_relaxed)) {
            const int first = next.fetch_add(kRowsPerTake, std::memory_order_relaxed);
            if (first >= n) break;
            const int last = std::min(n, first + kRowsPerTake);
            for (int i = first; i < last; ++i) work(i, part);
            done.fetch_add(last - first, std::memory_order_relaxed);
            if (part == 0 && !caption(done.load(std::memory_order_relaxed))) stop = true;
        }
    };
    auto whileWaiting = [&] {
        if (!stop.load(std::memory_order_relaxed) && !caption(done.load(std::memory_order_relaxed))) stop = true;
    };
    const int rounds = (n + kRowsPerTake - 1) / kRowsPerTake;
    ThreadPool pool(std::clamp(threads, 1, std::max(1, rounds)) - 1);
    pool.run(share, whileWaiting, std::chrono::milliseconds(10));
    return !stop;
}

// One thread per 200,000 pair evaluations, as the resemblance matrix takes them.
int rowThreads(int n, int descriptors, const ParallelOptions& options) {
    const double work = static_cast<double>(n) * n * std::max(descriptors, 1);
    return static_cast<int>(std::clamp(work / 2e5, 1.0, static_cast<double>(threadCount(options))));
}

// The largest value a similarity coefficient takes, infinite for those without one.
double similarityBound(Coefficient c, int descriptors) {
    switch (c) {
    // |r| and |cos| / (m - 1): the correlation's standardised vectors have m - 1 as their
    // sum of squares, the chord's normalised ones 1.
    case Coefficient::Correlation:
        return 1.0;
    case Coefficient::Chord:
        return descriptors > 1 ? 1.0 / (descriptors - 1) : std::numeric_limits<double>::infinity();
    case Coefficient::PercentageSimilarity:
        return 100.0;
    default:
        return std::numeric_limits<double>::infinity();
    }
}

std::string widthOrEmpty(double v) { return std::isnan(v) ? std::string() : formatFixed(v, 6); }

}  // namespace

Result<Silhouettes> computeSilhouettes(int n, const DissimilarityRow& row, const std::vector<int>& groupOfObject,
                                       Progress* progress, const ParallelOptions& options, int firstPercent,
                                       int percentSpan) {
    try {
        if (n < 0 || groupOfObject.size() != static_cast<std::size_t>(n)) return unfit();
        auto sizes = groupSizesOf(groupOfObject);
        if (!sizes) return sizes.error();
        Silhouettes out;
        out.sizes = std::move(*sizes);
        const int k = static_cast<int>(out.sizes.size());
        out.neighbour.assign(static_cast<std::size_t>(n), 0);
        out.width.assign(static_cast<std::size_t>(n), kNaN);
        std::vector<long long> leftOut(static_cast<std::size_t>(n), 0);

        // Each thread's row and group sums.
        const int threads = rowThreads(n, 1, options);
        struct Scratch {
            std::vector<double> row;
            std::vector<double> sums;
            std::vector<int> counts;
        };
        std::vector<Scratch> scratch(static_cast<std::size_t>(std::max(threads, 1)));
        for (Scratch& s : scratch) {
            s.row.resize(static_cast<std::size_t>(n));
            s.sums.resize(static_cast<std::size_t>(k));
            s.counts.resize(static_cast<std::size_t>(k));
        }
        auto work = [&](int i, int part) {
            Scratch& s = scratch[static_cast<std::size_t>(part)];
            row(i, s.row.data());
            std::fill(s.sums.begin(), s.sums.end(), 0.0);
            std::fill(s.counts.begin(), s.counts.end(), 0);
            long long bad = 0;
            for (int o = 0; o < n; ++o) {
                if (o == i) continue;
                const double d = s.row[static_cast<std::size_t>(o)];
                if (!std::isfinite(d)) {
                    // Each pair is counted once, from the row of its first object.
                    if (o > i) ++bad;
                    continue;
                }
                const std::size_t g = static_cast<std::size_t>(groupOfObject[static_cast<std::size_t>(o)] - 1);
                s.sums[g] += d;
                ++s.counts[g];
            }
            leftOut[static_cast<std::size_t>(i)] = bad;
            const int own = groupOfObject[static_cast<std::size_t>(i)];
            // b: the smallest mean over the other groups, the first such group on a tie.
            double b = kNaN;
            int neighbour = 0;
            for (int g = 1; g <= k; ++g) {
                const std::size_t at = static_cast<std::size_t>(g - 1);
                if (g == own || s.counts[at] == 0) continue;
                const double mean = s.sums[at] / s.counts[at];
                if (neighbour == 0 || mean < b) {
                    b = mean;
                    neighbour = g;
                }
            }
            out.neighbour[static_cast<std::size_t>(i)] = neighbour;
            const std::size_t ownAt = static_cast<std::size_t>(own - 1);
            double width = kNaN;
            if (out.sizes[ownAt] == 1) {
                width = 0.0;  // alone in its group: neither well placed nor badly
            } else if (s.counts[ownAt] > 0 && neighbour != 0) {
                const double a = s.sums[ownAt] / s.counts[ownAt];
                // s = (b - a) / max(a, b); equal means (two identical objects against others at
                // the same place) give 0 rather than 0 / 0.
                width = a == b ? 0.0 : (b - a) / std::max(a, b);
            }
            out.width[static_cast<std::size_t>(i)] = width;
        };
        ProgressTracker tracker(progress);
        if (!runRows(n, threads, tracker, firstPercent, percentSpan, work)) return cancelled();

        for (const long long bad : leftOut) out.leftOut += bad;
        // The means in object order.
        std::vector<double> sums(static_cast<std::size_t>(k), 0.0);
        std::vector<int> counts(static_cast<std::size_t>(k), 0);
        double all = 0.0;
        int defined = 0;
        for (int i = 0; i < n; ++i) {
            const double w = out.width[static_cast<std::size_t>(i)];
            if (std::isnan(w)) {
                ++out.undefined;
                continue;
            }
            const std::size_t g = static_cast<std::size_t>(groupOfObject[static_cast<std::size_t>(i)] - 1);
            sums[g] += w;
            ++counts[g];
            all += w;
            ++defined;
        }
        out.groupMeans.resize(static_cast<std::size_t>(k));
        for (std::size_t g = 0; g < sums.size(); ++g) out.groupMeans[g] = counts[g] > 0 ? sums[g] / counts[g] : kNaN;
        out.overall = defined > 0 ? all / defined : kNaN;
        return out;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<SilhouetteMeasure> silhouetteMeasure(const PairResemblance& resemblance, Progress* progress,
                                            const ParallelOptions& options) {
    SilhouetteMeasure measure;
    if (!resemblance.similarity()) return measure;
    measure.similarity = true;
    try {
        const int n = resemblance.objects();
        const int threads = rowThreads(n, resemblance.descriptors(), options);
        // Each thread's largest value; the largest of them does not depend on who saw what.
        std::vector<double> largest(static_cast<std::size_t>(std::max(threads, 1)),
                                    -std::numeric_limits<double>::infinity());
        auto work = [&](int i, int part) {
            double& top = largest[static_cast<std::size_t>(part)];
            for (int k = i + 1; k < n; ++k) {
                const float s = resemblance.at(i, k);
                if (std::isfinite(s)) top = std::max(top, static_cast<double>(s));
            }
        };
        ProgressTracker tracker(progress);
        if (!runRows(n, threads, tracker, 0, 50, work)) return cancelled();
        const double observed = *std::max_element(largest.begin(), largest.end());
        const double bound = similarityBound(resemblance.coefficient(), resemblance.descriptors());
        if (std::isfinite(bound) && !(observed > bound)) {
            measure.top = bound;
        } else {
            measure.top = std::isfinite(observed) ? observed : 0.0;
            measure.topObserved = true;
        }
        return measure;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<std::string> silhouettesReportText(const ClusterViewData& view, const OptionSettings& settings, double threshold,
                                          Progress* progress) {
    try {
        // The objects in the order the agglomeration started from, as Group Profiles takes
        // them: the transformations that run along the descriptors sum over them in that order.
        auto cut = cutObjectsAt(view, threshold);
        if (!cut) return cut.error();
        const Selection& start = cut->start;
        const std::vector<int>& groupOfObject = cut->groupOfObject;
        const int n = start.objectCount;
        auto resemblance = PairResemblance::make(start, settings);
        if (!resemblance) return resemblance.error();
        auto measure = silhouetteMeasure(*resemblance, progress);
        if (!measure) return measure.error();
        const PairResemblance& r = *resemblance;
        const SilhouetteMeasure m = *measure;
        const DissimilarityRow row = [&r, m, n](int i, double* out) {
            for (int k = 0; k < n; ++k) {
                if (k == i) continue;
                const double v = r.at(i, k);
                out[k] = m.similarity ? m.top - v : v;
            }
        };
        const int first = m.similarity ? 50 : 0;
        auto widths = computeSilhouettes(n, row, groupOfObject, progress, {}, first, 100 - first);
        if (!widths) return widths.error();

        // The window's order: leaf k from the top is object leafOrder[k] of the start order.
        const auto& order = view.dendrogram.leafOrder;
        const Selection& s = view.selection;
        std::vector<int> listed(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) listed[static_cast<std::size_t>(k)] = k;
        const auto objectOf = [&](int k) { return static_cast<std::size_t>(order[static_cast<std::size_t>(k)]); };
        std::stable_sort(listed.begin(), listed.end(), [&](int x, int y) {
            const int gx = groupOfObject[objectOf(x)];
            const int gy = groupOfObject[objectOf(y)];
            if (gx != gy) return gx < gy;
            const double wx = widths->width[objectOf(x)];
            const double wy = widths->width[objectOf(y)];
            if (std::isnan(wy)) return !std::isnan(wx);
            return !std::isnan(wx) && wx > wy;
        });

        const std::string transformation = TransformationCode(settings.transformation);
        std::string text = captionHead(view.title) + "\n";
        text += "cut\t" + formatG(threshold, 6) + "\n";
        text += "groups\t" + formatInt(static_cast<long long>(widths->sizes.size())) + "\n";
        text += "objects\t" + formatInt(n) + "\n";
        text += "resemblance\t" + measureTitle(r.coefficient(), r.similarity()) + " (" +
                coefficientCode(r.coefficient()) + "), of the values as analysed, " +
                (transformation.empty() ? std::string("untransformed")
                                        : "after the transformations " + transformation) +
                "\n";
        if (!m.similarity) {
            text += "dissimilarity\tthe distance\n";
        } else {
            // Nine digits tell a largest similarity a rounding above 1 from the bound itself.
            const std::string top = formatG(m.top, 9);
            text += "dissimilarity\t" + top + " - similarity (" + top +
                    (m.topObserved ? ": the largest similarity of two objects)\n"
                                   : ": the largest value of the coefficient)\n");
        }
        text += "undefined\t" + formatInt(widths->leftOut) + "\n";
        text +=
            "width\t(b - a) / max(a, b), a: mean dissimilarity to the own group's other objects, b: to the "
            "nearest other group's; 0 alone in a group\n";
        text += "object\tgroup\tneighbour\twidth\n";
        for (const int k : listed) {
            const std::size_t o = objectOf(k);
            const int neighbour = widths->neighbour[o];
            text += s.labels[static_cast<std::size_t>(k)] + "\t" + formatInt(groupOfObject[o]) + "\t" +
                    (neighbour > 0 ? formatInt(neighbour) : std::string()) + "\t" + widthOrEmpty(widths->width[o]) +
                    "\n";
        }
        text += "group\tsize\tmean width\n";
        for (std::size_t g = 0; g < widths->sizes.size(); ++g)
            text += formatInt(static_cast<long long>(g + 1)) + "\t" + formatInt(widths->sizes[g]) + "\t" +
                    widthOrEmpty(widths->groupMeans[g]) + "\n";
        text += "overall\t" + widthOrEmpty(widths->overall) + "\n";
        return text;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

std::string silhouettesFileName(const std::string& title) { return reportFileName(title, "-silhouettes.txt"); }

Result<void> writeSilhouettesReport(const std::string& path, const ClusterViewData& view,
                                    const OptionSettings& settings, double threshold, Progress* progress) {
    return writeMadeTextFile(path, [&] { return silhouettesReportText(view, settings, threshold, progress); });
}

}  // namespace tamix
