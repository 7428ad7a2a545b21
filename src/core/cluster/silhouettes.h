#pragma once
// How well each object sits in its group at a cut: its silhouette width
//   s = (b - a) / max(a, b)
// with a the mean dissimilarity of the object to the other objects of its own group and b the
// smallest mean dissimilarity to the objects of another group (that group is its neighbour).
// s near 1: well inside its group; near 0: between two groups; below 0: nearer to the
// neighbour than to its own group. An object alone in its group has s = 0. The mean width of a
// group and of all objects tells how clearly the cut separates them. The batch tool's
// `silhouettes` command and the cluster window's Silhouettes report write it.
//
// The dissimilarities are the resemblance values the clustering used (PairResemblance), one
// row of an object against all others at a time, so no matrix of all pairs is held. A
// similarity s is read as the dissimilarity top - s (SilhouetteMeasure). Every sum is a double
// over the objects in one fixed order, each object's row on one thread, so the report has the
// same digits on every run and on any number of threads. A dissimilarity that is not finite is
// left out of the means and counted.
#include <functional>
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/base/parallel.h"
#include "core/base/progress.h"
#include "core/base/result.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/document/resemblance.h"

namespace tamix {

// How a resemblance becomes a dissimilarity: a distance as it is; a similarity s as top - s,
// with top the largest value the coefficient takes (Correlation 1, Chord 1 / (m - 1), the
// Percentage Similarity 100) or, when a pair of objects has more (rounding, negative data) or
// the coefficient has no bound (Covariance, Crossproduct), the largest similarity of two
// objects; so every dissimilarity is at least 0 and the most alike pair is nearest to 0.
struct SilhouetteMeasure {
    bool similarity = false;
    double top = 0.0;
    bool topObserved = false;  // top is the largest similarity of two objects
};

struct Silhouettes {
    std::vector<int> neighbour;      // per object: the nearest other group, 0 when there is none
    std::vector<double> width;       // per object; not a number when a or b cannot be had
    std::vector<int> sizes;          // entry g - 1: the objects of group g
    std::vector<double> groupMeans;  // entry g - 1: the mean of the group's widths that are numbers
    double overall = 0.0;            // the mean of every width that is a number
    long long leftOut = 0;           // the pairs whose dissimilarity is not finite
    int undefined = 0;               // the widths that are not numbers
};

// Fills row[k] with the dissimilarity of objects i and k for every k != i (row[i] is not read).
// Called for several objects at once from different threads.
using DissimilarityRow = std::function<void(int i, double* row)>;

// The widths of n objects whose group numbers (1 .. k) are groupOfObject, from their
// dissimilarities. An object's a and b are means over its row in object order; its neighbour is
// the group of the smallest b, the first of them on a tie; s is 0 when a equals b. Captions
// "TAMIX: Silhouettes %d%%" run from firstPercent to firstPercent + percentSpan; a cancel gives
// Error Cancelled. Refused when the group numbers do not fit n or one is not from 1 up.
Result<Silhouettes> computeSilhouettes(int n, const DissimilarityRow& row, const std::vector<int>& groupOfObject,
                                       Progress* progress, const ParallelOptions& options = {}, int firstPercent = 0,
                                       int percentSpan = 100);

// The measure of a resemblance: for a similarity one pass over every pair for the largest
// finite value (captions "TAMIX: Silhouettes %d%%" from 0 to 50).
Result<SilhouetteMeasure> silhouetteMeasure(const PairResemblance& resemblance, Progress* progress,
                                            const ParallelOptions& options = {});

// The report of a cluster window cut at threshold, its resemblance computed again with the
// settings the window was computed with, over its objects in the order the agglomeration
// started from:
//   the window's title, cut to 30 characters
//   cut\t%.6g
//   groups\t%d
//   objects\t%d
//   resemblance\tSquared Euclidic distance (Sq), of the values as analysed, untransformed
//     (or after the transformations -Sc)
//   dissimilarity\tthe distance | 1 - similarity (1: the largest value of the coefficient) |
//     12.5 - similarity (12.5: the largest similarity of two objects)
//   undefined\t%d   (pairs whose resemblance is not finite, left out)
//   width\t(b - a) / max(a, b), ... (a line saying what a width is)
//   object\tgroup\tneighbour\twidth
//   one line per object: by group, within a group by width, largest first (a width that is
//   no number last), equal widths in the window's order; width "%.6f", empty when undefined,
//   neighbour empty when there is none
//   group\tsize\tmean width
//   one line per group
//   overall\t%.6f
// Each line is ended by a line break. Refused when the leaf order does not fit the window's
// objects or the resemblance cannot be computed.
Result<std::string> silhouettesReportText(const ClusterViewData& view, const OptionSettings& settings, double threshold,
                                          Progress* progress = nullptr);

// "iris:rWaSq" gives "iris-rWaSq-silhouettes.txt", made as groupProfilesFileName makes its own.
std::string silhouettesFileName(const std::string& title);

// Writes the report through TextWriter (CR LF line ends, an existing file kept on failure).
Result<void> writeSilhouettesReport(const std::string& path, const ClusterViewData& view,
                                    const OptionSettings& settings, double threshold, Progress* progress = nullptr);

}  // namespace tamix
