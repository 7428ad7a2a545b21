#pragma once
// Free room on a drawing: the boxes already taken (labels, point markers) kept in a uniform grid
// of cells, so that asking whether a new box is free looks only at the few boxes near it. Label
// placement asks for each candidate place and takes the first free one; with a cell about the
// size of a label line, a plot of 20,000 points is placed in a few milliseconds.
//
//   BoxGrid grid(Box{left, top, right, bottom}, textHeight * 2);
//   grid.add(markerBox);
//   if (grid.isFree(candidate)) grid.add(candidate);
//
// Boxes are in logical units with y growing downward (a layout for the page mode, whose y grows
// upward, flips its coordinates before asking). Two boxes that only touch do not overlap.
#include <cstdint>
#include <vector>

namespace tamix {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool inside(const Box& area) const {
        return left >= area.left && right <= area.right && top >= area.top && bottom <= area.bottom;
    }
    Box grown(int by) const { return Box{left - by, top - by, right + by, bottom + by}; }
    bool operator==(const Box&) const = default;
};

class BoxGrid {
public:
    // area: where free boxes may lie; cellSize: the side of a grid cell, raised where needed so
    // that the grid has at most about kMaxCells cells.
    BoxGrid(const Box& area, int cellSize);

    // True when box lies inside the area and overlaps no box added so far.
    bool isFree(const Box& box) const;
    // Marks box as taken; parts of it outside the area are kept too (they still block).
    void add(const Box& box);
    // How many boxes added so far overlap box (those outside the area included).
    int countOverlapping(const Box& box) const;

    const Box& area() const { return m_area; }

    static constexpr long long kMaxCells = 1 << 18;

private:
    int cellX(int x) const;
    int cellY(int y) const;

    Box m_area;
    int m_cell = 1;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<Box> m_boxes;
    std::vector<std::vector<std::int32_t>> m_cells;  // indices into m_boxes, per cell
};

}  // namespace tamix
