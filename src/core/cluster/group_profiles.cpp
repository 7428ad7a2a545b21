/*
 * Turns one cut of a dendrogram into a tab-separated report on how each descriptor's values lie
 * within and between the groups. The cut is first resolved to a group number per object, in the
 * order the agglomeration started from, and the value matrix is then made from that same ordered
 * selection. Column o of the matrix and entry o of the group numbers therefore stand for one
 * object, and every figure rests on that match. The figures are computed per descriptor, the
 * descriptors are ranked by them, and the text is put together last. Each step hands its error
 * back to the caller, so a misfit ends the report before any text is made.
 */
#include "core/cluster/group_profiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/base/caption.h"
#include "core/cluster/cluster_zoom.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {
namespace {

// Marks a figure as undefined. It has to be tested with std::isnan, since it compares unequal even
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A figure that is not defined is an empty field, so that a program reading the report finds
// no number there instead of a spelling of its own.
std::string numberOrEmpty(double v, int precision) { return std::isnan(v) ? std::string() : formatG(v, precision); }

Error unfit() { return Error{ErrorCode::Invalid, "The groups do not fit the window's objects", 0}; }

}  // namespace

// clusterNumbersAt numbers the leaves in drawing order, while the matrix columns are in start
// order, so each number is moved through leafOrder. With leafOrder {2, 0, 1} and leaf numbers {1,
// 1, 2}, object 2 gets 1, object 0 gets 1 and object 1 gets 2, which gives {1, 2, 1}.
Result<std::vector<int>> objectGroupsAt(const Dendrogram& dendrogram, double threshold, bool similarity) {
    try {
        auto groups = clusterNumbersAt(dendrogram, threshold, similarity);
        if (!groups) return groups.error();
        const int n = dendrogram.leafCount();
        if (groups->size() != static_cast<std::size_t>(n)) return unfit();
        std::vector<int> groupOfObject(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int at = dendrogram.leafOrder[static_cast<std::size_t>(k)];
            // Guards the write below. A repeated entry passes here but leaves some other object at
            // 0, which groupSizesOf refuses because it is below 1.
            if (at < 0 || at >= n) return unfit();
            groupOfObject[static_cast<std::size_t>(at)] = (*groups)[static_cast<std::size_t>(k)];
        }
        return groupOfObject;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

// The number of groups is the largest number found, so a number that is skipped gets a size of 0:
// {1, 3, 1} gives {2, 0, 1}. No objects give no sizes.
Result<std::vector<int>> groupSizesOf(const std::vector<int>& groupOfObject) {
    try {
        int k = 0;
        for (const int g : groupOfObject) {
            // Checked for all objects before the counting loop, where g - 1 is an index and a 0
            // would wrap to a huge one.
            if (g < 1) return unfit();
            k = std::max(k, g);
        }
        std::vector<int> sizes(static_cast<std::size_t>(k), 0);
        for (const int g : groupOfObject) ++sizes[static_cast<std::size_t>(g - 1)];
        return sizes;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<CutObjects> cutObjectsAt(const ClusterViewData& view, double threshold) {
    auto start = analysisOrder(view);
    if (!start) return start.error();
    if (auto r = checkSelection(*start); !r) return r.error();
    auto groupOfObject = objectGroupsAt(view.dendrogram, threshold, view.selection.similarity != 0);
    if (!groupOfObject) return groupOfObject.error();
    // The dendrogram and the selection are separate members of the view; callers index the group
    // numbers by the selection's objects, so the two counts must agree.
    if (groupOfObject->size() != static_cast<std::size_t>(start->objectCount)) return unfit();
    return CutObjects{std::move(*start), std::move(*groupOfObject)};
}

// Works through one descriptor at a time in two passes over the objects: the first gives counts
// and means, the second the squared deviations from those means. groupSizesOf has checked the
// group numbers by then, so both passes can use number - 1 as an index unchecked.
Result<GroupProfiles> computeGroupProfiles(const HugeArray& working, const std::vector<int>& groupOfObject) {
    try {
        const int n = working.columns();
        const int descriptors = working.rows();
        if (groupOfObject.size() != static_cast<std::size_t>(n) || working.isTriangle()) return unfit();
        auto sizes = groupSizesOf(groupOfObject);
        if (!sizes) return sizes.error();
        GroupProfiles out;
        out.sizes = std::move(*sizes);
        const int k = static_cast<int>(out.sizes.size());
        out.descriptors.resize(static_cast<std::size_t>(descriptors));
        // One buffer serves all descriptors, so it is set back to 0 at the start of each.
        std::vector<double> sums(static_cast<std::size_t>(k));
        for (int d = 0; d < descriptors; ++d) {
            DescriptorSeparation& s = out.descriptors[static_cast<std::size_t>(d)];
            s.groups.assign(static_cast<std::size_t>(k), ValueSummary{});
            std::fill(sums.begin(), sums.end(), 0.0);
            double sum = 0.0;
            for (int o = 0; o < n; ++o) {
                const float x = working.At(d, o);
                if (!std::isfinite(x)) {
                    // Counted in the first pass only; the second skips the same values without
                    // counting them again. An object with two undefined descriptors adds 2.
                    ++out.leftOut;
                    continue;
                }
                const std::size_t g = static_cast<std::size_t>(groupOfObject[static_cast<std::size_t>(o)] - 1);
                sums[g] += x;
                ++s.groups[g].count;
                sum += x;
                ++s.all.count;
            }
            s.all.mean = s.all.count > 0 ? sum / s.all.count : kNaN;
            for (std::size_t g = 0; g < s.groups.size(); ++g)
                s.groups[g].mean = s.groups[g].count > 0 ? sums[g] / s.groups[g].count : kNaN;
            // Deviations from the means of the first pass: a one-pass sum of squares would lose
            // the digits of values far from 0 that vary little.
            for (int o = 0; o < n; ++o) {
                const float x = working.At(d, o);
                // Must be the same test as in the first pass, so that the squares cover exactly
                // the values behind count and mean. It also keeps a group without values, whose
                // mean is not a number, from being reached.
                if (!std::isfinite(x)) continue;
                ValueSummary& in = s.groups[static_cast<std::size_t>(groupOfObject[static_cast<std::size_t>(o)] - 1)];
                in.squares += (x - in.mean) * (x - in.mean);
                s.all.squares += (x - s.all.mean) * (x - s.all.mean);
            }
            const auto deviation = [](ValueSummary& v) {
                v.deviation = v.count >= 2 ? std::sqrt(v.squares / (v.count - 1)) : kNaN;
            };
            deviation(s.all);
            // SSB = sum n_g (mean_g - mean)^2 and SSW = sum of the groups' squares, in group order.
            double between = 0.0;
            // Example: values 1 and 3 in one group, 5 and 7 in the other. The means are 2 and 6,
            // the overall mean 4, so between = 2 * 4 + 2 * 4 = 16 and within = 2 + 2 = 4. The
            // share is 16 / 20 = 0.8 and the ratio (16 / 1) / (4 / 2) = 8.
            double within = 0.0;
            int present = 0;
            for (ValueSummary& v : s.groups) {
                deviation(v);
                // The mean of a group without values is not a number and would make the whole sum
                // so. Such a group does not count towards the degrees of freedom either, which is
                // why present is used below and not the number of groups.
                if (v.count == 0) continue;
                ++present;
                between += v.count * (v.mean - s.all.mean) * (v.mean - s.all.mean);
                within += v.squares;
            }
            // With values in one group only, nothing tells how the groups differ.
            s.share = present >= 2 && between + within > 0.0 ? between / (between + within) : kNaN;
            // F = (SSB / (k - 1)) / (SSW / (N - k)); 0 / 0 when nothing varies stays not a number.
            s.ratio = present >= 2 && s.all.count > present
                          ? (between / (present - 1)) / (within / (s.all.count - present))
                          : kNaN;
        }
        return out;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

std::vector<int> separationRanking(const GroupProfiles& profiles) {
    std::vector<int> order(profiles.descriptors.size());
    for (std::size_t d = 0; d < order.size(); ++d) order[d] = static_cast<int>(d);
    // A plain x > y would treat an undefined share as equal to every other and break the ordering
    // the sort relies on. Here a defined share goes before an undefined one and two undefined ones
    // tie: shares {0.2, undefined, 0.9} give the order {2, 0, 1}.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const double x = profiles.descriptors[static_cast<std::size_t>(a)].share;
        const double y = profiles.descriptors[static_cast<std::size_t>(b)].share;
        if (std::isnan(y)) return !std::isnan(x);
        return !std::isnan(x) && x > y;
    });
    return order;
}

Result<std::string> groupProfilesReportText(const ClusterViewData& view, const OptionSettings& settings,
                                            double threshold, ProfileValues values) {
    try {
        // The values in the order the agglomeration started from: the transformations that run
        // along the descriptors sum over the objects in that order, as the analysis did.
        auto cut = cutObjectsAt(view, threshold);
        if (!cut) return cut.error();
        // References into cut, which has to live as long as they are used.
        const Selection& start = cut->start;
        const std::vector<int>& groupOfObject = cut->groupOfObject;
        const int n = start.objectCount;
        // The table's own values are those of the window's objects and descriptors in its
        // orientation, with no transformation.
        OptionSettings used = settings;
        // Only the copy is cleared. The settings passed in keep their transformations, so that the
        // "values" line can still name the ones left out.
        if (values == ProfileValues::Original) used.transformation = TransformFlags{};
        auto working = Transform(start, used);
        if (!working) return working.error();
        auto profiles = computeGroupProfiles(*working, groupOfObject);
        if (!profiles) return profiles.error();

        // Descriptors are table columns in row analysis and table rows in column analysis.
        const Selection& s = start;
        // Holds the labels of the whole table, so a descriptor's position d has to go through
        // descriptorIndex to find its name.
        const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
        const std::string transformation = TransformationCode(settings.transformation);
        std::string text = captionHead(view.title) + "\n";
        text += "cut\t" + formatG(threshold, 6) + "\n";
        text += "groups\t" + formatInt(static_cast<long long>(profiles->sizes.size())) + "\n";
        text += "objects\t" + formatInt(n) + "\n";
        if (values == ProfileValues::Original)
            text += transformation.empty() ? std::string("values\toriginal, untransformed\n")
                                           : "values\toriginal, before the transformations " + transformation + "\n";
        else
            text += transformation.empty() ? std::string("values\tas analysed, untransformed\n")
                                           : "values\tas analysed, after the transformations " + transformation + "\n";
        text += "undefined\t" + formatInt(profiles->leftOut) + "\n";
        text += "sd\tsample (n - 1), empty for fewer than two values\n";
        text += "group\tsize\tdescriptor\tvalues\tmean\tsd\tall mean\tall sd\n";
        for (std::size_t g = 0; g < profiles->sizes.size(); ++g) {
            // The size counts every object of the group, while the "values" column counts the
            // finite ones, so the latter can be smaller and differ between descriptors.
            const std::string head = formatInt(static_cast<long long>(g + 1)) + "\t" + formatInt(profiles->sizes[g]);
            for (int d = 0; d < s.descriptorCount; ++d) {
                const DescriptorSeparation& p = profiles->descriptors[static_cast<std::size_t>(d)];
                const ValueSummary& v = p.groups[g];
                // The figures over all objects are repeated for each group, so that a line can be
                // read by itself.
                text += head + "\t" + names[static_cast<std::size_t>(s.descriptorIndex[d])] + "\t" +
                        formatInt(v.count) + "\t" + numberOrEmpty(v.mean, 7) + "\t" + numberOrEmpty(v.deviation, 7) +
                        "\t" + numberOrEmpty(p.all.mean, 7) + "\t" + numberOrEmpty(p.all.deviation, 7) + "\n";
            }
        }
        text += "rank\tdescriptor\tR2\tF\n";
        const std::vector<int> ranking = separationRanking(*profiles);
        for (std::size_t r = 0; r < ranking.size(); ++r) {
            const int d = ranking[r];
            const DescriptorSeparation& p = profiles->descriptors[static_cast<std::size_t>(d)];
            text += formatInt(static_cast<long long>(r + 1)) + "\t" +
                    names[static_cast<std::size_t>(s.descriptorIndex[d])] + "\t" +
                    (std::isnan(p.share) ? std::string() : formatFixed(p.share, 6)) + "\t" + numberOrEmpty(p.ratio, 7) +
                    "\n";
        }
        return text;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

// A run of dropped characters is only remembered, and its dash is written when the next kept
// character comes. So " my data/2 " gives "my-data-2", with no dash at either end.
std::string reportFileName(const std::string& title, const std::string& ending) {
    std::string name;
    bool gap = false;
    for (const char c : title) {
        // Bytes of UTF-8 characters are kept with the letters.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '-';
        gap = false;
        name += c;
    }
    // A leading dot would hide the file, and a leading dash reads as an option to a shell tool.
    while (!name.empty() && (name.front() == '.' || name.front() == '-')) name.erase(0, 1);
    return (name.empty() ? std::string("groups") : name) + ending;
}

std::string groupProfilesFileName(const std::string& title) { return reportFileName(title, "-profiles.txt"); }

Result<void> writeGroupProfilesReport(const std::string& path, const ClusterViewData& view,
                                      const OptionSettings& settings, double threshold, ProfileValues values) {
    // The report is passed as a function that makes it, so an error in making the text reaches the
    // writer as a Result and not as text to write.
    return writeMadeTextFile(path, [&] { return groupProfilesReportText(view, settings, threshold, values); });
}

}  // namespace tamix
