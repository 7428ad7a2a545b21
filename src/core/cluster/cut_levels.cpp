/*
 * Measures how well each possible number of groups describes the analysed values, and sets the
 * results out as a table. The report brings the objects back into the order the agglomeration
 * started from and transforms them again; computeCutLevels then takes k upward from 1, finding a
 * cut, grouping the objects there and summing the squares within the groups. Gains are differences
 * between successive levels, so the loop must run in ascending k. A NaN marks a figure that is not
 * defined, and the table leaves its cell empty.
 */
#include "core/cluster/cut_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/base/caption.h"
#include "core/cluster/cluster_groups.h"
#include "core/cluster/group_profiles.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Error noMaximum() { return Error{ErrorCode::Invalid, "The largest number of groups must be 1 or more", 0}; }

// The groups' own sums of squares and the whole's, descriptor by descriptor and, within one,
// group by group, so that every run adds them in the same order.
void addSquares(const GroupProfiles& p, double& within, double& total) {
    within = 0.0;
    total = 0.0;
    for (const DescriptorSeparation& d : p.descriptors) {
        // The total comes from the summary over all objects and the within sum from the groups'
        // summaries, each group's squares being taken about its own mean.
        total += d.all.squares;
        for (const ValueSummary& g : d.groups) within += g.squares;
    }
}

std::string figure(double v, int precision, bool fixed) {
    if (std::isnan(v)) return std::string();
    return fixed ? formatFixed(v, precision) : formatG(v, precision);
}

}  // namespace

Result<CutLevels> computeCutLevels(const HugeArray& working, const Dendrogram& dendrogram, bool similarity,
                                   int maxGroups, bool belowZero) {
    if (maxGroups < 1) return noMaximum();
    try {
        CutLevels out;
        out.objects = dendrogram.leafCount();
        // There cannot be more groups than leaves, so asking for 20 with 12 objects looks at 1 to
        // 12.
        out.maxGroups = std::min(maxGroups, out.objects);
        // The heights in order of closeness: with j merges passed the next one is keys[j].
        const std::vector<double> keys = closenessKeys(dendrogram, similarity);
        // Starting from NaN makes the first level's gain NaN as well, with no special case for it.
        double before = kNaN;
        for (int k = 1; k <= out.maxGroups; ++k) {
            auto level = cutLevelForGroupCount(dendrogram, k, similarity, belowZero);
            if (!level) {
                // No cut gives exactly k groups; anything else is a fault of the dendrogram.
                if (level.error().code != ErrorCode::Invalid) return level.error();
                out.impossible.push_back(k);
                continue;
            }
            auto groupOfObject = objectGroupsAt(dendrogram, *level, similarity);
            if (!groupOfObject) return groupOfObject.error();
            auto profiles = computeGroupProfiles(working, *groupOfObject);
            if (!profiles) return profiles.error();
            // A count other than k would mean that the cut and the grouping disagree, and the row
            // would then carry figures for a different number of groups.
            if (static_cast<int>(profiles->sizes.size()) != k)
                return Error{ErrorCode::Invalid, "The groups do not fit the window's objects", 0};
            CutLevel c;
            c.groups = k;
            c.cut = *level;
            c.largest = *std::max_element(profiles->sizes.begin(), profiles->sizes.end());
            c.smallest = *std::min_element(profiles->sizes.begin(), profiles->sizes.end());
            double total = 0.0;
            addSquares(*profiles, c.within, total);
            // The whole's sum does not depend on the groups; it is taken from the first cut.
            if (out.levels.empty()) {
                out.total = total;
                out.leftOut = profiles->leftOut;
            }
            // With a total of 200 and 50 left within the groups the share is 0.75. A total of 0
            // would divide by zero, so the share is left undefined.
            c.share = out.total > 0.0 ? 1.0 - c.within / out.total : kNaN;
            // The step is from the last level that exists, not from k - 1: with shares 0.4 at 2
            // groups and 0.7 at 4, and 3 impossible, the gain at 4 is 0.3.
            c.gain = c.share - before;
            before = c.share;
            const std::size_t passed = static_cast<std::size_t>(out.objects - k);
            // Reaching k groups from n objects takes n - k merges. With 5 objects and the keys {1,
            // 2, 4, 7}, k = 3 passes two merges and the gap is 4 - 2 = 2. For k = 5 there is no
            // merge before the cut and for k = 1 none after it, so both give NaN. Keys are negated
            // for similarities, which keeps their gaps from being negative.
            c.gap = passed >= 1 && passed < keys.size() ? keys[passed] - keys[passed - 1] : kNaN;
            out.levels.push_back(c);
        }
        return out;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<std::string> cutLevelsReportText(const ClusterViewData& view, const OptionSettings& settings, int maxGroups) {
    if (maxGroups < 1) return noMaximum();
    try {
        // The values in the order the agglomeration started from, as Group Profiles takes them.
        auto start = analysisOrder(view);
        if (!start) return start.error();
        if (auto r = checkSelection(*start); !r) return r.error();
        // The groups are matched to the columns of the working matrix by object, so both must
        // cover the same number of objects before anything is transformed.
        if (view.dendrogram.leafCount() != start->objectCount)
            return Error{ErrorCode::Invalid, "The groups do not fit the window's objects", 0};
        auto working = Transform(*start, settings);
        if (!working) return working.error();
        auto levels = computeCutLevels(*working, view.dendrogram, view.selection.similarity != 0, maxGroups,
                                       cutsBelowZero(view));
        if (!levels) return levels.error();

        const std::string transformation = TransformationCode(settings.transformation);
        std::string text = captionHead(view.title) + "\n";
        text += "objects\t" + formatInt(levels->objects) + "\n";
        text += "max groups\t" + formatInt(levels->maxGroups) + "\n";
        text += transformation.empty() ? std::string("values\tas analysed, untransformed\n")
                                       : "values\tas analysed, after the transformations " + transformation + "\n";
        // leftOut was taken at the first level found, so this line holds for the whole table and
        // not for a single cut.
        text += "undefined\t" + formatInt(levels->leftOut) + "\n";
        text += "R2\tbetween-groups share of the sum of squares over all descriptors, 1 - SSW/SST\n";
        text += "gap\theight from the cut's last merge to the next\n";
        text += "not possible\t" +
                (levels->impossible.empty() ? std::string("none") : countRanges(levels->impossible)) + "\n";
        text += "groups\tcut\tlargest\tsmallest\tR2\tgain\tgap\n";
        for (const CutLevel& c : levels->levels)
            text += formatInt(c.groups) + "\t" + formatG(c.cut, 6) + "\t" + formatInt(c.largest) + "\t" +
                    formatInt(c.smallest) + "\t" + figure(c.share, 6, true) + "\t" + figure(c.gain, 6, true) + "\t" +
                    figure(c.gap, 6, false) + "\n";
        return text;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

std::string cutLevelsFileName(const std::string& title) { return reportFileName(title, "-levels.txt"); }

Result<void> writeCutLevelsReport(const std::string& path, const ClusterViewData& view, const OptionSettings& settings,
                                  int maxGroups) {
    // The text is made inside the callback, so an error in the analysis reaches the caller through
    // the same Result as a failed write.
    return writeMadeTextFile(path, [&] { return cutLevelsReportText(view, settings, maxGroups); });
}

}  // namespace tamix
