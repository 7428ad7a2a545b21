#pragma once
// How well each clustering strategy fits one resemblance matrix: for every strategy the Graph
// menu allows for the coefficient, the cophenetic correlation of its dendrogram, the merges
// that came out closer than the merge before them (inversions) and the merges that had a rival
// pair of exactly the same value (ties, where another tree was equally possible).
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram.h"
#include "core/document/resemblance.h"
#include "core/document/selection.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix {

// Why a cophenetic correlation is not a number: Pearson's r needs both sides to vary and every
// value to be finite.
enum class CopheneticGap {
    None,               // r is defined
    OneMerge,           // two objects: a single merge, one height
    EqualHeights,       // every merge of the tree is at one height
    EqualResemblances,  // every pair of objects has the same resemblance
    NotFinite,          // a resemblance or a merge height is not a finite number
};

struct StrategyFit {
    Strategy method{};
    double cophenetic = 0.0;  // Pearson's r of the resemblances and the cophenetic heights
    int inversions = 0;
    int tiedMerges = 0;
    CopheneticGap gap = CopheneticGap::None;  // why cophenetic is not a number, when it is not
};

// The strategies whose Graph menu items are enabled with these settings, in the menu's order:
// all eight for a distance coefficient, single to weighted average for a similarity.
std::vector<Strategy> comparableStrategies(const OptionSettings& settings);

// Pearson's r, in double precision, between the resemblance of every pair of objects and the
// height of the merge at which the pair first joins (the merge that puts them in one cluster,
// which after an inversion may be lower than merges inside either side). The dendrogram is a
// complete one (n - 1 merges) over the positions of the matrix. Not a number when either
// side does not vary (two objects, or all heights equal) or a value is not finite.
double copheneticCorrelation(const ResemblanceMatrix& resemblance, const Dendrogram& dendrogram);

// Why copheneticCorrelation gives no number for these, looked for in the order NotFinite,
// OneMerge, EqualHeights, EqualResemblances; None when it gives one (or the tree does not fit).
CopheneticGap copheneticGap(const ResemblanceMatrix& resemblance, const Dendrogram& dendrogram);

// A warning for a comparison whose cophenetic correlations are not all numbers, naming the
// strategies and why, for standard error and the status bar; "" when every one is a number.
// "The cophenetic correlation is undefined (nan) for Si, Co: every merge of the tree is at the
// same height, so the heights do not vary."
std::string undefinedCopheneticMessage(const std::vector<StrategyFit>& fits);

// Merges whose height is closer than that of the merge just before them: lower for distances,
// higher for similarities.
int countInversions(const std::vector<MergeStep>& merges, bool similarity);

// The merges made while another pair that could win (a distance of at most 1e38, a
// similarity of at least 1e-36) had exactly the merged pair's value. The agglomeration is
// replayed from the resemblance matrix along the given merges with the strategy's update, so
// the values are those the agglomeration compared; every row keeps a bound on its closest value,
// and rows are looked at again only where the bound reaches the merged value. Error Invalid
// when the merges do not fit the matrix; pumps progress, Error Cancelled on a cancel.
Result<int> countTiedMerges(ResemblanceMatrix working, const std::vector<MergeStep>& merges, Strategy method,
                            bool similarity, double alpha, Progress* progress);

// The comparison of a selection's objects, in the order an agglomeration of them starts from:
// one resemblance matrix with the settings' coefficient and transformations, then for every
// comparable strategy an agglomeration (the fast one, with alpha for the flexible strategy),
// its cophenetic correlation, inversions and ties. Captions: "TAMIX: Resemblance %d%%", then
// each agglomeration's with the strategy and its number appended, "TAMIX: Agglomeration 40%
// (Av, 3 of 8)". One strategy's replay and cophenetic pass run on a thread pool's helper while
// the next strategy agglomerates; only the calling thread talks to progress, which is pumped
// while it waits for them.
// Errors as runClusterAnalysis's; a cancel gives Error Cancelled and no result.
Result<std::vector<StrategyFit>> compareStrategies(const Selection& selection, const OptionSettings& settings,
                                                   Progress* progress);

// The selection of a cluster view put back into the order its agglomeration started from
// (a zoom's objects are already in it): object leafOrder[k] is the view's object k.
Result<Selection> analysisOrder(const ClusterViewData& view);

// The title of a cluster window over the selection with "Cmp" in place of the strategy code,
// for example "iris:rCmpSq-Sc".
std::string comparisonTitle(const Selection& selection, const OptionSettings& settings);

// The report: the title (cut as every report cuts it), the header line, one line per strategy
// "%s\t%.6f\t%d\t%d\n" with its code, r, inversions and tied merges.
std::string comparisonReportText(const std::string& title, const std::vector<StrategyFit>& fits);

}  // namespace tamix
