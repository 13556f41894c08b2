// CEInventoryGrid: a fixed grid of entry cells (a crafting pattern, quick
// slots), optionally followed by an arrow and a result cell. Entries are
// dropped into cells, dragged out of them as copies with count 0 and removed
// with the right mouse button; each such change sends event 2 to the key
// handler. The grid draws nothing itself: its painter
// (CEInventoryGridPainter) draws it and says which cell lies under a point.
//
// CEInventoryList: a short column of the most recently added entries, the
// newest on top.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "window/Window.h"

class CEInventoryBoxElement;
class CEInventoryGridPainter;

class CEInventoryGrid : public CEBaseControl {
public:
    // columns x rows empty cells (a count below 0 counts as 0), no caption;
    // the painter is attached and takes the first reference.
    CEInventoryGrid(CEDesktop* desktop, CEBaseWindow* parent, int columns, int rows, CEInventoryGridPainter* painter);
    ~CEInventoryGrid() override;

    CQelString getClassName() override { return CQelString(u"CEInventoryGrid"); }
    // The painter's picture of the grid.
    void paint() override;
    // The right button empties the cell under the point and sends event 2.
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override {}
    void onMouseMove(int x, int y, int button) override {}
    void onKeyDown(int key, int modifiers) override {}
    void onKeyUp(int key, int modifiers) override {}
    void onChar(char16_t character, int modifiers) override {}
    // A copy with count 0 of the entry under the point; null for an empty
    // cell or outside the cells.
    CDragAndDropObject* createDragObject(const CIVector2& p) override;
    // An inventory payload fills the cell under the point; event 2.
    void onDrop(CEBaseWindow* source, const CIVector2& p, CDragAndDropObject* object) override;

    int getColumns() const { return m_columns; }
    int getRows() const { return m_rows; }
    // Counted; nothing outside the grid.
    void setCell(int column, int row, CEInventoryBoxElement* entry);
    // Null outside the grid.
    CEInventoryBoxElement* getCell(int column, int row) const;
    void setResultEntry(CEInventoryBoxElement* entry);
    CEInventoryBoxElement* getResultEntry() const { return m_result.get(); }
    void setResultCell(bool on) { m_resultCell = on; }
    bool hasResultCell() const { return m_resultCell; }
    void setHighlight(bool on) { m_highlight = on; }
    bool getHighlight() const { return m_highlight; }
    void setShowCounts(bool on) { m_showCounts = on; }
    bool getShowCounts() const { return m_showCounts; }

private:
    CEInventoryGridPainter* gridPainter();
    bool inside(int column, int row) const { return column >= 0 && row >= 0 && column < m_columns && row < m_rows; }

    bool m_showCounts = false;
    int32_t m_columns;
    int32_t m_rows;
    // Cell (column, row) is m_cells[column + row x columns].
    std::vector<qel_refptr<CEInventoryBoxElement>> m_cells;
    qel_refptr<CEInventoryBoxElement> m_result;
    bool m_resultCell = false;
    bool m_highlight = false;
};

class CEInventoryList : public CEBaseControl {
public:
    // At most 5 entries of 64 pixels.
    CEInventoryList(CEDesktop* desktop, CEBaseWindow* parent);
    ~CEInventoryList() override;

    CQelString getClassName() override { return CQelString(u"CEInventoryList"); }
    // Entry j (newest first) in (R - s - 2, j s + 2, R - 2, (j + 1) s + 1)
    // of the current canvas window, R the window's right edge and s the
    // entry size, at font size 12.
    void paint() override;

    // Inserts at the top; the oldest goes when there are more than the
    // maximum.
    void addEntry(CEInventoryBoxElement* entry);
    // Releases the oldest entry, if any.
    void removeLast();
    int getMaxEntries() const { return m_maxEntries; }
    void setMaxEntries(int count) { m_maxEntries = count; }
    int getEntrySize() const { return m_entrySize; }
    void setEntrySize(int size) { m_entrySize = size; }
    int getEntryCount() const { return static_cast<int>(m_entries.size()); }
    // Null outside the list; 0 is the newest.
    CEInventoryBoxElement* getEntry(int index) const;

private:
    int32_t m_maxEntries = 5;
    int32_t m_entrySize = 64;
    std::vector<qel_refptr<CEInventoryBoxElement>> m_entries;
};
