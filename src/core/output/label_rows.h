#pragma once
// Rows of labels that never overlap, for the readable layouts (the dendrogram's leaves, the
// table graphic's lines, any list of labels one above the other).
//
// On a fixed page (print, preview, copy, tamix-batch draw) the rows share the height they are
// given: the labels keep their font while a line of it fits a row, shrink to fit down to a
// smallest character height (1.5 mm), and below that only every k-th label is drawn, with a
// note saying so. On screen the rows are at least one line of the font high and the window
// scrolls instead.
//
//   LabelRows rows = fitLabelRows(canvas, labelFont, n, roomHeight, minimumLabelHeight(request, frame));
//   canvas.selectFont(rows.font);
//   for (int k = 0; k < n; ++k) if (rows.shows(k)) ... draw label k centred on its row ...
//   if (rows.every > 1) canvas.drawText(x, y, labelsShownNote(rows.every));
#include <string>
#include <string_view>
#include <vector>

#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"

namespace tamix {

struct LabelRows {
    FontSetting font;     // the font the labels are drawn in
    TextMetrics metrics;  // its metrics on the canvas
    int every = 1;        // 1: every label is drawn; k: one in k
    // The first label drawn is every / 2, so that the drawn labels stand in the middle of
    // their group of k rows and the first one keeps inside the rows' room.
    bool shows(int row) const { return every <= 1 || row % every == every / 2; }
};

// The smallest character height a fixed page shrinks labels to, 1.5 mm, in the logical units of
// the display mode (0.1 mm on the page; the copy's frame is 160 mm on its longer side).
int minimumLabelHeight(const DrawRequest& request, const DrawingFrame& frame);

// The font for `rows` rows sharing `room` logical units: `base` when a line of it (ascent plus
// descent, as the canvas measures it) fits one row; otherwise the largest smaller character
// height whose line fits, down to `minHeight`; below that `minHeight` with every k-th label,
// k the smallest that gives each drawn label a line. Leaves the chosen font selected.
LabelRows fitLabelRows(Canvas& canvas, const FontSetting& base, int rows, double room, int minHeight);

// The smallest distance on a fixed page at which neighbouring lines (a table graphic's bars, a
// dendrogram's leaf lines) still read as lines of their own, 0.4 mm in the units of the display
// mode (the copy's frame has 100 units to the millimetre).
int minimumLineSpacing(const DrawRequest& request);

// The readable screen's label font: the Font dialog's pixel height, or 3 mm on a 96 dpi screen
// when no font is chosen, in logical units of a frame shown on `client` pixels.
FontSetting screenLabelFont(const FontSetting& fontSetting, const DrawingFrame& frame, PixelSize client);

// The line height of `font` on the canvas, ascent plus descent and one unit for the
// rounding of the metrics (selects it).
int lineHeightOf(Canvas& canvas, const FontSetting& font);

// "1 label in 3 shown".
std::string labelsShownNote(int every);

// Of the rows 0 .. n - 1 that show their label when one in `every` is drawn, the one nearest to
// `row` (a place counted in rows, fractions between them): what a pointer on a label's text
// rests on. With every label drawn, the nearest row.
int nearestLabelledRow(double row, int every, int n);

// The share of a narrow frame's width a label column may take, so that the bars or the tree
// keep the rest: labels wider than this shrink, then are shortened (fitLabelColumn).
inline constexpr double kLabelColumnShare = 0.5;

// Where a text too wide for its room loses characters for an ellipsis: in the middle, which
// keeps a label's start and its distinguishing end ("versi…r 13"), or at the end, which keeps
// a sentence's start ("1 label in 4 sh…").
enum class Shorten { Middle, End };

// `text` when it fits `width` in the selected font; otherwise as many of its characters as fit
// with an ellipsis ("…", or "..." in a text that is not UTF-8) where `where` says; empty when
// not even the ellipsis fits.
std::string shortenToWidth(const Canvas& canvas, std::string_view text, int width, Shorten where);

// A label column no wider than `maxWidth`: the font of `rows`, or a smaller one down to
// `minHeight` where the widest label would be wider, and whether labels must still be
// shortened (shortenToWidth, in the middle) to `width`. Leaves the chosen font selected.
struct LabelColumn {
    FontSetting font;
    TextMetrics metrics;
    int width = 0;           // the column's width: the widest label's, at most maxWidth
    bool shortened = false;  // some labels are wider than width and are drawn shortened
};
LabelColumn fitLabelColumn(Canvas& canvas, const LabelRows& rows, const std::vector<std::string>& labels, int count,
                           int maxWidth, int minHeight);

// Selects `base`, or where `text` is wider than `width` in it the largest smaller font down to
// `minHeight` in which it fits, and gives that font in `chosen`; false, with the smallest font
// selected, when none fits.
bool fitFontToWidth(Canvas& canvas, const FontSetting& base, std::string_view text, int width, int minHeight,
                    FontSetting* chosen = nullptr);

// A note or title in `base`, or a smaller font down to `minHeight` where it is wider than
// `width` (left selected), shortened at its end where even that is too wide.
std::string fitTextToWidth(Canvas& canvas, const FontSetting& base, std::string_view text, int width, int minHeight);

// A width no narrower than the widest of the first `count` texts in the selected font, for a
// label column no label reaches past: the largest of the sixteen widest by their characters'
// advances measured exactly, every text that is not ASCII measured, and 2 % more than the
// largest estimate; one unit added for the canvas's rounding. A paint of 32,767 labels costs
// a few dozen measurements.
int widestText(const Canvas& canvas, const std::vector<std::string>& texts, int count);

}  // namespace tamix
