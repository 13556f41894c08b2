// CETreeView: a scroll box (both bars) that draws a tree of CETreeItem nodes
// itself: one row per shown item, children indented by a line height under
// their parent, an expand box left of every item with children, the selected
// item on green. No painter draws the items. The root holds the first level
// and has no row of its own: it is always expanded, its children start at
// the view's top-left corner, and the keys that would select it (Up from
// the first item, Pos 1, Down without a selection) select the first item.
//
// Layout cache. A full layout (after any structural change, expand,
// collapse or scroll) measures every shown item, records each item's bounds
// and which children meet the view, and records the hit entries of the rows
// in view: the text row (kind 0) and the expand box (kind 1). Between such
// changes a paint draws only the children recorded as visible. Removing an
// item drops its hit entries and those of its descendants at once, so a
// click before the next paint never reaches a removed item.
//
// Selection changes send event 24 (before) and 23 (after) to the key
// handler; the newly selected item is then scrolled just far enough to be
// fully visible.
#pragma once

#include <cstdint>
#include <vector>

#include "control/ScrollBox.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelCanvas;

class CETreeItem : public ReferenceQelOB {
public:
    CETreeItem() = default;
    ~CETreeItem() override;
    CETreeItem(const CETreeItem&) = delete;
    CETreeItem& operator=(const CETreeItem&) = delete;

    CQelString getText() const { return m_text; }
    // The tree lays the new width out at its next full layout.
    void setText(const CQelString& text) { m_text = text; }
    ReferenceQelOB* getUserData() const { return m_userData.get(); }
    void setUserData(ReferenceQelOB* data) { m_userData = data; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // Null outside the children.
    CETreeItem* getChild(int index) const;
    int indexOf(const CETreeItem* child) const;
    CETreeItem* getParent() const { return m_parent; }
    bool isExpanded() const { return m_expanded; }
    bool hasChildren() const { return !m_children.empty(); }
    // Width of the text and the canvas text height.
    CVector2 measure(CQelCanvas* canvas) const;
    // Neighbours in display order; the item itself at either end.
    CETreeItem* next();
    CETreeItem* previous();
    // Whether the item lies in the subtree of the ancestor (itself included).
    bool isInside(const CETreeItem* ancestor) const;

    // The layout cache of the last full layout.
    CIntRect getBounds() const { return m_bounds; }
    int getFirstVisibleChild() const { return m_firstVisibleChild; }
    int getLastVisibleChild() const { return m_lastVisibleChild; }
    int getSubtreeHeight() const { return m_subtreeHeight; }
    int getHiddenHeight() const { return m_hiddenHeight; }

private:
    friend class CETreeView;

    CQelString m_text;
    qel_refptr<ReferenceQelOB> m_userData;
    bool m_expanded = false;
    CETreeItem* m_parent = nullptr;
    CIntRect m_bounds;
    int32_t m_firstVisibleChild = 0;
    int32_t m_lastVisibleChild = 10000;
    int32_t m_subtreeHeight = 0;
    int32_t m_hiddenHeight = 0;
    std::vector<qel_refptr<CETreeItem>> m_children;
};

class CETreeView : public CEScrollBox {
public:
    enum EHitKind : int {
        HitText = 0,
        HitExpandBox = 1,
    };
    // A row of the last full layout, in view coordinates.
    struct SHitEntry {
        CIntRect rect;
        CETreeItem* item = nullptr;
        int32_t kind = HitText;
    };

    // A scroll box with both bars; the root (empty text) is expanded, so
    // the items added to it show.
    CETreeView(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CETreeView() override;

    CETreeItem* getRoot() const { return m_root.get(); }
    // Under the root when parent is null; the index is clamped to the
    // children (later children move back one place).
    CETreeItem* insertItem(CETreeItem* parent, int index, const CQelString& text, ReferenceQelOB* userData);
    CETreeItem* addItem(CETreeItem* parent, const CQelString& text, ReferenceQelOB* userData);
    // Nothing for the root or an item of another tree. Clears the selection
    // (with its events) when it lies in the removed subtree.
    void removeItem(CETreeItem* item);
    void removeChildren(CETreeItem* item);

    CETreeItem* getSelected() const { return m_selected; }
    // Nothing for the selected item or one of another tree; null clears.
    void setSelected(CETreeItem* item);
    // When the item has children and is expanded (collapsed); the root
    // stays expanded.
    void collapse(CETreeItem* item);
    void expand(CETreeItem* item);
    // The next paint runs a full layout.
    void invalidateLayout() { m_layoutDirty = true; }
    bool isLayoutDirty() const { return m_layoutDirty; }
    float getLineHeight() const { return m_lineHeight; }
    const std::vector<SHitEntry>& getHitEntries() const { return m_hitEntries; }

    void paintContent() override;
    // The first entry containing the point (view coordinates); null for none.
    virtual const SHitEntry* findHit(const CIVector2& p);
    virtual void paintItem(CETreeItem* item, const CIVector2& position, const CIntRect& clip);
    virtual void paintExpandBox(const CIntRect& rect, bool expanded);

    // (x, y) in view coordinates, as the desktop delivers them.
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int buttons) override;
    void onMouseWheel(float delta, int steps) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;

protected:
    // The row height in pixels: the line height, truncated.
    int rowHeight() const;
    void dropHitEntries(const CETreeItem* subtreeRoot);
    void detach(CETreeItem* item);
    // Scrolls the item's text row into the view, just far enough.
    void scrollIntoView(CETreeItem* item);
    // The first item of the first level; null in an empty tree.
    CETreeItem* firstShown() const;

    qel_refptr<CETreeItem> m_root;
    std::vector<SHitEntry> m_hitEntries;
    bool m_layoutDirty = true;
    float m_lineHeight = 0.0f;
    CETreeItem* m_selected = nullptr;
    int32_t m_lastScrollX = 0;
    int32_t m_lastScrollY = 0;
    CIntRect m_itemArea{0, 0, 100, 100};
};
