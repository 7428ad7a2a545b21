#pragma once
// The table view's data and its drawing, the table graphic: one line per object with its label
// at the left and one solid bar per descriptor whose height grows with the descriptor's
// transformed value, dotted separators after every fifth descriptor.
//
// How the table view uses it:
//   first shown:  auto g = buildTableGraphic(table, sourceSelectionOrNull, settings);
//                 if (!g) show g.error().message(); else keep *g, title the frame g->caption;
//   drawing:      m_frame = drawTableGraphic(*g, request, m_labelFont, app.fontSetting, canvas);
//   reports:      the Frequency and Resemblance reports take g->selection.
#include <string>
#include <string_view>

#include "core/app/option_settings.h"
#include "core/document/data_table.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"
#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "core/output/group_colours.h"
#include "core/base/result.h"

namespace tamix {

struct TableGraphic {
    Selection selection;      // the objects (lines) and descriptors (bars) shown
    HugeArray transformed;    // descriptorCount x objectCount; At(d, o) is descriptor d of object o
    float valueMin = 1e38f;   // smallest finite element of transformed
    float valueMax = -1e38f;  // largest finite element of transformed
    std::string caption;      // "%s:%sTb%s": base name, orientation letter, transformation code
};

// Builds the view's data with the settings in force now: the source view's selection copied
// (source set) or a fresh selection of the whole table, its labels, the transformed values,
// their range and the caption. NaN and infinite values (a transformation can make them) are
// left out of the range, so they cannot flatten every other bar.
Result<TableGraphic> buildTableGraphic(const DataTable& table, const Selection* source, const OptionSettings& settings);

// The range of the finite elements, descriptors outer and objects inner; (1e38, -1e38) when
// there is none.
void findValueRange(const HugeArray& values, int descriptorCount, int objectCount, float& valueMin, float& valueMax);

// The caption "%s:%sTb%s", e.g. DATA:rTb or DATA:cTb-CrLg. Long base names are kept whole.
std::string tableCaption(const std::string& path, const OptionSettings& settings);

// What the readable layout tells its view besides the frame.
struct TableLayoutInfo {
    double contentHeight = 0.0;  // on screen: the height all lines need (the scroll range)
    int labelsEvery = 1;         // one label in labelsEvery is drawn
    int objectsPerRow = 1;       // 1: a line of bars per object; k: a shaded row per k objects
    // Where the lines and bars lie, in the drawing's coordinates (what the pointer's hit test
    // reads): line o from firstLineTop + o * lineStep to the next line's top (lineStep is
    // negative in the page mode), shown between bandTop and bandBottom; the labels left of
    // barsLeft, descriptor d's bars from barsLeft + d * columnWidth for columnWidth.
    double firstLineTop = 0.0;
    double lineStep = 0.0;
    double bandTop = 0.0;
    double bandBottom = 0.0;
    double barsLeft = 0.0;
    double columnWidth = 0.0;
};

// The shaded form of the readable table graphic. On a fixed page a line thinner than
// minimumBarRow cannot show its bars (at 2,000 objects on 100 mm they overdraw one another
// into a black area), so the objects are taken k at a time, in the order shown, into rows at
// least that high; each cell of such a row is shaded by the mean of its objects' finite values
// of that descriptor, in kDensityShades classes from light grey (the smallest value) to black
// (the largest), as a taller bar puts more ink on the page. A small key below the rows gives
// the classes, the range and how many objects a row stands for.
inline constexpr int kDensityShades = 8;

// The lowest line that still shows its bars, 0.4 mm in the units of the display mode.
int minimumBarRow(const DrawRequest& request);

// k: the fewest objects whose lines together are at least minRow high (1 when one is).
int densityRowObjects(double rowStep, double minRow);

// The class (0 lightest to kDensityShades - 1 darkest) of a mean on the scale valueMin to
// valueMax: equal shares of the range, the largest value in the darkest class.
int densityShadeClass(double mean, float valueMin, float valueMax);

// The grey of a class.
Rgb densityShade(int shadeClass);

// The mean of the finite values of descriptor d over objects first to end - 1, summed in
// double; false when none is finite.
bool densityRowMean(const HugeArray& values, int d, int first, int end, double& mean);

// The key's text: "mean of 9 objects a row", with ", the last of 2" where the objects do not
// share out evenly.
std::string densityKeyNote(int objectsPerRow, int objects);

// Draws the table graphic for request.displayMode and returns the frame it filled. A view
// without objects draws nothing; when all values are equal the labels and separators are drawn
// and no bars; an element that is not a finite number draws no bar.
//
// The readable layout (request.layout) gives the lines rows its labels fit in, by the
// dendrogram's rules (fitLabelRows: shrinking, then one label in k with a note, on a fixed
// page; on screen rows one line high that scroll by request.scrollY, only those in view
// painted), and a label column as wide as the widest label. With a colouring (readable layout
// only) each line's label and bars take its object's colour, and the legend has a line of its
// own below the rows and the note. On a fixed page whose lines are too thin for bars the
// graphic takes its shaded form (above); with a colouring a narrow strip between the labels
// and the cells then shows each row's groups, side by side in the shares of its objects.
DrawingFrame drawTableGraphic(const TableGraphic& graphic, const DrawRequest& request, const FontSetting& labelFont,
                              const FontSetting& fontSetting, Canvas& canvas, TableLayoutInfo* info = nullptr,
                              const ObjectColouring* colouring = nullptr);

// The page height, in logical units of the page mode, that the readable table graphic of n
// lines needs to give every label a row at labelFont (tamix-batch draw --height auto).
// With the legend of a colouring, a line more for it when it fits `width` at labelFont; a
// wider one is left out of the drawing, and so is its line here.
int readableTableHeight(Canvas& canvas, const FontSetting& labelFont, int n, std::string_view legend = {},
                        int width = 0);

}  // namespace tamix
