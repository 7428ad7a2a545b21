#include "gui/output/filled_boxes.h"

#include <algorithm>
#include <cstdint>

namespace tamix {

namespace {

// The pixel of an edge: 26.6 fixed point, cut toward zero as the engine converts, then whole
// pixels rounded down.
int pixelOf(double v) { return static_cast<int>(v * 64.0) >> 6; }

}  // namespace

FilledBoxes::FilledBoxes(int deviceWidth, int deviceHeight) : m_width(deviceWidth), m_height(deviceHeight) {}

bool FilledBoxes::add(const QRectF& rect) {
    // Below a pixel the engine's fill and outline leave gaps and overlaps of other shapes.
    if (!(rect.width() >= 1.0 && rect.height() >= 1.0)) return false;
    // Inside the device with a pixel to spare (this also keeps the fixed point in range).
    if (!(rect.left() >= 1.0 && rect.top() >= 1.0 && rect.right() < m_width - 2.0 && rect.bottom() < m_height - 2.0))
        return false;
    m_boxes.push_back(QRect(QPoint(pixelOf(rect.left()), pixelOf(rect.top())),
                            QPoint(pixelOf(rect.right()), pixelOf(rect.bottom()))));
    return true;
}

std::vector<QRect> FilledBoxes::merged() const {
    std::vector<QRect> out;
    if (m_boxes.empty()) return out;
    QRect bounds;
    for (const QRect& b : m_boxes) bounds |= b;
    // One byte per pixel of the boxes' bounds, set where any box covers it.
    const int w = bounds.width();
    const int h = bounds.height();
    std::vector<std::uint8_t> set(static_cast<std::size_t>(w) * h, 0);
    for (const QRect& b : m_boxes)
        for (int y = b.top(); y <= b.bottom(); ++y) {
            std::uint8_t* row = set.data() + static_cast<std::size_t>(y - bounds.top()) * w - bounds.left();
            std::fill(row + b.left(), row + b.right() + 1, std::uint8_t{1});
        }
    // The runs of each row; a run the row above had too grows downward instead of starting anew.
    std::vector<std::size_t> above;  // indexes into out of the previous row's runs, by start
    std::vector<std::size_t> current;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = set.data() + static_cast<std::size_t>(y) * w;
        current.clear();
        std::size_t a = 0;
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < w && row[end + 1]) ++end;
            const int left = bounds.left() + x;
            const int right = bounds.left() + end;
            while (a < above.size() && out[above[a]].left() < left) ++a;
            if (a < above.size() && out[above[a]].left() == left && out[above[a]].right() == right) {
                out[above[a]].setBottom(bounds.top() + y);
                current.push_back(above[a]);
            } else {
                out.push_back(QRect(QPoint(left, bounds.top() + y), QPoint(right, bounds.top() + y)));
                current.push_back(out.size() - 1);
            }
            x = end + 1;
        }
        above.swap(current);
    }
    return out;
}

}  // namespace tamix
