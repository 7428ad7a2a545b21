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
    // Up to this many unit squares in the area, a bitmap of those the boxes cover answers
    // isFree: a crowded plot puts hundreds of markers in one cell, which the bitmap does not
    // look at one by one.
    static constexpr long long kMaxBitmapUnits = 1 << 24;

private:
    int cellX(int x) const;
    int cellY(int y) const;
    bool anyBitSet(const Box& box) const;

    Box m_area;
    int m_cell = 1;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<Box> m_boxes;
    std::vector<std::vector<std::int32_t>> m_cells;  // indices into m_boxes, per cell
    // The unit squares (x, y) to (x + 1, y + 1) of the area that a box of some width and height
    // covers, a row of 64-bit words per unit of y; empty where the area is too large. Two such
    // boxes overlap exactly when they share a unit square, so a box of some width and height
    // inside the area is free when none of its squares is set and no box without width or
    // height (listed apart, per cell, in m_thinCells) overlaps it.
    std::vector<std::uint64_t> m_bits;
    std::size_t m_wordsPerRow = 0;
    std::vector<std::vector<std::int32_t>> m_thinCells;
};

}  // namespace tamix
