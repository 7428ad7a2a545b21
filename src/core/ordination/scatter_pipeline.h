#pragma once
// What a scatter view holds, and its first analysis: from a selection already copied from the
// source view, the ordination, both orders sorted by the first axis, the labels and the caption.
// Shared by the desktop program and the batch tool.
#include <string>
#include <string_view>

#include "core/app/option_settings.h"
#include "core/base/caption.h"
#include "core/document/selection.h"
#include "core/ordination/ordination.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix {

struct ScatterViewData {
    Selection selection;  // objects in ascending first-axis score after the analysis
    Ordination ordination;
    std::string caption;  // the frame window's caption
};

// "%s:%sPC%s": the table's base name, the orientation letter and the transformation code.
std::string scatterCaption(const Selection& selection, const OptionSettings& settings);

// Allocates and computes the ordination of view.selection with the settings snapshot, sorts the
// objects and then the descriptors by their first-axis values, fills the labels in the sorted
// object order and sets the caption. view is changed only on success. The main window's caption
// is left to the caller (it sets "TAMIX" back when this returns).
Result<void> runScatterAnalysis(ScatterViewData& view, const OptionSettings& settings, Progress* progress);

}  // namespace tamix
