/*
 * Builds a cluster view in a chain: the selection is checked, the resemblance matrix is computed
 * from the view's own copy of it, and the agglomeration turns that matrix into the dendrogram. An
 * error in one step ends the chain and is returned, and a failed allocation becomes an Error too.
 */
#include "core/cluster/cluster_pipeline.h"

#include <new>
#include <utility>

#include "core/cluster/agglomerate.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"

namespace tamix {

std::string clusterTitle(const Selection& selection, const OptionSettings& settings, std::string_view coefficientCode) {
    const std::string base = selection.document ? BaseName(selection.document->path) : std::string();
    return base + ":" + OrientationLetter(settings) + settings.clusterCode + std::string(coefficientCode) +
           TransformationCode(settings.transformation);
}

Result<ClusterViewData> runClusterAnalysis(const Selection& source, const OptionSettings& settings,
                                           Progress* progress) {
    try {
        if (auto r = checkSelection(source); !r) return r.error();
        if (source.objectCount < 2) return Error{ErrorCode::TooFewObjects, kTooFewObjects, 0};
        ClusterViewData view;
        view.selection = source;
        auto resemblance = computeResemblance(view.selection, settings, progress);
        if (!resemblance) return resemblance.error();
        // Only the matrix is moved out of the result; its code and coefficient are still read
        // below for the title and the axis.
        auto dendrogram = agglomerate(std::move(resemblance->matrix), view.selection, settings.clusterMethod,
                                      settings.alpha, progress);
        if (!dendrogram) return dendrogram.error();
        view.dendrogram = std::move(*dendrogram);
        // Level 0 means no cut, so the view opens uncut whatever level the source carried.
        view.selection.level = 0.0;
        view.title = clusterTitle(view.selection, settings, resemblance->code);
        view.coefficient = resemblance->coefficient;
        return view;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
