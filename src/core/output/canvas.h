#pragma once
// The drawing interface every view layout draws on. One draw function per view serves the
// screen, the printer, print preview, the clipboard copy and the files of the batch tool; only
// the Canvas behind it and the display mode differ (drawing_frame.h).
//
// How a view draws (the table graphic in tableview/table_layout.cpp is a complete example):
//
//   void drawSomething(Canvas& canvas, const DrawRequest& request, ...) {
//       CanvasState keep(canvas);       // pen, brush, font, alignment... back at the end
//       DrawingFrame frame = computeDrawingFrame(request, canvas);
//       canvas.setBackgroundMode(BackgroundMode::Transparent);
//       canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
//       LabelMetrics m = chooseLabelMetrics(canvas, request, frame, labelFont, fontSetting, len);
//       canvas.drawText(x, y, label);
//       canvas.setPen(Pen{PenStyle::Dot, kBlack});
//       canvas.polyline({{x, y0}, {x, y1}});
//   }
//
// Coordinates are the 16-bit logical units of the drawing steps; real values become
// coordinates only through truncToCoord or roundHalfAway (coord.h). The logical-to-device
// mapping belongs to the Canvas: in the 0.1 mm page mode y grows upward and a view works with
// the negative frame height it is given; text is always drawn upright.
//
// A fresh Canvas starts as a fresh device context does: black solid pen, white solid brush, the
// default font, black text, alignment left|top, opaque background (white), copy-pen raster
// operation, current position (0, 0).
//
// Colours are plain RGB values (Rgb); a layout never sees a toolkit's colour type.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/base/coord.h"
#include "core/output/font_setting.h"

namespace tamix {

struct Point {
    Coord x = 0;
    Coord y = 0;
    bool operator==(const Point&) const = default;
};

// The logical window of the canvas's mapping: what the drawing frame of the fit mode reads.
// Under the fit mapping it is (0, 0) and the page size.
struct LogicalWindow {
    Coord originX = 0;
    Coord originY = 0;
    Coord extentX = 0;
    Coord extentY = 0;
    bool operator==(const LogicalWindow&) const = default;
};

// Metrics of the selected font in logical units, all positive whatever the direction of y.
struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

struct TextSize {
    int width = 0;
    int height = 0;
};

// Text alignment flags: one horizontal flag combined with one vertical one (baseline | right is
// 26, centre | top is 6). The values are fixed because the recorded drawings of the tests and
// the layouts' tables of cases spell them as numbers.
namespace TextAlign {
constexpr std::uint16_t kLeft = 0;
constexpr std::uint16_t kRight = 2;
constexpr std::uint16_t kCenter = 6;
constexpr std::uint16_t kTop = 0;
constexpr std::uint16_t kBottom = 8;
constexpr std::uint16_t kBaseline = 24;
constexpr std::uint16_t kHorizontalMask = 6;
constexpr std::uint16_t kVerticalMask = 24;
}  // namespace TextAlign

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGrey{128, 128, 128};

// Pens are always of width 0: the thinnest line the device draws well.
enum class PenStyle : std::uint8_t { Solid = 0, Dash = 1, Dot = 2, Null = 5 };
struct Pen {
    PenStyle style = PenStyle::Solid;
    Rgb color = kBlack;
    bool operator==(const Pen&) const = default;
};

enum class BrushStyle : std::uint8_t { Solid = 0, Null = 1 };
struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Rgb color = kWhite;
    bool operator==(const Brush&) const = default;
};
constexpr Brush kBlackBrush{BrushStyle::Solid, kBlack};  // the stock black brush
constexpr Brush kWhiteBrush{BrushStyle::Solid, kWhite};
constexpr Brush kNullBrush{BrushStyle::Null, kWhite};

enum class BackgroundMode : std::uint8_t { Transparent = 1, Opaque = 2 };

// Invert draws every line and rectangle outline by inverting the pixels under it, so drawing
// the same line twice restores the picture (the cut line and the rubber band). A device that
// cannot invert (printer, PDF, SVG) draws the line in the pen's colour instead.
enum class RasterOp : std::uint8_t { Invert = 6, CopyPen = 13 };

class Canvas {
public:
    virtual ~Canvas() = default;

    // The logical window of the mapping (fit mode: (0, 0) and the page size).
    virtual LogicalWindow window() const = 0;

    // The device length of one logical unit along x over that of one along y: 1 where the
    // mapping keeps proportions (paper, files, copies), the window's stretch in the fit mode.
    // A layout that must keep distances true on both axes (the scatter plot) reads it.
    virtual double unitAspect() const { return 1.0; }

    // save() pushes pen, brush, font, text colour, alignment, background mode, raster operation
    // and the current position; restore() pops them. Use CanvasState rather than calling these.
    virtual void save() = 0;
    virtual void restore() = 0;

    // Selects a font; font.height is in logical units (negative: character height, positive:
    // cell height, 0: the canvas's default font).
    virtual void selectFont(const FontSetting& font) = 0;
    virtual TextMetrics textMetrics() const = 0;
    virtual TextSize textExtent(std::string_view text) const = 0;
    int averageCharWidth() const { return textMetrics().averageCharWidth; }

    virtual void setTextAlign(std::uint16_t align) = 0;
    virtual void setBackgroundMode(BackgroundMode mode) = 0;
    virtual void setPen(const Pen& pen) = 0;
    virtual void setBrush(const Brush& brush) = 0;
    virtual void setRasterOp(RasterOp op) = 0;
    // The colour texts are drawn in (black on a fresh canvas).
    virtual void setTextColor(Rgb color) = 0;

    // Text (bytes of a label, UTF-8 or Latin-1) with its reference point at (x, y) by the
    // current alignment, in the text colour, over the background when it is opaque.
    virtual void drawText(Coord x, Coord y, std::string_view text) = 0;
    // Lines through the points with the current pen.
    virtual void polyline(std::span<const Point> points) = 0;
    void polyline(std::initializer_list<Point> points) {
        polyline(std::span<const Point>(points.begin(), points.size()));
    }
    // moveTo sets the current position; lineTo draws from it with the current pen and moves it.
    virtual void moveTo(Coord x, Coord y) = 0;
    virtual void lineTo(Coord x, Coord y) = 0;
    // Outline in the current pen, filled with the current brush. The corners may come in any
    // order (in the page mode top lies above bottom with a larger y).
    virtual void rectangle(Coord left, Coord top, Coord right, Coord bottom) = 0;
    // Many rectangles in the same pen and brush, as rectangle() draws each (a device may draw
    // them in one go: thousands of point markers).
    struct Rect {
        Coord left = 0, top = 0, right = 0, bottom = 0;
    };
    virtual void rectangles(std::span<const Rect> rects) {
        for (const Rect& r : rects) rectangle(r.left, r.top, r.right, r.bottom);
    }
    // Many polylines of `each` points in the current pen, one after the other, as polyline()
    // draws each (a device may draw them in one go: the thousands of brackets of a tree).
    virtual void polylines(std::span<const Point> points, std::size_t each) {
        if (each == 0) return;
        for (std::size_t i = 0; i + each <= points.size(); i += each) polyline(points.subspan(i, each));
    }
};

// Saves the canvas state for one scope and restores it at the end.
class CanvasState {
public:
    explicit CanvasState(Canvas& canvas) : m_canvas(canvas) { m_canvas.save(); }
    ~CanvasState() { m_canvas.restore(); }
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;

private:
    Canvas& m_canvas;
};

}  // namespace tamix
