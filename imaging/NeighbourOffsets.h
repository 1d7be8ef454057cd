#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace NIQ_MEM2 {

// One entry of a structuring table: added to a pixel's row and column.
struct Offset {
    int32_t row;
    int32_t col;
};

using OffsetTable = std::span<const Offset>;

// The structuring elements of the analysers: the 21-point disk (radius 2, the 5 x 5 square
// without its corners) followed by the 3 x 3 square, both row by row.
class NeighbourOffsets {
public:
    static constexpr int DiskSize = 21;
    static constexpr int SquareSize = 9;

    NeighbourOffsets();

    OffsetTable All() const { return m_table; }
    OffsetTable Disk() const { return OffsetTable(m_table).first(DiskSize); }
    OffsetTable Square() const { return OffsetTable(m_table).subspan(DiskSize, SquareSize); }

    static const std::array<Offset, DiskSize>& DiskTable();
    static const std::array<Offset, SquareSize>& SquareTable();

private:
    std::array<Offset, DiskSize + SquareSize> m_table;
};

} // namespace NIQ_MEM2
