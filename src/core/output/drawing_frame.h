#pragma once
// Display modes, the drawing frame a view fills, the scroll mapping that goes with a mode, and
// the label font and metrics every view uses for its object labels.
//
// How a view uses it:
//   construction:   displayMode = settings.scrolling; labelFont = makeLabelFont(fontSetting);
//   first shown:    ScrollMapping m = applyScrollMapping(displayMode, settings.pageRect);
//                   the widget sets its transform from m (gui/output/qpainter_canvas.h);
//   drawing:        DrawingFrame frame = computeDrawingFrame(request, canvas);
//                   LabelMetrics lm = chooseLabelMetrics(canvas, request, frame, labelFont,
//                                                        fontSetting, maxLabelLength);
//   printing:       the output services draw with displayMode 1 and the page mapping;
//   copy:           the output services draw with displayMode 9 and the view's client size.
#include <cstdint>

#include "core/output/canvas.h"
#include "core/base/coord.h"
#include "core/output/font_setting.h"

namespace tamix {

namespace DisplayMode {
constexpr std::int16_t kFit = 0;       // screen: the page size scaled to fill the window
constexpr std::int16_t kPage = 1;      // printer, preview, or the screen with scrolling: 0.1 mm, y up
constexpr std::int16_t kMetafile = 9;  // the clipboard copy: 16000 units on the longer side
}  // namespace DisplayMode

// The longer side of a copy's drawing, in logical units.
constexpr int kMetafileExtent = 16000;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The two layouts of every view's drawing. Classic is the drawing as it always was (its
// geometry is stated and its SVG kept byte for byte); Readable never lets texts overlap or
// leave the page. Which one a window draws is the "Classic Layout" setting; print, preview,
// copy and tamix-batch draw use the layout of the window they draw.
enum class Layout : std::uint8_t { Readable = 0, Classic = 1 };

// What a view's draw function is told besides its canvas: the display mode to draw for, the
// page rectangle in force, the view's client area in pixels (read in mode 9, and by the
// readable layout on screen to size its texts in pixels), and the layout. A request made
// without naming a layout draws the classic one; the windows and the batch tool always name
// theirs.
struct DrawRequest {
    std::int16_t displayMode = DisplayMode::kFit;
    PageRect pageRect;
    PixelSize client;
    Layout layout = Layout::Classic;
    // The readable layout on screen (fit mode) scrolls vertically when its rows do not fit the
    // window: how far the content is scrolled down, in logical units of the frame. Other modes
    // and the classic layout ignore it.
    double scrollY = 0.0;
    // The window's own paint on the screen, not a print, preview, copy or file: a layout may
    // join there what the screen shows the same way (the classic table graphic's overlapping
    // bars of one column become one rectangle). Prints and files keep every call as it was.
    bool screenPaint = false;
};

// The layout the "Classic Layout" setting names.
constexpr Layout layoutFor(std::int16_t classicLayout) {
    return classicLayout != 0 ? Layout::Classic : Layout::Readable;
}

// The area a drawing fills, in logical units, fields in this order.
struct DrawingFrame {
    Coord originX = 0;
    Coord originY = 0;
    Coord height = 0;
    Coord width = 0;
    bool operator==(const DrawingFrame&) const = default;
};

// Mode 0: the canvas's window origin and extent. Mode 1: the page rectangle, y upward
// (originY = -top, height = -(bottom - top)). Any other mode: 16000 units on the longer side
// of the client area, its proportions kept, origin (0, 0).
DrawingFrame computeDrawingFrame(std::int16_t displayMode, const PageRect& pageRect, const LogicalWindow& window,
                                 PixelSize client);
inline DrawingFrame computeDrawingFrame(const DrawRequest& request, const Canvas& canvas) {
    return computeDrawingFrame(request.displayMode, request.pageRect, canvas.window(), request.client);
}

// A client area without width or height has no proportions to keep: it is drawn as if it were
// kNominalClient pixels (a square copy with labels of the size a 400-pixel window would give).
constexpr PixelSize kNominalClient{400, 400};
PixelSize effectiveClient(PixelSize client);

// The mapping a view shows its page with.
//   fit (mode 0): the logical window (0, 0, pageWidth, pageHeight) stretched over the whole
//                 viewport, x and y scaled independently, y downward;
//   page (other): 0.1 mm per logical unit, y upward (device y = -logical y), logical (0, 0) at
//                 the top-left of the scrolled area, which is totalWidth x totalHeight.
struct ScrollMapping {
    bool fit = true;
    int pageWidth = 0;   // pageRect.right - pageRect.left
    int pageHeight = 0;  // pageRect.bottom - pageRect.top
    int totalWidth = 0;  // page mode: the scrollable area in 0.1 mm
    int totalHeight = 0;
    bool operator==(const ScrollMapping&) const = default;
};
constexpr double kPageUnitsPerInch = 254.0;  // 0.1 mm

// The scrollable area of the page mode reaches the page rectangle's right and bottom edges, so
// a page rectangle that does not start at (0, 0) can still be scrolled into view in full.
ScrollMapping applyScrollMapping(std::int16_t displayMode, const PageRect& pageRect);

// A readable label font when none has been chosen: 3 mm character height on paper, and the same
// share of the page on screen, where the page is fitted to the window.
constexpr std::int16_t kDefaultLabelFontHeight = -30;

// The view's labelFont: fontSetting with its height multiplied by 3, or the default height when
// no font has been chosen yet (height 0).
FontSetting makeLabelFont(const FontSetting& fontSetting);

struct LabelMetrics {
    double labelWidth = 0.0;  // width of the label column
    int textOffset = 0;       // gap between a label's right end and the column's right edge
};

// Selects the label font into the canvas and returns the label metrics read from it. Mode 9
// selects the label font scaled to the copy (copyOfScreenFont), so that the copy shows the
// labels as the window does; other modes select labelFont. The caller's CanvasState brings the
// previous font back.
LabelMetrics chooseLabelMetrics(Canvas& canvas, const DrawRequest& request, const DrawingFrame& frame,
                                const FontSetting& labelFont, const FontSetting& fontSetting, int maxLabelLength);

// A font of the window's drawing (its height in the logical units of the fit mode, where the
// page fills the window) at the same share of the copy's frame.
FontSetting copyOfScreenFont(const DrawRequest& request, const DrawingFrame& frame, const FontSetting& screenFont);

// The label font mode 9 selects: what the window shows, scaled to the copy (the readable
// layout's screen font, or the classic layout's label font made from fontSetting).
FontSetting metafileLabelFont(const DrawRequest& request, const DrawingFrame& frame, const FontSetting& fontSetting);

}  // namespace tamix
