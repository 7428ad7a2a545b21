#pragma once
// Which object of a scatter drawing the pointer rests on, and where an object shows in it: what
// the scatter window names in its status bar and marks after a find. Both read the layout the
// window's latest screen drawing left (its geometry, and in the readable layout the places of
// its labels) and draw nothing.
#include <optional>
#include <string>

#include "core/ordination/scatter_layout.h"
#include "core/output/canvas.h"
#include "core/output/font_setting.h"
#include "core/output/pointer_hit.h"

namespace tamix {

// What the hit test reads of one screen drawing. placement: the readable layout's labels (the
// window's label cache), nullptr for the classic layout, whose labels are centred on their
// points with the baseline there and are measured on `measure` in labelFont.
struct ScatterScreen {
    const ScatterGeometry* geometry = nullptr;
    Layout layout = Layout::Classic;
    const ScatterLabelPlacement* placement = nullptr;
    Canvas* measure = nullptr;
    FontSetting labelFont;
};

// The object (its position in the view) whose marker or label lies nearest to the pointer
// within its reach; among several the pointer is on, the one whose point is nearest. Objects
// without finite scores have no place; nothing when no object is within reach.
// *distance, when given, gets how far the pointer is from what it names, in reaches (0 on it).
std::optional<int> scatterObjectAt(const ScatterViewData& view, const ScatterScreen& screen, PointerAt pointer,
                                   double* distance = nullptr);

// The descriptor (its position in the view's descriptor order) whose arrow tip or label in a
// readable biplot lies nearest to the pointer within its reach; nothing for the classic layout
// and a plot without arrows. *distance as for scatterObjectAt.
std::optional<int> scatterDescriptorAt(const ScatterViewData& view, const ScatterScreen& screen, PointerAt pointer,
                                       double* distance = nullptr);

// Where object k is drawn: its point (the marker's centre, or the classic label's baseline
// centre) in the drawing's logical units, and whether the drawing shows its label. Nothing for
// an object without finite scores or a drawing without a plot.
struct ScatterPlace {
    double x = 0.0;
    double y = 0.0;
    bool labelShown = false;
};
std::optional<ScatterPlace> scatterObjectPlace(const ScatterViewData& view, const ScatterScreen& screen, int k);

// The status bar's line for object k: its label and both scores as the Result report writes
// them, and its group (from 1) where the window colours its objects by groups:
// "Iris-setosa 12: axis 1 -2.6842, axis 2 0.3194, group 1".
std::string scatterObjectText(const ScatterViewData& view, int k, int group = 0);

// The status bar's line for descriptor d: its name and its loadings on both axes as the Axes
// report writes them: "descriptor Petal.Length: loadings axis 1 0.9916, axis 2 0.0233".
std::string scatterDescriptorText(const ScatterViewData& view, int d);

}  // namespace tamix
