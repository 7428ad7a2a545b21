#pragma once
// The result of one principal-components analysis: loadings of the descriptors and scores of
// the objects on the first two axes, with the score range of each axis. Index k of scores
// belongs to position k of the selection's objectIndex and labels, index k of loadings to
// position k of its descriptorIndex. A zoom view copies scores only; its loadings are never read.
#include <string>
#include <vector>

#include "core/base/result.h"

namespace tamix {

// The running extremes of a score axis start here. The minimum deliberately starts at a tiny
// positive value, not at a large one: an axis whose scores are all positive is then drawn from
// (practically) zero.
constexpr float kScoreMaxStart = -1e38f;
constexpr float kScoreMinStart = 4.0729644e-19f;

struct Ordination {
    std::vector<float> loadings[2];  // per axis, descriptorCount values
    std::vector<float> scores[2];    // per axis, objectCount values
    float scoreMax[2] = {kScoreMaxStart, kScoreMaxStart};
    float scoreMin[2] = {kScoreMinStart, kScoreMinStart};
    // The analysis's own figures behind the share of each axis: the eigenvalue of each axis as
    // the power iteration estimated it, and the trace of the cross-product matrix before the
    // deflation (its diagonal summed in double). A zoom view copies them from its source, whose
    // axes it shows; both are 0 where no analysis made them.
    float eigenvalue[2] = {0.0f, 0.0f};
    double trace = 0.0;
    // True when the loadings were computed; a zoom view's loadings are left unfilled.
    bool hasLoadings = false;

    int descriptorCount() const { return static_cast<int>(loadings[0].size()); }
    int objectCount() const { return static_cast<int>(scores[0].size()); }
};

// Zero-filled arrays for the counts; "Not enough Memory" when they cannot be had.
Result<Ordination> allocateOrdination(int descriptorCount, int objectCount);

// scoreMax and scoreMin of one axis from its scores: running extremes from kScoreMaxStart and
// kScoreMinStart, replaced only by strictly larger or smaller values.
void findScoreRange(Ordination& ordination, int axis);

// The share of an axis (0 or 1) in the total, in percent: its eigenvalue over the trace of the
// cross-product matrix, times 100, in double. NaN when the trace is not positive or not a
// number (no analysis made the figures), so no share is shown that is not there.
double axisSharePercent(const Ordination& ordination, int axis);

// The share as the reports and the axis titles print it: two decimals ("72.96").
std::string formatSharePercent(double percent);

// Why the analysis could not make its axes, or "" when both are made: an axis is undefined when
// its eigenvalue is not above 0 or any of its loadings or scores is not a finite number (all
// values analysed 0, descriptors proportional to one another), and the second axis of a single
// descriptor always is. The report
// still prints such figures as they are (nan, -1e+038); this message goes beside it. A zoom's
// ordination, which has no loadings, gives "".
std::string undefinedAxesMessage(const Ordination& ordination);

// The title of an axis in the readable scatter plot: "Axis 1 (72.96 %)", or "Axis 1" when the
// share is not known.
std::string axisTitle(const Ordination& ordination, int axis);

}  // namespace tamix
