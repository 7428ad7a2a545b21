/*
 * Runs the analysis behind a scatter view on a local copy of its selection: check, allocate,
 * compute, sort both orders, label, then commit. Each failure returns before the commit, so the
 * view keeps its former contents.
 */
#include "core/ordination/scatter_pipeline.h"

#include <new>
#include <span>
#include <utility>

#include "core/document/selection_ops.h"
#include "core/ordination/principal_components.h"

namespace tamix {

std::string scatterCaption(const Selection& selection, const OptionSettings& settings) {
    // Without a document the base name is empty and the caption starts with the colon.
    const std::string base = selection.document ? BaseName(selection.document->path) : std::string();
    return base + ":" + OrientationLetter(settings) + "PC" + TransformationCode(settings.transformation);
}

Result<void> runScatterAnalysis(ScatterViewData& view, const OptionSettings& settings, Progress* progress) {
    try {
        if (auto r = checkSelection(view.selection); !r) return r.error();
        Selection selection = view.selection;
        auto allocated = allocateOrdination(selection.descriptorCount, selection.objectCount);
        if (!allocated) return allocated.error();
        Ordination ordination = std::move(*allocated);
        if (auto r = computePrincipalComponents(selection, settings, ordination, progress); !r) return r.error();

        const int p = selection.objectCount;
        const int n = selection.descriptorCount;
        // The bounds are inclusive, hence p - 1. Both score arrays and the index go in together,
        // because entry k of each must go on describing the same object.
        sortByFirstAxis(0, p - 1, ordination.scores[0], ordination.scores[1],
                        std::span<std::int16_t>(selection.objectIndex).first(p));
        sortByFirstAxis(0, n - 1, ordination.loadings[0], ordination.loadings[1],
                        std::span<std::int16_t>(selection.descriptorIndex).first(n));
        // Must follow the object sort: labels filled earlier would stand beside other objects'
        // scores.
        FillLabels(selection);

        view.caption = scatterCaption(selection, settings);
        view.selection = std::move(selection);
        view.ordination = std::move(ordination);
        return {};
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
