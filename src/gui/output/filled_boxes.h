#pragma once
// The pixels the raster paint engine sets for a rectangle drawn aliased with a solid cosmetic
// hairline pen and a solid brush of one colour, worked out instead of drawn, so that thousands
// of small rectangles of that colour (the markers of a scatter plot of many objects) are drawn
// as the few rectangles their union covers. Over an opaque colour the pixels a rectangle sets
// are the colour whatever was there, so the union holds the very pixels of drawing them one by
// one, in any order.
//
// The rule, the engine's for a rectangle at least one pixel wide and high: the pixels from the
// column of its left edge to that of its right edge and from the row of its top edge to that of
// its bottom edge, inclusive, each edge's pixel its coordinate in 1/64 pixel, cut toward zero,
// divided by 64 and rounded down. A rectangle this does not cover (narrower or lower than a
// pixel, or reaching within a pixel of the device's edges, where the engine clips) is reported
// as such, and the caller draws it as it always did; the screen tests compare both ways pixel
// for pixel.
#include <QRect>
#include <QRectF>
#include <vector>

namespace tamix {

class FilledBoxes {
public:
    explicit FilledBoxes(int deviceWidth, int deviceHeight);

    // Adds the pixels of the rectangle (device coordinates, normalised); false when it is not
    // one of those covered here, and nothing was added.
    bool add(const QRectF& rect);
    bool empty() const { return m_boxes.empty(); }

    // Rectangles of whole pixels that cover the union of every rectangle added, none
    // overlapping another: the runs of each pixel row, a run joined with the same run of the
    // rows below it.
    std::vector<QRect> merged() const;

private:
    int m_width;
    int m_height;
    std::vector<QRect> m_boxes;
};

}  // namespace tamix
