#pragma once
// What a cluster view holds, and its first analysis: from a selection already copied from the
// source view, the resemblance matrix, the agglomeration, the objects in leaf order and the
// title. Shared by the desktop program and the batch tool.
#include <string>
#include <string_view>

#include "core/app/option_settings.h"
#include "core/cluster/dendrogram.h"
#include "core/document/selection.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix {

struct ClusterViewData {
    Selection selection;  // in leaf order: label k names leaf k
    Dendrogram dendrogram;
    std::string title;          // the frame window's title
    Coefficient coefficient{};  // the resemblance computed: the readable axis's title
};

// "%s:%s%s%s%s": the table's base name, the orientation letter, clusterCode, the code of the
// coefficient computed and the transformation code, for example "BIRDS:rAvEu-ScLg".
std::string clusterTitle(const Selection& selection, const OptionSettings& settings, std::string_view coefficientCode);

// The analysis of a cluster view with the settings in force when it opened (a snapshot: events
// may run meanwhile); the settings are only read. The title names the coefficient the
// resemblance computation reports it used. Captions
// "TAMIX: Resemblance %d%%" and then "TAMIX: Agglomeration %d%%" go to progress; setting the
// caption back to "TAMIX" is left to the caller. Fewer than two objects give Error
// TooFewObjects before anything is computed; any error leaves no result.
Result<ClusterViewData> runClusterAnalysis(const Selection& selection, const OptionSettings& settings,
                                           Progress* progress);

}  // namespace tamix
