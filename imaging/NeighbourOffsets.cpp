/*
 * Supplies the disk and square offsets as constant tables and joins them in one member array, from
 * which the header's accessors hand out views.
 */
#include "imaging/NeighbourOffsets.h"

#include <algorithm>

namespace NIQ_MEM2 {

const std::array<Offset, NeighbourOffsets::DiskSize>& NeighbourOffsets::DiskTable()
{
    // Static storage keeps the returned reference valid after the call.
    static constexpr std::array<Offset, DiskSize> disk { {
        { -2, -1 }, { -2, 0 }, { -2, 1 }, //
        { -1, -2 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { -1, 2 }, //
        { 0, -2 }, { 0, -1 }, { 0, 0 }, { 0, 1 }, { 0, 2 }, //
        { 1, -2 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, //
        { 2, -1 }, { 2, 0 }, { 2, 1 }, //
    } };
    return disk;
}

const std::array<Offset, NeighbourOffsets::SquareSize>& NeighbourOffsets::SquareTable()
{
    static constexpr std::array<Offset, SquareSize> square { {
        { -1, -1 }, { -1, 0 }, { -1, 1 }, //
        { 0, -1 }, { 0, 0 }, { 0, 1 }, //
        { 1, -1 }, { 1, 0 }, { 1, 1 }, //
    } };
    return square;
}

NeighbourOffsets::NeighbourOffsets()
{
    std::copy(DiskTable().begin(), DiskTable().end(), m_table.begin());
    // The square must start at index DiskSize (21), because Square() takes its nine entries from
    // there.
    std::copy(SquareTable().begin(), SquareTable().end(), m_table.begin() + DiskSize);
}

} // namespace NIQ_MEM2
