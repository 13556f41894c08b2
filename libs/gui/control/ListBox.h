// CEListBox: a list of text elements with a current index, an optional range
// selection (Shift with multi-select keeps the anchor) and optional check
// marks, scrolled by its own vertical scroll bar. The bar is created as a
// window of the list box's parent, so it is the list box's sibling; the list
// box places it through its painter (CEListBoxPainter::getScrollBarBounds)
// and takes the bar's position as its row offset.
//
// Indices passed to the element accessors are checked: outside the list a
// setter does nothing and a getter answers an empty text, false or null. The
// current index and the anchor are only ever -1 or a row of the list. A
// painter whose line height is 0 is taken as 1.
#pragma once

#include <cstdint>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "window/Window.h"

class CEListBoxPainter;
class CEScrollBar;

class CEListBoxElement : public CQelOB {
public:
    CEListBoxElement() = default;
    CEListBoxElement(const CQelString& text_, void* userData_) : text(text_), userData(userData_) {}

    CQelString text;
    // Owned by the caller.
    void* userData = nullptr;
    bool checked = false;
};

class CEListBox : public CEBaseControl {
public:
    CEListBox(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    // Removes the scroll bar from the parent.
    ~CEListBox() override;

    // Elements.
    void addItem(const CQelString& text);
    void addItem(const CQelString& text, void* userData);
    // Removes and releases the element; the current index and the anchor
    // keep pointing at the same elements, or at the row that took the
    // removed one's place, and stay inside the list.
    void removeItem(int index);
    CEListBoxElement* getItem(int index) const;
    int getItemCount() const { return m_items.getCount(); }
    CQelString getItemText(int index) const;
    void setItemText(int index, const CQelString& text);
    void* getItemData(int index) const;
    void setItemData(int index, void* data);
    bool isItemChecked(int index) const;
    void setItemChecked(int index, bool value);
    void swapItems(int i, int j);
    // Releases every element; offset 0, the bar at its start.
    void clear();

    // Selection.
    int getSelectedIndex() const { return m_selectedIndex; }
    // Clamped to -1 .. count - 1; also the anchor unless multi-select is on.
    void setSelectedIndex(int index);
    int getAnchorIndex() const { return m_anchorIndex; }
    // Clamped to -1 .. count - 1.
    void setAnchorIndex(int index);
    bool isSelected(int index) const;
    void setMultiSelect(bool on) { m_multiSelect = on; }
    bool isMultiSelect() const { return m_multiSelect; }
    void setCheckList(bool on) { m_checkList = on; }
    bool isCheckList() const { return m_checkList; }

    // Geometry through the painter.
    // At least 1.
    int getLineHeight();
    // Relative to the list box's top-left corner.
    CIntRect getItemArea();
    // The row at y (relative to the top of the item area) under the current
    // offset; -1 above the first or below the last row.
    int getIndexAt(int y);
    // The row under the desktop's pointer; -1 outside the window.
    int getIndexUnderMouse();
    void ensureSelectedVisible();
    // ensureSelectedVisible when there is a current index.
    void showSelected();

    int getScrollOffset() const { return m_scrollOffset; }
    CEScrollBar* getScrollBar() const { return m_scrollBar.get(); }

    // From the own scroll bar: the offset follows its position. Answers 1.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;
    // The height available to rows.
    int getHeight() override;
    // Only while visible: the painter's field, then the rows in view (the
    // painter's value argument is 0: a user-data pointer does not fit it;
    // painters that need it ask getItemData), then the bar's range.
    void paint() override;
    bool canFocus() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    void onMouseWheel(float delta, int steps) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;
    // Places the scroll bar after the list box.
    void setBounds(int x, int y, int width, int height) override;
    using CEBaseWindow::setBounds;
    // The scroll bar (a sibling) is shown and hidden with the list box.
    void setVisible(bool visible) override;

protected:
    CEListBoxPainter* listPainter() const;
    bool isShiftHeld();
    // The anchor follows the current index unless Shift with multi-select.
    void updateAnchor();
    // Takes the bar's position as the offset.
    void followScrollBar();

    int32_t m_scrollOffset = 0;
    qel_refptr<CEScrollBar> m_scrollBar;
    int32_t m_selectedIndex = -1;
    int32_t m_anchorIndex = -1;
    bool m_multiSelect = false;
    bool m_checkList = false;
    CCacheList m_items;
};
