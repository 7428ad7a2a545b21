#pragma once
// How many groups to take: for every number of groups k from 1 up to a maximum that some cut of
// the dendrogram gives, the cut height, the sizes of the largest and smallest group, the share
// of the total sum of squares of the analysed values that lies between the groups (pooled over
// all descriptors) and its gain over the line before, and the height gap from the cut's last
// merge to the next one. Where more groups stop adding much share the curve bends (an elbow);
// a large gap means the cut can move far without changing the groups. The batch tool's
// `levels` command and the cluster window's Cut Levels report write it.
//
// The cut for k groups is the one the window's Cut at Groups... and `groups --groups K` take
// (cutLevelForGroupCount), the groups are those clusterNumbersAt gives there, and the sums of
// squares are Group Profiles' (computeGroupProfiles), so the three reports agree on every cut.
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/base/result.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/document/huge_array.h"

namespace tamix {

// The number of groups the report goes up to unless told otherwise.
constexpr int kDefaultMaxGroups = 20;

struct CutLevel {
    int groups = 0;       // k
    double cut = 0.0;     // the height cutLevelForGroupCount chooses for k groups
    int largest = 0;      // the objects of the largest group
    int smallest = 0;     // and of the smallest
    double within = 0.0;  // SSW: the groups' own sums of squares, over every descriptor
    double share = 0.0;   // 1 - SSW / SST; not a number when nothing varies (SST is 0)
    double gain = 0.0;    // share less that of the level before; not a number for the first
    double gap = 0.0;     // the next merge's height less the last passed one's; not a number
                          // for one group (no next merge) and for as many groups as objects
};

struct CutLevels {
    int objects = 0;
    int maxGroups = 0;             // the largest k looked at: the maximum asked, at most the objects
    double total = 0.0;            // SST: every descriptor's sum of squares about its mean, summed
    long long leftOut = 0;         // the values that are not finite, left out of every sum
    std::vector<CutLevel> levels;  // the k from 1 to maxGroups that a cut gives, ascending
    std::vector<int> impossible;   // those that none gives (merges of equal height), ascending
};

// From the working matrix (descriptors by objects, as Transform makes it, the objects in the
// order the agglomeration started from) and the dendrogram made from them. The sums over the
// objects are Group Profiles' at every cut. maxGroups below 1 is refused; above the objects it is
// taken as their number. belowZero: cuts may lie below height 0 (cutsBelowZero).
Result<CutLevels> computeCutLevels(const HugeArray& working, const Dendrogram& dendrogram, bool similarity,
                                   int maxGroups, bool belowZero = false);

// The report of a cluster window, its values transformed with the settings the window was
// computed with:
//   the window's title, cut to 30 characters
//   objects\t%d
//   max groups\t%d
//   values\tas analysed, untransformed | as analysed, after the transformations -ScLg
//   undefined\t%d   (values that are not finite, left out)
//   R2\t... and gap\t... (a line each saying what the figures are)
//   not possible\t3, 5-7 | none
//   groups\tcut\tlargest\tsmallest\tR2\tgain\tgap
//   one line per k that a cut gives: cut and gap "%.6g", R2 and gain "%.6f", a figure that is
//   not defined left empty
// Each line is ended by a line break. Refused when maxGroups is below 1, the leaf order does not
// fit the window's objects or the settings' transformations cannot be computed.
Result<std::string> cutLevelsReportText(const ClusterViewData& view, const OptionSettings& settings, int maxGroups);

// The name the report of the window titled `title` is offered under, made as
// groupProfilesFileName makes its own: "iris:rWaSq" gives "iris-rWaSq-levels.txt".
std::string cutLevelsFileName(const std::string& title);

// Writes the report through TextWriter (CR LF line ends, an existing file kept on failure).
Result<void> writeCutLevelsReport(const std::string& path, const ClusterViewData& view, const OptionSettings& settings,
                                  int maxGroups);

}  // namespace tamix
