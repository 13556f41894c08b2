// The painters of inventory grids (inventory/InventoryGrid.h). The base adds
// the geometry the grid asks for; the standard look draws every cell in a
// pressed silver button frame.
//
// Geometry of a grid with window rectangle r, N columns and M rows, E = N + 2
// with a result cell, else N: cells are cw = width / E wide and ch = height /
// M high (floats). Cell (c, w) is (trunc(r.left + c cw), trunc(r.top + w ch),
// trunc(r.left + (c + 1) cw), trunc(r.top + (w + 1) ch)); the result cell
// takes column N + 1, vertically centred, and column N shows the arrow
// "--->". A grid whose cells would be less than a pixel wide or high (or
// that has no columns or rows) has no cells: nothing is drawn in it and no
// point hits a cell.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "math/Vector.h"
#include "painter/Painter.h"

class CEInventoryGrid;

// A cell of a grid; column and row -1 for none.
struct SInventoryGridCell {
    int32_t column = -1;
    int32_t row = -1;
    bool valid() const { return column >= 0 && row >= 0; }
    bool operator==(const SInventoryGridCell&) const = default;
};

class CEInventoryGridPainter : public CEBasePainter {
public:
    // The cell in the grid's window-rectangle frame, the result-cell flag
    // not considered.
    virtual CIntRect getCellRect(int column, int row) = 0;
    // p relative to the grid's top-left corner; the result cell is never hit.
    virtual SInventoryGridCell cellAt(const CIVector2& p) = 0;
};

// The measures of the attached grid's cells.
struct SInventoryGridGeometry {
    CIntRect rect;
    int32_t columns = 0;
    int32_t rows = 0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    bool resultCell = false;
    // False when the grid has no cells (see above).
    bool hasCells = false;

    static SInventoryGridGeometry of(CEInventoryGrid* grid);
    CIntRect cell(int column, int row) const;
    CIntRect result() const;
};

class CEStdInventoryGridPainter : public CEInventoryGridPainter {
public:
    CEStdInventoryGridPainter();
    ~CEStdInventoryGridPainter() override;

    // Font size 12; every cell in the pressed silver frame with its entry in
    // the frame's inner rectangle at the form's content alpha; with a result
    // cell the arrow at (left - 20, top + 10) of the result cell, its frame
    // and entry; font size 12.
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    CIntRect getCellRect(int column, int row) override;
    SInventoryGridCell cellAt(const CIVector2& p) override;

protected:
    CEInventoryGrid* grid() const;
    // The arrow before the result cell q.
    static void paintArrow(CQelCanvas* canvas, const CIntRect& q);
};
