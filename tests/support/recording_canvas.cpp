/*
 * Backs a canvas that keeps a running drawing state and a log instead of drawing. Setters change
 * the state and then log, so an entry carries the state as it stands after the call. Drawing calls
 * log their coordinates under whatever state earlier setters left. Save and restore move whole
 * states on and off a stack. The query functions read the log back by kind, as ink only, or as
 * text for failure messages.
 */
#include "support/recording_canvas.h"

#include <cstdlib>

namespace tamix {

namespace {

const char* opName(CanvasCall::Op op) {
    switch (op) {
    case CanvasCall::Op::Save:
        return "save";
    case CanvasCall::Op::Restore:
        return "restore";
    case CanvasCall::Op::SelectFont:
        return "font";
    case CanvasCall::Op::TextAlign:
        return "align";
    case CanvasCall::Op::BackgroundMode:
        return "background";
    case CanvasCall::Op::Pen:
        return "pen";
    case CanvasCall::Op::Brush:
        return "brush";
    case CanvasCall::Op::RasterOp:
        return "rop";
    case CanvasCall::Op::TextColor:
        return "textcolor";
    case CanvasCall::Op::Text:
        return "text";
    case CanvasCall::Op::Polyline:
        return "polyline";
    case CanvasCall::Op::MoveTo:
        return "moveto";
    case CanvasCall::Op::LineTo:
        return "lineto";
    case CanvasCall::Op::Rectangle:
        return "rect";
    }
    // Reached only by a value outside the enumerators, since the switch names each of them.
    return "?";
}

}  // namespace

// The arguments follow the name in logged order. A font call with height -12 and an empty face
// name prints "font -12" with no trailing blank.
std::string describe(const CanvasCall& call) {
    std::string s = opName(call.op);
    for (int a : call.args) s += " " + std::to_string(a);
    if (call.op == CanvasCall::Op::Text) s += " \"" + call.text + "\"";
    if (call.op == CanvasCall::Op::SelectFont && !call.text.empty()) s += " " + call.text;
    return s;
}

// Copies the state as it is now, so a setter must update m_state before calling this, or its entry
// would show the old value. The current position is not copied into the entry.
void RecordingCanvas::record(CanvasCall::Op op, std::vector<int> args, std::string text) {
    CanvasCall c;
    c.op = op;
    c.args = std::move(args);
    c.text = std::move(text);
    c.pen = m_state.pen;
    c.brush = m_state.brush;
    c.align = m_state.align;
    c.background = m_state.background;
    c.rasterOp = m_state.rasterOp;
    c.font = m_state.font;
    c.textColor = m_state.textColor;
    m_log.push_back(std::move(c));
}

void RecordingCanvas::save() {
    m_stack.push_back(m_state);
    record(CanvasCall::Op::Save, {});
}

// The state is popped before logging, so the entry shows the settings that are back in force.
void RecordingCanvas::restore() {
    // An unmatched restore is a layout fault; the log shows it, the state stays as it is.
    if (!m_stack.empty()) {
        m_state = m_stack.back();
        m_stack.pop_back();
    }
    record(CanvasCall::Op::Restore, {});
}

void RecordingCanvas::selectFont(const FontSetting& font) {
    m_state.font = font;
    record(CanvasCall::Op::SelectFont, {font.height}, font.faceName);
}

// For height -13 the size is 13, ascent 39 / 4 = 9, descent 4 and average width 6. Height 1 gives
// ascent 0, descent 1 and an average width held at 1, so text never measures zero wide per byte.
TextMetrics RecordingCanvas::metricsFor(int fontHeight) {
    const int s = fontHeight == 0 ? 16 : std::abs(fontHeight);
    TextMetrics m;
    m.height = s;
    m.ascent = s * 3 / 4;
    // Taken as the remainder, so ascent and descent add up to the height however the division
    // rounds.
    m.descent = s - m.ascent;
    m.internalLeading = 0;
    m.averageCharWidth = s / 2 > 1 ? s / 2 : 1;
    m.maxCharWidth = s;
    return m;
}

TextMetrics RecordingCanvas::textMetrics() const { return m_fixed ? *m_fixed : metricsFor(m_state.font.height); }

// Goes through textMetrics, so fixed metrics apply here too. With a font height of 10, "abc"
// measures 15 by 10; a character of two UTF-8 bytes counts twice.
TextSize RecordingCanvas::textExtent(std::string_view text) const {
    const TextMetrics m = textMetrics();
    return TextSize{m.averageCharWidth * static_cast<int>(text.size()), m.height};
}

void RecordingCanvas::setTextAlign(std::uint16_t align) {
    m_state.align = align;
    record(CanvasCall::Op::TextAlign, {align});
}

void RecordingCanvas::setBackgroundMode(BackgroundMode mode) {
    m_state.background = mode;
    record(CanvasCall::Op::BackgroundMode, {static_cast<int>(mode)});
}

// Logged as style, r, g, b; setBrush uses the same layout.
void RecordingCanvas::setPen(const Pen& pen) {
    m_state.pen = pen;
    record(CanvasCall::Op::Pen, {static_cast<int>(pen.style), pen.color.r, pen.color.g, pen.color.b});
}

void RecordingCanvas::setBrush(const Brush& brush) {
    m_state.brush = brush;
    record(CanvasCall::Op::Brush, {static_cast<int>(brush.style), brush.color.r, brush.color.g, brush.color.b});
}

void RecordingCanvas::setRasterOp(RasterOp op) {
    m_state.rasterOp = op;
    record(CanvasCall::Op::RasterOp, {static_cast<int>(op)});
}

void RecordingCanvas::setTextColor(Rgb color) {
    m_state.textColor = color;
    record(CanvasCall::Op::TextColor, {color.r, color.g, color.b});
}

void RecordingCanvas::drawText(Coord x, Coord y, std::string_view text) {
    record(CanvasCall::Op::Text, {x, y}, std::string(text));
}

// The points are flattened in order, and an empty span still logs a call, with no arguments. The
// current position stays where it was.
void RecordingCanvas::polyline(std::span<const Point> points) {
    std::vector<int> args;
    args.reserve(points.size() * 2);
    for (const Point& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    record(CanvasCall::Op::Polyline, std::move(args));
}

// The position is part of the state, so save and restore bring it back with the pen and font.
void RecordingCanvas::moveTo(Coord x, Coord y) {
    m_state.position = {x, y};
    record(CanvasCall::Op::MoveTo, {x, y});
}

void RecordingCanvas::lineTo(Coord x, Coord y) {
    m_state.position = {x, y};
    record(CanvasCall::Op::LineTo, {x, y});
}

void RecordingCanvas::rectangle(Coord left, Coord top, Coord right, Coord bottom) {
    record(CanvasCall::Op::Rectangle, {left, top, right, bottom});
}

// Returns copies, which stay valid after clear() or further drawing.
std::vector<CanvasCall> RecordingCanvas::calls(CanvasCall::Op op) const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : m_log)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<std::vector<int>> argsOf(const RecordingCanvas& canvas, CanvasCall::Op op) {
    std::vector<std::vector<int>> out;
    for (const CanvasCall& c : canvas.calls(op)) out.push_back(c.args);
    return out;
}

// Expects a Text entry, as it reads args[0] as the reference x. With x = 100 and "abcd" at height
// 10 the width is 20: right alignment gives 80 to 100, centred 90 to 110, otherwise 100 to 120.
TextSpan textSpan(const CanvasCall& text) {
    const int w = static_cast<int>(text.text.size()) * RecordingCanvas::metricsFor(text.font.height).averageCharWidth;
    int left = text.args[0];
    // The mask drops the other alignment bits, so vertical alignment cannot disturb the
    // comparison.
    if ((text.align & TextAlign::kHorizontalMask) == TextAlign::kRight) left -= w;
    if ((text.align & TextAlign::kHorizontalMask) == TextAlign::kCenter) left -= w / 2;
    return {left, left + w};
}

// MoveTo is left out because it makes no mark, so the start of a LineTo must be looked up in the
// full log.
std::vector<CanvasCall> RecordingCanvas::drawingCalls() const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : m_log) {
        switch (c.op) {
        case CanvasCall::Op::Text:
        case CanvasCall::Op::Polyline:
        case CanvasCall::Op::LineTo:
        case CanvasCall::Op::Rectangle:
            out.push_back(c);
            break;
        default:
            break;
        }
    }
    return out;
}

std::string RecordingCanvas::transcript() const {
    std::string s;
    for (const CanvasCall& c : m_log) s += describe(c) + "\n";
    return s;
}

}  // namespace tamix
