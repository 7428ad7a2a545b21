#pragma once
// The pixels the raster paint engine sets for a polyline drawn with an aliased cosmetic hairline
// (a solid pen of width 0), worked out as runs of whole pixels instead of being drawn, so that
// thousands of polylines that fall on the same pixels can be drawn as the few rectangles their
// union covers. The rules are the engine's: the device coordinates in 1/64 pixel, each segment's
// pixels from its start up to but not including its end along its major axis, a segment that
// sets no pixel not moving the start of the next one, and the pixel where two segments meet
// joined as the engine joins it (a repeated one dropped, a missing corner filled).
//
// A polyline the rules here do not cover (one that reaches the edge of the device, a join of a
// kind the brackets of trees do not make) is reported as such, and the caller draws it as it always did; the
// screen tests compare both ways pixel for pixel.
#include <QPointF>
#include <span>
#include <vector>

namespace tamix {

class HairlineRuns {
public:
    // The device area the polylines must stay in, one pixel inside its edges: the engine clips
    // lines that reach beyond it.
    explicit HairlineRuns(int deviceWidth, int deviceHeight);

    // Adds the pixels of the polyline through the points (device coordinates); false when the
    // polyline is not one of those covered here, and nothing was added. closed: its first and
    // last point were the same as the painter was given them (which the engine joins).
    bool add(std::span<const QPointF> points, bool closed);

    // Horizontal runs (y0 == y1) and vertical ones (x0 == x1), inclusive, in device pixels.
    struct Run {
        int x0, y0, x1, y1;
    };
    // The union of every run added, as few runs as cover it: runs of a row that overlap or
    // touch become one, and so do those of a column.
    std::vector<Run> merged() const;

private:
    struct Pixel {
        int x, y;
        bool operator==(const Pixel&) const = default;
    };
    bool segment(QPointF from, QPointF to, bool& drew);
    // The state a segment leaves without drawing it (the last one of a closed polyline).
    void endOf(QPointF from, QPointF to);
    void emitRuns(bool vertical, int major, int majorEnd, long long minor, int step);

    int m_width;
    int m_height;
    // The state the engine carries from one segment of a polyline to the next.
    Pixel m_last{0, 0};
    bool m_hasLast = false;
    int m_lastDir = 0;
    bool m_lastAxisAligned = false;
    std::vector<Run> m_pending;  // the runs of the polyline being added
    std::vector<Run> m_rows;     // of all polylines: one entry per horizontal run
    std::vector<Run> m_columns;  // and per vertical run
};

}  // namespace tamix
