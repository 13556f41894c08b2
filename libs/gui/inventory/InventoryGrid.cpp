/*
 * Keeps entries in a fixed grid edited with the mouse, and in a short list of recent additions.
 * The grid asks its painter which cell lies under a point, then changes the cell through the
 * bounds-checked setCell and tells the key handler. Dragging out hands over a copy and leaves the
 * source cell filled, while dropping stores the payload's own entry. Code that calls setCell
 * directly causes no event. The list inserts at the front, drops from the back and draws itself
 * without a special painter.
 */
#include "inventory/InventoryGrid.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "inventory/InventoryElement.h"
#include "painter/StdInventoryGridPainter.h"

CEInventoryGrid::CEInventoryGrid(CEDesktop* desktop, CEBaseWindow* parent, int columns, int rows,
                                 CEInventoryGridPainter* painter)
    : CEBaseControl(desktop, parent, painter), m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0))
{
    // The black painter writes the caption into every cell: a grid starts
    // without one, not with the controls' placeholder "Caption".
    m_caption = CQelString();
    // The counts are widened before multiplying, so the product is not formed in int. The new
    // cells are null references, which means empty: 3 columns and 2 rows give 6 of them.
    m_cells.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
}

CEInventoryGrid::~CEInventoryGrid() = default;

CEInventoryGridPainter* CEInventoryGrid::gridPainter()
{
    // Null when the attached painter is of another kind; clicks, drags and drops then do nothing,
    // while paint still works through the base painter.
    return dynamic_cast<CEInventoryGridPainter*>(getPainter());
}

void CEInventoryGrid::paint()
{
    // The counted reference keeps the painter alive until its paint returns, even if the control's
    // painter is replaced meanwhile.
    qel_refptr<CEBasePainter> painter = getPainter();
    CQelCanvas* canvas = getCanvas();
    if (painter && canvas)
        painter->paint(this, canvas);
}

void CEInventoryGrid::onMouseDown(int x, int y, int button)
{
    if (button != GuiButtonRight)
        return;
    CEInventoryGridPainter* painter = gridPainter();
    if (!painter)
        return;
    const SInventoryGridCell cell = painter->cellAt(CIVector2(x, y));
    if (!cell.valid())
        return;
    // The cell is emptied before the event goes out, so a handler that reads the grid finds the
    // new state. The event is also sent when the cell was already empty.
    setCell(cell.column, cell.row, nullptr);
    sendEvent(keyHandler, GuiEventScrollChanged, 0, nullptr);
}

CDragAndDropObject* CEInventoryGrid::createDragObject(const CIVector2& p)
{
    CEInventoryGridPainter* painter = gridPainter();
    if (!painter)
        return nullptr;
    const SInventoryGridCell cell = painter->cellAt(p);
    CEInventoryBoxElement* e = cell.valid() ? getCell(cell.column, cell.row) : nullptr;
    if (!e)
        return nullptr;
    // The copy's count of 0 fails the "above 1" test in the entry's paint, so no number follows
    // the pointer or appears in the cell it is dropped into.
    return new CEInventoryDragDrop(e->clone(true));
}

void CEInventoryGrid::onDrop(CEBaseWindow*, const CIVector2& p, CDragAndDropObject* object)
{
    CEInventoryGridPainter* painter = gridPainter();
    // Null for a null object or another kind of payload; such a drop leaves the grid as it was.
    auto* payload = dynamic_cast<CEInventoryDragDrop*>(object);
    if (!painter || !payload)
        return;
    const SInventoryGridCell cell = painter->cellAt(p);
    if (!cell.valid())
        return;
    // The cell takes its own reference to the payload's entry, so the entry outlives the payload.
    // Whatever the cell held before is released, and a payload without an entry empties the cell.
    setCell(cell.column, cell.row, payload->entry.get());
    sendEvent(keyHandler, GuiEventScrollChanged, 0, nullptr);
}

void CEInventoryGrid::setCell(int column, int row, CEInventoryBoxElement* entry)
{
    // With 3 columns, cell (2, 1) is index 5. The check must look at column and row separately:
    // (3, 0) would give index 3, which is a valid index but belongs to cell (0, 1).
    if (inside(column, row))
        m_cells[static_cast<size_t>(column + row * m_columns)] = entry;
}

CEInventoryBoxElement* CEInventoryGrid::getCell(int column, int row) const
{
    // The pointer is borrowed; a caller that keeps it beyond the next change of the cell needs its
    // own reference.
    return inside(column, row) ? m_cells[static_cast<size_t>(column + row * m_columns)].get() : nullptr;
}

void CEInventoryGrid::setResultEntry(CEInventoryBoxElement* entry) { m_result = entry; }

// ---------------------------------------------------------------------------
CEInventoryList::CEInventoryList(CEDesktop* desktop, CEBaseWindow* parent)
    : CEBaseControl(desktop, parent, new CEBasePainter())
{
}

CEInventoryList::~CEInventoryList() = default;

void CEInventoryList::paint()
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    canvas->Font()->setSize(12.0f);
    const float R = static_cast<float>(m_rect.m_max.x), s = static_cast<float>(m_entrySize);
    // A copy: painting may not change the list, but an entry's paint is
    // virtual and the list must stay valid while it runs.
    const std::vector<qel_refptr<CEInventoryBoxElement>> entries = m_entries;
    for (size_t j = 0; j < entries.size(); ++j) {
        const float top = static_cast<float>(j) * s;
        // With R = 200 and s = 64, entry 1 is drawn into (134, 66, 198, 129). No null check is
        // needed because addEntry refuses null.
        entries[j]->paint(this, canvas, CRect(R - s - 2.0f, top + 2.0f, R - 2.0f, top + s + 1.0f), 1.0f);
    }
}

void CEInventoryList::addEntry(CEInventoryBoxElement* entry)
{
    if (!entry)
        return;
    // The newest is at index 0, so the entry to drop is at the back: with a maximum of 5, the
    // sixth entry pushes out the first one added.
    m_entries.insert(m_entries.begin(), qel_refptr<CEInventoryBoxElement>(entry));
    if (static_cast<int>(m_entries.size()) > m_maxEntries)
        m_entries.pop_back();
}

void CEInventoryList::removeLast()
{
    if (!m_entries.empty())
        m_entries.pop_back();
}

CEInventoryBoxElement* CEInventoryList::getEntry(int index) const
{
    return index >= 0 && index < static_cast<int>(m_entries.size()) ? m_entries[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}
