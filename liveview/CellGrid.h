#pragma once

// The cell arrangement of a stored sequence layout or of a video-wall monitor: cells on an
// N x N grid in grid units. User-interface thread only.

#include "liveview/LayoutCells.h"

#include <QDateTime>

#include <vector>

struct CELL_INFO {
    int Square = 0; // N of the N x N grid
    int LocationX = 0; // left edge, column index
    int LocationY = 0; // top edge, row index
    int WidthUnit = 0;
    int LengthUnit = 0; // height in grid units
    bool Select = false;
    bool operator==(const CELL_INFO&) const = default;
};

class CCellGrid {
public:
    CELL_INFO Scratch; // carried along by copies; no operation here uses it
    std::vector<CELL_INFO> Cells; // in file order
    QDateTime Changed; // last change; null until UpdateTime

    void SetCells(const std::vector<CELL_INFO>& cells) { Cells = cells; }
    void UpdateTime() { Changed = QDateTime::currentDateTime(); }
    // Square of the first cell; 0 for an empty grid.
    int GetSquare() const { return Cells.empty() ? 0 : Cells.front().Square; }

    // The grid as layout cells (unselected, as the views want them) and back.
    CLayoutCells ToLayoutCells() const;
    static std::vector<CELL_INFO> FromLayoutCells(const CLayoutCells& cells);
};
