#pragma once
// A scatter window's data made from two axes' scores, for the scatter layout tests.
#include <string>
#include <vector>

#include "core/ordination/scatter_layout.h"

namespace tamix::test {

// Objects labelled prefix + 1, 2, ... at the given scores, the first axis's eigenvalue 2.5 and
// the second's 1 of a trace of 4.
inline ScatterViewData makeScatterView(const std::vector<float>& axis1, const std::vector<float>& axis2,
                                       const std::string& prefix = "object ") {
    ScatterViewData v;
    const int n = static_cast<int>(axis1.size());
    v.selection.objectCount = n;
    for (int k = 0; k < n; ++k) v.selection.labels.push_back(prefix + std::to_string(k + 1));
    v.ordination = *allocateOrdination(2, n);
    v.ordination.scores[0] = axis1;
    v.ordination.scores[1] = axis2;
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    v.ordination.eigenvalue[0] = 2.5f;
    v.ordination.eigenvalue[1] = 1.0f;
    v.ordination.trace = 4.0;
    return v;
}

}  // namespace tamix::test
