#pragma once
// The groups a cut makes: the dendrogram cut at a height by the zoom's rule (a merge closer
// than the height joins its clusters, cluster_zoom.h), every leaf numbered by its group from
// the top. The batch tool's `groups` command and the cluster window's Groups report write it.
#include <string>
#include <vector>

#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram.h"
#include "core/base/result.h"
#include "core/output/group_colours.h"

namespace tamix {

// One line per leaf from the top, "%s\t%d\n": its label and the number of its group at the cut
// (clusterNumbersAt). Refused when the view has fewer labels than leaves.
Result<std::string> groupsReportText(const ClusterViewData& view, double threshold);

// Writes the report through TextWriter (CR LF line ends, an existing file kept on failure).
Result<void> writeGroupsReport(const std::string& path, const ClusterViewData& view, double threshold);

// The numbers of groups that some cut gives, ascending. A cut passes all merges of one height
// at once, so ties leave gaps; a merge whose height is not a number, or an infinite distance
// (infinite similarity), is never passed.
std::vector<int> possibleGroupCounts(const Dendrogram& dendrogram, bool similarity);

// The merge heights as closeness keys, ascending: the height for distances and minus it for
// similarities, so that a merge is below a cut when its key is below the cut's key. A height no
// cut passes (not a number, an infinite distance or similarity) is left out.
std::vector<double> closenessKeys(const Dendrogram& dendrogram, bool similarity);

// Ascending numbers of groups as ranges: {1, 2, 3, 5, 7, 8} gives "1-3, 5, 7-8".
std::string countRanges(const std::vector<int>& counts);

// A threshold at which the dendrogram falls into exactly k groups: between the heights of the
// (n - k)-th and the next merge in order of closeness. When no cut gives k groups the Error
// (code Invalid) says so and names the counts that are possible.
Result<double> cutForGroupCount(const Dendrogram& dendrogram, int k, bool similarity);

// Whether a cut may lie below height 0: where the tree has a merge below 0, as the flexible
// strategy makes with an alpha below 0. The resemblances themselves are never below 0 (the
// distances are not, and the covariance, correlation and cross product are taken as absolute
// values), nor are the heights every other strategy makes of them. Elsewhere every cut lies
// above 0. A window's level of 0 is no cut at all.
bool cutsBelowZero(const ClusterViewData& view);

// `level` as a cut the window can hold: above 0, or below 0 where cutsBelowZero. Otherwise an
// Error (code Invalid): "The heights of iris:rSiSq are never below 0: a cut lies above height
// 0." (for 0 itself, "A cut at height 0 is no cut: ...").
Result<double> checkCutLevel(const ClusterViewData& view, double level);

// The level a cluster window can hold for exactly k groups: cutForGroupCount's threshold, or,
// when that is 0, or below 0 without belowZero (cutsBelowZero), an Error (code Invalid) saying
// so. The window's dialog and the batch tool's --groups K both find it here.
Result<double> cutLevelForGroupCount(const Dendrogram& dendrogram, int k, bool similarity, bool belowZero = false);
Result<double> cutLevelForGroupCount(const ClusterViewData& view, int k);

// The colours of another view's objects by the groups of `source` cut at its level: each object
// of `target` that is a leaf of source (matched by its table row or column) in the colour of its
// group (groupColour), the others black, and the legend "Groups of iris:rWaSq at 12.5". Empty
// when source has no cut, or the two views analyse different documents or orientations.
Result<ObjectColouring> groupColouring(const ClusterViewData& source, const Selection& target);

// The legend of a colouring by the groups of the cluster window titled `title` cut at `level`.
std::string groupsLegend(const std::string& title, double level);

}  // namespace tamix
