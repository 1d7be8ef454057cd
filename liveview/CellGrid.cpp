/*
 * Converts the same grid cells between the stored form and the view form in both directions,
 * keeping their order; Width pairs with WidthUnit and Height with LengthUnit.
 */
#include "liveview/CellGrid.h"

CLayoutCells CCellGrid::ToLayoutCells() const
{
    CLayoutCells out;
    out.cells.reserve(Cells.size());
    for (const CELL_INFO& c : Cells) {
        LAYOUT_CELL cell(c.LocationX, c.LocationY, c.Square);
        cell.Width = c.WidthUnit;
        cell.Height = c.LengthUnit;
        out.cells.push_back(cell);
    }
    return out;
}

std::vector<CELL_INFO> CCellGrid::FromLayoutCells(const CLayoutCells& cells)
{
    std::vector<CELL_INFO> out;
    out.reserve(cells.cells.size());
    // Positional initialisation: the order must match CELL_INFO's fields.
    for (const LAYOUT_CELL& c : cells.cells)
        out.push_back({ c.Square, c.LocationX, c.LocationY, c.Width, c.Height, c.Selected });
    return out;
}
