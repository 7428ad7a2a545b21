#pragma once
// A Canvas that draws nothing and logs every call, with fixed font metrics, so that a layout
// test can assert exact coordinates. Usable by every view's tests:
//
//   RecordingCanvas canvas;                       // window (0, 0, 1800, 1000) by default
//   drawTableGraphic(graphic, request, labelFont, fontSetting, canvas);
//   auto bars = canvas.calls(CanvasCall::Op::Rectangle);
//   EXPECT_EQ(bars[0].args, (std::vector<int>{l, t, r, b}));
//   EXPECT_EQ(bars[0].brush, kBlackBrush);      // the state in force at that call
//
// Metrics of a font of logical height h (size s = |h|, or 16 for h = 0): height s, ascent
// s * 3 / 4, descent the rest, average character width max(1, s / 2), the extent of a text its
// byte count times the average width. setFixedMetrics replaces them for every font.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/output/canvas.h"

namespace tamix {

struct CanvasCall {
    enum class Op {
        Save,
        Restore,
        SelectFont,
        TextAlign,
        BackgroundMode,
        Pen,
        Brush,
        RasterOp,
        TextColor,
        Text,
        Polyline,
        MoveTo,
        LineTo,
        Rectangle,
    };
    Op op = Op::Save;
    // Text, MoveTo, LineTo: x, y. Polyline: x0, y0, x1, y1, ... Rectangle: left, top, right,
    // bottom. SelectFont: height. TextAlign, BackgroundMode, RasterOp: the value set.
    // TextColor: r, g, b.
    std::vector<int> args;
    std::string text;  // Text: the text; SelectFont: the face name

    // The state in force when the call was made (after it, for state-setting calls).
    Pen pen;
    Brush brush;
    std::uint16_t align = 0;
    BackgroundMode background = BackgroundMode::Opaque;
    RasterOp rasterOp = RasterOp::CopyPen;
    FontSetting font;
    Rgb textColor = kBlack;
};

// One line per call, for failure messages ("rect 10 20 30 40", "text 5 9 \"A\"").
std::string describe(const CanvasCall& call);

class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(LogicalWindow window = {0, 0, 1800, 1000}) : m_window(window) {}

    using Canvas::polyline;

    LogicalWindow window() const override { return m_window; }
    void setWindow(LogicalWindow window) { m_window = window; }
    double unitAspect() const override { return m_aspect; }
    void setUnitAspect(double aspect) { m_aspect = aspect; }

    void save() override;
    void restore() override;
    void selectFont(const FontSetting& font) override;
    TextMetrics textMetrics() const override;
    TextSize textExtent(std::string_view text) const override;
    void setTextAlign(std::uint16_t align) override;
    void setBackgroundMode(BackgroundMode mode) override;
    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;
    void setTextColor(Rgb color) override;
    void drawText(Coord x, Coord y, std::string_view text) override;
    void polyline(std::span<const Point> points) override;
    void moveTo(Coord x, Coord y) override;
    void lineTo(Coord x, Coord y) override;
    void rectangle(Coord left, Coord top, Coord right, Coord bottom) override;

    void setFixedMetrics(const TextMetrics& metrics) { m_fixed = metrics; }
    static TextMetrics metricsFor(int fontHeight);

    const std::vector<CanvasCall>& log() const { return m_log; }
    std::vector<CanvasCall> calls(CanvasCall::Op op) const;
    // The calls that put ink on the page (text, polylines, lines, rectangles).
    std::vector<CanvasCall> drawingCalls() const;
    std::string transcript() const;  // describe() of every call, one per line
    int saveDepth() const { return static_cast<int>(m_stack.size()); }
    void clear() { m_log.clear(); }

private:
    struct State {
        Pen pen;
        Brush brush = kWhiteBrush;
        std::uint16_t align = 0;
        BackgroundMode background = BackgroundMode::Opaque;
        RasterOp rasterOp = RasterOp::CopyPen;
        FontSetting font;
        Rgb textColor = kBlack;
        Point position;
    };
    void record(CanvasCall::Op op, std::vector<int> args, std::string text = {});

    LogicalWindow m_window;
    double m_aspect = 1.0;
    State m_state;
    std::vector<State> m_stack;
    std::vector<CanvasCall> m_log;
    std::optional<TextMetrics> m_fixed;
};

// The arguments of the canvas's calls of one kind, in order: what a layout test compares with
// its hand arithmetic.
std::vector<std::vector<int>> argsOf(const RecordingCanvas& canvas, CanvasCall::Op op);

// The left and right edge of a recorded text by the metrics of its font (metricsFor): its
// reference x moved by the horizontal alignment, its width its byte count times the average
// character width.
struct TextSpan {
    int left = 0;
    int right = 0;
};
TextSpan textSpan(const CanvasCall& text);

}  // namespace tamix
