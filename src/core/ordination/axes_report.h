#pragma once
// The scatter view's Axes report: how much each principal axis explains and how the descriptors
// load on the two axes. The title as the Result report has it, then
//   axis\teigenvalue\tpercent\tcumulative
//   1\t%.7g\t%.2f\t%.2f  and the same for axis 2
//   trace\t%.7g
//   descriptor\taxis 1\taxis 2
//   one "%s\t%.4f\t%.4f" line per descriptor in the view's descriptor order,
// every line ended by a line break. The eigenvalues are the power iteration's own estimates and
// the percents their shares of the trace of the cross-product matrix (axisSharePercent).
#include <string>

#include "core/ordination/scatter_pipeline.h"
#include "core/base/result.h"

namespace tamix {

// Refused (Error Invalid) for a view without loadings, as a zoom view is.
Result<std::string> axesReportText(const ScatterViewData& view);

// Writes the report through TextWriter (CR LF line ends, the old file kept on failure).
Result<void> writeAxesReport(const std::string& path, const ScatterViewData& view);

}  // namespace tamix
