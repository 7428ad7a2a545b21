#pragma once
// The calls of one drawing, kept so that a window can tell whether a repaint would draw exactly
// what its last whole repaint drew. A window of 20,000 labels takes tens of milliseconds to draw
// them, and most repaints draw the same picture again (another window moved away, a menu closed
// over it, the rubber band of a zoom dragged across it): then the image of the last repaint
// already holds the very pixels, and only the layout runs, recording its calls instead of
// drawing them.
//
// How a window uses it:
//   PaintRecord record;
//   {
//       PaintRecorder recorder(queryCanvas, record);  // metrics from a canvas on the same device
//       drawView(recorder, request);
//   }
//   if (record == m_lastRecord) { /* show the kept image */ }
//   else { QPainterCanvas canvas(painter, ...); record.replay(canvas); m_lastRecord = std::move(record); }
#include <cstdint>
#include <string>
#include <vector>

#include "core/output/canvas.h"

namespace tamix {

class PaintRecord {
public:
    // Draws the recorded calls, in their order, on canvas.
    void replay(Canvas& canvas) const;
    bool empty() const { return m_words.empty(); }
    void clear() {
        m_words.clear();
        m_texts.clear();
    }
    // The bytes the record takes.
    std::size_t bytes() const { return m_words.capacity() * sizeof(std::int32_t) + m_texts.capacity(); }
    bool operator==(const PaintRecord&) const = default;

private:
    friend class PaintRecorder;
    // Each call is its operation followed by its arguments; texts and face names are in m_texts,
    // their lengths among the arguments.
    std::vector<std::int32_t> m_words;
    std::string m_texts;
};

// A Canvas that records every call and draws nothing; what a layout asks of the device (the
// window, metrics and extents) comes from `query`, which follows the recorded fonts and states.
class PaintRecorder : public Canvas {
public:
    PaintRecorder(Canvas& query, PaintRecord& record);

    using Canvas::polyline;
    LogicalWindow window() const override { return m_query.window(); }
    double unitAspect() const override { return m_query.unitAspect(); }
    void save() override;
    void restore() override;
    void selectFont(const FontSetting& font) override;
    TextMetrics textMetrics() const override { return m_query.textMetrics(); }
    TextSize textExtent(std::string_view text) const override { return m_query.textExtent(text); }
    void setTextAlign(std::uint16_t align) override;
    void setBackgroundMode(BackgroundMode mode) override;
    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;
    void setTextColor(Rgb color) override;
    void drawText(Coord x, Coord y, std::string_view text) override;
    void polyline(std::span<const Point> points) override;
    void polylines(std::span<const Point> points, std::size_t each) override;
    void moveTo(Coord x, Coord y) override;
    void lineTo(Coord x, Coord y) override;
    void rectangle(Coord left, Coord top, Coord right, Coord bottom) override;
    void rectangles(std::span<const Rect> rects) override;

private:
    void put(std::int32_t word) { m_record.m_words.push_back(word); }
    void putText(std::string_view text);

    Canvas& m_query;
    PaintRecord& m_record;
};

}  // namespace tamix
