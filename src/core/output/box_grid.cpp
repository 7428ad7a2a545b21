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
}

}  // namespace tamix
