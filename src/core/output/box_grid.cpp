#include "core/output/box_grid.h"

#include <algorithm>
#include <cmath>

namespace tamix {

BoxGrid::BoxGrid(const Box& area, int cellSize) : m_area(area) {
    const long long w = std::max(1, area.width());
    const long long h = std::max(1, area.height());
    m_cell = std::max(1, cellSize);
    if ((w / m_cell + 1) * (h / m_cell + 1) > kMaxCells)
        m_cell = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(w) * h / kMaxCells))) + 1;
    m_columns = static_cast<int>(w / m_cell + 1);
    m_rows = static_cast<int>(h / m_cell + 1);
    m_cells.resize(static_cast<std::size_t>(m_columns) * m_rows);
    if (area.width() > 0 && area.height() > 0 &&
        static_cast<long long>(area.width()) * area.height() <= kMaxBitmapUnits) {
        m_wordsPerRow = (static_cast<std::size_t>(area.width()) + 63) / 64;
        m_bits.assign(m_wordsPerRow * static_cast<std::size_t>(area.height()), 0);
        m_thinCells.resize(m_cells.size());
    }
}

namespace {

// A box that covers unit squares: one of some width and height.
bool hasArea(const Box& b) { return b.left < b.right && b.top < b.bottom; }

// The bits from `from` up to but not including `to` of a word, 0 <= from < to <= 64.
std::uint64_t bitsBetween(int from, int to) {
    const std::uint64_t upTo = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return upTo & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

bool BoxGrid::anyBitSet(const Box& box) const {
    // box lies inside the area and has some width and height.
    const int x0 = box.left - m_area.left, x1 = box.right - m_area.left;
    const std::size_t w0 = static_cast<std::size_t>(x0) / 64, w1 = static_cast<std::size_t>(x1 - 1) / 64;
    const int b0 = x0 % 64, b1 = (x1 - 1) % 64 + 1;
    for (int y = box.top - m_area.top; y < box.bottom - m_area.top; ++y) {
        const std::uint64_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_wordsPerRow;
        if (w0 == w1) {
            if (row[w0] & bitsBetween(b0, b1)) return true;
            continue;
        }
        if (row[w0] & bitsBetween(b0, 64)) return true;
        for (std::size_t w = w0 + 1; w < w1; ++w)
            if (row[w]) return true;
        if (row[w1] & bitsBetween(0, b1)) return true;
    }
    return false;
}

// Boxes beyond the area fall into the border cells, so a query near the edge still sees them.
int BoxGrid::cellX(int x) const {
    return std::clamp(static_cast<int>((static_cast<long long>(x) - m_area.left) / m_cell), 0, m_columns - 1);
}
int BoxGrid::cellY(int y) const {
    return std::clamp(static_cast<int>((static_cast<long long>(y) - m_area.top) / m_cell), 0, m_rows - 1);
}

bool BoxGrid::isFree(const Box& box) const {
    if (!box.inside(m_area)) return false;
    const int x0 = cellX(box.left), x1 = cellX(box.right), y0 = cellY(box.top), y1 = cellY(box.bottom);
    if (!m_bits.empty() && hasArea(box)) {
        if (anyBitSet(box)) return false;
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                for (std::int32_t i : m_thinCells[static_cast<std::size_t>(cy) * m_columns + cx])
                    if (m_boxes[i].overlaps(box)) return false;
        return true;
    }
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            for (std::int32_t i : m_cells[static_cast<std::size_t>(cy) * m_columns + cx])
                if (m_boxes[i].overlaps(box)) return false;
    return true;
}

int BoxGrid::countOverlapping(const Box& box) const {
    const int x0 = cellX(box.left), x1 = cellX(box.right), y0 = cellY(box.top), y1 = cellY(box.bottom);
    // A box that spans several cells is listed in each: count it once, at its first cell inside
    // the query's range.
    int count = 0;
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            for (std::int32_t i : m_cells[static_cast<std::size_t>(cy) * m_columns + cx]) {
                const Box& b = m_boxes[i];
                if (!b.overlaps(box)) continue;
                if (std::max(cellX(b.left), x0) == cx && std::max(cellY(b.top), y0) == cy) ++count;
            }
    return count;
}

void BoxGrid::add(const Box& box) {
    const auto index = static_cast<std::int32_t>(m_boxes.size());
    m_boxes.push_back(box);
    const int x0 = cellX(box.left), x1 = cellX(box.right), y0 = cellY(box.top), y1 = cellY(box.bottom);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) m_cells[static_cast<std::size_t>(cy) * m_columns + cx].push_back(index);
    if (m_bits.empty()) return;
    if (!hasArea(box)) {
        // Asked about in the cells it is listed in, as every box is without a bitmap.
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                m_thinCells[static_cast<std::size_t>(cy) * m_columns + cx].push_back(index);
        return;
    }
    // Only the squares inside the area: the boxes asked about lie there.
    const int left = std::max(box.left, m_area.left), right = std::min(box.right, m_area.right);
    const int top = std::max(box.top, m_area.top), bottom = std::min(box.bottom, m_area.bottom);
    if (left >= right || top >= bottom) return;
    const int u0 = left - m_area.left, u1 = right - m_area.left;
    const std::size_t w0 = static_cast<std::size_t>(u0) / 64, w1 = static_cast<std::size_t>(u1 - 1) / 64;
    const int b0 = u0 % 64, b1 = (u1 - 1) % 64 + 1;
    for (int y = top - m_area.top; y < bottom - m_area.top; ++y) {
        std::uint64_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_wordsPerRow;
        if (w0 == w1) {
            row[w0] |= bitsBetween(b0, b1);
            continue;
        }
        row[w0] |= bitsBetween(b0, 64);
        for (std::size_t w = w0 + 1; w < w1; ++w) row[w] = ~std::uint64_t{0};
        row[w1] |= bitsBetween(0, b1);
    }
}

}  // namespace tamix
