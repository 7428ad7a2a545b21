#pragma once
// The result of one principal-components analysis: loadings of the descriptors and scores of
// the objects on the first two axes, with the score range of each axis. Index k of scores
// belongs to position k of the selection's objectIndex and labels, index k of loadings to
// position k of its descriptorIndex. A zoom view copies scores only; its loadings are never read.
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

    int descriptorCount() const { return static_cast<int>(loadings[0].size()); }
    int objectCount() const { return static_cast<int>(scores[0].size()); }
};

// Zero-filled arrays for the counts; "Not enough Memory" when they cannot be had.
Result<Ordination> allocateOrdination(int descriptorCount, int objectCount);

// scoreMax and scoreMin of one axis from its scores: running extremes from kScoreMaxStart and
// kScoreMinStart, replaced only by strictly larger or smaller values.
void findScoreRange(Ordination& ordination, int axis);

}  // namespace tamix
