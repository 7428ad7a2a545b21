#pragma once
// The cluster view's Result report: the view's title cut to 30 characters, then one line per
// merge step in merge order with the labels of its two clusters and its height,
// "%s\t%s\t%9.4f\n". A cluster's label is that of its first leaf: the first label of a line is
// the cluster whose position the merge keeps.
#include <string>

#include "core/cluster/cluster_pipeline.h"
#include "core/base/result.h"

namespace tamix {

// Refused when the leaf order is not a permutation of the selection's objects or a merge names a
// position outside it.
Result<std::string> clusterReportText(const ClusterViewData& view);

// Writes the report through TextWriter (CR LF line ends, an existing file kept on failure).
Result<void> writeClusterReport(const std::string& path, const ClusterViewData& view);

}  // namespace tamix
