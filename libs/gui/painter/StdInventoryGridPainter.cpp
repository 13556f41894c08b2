/*
 * Draws an inventory grid and maps points back to its cells. SInventoryGridGeometry::of takes the
 * measures once from the grid, and both paint and cellAt work from them, so a hit matches what is
 * on screen. Cells are drawn row by row, frame first and entry on top, then the arrow and the
 * result cell. getCellRect stands apart: it divides the window by the plain column count.
 */
#include "painter/StdInventoryGridPainter.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "painter/BlackPainters.h"

namespace {

CRect toRect(const CIntRect& r)
{
    return CRect(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                 static_cast<float>(r.m_max.y));
}

// Cuts towards zero. A cell's right edge comes from the same formula as the next cell's left edge,
// so neighbours meet without gaps: 10 pixels over 4 columns give edges 0, 2, 5, 7, 10.
int truncated(double v) { return static_cast<int>(v); }

} // namespace

// ---------------------------------------------------------------------------
SInventoryGridGeometry SInventoryGridGeometry::of(CEInventoryGrid* grid)
{
    SInventoryGridGeometry g;
    if (!grid)
        return g;
    g.rect = grid->getWindowRect();
    g.columns = grid->getColumns();
    g.rows = grid->getRows();
    g.resultCell = grid->hasResultCell();
    const int across = g.resultCell ? g.columns + 2 : g.columns;
    // Leaves before the divisions below; the sizes stay 0 and hasCells stays false, which callers
    // must test first.
    if (g.columns < 1 || g.rows < 1)
        return g;
    g.cellWidth = static_cast<double>(g.rect.width()) / across;
    g.cellHeight = static_cast<double>(g.rect.height()) / g.rows;
    g.hasCells = g.cellWidth >= 1.0 && g.cellHeight >= 1.0;
    return g;
}

CIntRect SInventoryGridGeometry::cell(int c, int w) const
{
    const double l = rect.m_min.x, t = rect.m_min.y;
    return CIntRect(truncated(l + c * cellWidth), truncated(t + w * cellHeight), truncated(l + (c + 1) * cellWidth),
                    truncated(t + (w + 1) * cellHeight));
}

// For a 300 by 90 grid at the origin with 4 columns and 3 rows, cells are 50 by 30 and this gives
// (250, 30, 300, 60).
CIntRect SInventoryGridGeometry::result() const
{
    const double l = rect.m_min.x;
    const double ym = rect.m_min.y + 0.5 * rect.height();
    return CIntRect(truncated(l + (columns + 1) * cellWidth), truncated(ym - 0.5 * cellHeight),
                    truncated(l + (columns + 2) * cellWidth), truncated(ym + 0.5 * cellHeight));
}

// ---------------------------------------------------------------------------
CEStdInventoryGridPainter::CEStdInventoryGridPainter() = default;
CEStdInventoryGridPainter::~CEStdInventoryGridPainter() = default;

CEInventoryGrid* CEStdInventoryGridPainter::grid() const { return dynamic_cast<CEInventoryGrid*>(m_window); }

CIntRect CEStdInventoryGridPainter::getCellRect(int column, int row)
{
    CEInventoryGrid* g = grid();
    if (!g || g->getColumns() < 1 || g->getRows() < 1)
        return CIntRect(0, 0, 0, 0);
    const CIntRect r = g->getWindowRect();
    // With a result cell this is wider than the painted cell: 300 pixels and 4 columns give 75
    // here, but 50 in SInventoryGridGeometry.
    const double cw = static_cast<double>(r.width()) / g->getColumns();
    const double ch = static_cast<double>(r.height()) / g->getRows();
    return CIntRect(truncated(r.m_min.x + column * cw), truncated(r.m_min.y + row * ch),
                    truncated(r.m_min.x + (column + 1) * cw), truncated(r.m_min.y + (row + 1) * ch));
}

SInventoryGridCell CEStdInventoryGridPainter::cellAt(const CIVector2& p)
{
    const SInventoryGridGeometry g = SInventoryGridGeometry::of(grid());
    if (!g.hasCells)
        return {};
    // floor keeps points left of or above the grid out: -5 / 50 becomes -1, where a plain cast
    // would give cell 0. The range is tested on the doubles, before the casts; the arrow and
    // result columns fail it.
    const double column = std::floor(p.x / g.cellWidth), row = std::floor(p.y / g.cellHeight);
    if (column < 0.0 || row < 0.0 || column >= g.columns || row >= g.rows)
        return {};
    return {static_cast<int32_t>(column), static_cast<int32_t>(row)};
}

void CEStdInventoryGridPainter::paintArrow(CQelCanvas* canvas, const CIntRect& q)
{
    canvas->TextOutXY(static_cast<float>(q.m_min.x - 20), static_cast<float>(q.m_min.y + 10), CQelString(u"--->"));
}

void CEStdInventoryGridPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* g = dynamic_cast<CEInventoryGrid*>(window);
    CEDesktop* desktop = getDesktop();
    if (!g || !canvas || !desktop)
        return;
    const float a = blackFormAlpha(this);
    canvas->Font()->setSize(12.0f);
    const SInventoryGridGeometry geo = SInventoryGridGeometry::of(g);
    CEDesktopSkin* skin = desktop->getSkin();
    const auto frame = [&](const CIntRect& q) {
        // Without a skin the frames are left out, but entries and arrow are still drawn.
        if (skin)
            desktop->drawSkinFrame(q, skin->silverButton.pressed.get(), skin->silverButton.inner, di_alpha_combine());
    };
    if (geo.hasCells) {
        for (int w = 0; w < geo.rows; ++w)
            for (int c = 0; c < geo.columns; ++c) {
                const CIntRect q = geo.cell(c, w);
                frame(q);
                if (CEInventoryBoxElement* e = g->getCell(c, w))
                    e->paint(g, canvas, toRect(desktop->getButtonInnerRect(q)), a);
            }
        if (geo.resultCell) {
            const CIntRect q = geo.result();
            paintArrow(canvas, q);
            frame(q);
            if (CEInventoryBoxElement* e = g->getResultEntry())
                e->paint(g, canvas, toRect(desktop->getButtonInnerRect(q)), a);
        }
    }
    // Entries paint on this same canvas, so the size is set again for whoever draws next.
    canvas->Font()->setSize(12.0f);
}
