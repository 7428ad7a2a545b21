#pragma once
// The scatter view's Result report: the caption (cut to 30 characters), then per object its
// label and both scores with four decimals, each followed by a tab. Every object line starts
// with the line break, so the text has no line break at its end.
#include <string>

#include "core/ordination/scatter_pipeline.h"
#include "core/base/result.h"

namespace tamix {

std::string scatterReportText(const ScatterViewData& view);

// Writes the report through TextWriter (CR LF line ends, the old file kept on failure).
Result<void> writeScatterReport(const std::string& path, const ScatterViewData& view);

}  // namespace tamix
