/*
 * Turns the calls of a drawing into two flat buffers, one of 32-bit words and one of text bytes,
 * and plays them back on another canvas. The recorder writes an operation word and then its
 * arguments; replay reads them back in the same order, so the two sides must change together.
 * Calls that set state also go to the query canvas, because the layout's measurements depend on
 * the font and the saved states there. Calls that draw are only written down. Two records compare
 * equal when both buffers match.
 */
#include "gui/output/paint_record.h"

namespace tamix {

namespace {

// The numbers live only in memory, between a recorder and replay, so operations may be reordered
// or added as long as both sides use the names.
enum class Op : std::int32_t {
    Save,
    Restore,
    SelectFont,
    TextAlign,
    Background,
    Pen,
    Brush,
    RasterOp,
    TextColor,
    Text,
    Polyline,
    MoveTo,
    LineTo,
    Rectangle,
    Rectangles,
    Polylines,
};

// Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7: Rgb{255, 128, 0} becomes
// 0xFF8000. The top byte stays zero.
std::int32_t packed(Rgb c) { return (std::int32_t{c.r} << 16) | (std::int32_t{c.g} << 8) | std::int32_t{c.b}; }

// No masks are needed, since the cast to eight bits drops the higher ones: 0xFF8000 >> 8 is
// 0xFF80, which is cut to 0x80, green 128.
Rgb unpacked(std::int32_t w) {
    return Rgb{static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
}

Coord coord(std::int32_t w) { return static_cast<Coord>(w); }

}  // namespace

// Both references must outlive the recorder. The record is not cleared here, so calls are appended
// to whatever it already holds.
PaintRecorder::PaintRecorder(Canvas& query, PaintRecord& record) : m_query(query), m_record(record) {}

// The bytes go in with no separator; the length word alone tells where a text ends. It also keeps
// "ab" then "c" (2, 1) from comparing equal to "a" then "bc" (1, 2).
void PaintRecorder::putText(std::string_view text) {
    put(static_cast<std::int32_t>(text.size()));
    m_record.m_texts.append(text);
}

// The query saves as well, so that after the matching restore texts are measured in the earlier
// font again.
void PaintRecorder::save() {
    m_query.save();
    put(static_cast<std::int32_t>(Op::Save));
}

void PaintRecorder::restore() {
    m_query.restore();
    put(static_cast<std::int32_t>(Op::Restore));
}

// Five words of sizes and weight, two of packed bytes, then the face name. A field added to
// FontSetting has to be written here and read in replay, or fonts differing only in it would
// compare equal.
void PaintRecorder::selectFont(const FontSetting& font) {
    m_query.selectFont(font);
    put(static_cast<std::int32_t>(Op::SelectFont));
    for (const std::int32_t w : {std::int32_t{font.height}, std::int32_t{font.width}, std::int32_t{font.escapement},
                                 std::int32_t{font.orientation}, std::int32_t{font.weight}})
        put(w);
    put((std::int32_t{font.italic} << 24) | (std::int32_t{font.underline} << 16) | (std::int32_t{font.strikeOut} << 8) |
        font.charSet);
    put((std::int32_t{font.outPrecision} << 24) | (std::int32_t{font.clipPrecision} << 16) |
        (std::int32_t{font.quality} << 8) | font.pitchAndFamily);
    putText(font.faceName);
}

void PaintRecorder::setTextAlign(std::uint16_t align) {
    m_query.setTextAlign(align);
    put(static_cast<std::int32_t>(Op::TextAlign));
    put(align);
}

void PaintRecorder::setBackgroundMode(BackgroundMode mode) {
    m_query.setBackgroundMode(mode);
    put(static_cast<std::int32_t>(Op::Background));
    put(static_cast<std::int32_t>(mode));
}

void PaintRecorder::setPen(const Pen& pen) {
    m_query.setPen(pen);
    put(static_cast<std::int32_t>(Op::Pen));
    put(static_cast<std::int32_t>(pen.style));
    put(packed(pen.color));
}

void PaintRecorder::setBrush(const Brush& brush) {
    m_query.setBrush(brush);
    put(static_cast<std::int32_t>(Op::Brush));
    put(static_cast<std::int32_t>(brush.style));
    put(packed(brush.color));
}

void PaintRecorder::setRasterOp(RasterOp op) {
    m_query.setRasterOp(op);
    put(static_cast<std::int32_t>(Op::RasterOp));
    put(static_cast<std::int32_t>(op));
}

void PaintRecorder::setTextColor(Rgb color) {
    m_query.setTextColor(color);
    put(static_cast<std::int32_t>(Op::TextColor));
    put(packed(color));
}

// An empty text is recorded too, with length 0 and no bytes.
void PaintRecorder::drawText(Coord x, Coord y, std::string_view text) {
    put(static_cast<std::int32_t>(Op::Text));
    put(x);
    put(y);
    putText(text);
}

// The count precedes the coordinates because replay has no other way to find the end: three points
// take 2 + 6 words.
void PaintRecorder::polyline(std::span<const Point> points) {
    put(static_cast<std::int32_t>(Op::Polyline));
    put(static_cast<std::int32_t>(points.size()));
    for (const Point& p : points) {
        put(p.x);
        put(p.y);
    }
}

void PaintRecorder::polylines(std::span<const Point> points, std::size_t each) {
    // Kept as one call, so that the window's canvas draws them together when it replays them.
    put(static_cast<std::int32_t>(Op::Polylines));
    // Points per polyline first, then the total number of points, not of polylines: ten polylines
    // of 4 points give 4 and 40.
    put(static_cast<std::int32_t>(each));
    put(static_cast<std::int32_t>(points.size()));
    for (const Point& p : points) {
        put(p.x);
        put(p.y);
    }
}

// Moving the position draws nothing, so the query follows it; lineTo would draw there and is only
// recorded.
void PaintRecorder::moveTo(Coord x, Coord y) {
    m_query.moveTo(x, y);
    put(static_cast<std::int32_t>(Op::MoveTo));
    put(x);
    put(y);
}

void PaintRecorder::lineTo(Coord x, Coord y) {
    put(static_cast<std::int32_t>(Op::LineTo));
    put(x);
    put(y);
}

void PaintRecorder::rectangle(Coord left, Coord top, Coord right, Coord bottom) {
    put(static_cast<std::int32_t>(Op::Rectangle));
    put(left);
    put(top);
    put(right);
    put(bottom);
}

// Kept as one batch, since a canvas may join the rectangles of one call, as
// QPainterCanvas::rectangles does with filled ones.
void PaintRecorder::rectangles(std::span<const Rect> rects) {
    put(static_cast<std::int32_t>(Op::Rectangles));
    put(static_cast<std::int32_t>(rects.size()));
    for (const Rect& r : rects) {
        put(r.left);
        put(r.top);
        put(r.right);
        put(r.bottom);
    }
}

// Each case must take exactly the words its recorder method put, or the next argument is read as
// an operation. moveTo(3, 4) then lineTo(5, 6) is six words: the first case leaves i at 3, the
// second at 6, where the loop ends. An empty record draws nothing.
void PaintRecord::replay(Canvas& canvas) const {
    std::size_t i = 0;
    std::size_t t = 0;
    const auto next = [&] { return m_words[i++]; };
    // Takes the length from the words and moves t past that many bytes. The view points into
    // m_texts and holds only while the record is unchanged.
    const auto text = [&] {
        const auto n = static_cast<std::size_t>(next());
        const std::string_view s(m_texts.data() + t, n);
        t += n;
        return s;
    };
    // Shared by all calls of the replay, so that resize can reuse the storage; every element is
    // overwritten before it is drawn.
    std::vector<Point> points;
    std::vector<Canvas::Rect> rects;
    while (i < m_words.size()) {
        switch (static_cast<Op>(next())) {
        case Op::Save:
            canvas.save();
            break;
        case Op::Restore:
            canvas.restore();
            break;
        case Op::SelectFont: {
            FontSetting f;
            f.height = static_cast<std::int16_t>(next());
            f.width = static_cast<std::int16_t>(next());
            f.escapement = static_cast<std::int16_t>(next());
            f.orientation = static_cast<std::int16_t>(next());
            f.weight = static_cast<std::int16_t>(next());
            // The shift may bring in sign bits when the top byte is 128 or more; the cast to eight
            // bits removes them.
            const std::int32_t a = next();
            f.italic = static_cast<std::uint8_t>(a >> 24);
            f.underline = static_cast<std::uint8_t>(a >> 16);
            f.strikeOut = static_cast<std::uint8_t>(a >> 8);
            f.charSet = static_cast<std::uint8_t>(a);
            const std::int32_t b = next();
            f.outPrecision = static_cast<std::uint8_t>(b >> 24);
            f.clipPrecision = static_cast<std::uint8_t>(b >> 16);
            f.quality = static_cast<std::uint8_t>(b >> 8);
            f.pitchAndFamily = static_cast<std::uint8_t>(b);
            f.faceName = std::string(text());
            canvas.selectFont(f);
            break;
        }
        case Op::TextAlign:
            canvas.setTextAlign(static_cast<std::uint16_t>(next()));
            break;
        case Op::Background:
            canvas.setBackgroundMode(static_cast<BackgroundMode>(next()));
            break;
        case Op::Pen: {
            const auto style = static_cast<PenStyle>(next());
            canvas.setPen(Pen{style, unpacked(next())});
            break;
        }
        case Op::Brush: {
            const auto style = static_cast<BrushStyle>(next());
            canvas.setBrush(Brush{style, unpacked(next())});
            break;
        }
        case Op::RasterOp:
            canvas.setRasterOp(static_cast<RasterOp>(next()));
            break;
        case Op::TextColor:
            canvas.setTextColor(unpacked(next()));
            break;
        case Op::Text: {
            // Read into locals because C++ leaves the evaluation order of function arguments open:
            // two next() calls in one argument list could swap x and y.
            const Coord x = coord(next());
            const Coord y = coord(next());
            canvas.drawText(x, y, text());
            break;
        }
        case Op::Polyline: {
            points.resize(static_cast<std::size_t>(next()));
            for (Point& p : points) {
                p.x = coord(next());
                p.y = coord(next());
            }
            canvas.polyline(std::span<const Point>(points));
            break;
        }
        case Op::Polylines: {
            const auto each = static_cast<std::size_t>(next());
            points.resize(static_cast<std::size_t>(next()));
            for (Point& p : points) {
                p.x = coord(next());
                p.y = coord(next());
            }
            canvas.polylines(std::span<const Point>(points), each);
            break;
        }
        case Op::MoveTo: {
            const Coord x = coord(next());
            canvas.moveTo(x, coord(next()));
            break;
        }
        case Op::LineTo: {
            const Coord x = coord(next());
            canvas.lineTo(x, coord(next()));
            break;
        }
        case Op::Rectangle: {
            // As for a text, at most one next() may stand in the call itself; the first three
            // edges are read beforehand, in the recorded order.
            const Coord l = coord(next());
            const Coord tp = coord(next());
            const Coord r = coord(next());
            canvas.rectangle(l, tp, r, coord(next()));
            break;
        }
        case Op::Rectangles: {
            rects.resize(static_cast<std::size_t>(next()));
            for (Canvas::Rect& r : rects) {
                r.left = coord(next());
                r.top = coord(next());
                r.right = coord(next());
                r.bottom = coord(next());
            }
            canvas.rectangles(std::span<const Canvas::Rect>(rects));
            break;
        }
        }
    }
}

}  // namespace tamix
