// CEInventoryBox: the scrolling inventory. Entries sit in square cells, as an
// icon grid (view mode 0) or as a list with name and weight (view mode 1);
// fixed rows above the scrolled area show a second set of entries (the
// holder's use items). Keyboard and mouse select, the pointer hovers (in the
// icon view the hovered entry's name shows in a small box by its cell), pings
// flash chosen entries, a filter picks entries by category, and entries are
// dragged between boxes as copies: a drop only tells the listeners (events 28
// and 29), who move the items and refill the boxes.
//
// Indexes: an element index is the position in the element array (every
// entry added); a display position is the position in the display order
// (the entries that pass the filter). Events report element indexes.
//
// The box's vertical scroll bar is its sibling: made with the same parent,
// placed along the box's right edge below the fixed rows, with the box as its
// key handler. The box holds it by count as well, so a box without parent
// keeps its bar alive, and takes it from the parent when it dies.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "inventory/InventoryPingInfo.h"
#include "text/QelString.h"
#include "window/Window.h"

class CEInventoryBoxElement;
class CEScrollBar;
template <class T>
class CListTimeControl;
template <class K, class I>
class CListPingControl;

class CEInventoryBox : public CEBaseControl {
public:
    CEInventoryBox(CEDesktop* desktop, CEBaseWindow* parent);
    ~CEInventoryBox() override;

    CQelString getClassName() override { return CQelString(u"CEInventoryBox"); }
    // Follows the scroll bar: the offset is minus the bar position. Answers
    // 1 and ignores other senders.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;
    // Also shows or hides the scroll bar.
    void setVisible(bool visible) override;
    // The window height less the width of the gray button's side bitmap.
    int getHeight() override;
    void paint() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    // Scrolls by a small change per step; no event.
    void onMouseWheel(float delta, int steps) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;
    // Shown again, the box scrolls back to its first row.
    void onVisibilityChanged(bool hidden, int reserved) override;
    using CEBaseWindow::setBounds;
    // Also places the scroll bar.
    void setBounds(int x, int y, int width, int height) override;
    // A copy of the selected entry when it is draggable (count 0 unless
    // dragWithCount).
    CDragAndDropObject* createDragObject(const CIVector2& p) override;
    // From another window: event 28 to the key handler, then the receiver.
    // From this box onto its fixed rows: event 29 to the key handler.
    void onDrop(CEBaseWindow* source, const CIVector2& p, CDragAndDropObject* object) override;

    // Takes a reference; shown when it passes the filter. Null is ignored.
    void addElement(CEInventoryBoxElement* entry);
    // Releases every element (not the fixed items) and empties the order.
    void clearElements();
    void setFilter(int mode);
    int getFilter() const { return m_filter; }
    // The display order becomes every element that passes the filter.
    void rebuildOrder();
    // Inventory mode 0, filter 0 or the two equal.
    bool passesFilter(CEInventoryBoxElement* entry) const;
    // Null outside 0 .. element count - 1.
    CEInventoryBoxElement* getElement(int index) const;
    int getElementCount() const { return static_cast<int>(m_elements.size()); }
    // -1 for p < 0 or an empty order; the last shown element past the end.
    int getElementAtPosition(int p) const;
    // -1 for an element that is not shown.
    int getPositionOfElement(int index) const;
    const std::vector<int32_t>& getDisplayOrder() const { return m_order; }

    // Clamped to element count - 1 (so -1 clears); moves the selection
    // fade; the anchor follows unless range selection is on.
    void setSelected(int index);
    // Selection and anchor, clamped the same way; the fade is not told.
    void setSelectedAndAnchor(int index);
    // Clears a selection that is no longer below the element count first.
    int getSelected();
    int getAnchor() const { return m_anchor; }
    void setAnchor(const int& index) { m_anchor = index; }
    // Values below 1 count as 1 wherever the box measures with them.
    int getCellSize() const { return m_cellSize; }
    void setCellSize(const int& size) { m_cellSize = size; }
    int getViewMode() const { return m_viewMode; }
    void setViewMode(const int& mode) { m_viewMode = mode; }
    int getFixedRows() const { return m_fixedRows; }
    void setFixedRows(const int& rows) { m_fixedRows = rows; }
    int getColumns() const { return m_columns; }
    int getScrollOffset() const { return m_scrollOffset; }
    CEScrollBar* getScrollBar() const { return m_scrollBar.get(); }
    CListTimeControl<int>* getSelectionFade() const { return m_selectionFade.get(); }
    CListTimeControl<int>* getHoverFade() const { return m_hoverFade.get(); }
    CListPingControl<CQelString, SInventoryPingInfo>* getPings() const { return m_pings.get(); }

    // Flashes the entries whose key is the text: info.value 0 shrinks, 1
    // grows, 2 shakes and flashes.
    void ping(const CQelString& key, const SInventoryPingInfo& info);
    // The element under the desktop pointer, -1 for none.
    int getHoveredElement();
    // The element at a point of the scrolled area, -1 for none.
    int elementAt(int x, int y);
    // Scrolls so that the selected entry's row is in view.
    void scrollToSelected();

    // While on, a held Shift keeps the anchor where a range started.
    bool rangeSelection = false;
    // While on, a dragged copy keeps its count.
    bool dragWithCount = false;
    // Drawn in the fixed rows; the game side fills and empties it.
    std::vector<qel_refptr<CEInventoryBoxElement>> fixedItems;

private:
    int cellSize() const { return m_cellSize < 1 ? 1 : m_cellSize; }
    // Entries per row: 1 in the list view, the columns in the icon view.
    int perRow() const { return m_viewMode == 1 ? 1 : m_columns; }
    int scrollBarWidth() const;
    void syncScroll();
    void paintHoverName(CQelCanvas* canvas, const CIntRect& inner, int fixedHeight, float alpha);
    void applyAnchorRule();
    bool validSelection() const { return m_selected < getElementCount(); }

    int32_t m_viewMode = 0;
    int32_t m_filter = 0;
    int32_t m_fixedRows = 1;
    int32_t m_scrollOffset = 0;
    int32_t m_cellSize = 32;
    int32_t m_columns = 4;
    qel_refptr<CEScrollBar> m_scrollBar;
    int32_t m_selected = -1;
    int32_t m_anchor = -1;
    qel_refptr<CListTimeControl<int>> m_selectionFade;
    qel_refptr<CListTimeControl<int>> m_hoverFade;
    qel_refptr<CListPingControl<CQelString, SInventoryPingInfo>> m_pings;
    std::vector<qel_refptr<CEInventoryBoxElement>> m_elements;
    std::vector<int32_t> m_order;
};
