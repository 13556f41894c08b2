/*
 * Draws a tree of items as rows in a scrolling view and turns clicks and keys into selection,
 * folding and scrolling. Edits set m_layoutDirty; the next paintContent then measures the shown
 * items through the recursive paintItem and caches bounds and hit rectangles, which later paints
 * reuse until the flag is set again. Clicks are resolved against the hit entries, while keys walk
 * the items with next and previous. Items own their children by counted references but know the
 * parent by a plain pointer, so removal must cut that pointer and drop the hit entries.
 */
#include "control/TreeView.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "platform/Keys.h"

namespace {

// The font size the tree draws and measures with.
constexpr float kTreeFontSize = 8.0f;

// The comparisons are strict, so rectangles that only share an edge do not meet: a row from y 30
// to 40 is outside a clip that ends at y 30 and gets neither drawn nor a hit entry.
bool meets(const CIntRect& a, const CIntRect& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y && b.m_min.y < a.m_max.y;
}

CIntRect unite(const CIntRect& a, const CIntRect& b)
{
    return CIntRect(std::min(a.m_min.x, b.m_min.x), std::min(a.m_min.y, b.m_min.y), std::max(a.m_max.x, b.m_max.x),
                    std::max(a.m_max.y, b.m_max.y));
}

void setColour(CQelCanvas* canvas, bool brush, bool pen, bool font, const CVector3& c)
{
    if (brush && canvas->Brush())
        canvas->Brush()->setColor(c);
    if (pen && canvas->Pen())
        canvas->Pen()->setColor(c);
    if (font && canvas->Font())
        canvas->Font()->setColor(c);
}

// Sets the tree's font size for a scope and restores the previous one.
class FontSizeScope {
public:
    FontSizeScope(CQelCanvas* canvas, float size) : m_font(canvas ? canvas->Font() : nullptr)
    {
        if (m_font) {
            m_old = m_font->getSize();
            m_font->setSize(size);
        }
    }
    ~FontSizeScope()
    {
        if (m_font)
            m_font->setSize(m_old);
    }
    FontSizeScope(const FontSizeScope&) = delete;
    FontSizeScope& operator=(const FontSizeScope&) = delete;

private:
    CQelFont* m_font;
    float m_old = 0.0f;
};

} // namespace

// ---------------------------------------------------------------------------
CETreeItem::~CETreeItem()
{
    // Children are counted references and can outlive this item; their plain parent pointer would
    // then dangle. The comparison leaves alone a child that has another parent by now.
    for (auto& child : m_children)
        if (child && child->m_parent == this)
            child->m_parent = nullptr;
}

CETreeItem* CETreeItem::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

int CETreeItem::indexOf(const CETreeItem* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

CVector2 CETreeItem::measure(CQelCanvas* canvas) const
{
    if (!canvas)
        return CVector2(0.0f, 0.0f);
    return CVector2(canvas->TextWidth(m_text), canvas->TextHeight());
}

// Steps through the shown rows in preorder: into an expanded item first, otherwise to the nearest
// following sibling of the item or of an ancestor. With A (expanded, children A1 and A2) and B the
// order is A, A1, A2, B: from A2 the loop climbs to A and finds B. Getting the same item back
// means the end.
CETreeItem* CETreeItem::next()
{
    if (m_expanded && !m_children.empty())
        return m_children.front().get();
    for (CETreeItem* item = this; item->m_parent; item = item->m_parent) {
        const CETreeItem* parent = item->m_parent;
        const int i = parent->indexOf(item);
        if (i >= 0 && i + 1 < parent->getChildCount())
            return parent->getChild(i + 1);
    }
    return this;
}

// The reverse step: the row above is the last shown descendant of the sibling before, so B leads
// to A2 while A is expanded and to A when it is collapsed. A first child leads to its parent,
// which at the first level is the root; onKeyDown handles that result.
CETreeItem* CETreeItem::previous()
{
    if (!m_parent)
        return this;
    const int i = m_parent->indexOf(this);
    if (i <= 0)
        return m_parent;
    CETreeItem* item = m_parent->getChild(i - 1);
    while (item->m_expanded && !item->m_children.empty())
        item = item->m_children.back().get();
    return item;
}

// Climbs the parent pointers, so a detached item no longer counts as inside the root; the view
// uses this as its test for membership.
bool CETreeItem::isInside(const CETreeItem* ancestor) const
{
    for (const CETreeItem* item = this; item; item = item->m_parent)
        if (item == ancestor)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
CETreeView::CETreeView(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEScrollBox(desktop, parent, true, true, painter), m_root(new CETreeItem())
{
    // firstShown and paintItem reach the first level only through an expanded root.
    m_root->m_expanded = true;
    if (CQelCanvas* canvas = getCanvas())
        m_lineHeight = canvas->TextHeight();
}

CETreeView::~CETreeView()
{
    m_hitEntries.clear();
    m_selected = nullptr;
}

int CETreeView::rowHeight() const { return static_cast<int>(m_lineHeight); }

CETreeItem* CETreeView::insertItem(CETreeItem* parent, int index, const CQelString& text, ReferenceQelOB* userData)
{
    if (!parent)
        parent = m_root.get();
    qel_refptr<CETreeItem> item(new CETreeItem());
    item->m_text = text;
    item->m_userData = userData;
    item->m_parent = parent;
    index = std::clamp(index, 0, parent->getChildCount());
    parent->m_children.insert(parent->m_children.begin() + index, item);
    m_layoutDirty = true;
    return item.get();
}

CETreeItem* CETreeView::addItem(CETreeItem* parent, const CQelString& text, ReferenceQelOB* userData)
{
    const CETreeItem* p = parent ? parent : m_root.get();
    return insertItem(parent, p->getChildCount(), text, userData);
}

// Climbs from each entry's item, so it has to run while those items are alive and still linked up
// to subtreeRoot.
void CETreeView::dropHitEntries(const CETreeItem* subtreeRoot)
{
    m_hitEntries.erase(std::remove_if(m_hitEntries.begin(), m_hitEntries.end(),
                                      [subtreeRoot](const SHitEntry& e) { return e.item->isInside(subtreeRoot); }),
                       m_hitEntries.end());
}

// Needs an item that has a parent. The erase may release the last reference, so the caller holds
// one, and the item's own fields are changed before it.
void CETreeView::detach(CETreeItem* item)
{
    CETreeItem* parent = item->m_parent;
    const int i = parent->indexOf(item);
    dropHitEntries(item);
    item->m_parent = nullptr;
    if (i >= 0)
        parent->m_children.erase(parent->m_children.begin() + i);
}

void CETreeView::removeItem(CETreeItem* item)
{
    if (!item || item == m_root.get() || !item->isInside(m_root.get()))
        return;
    CEWindowKeepAlive keepView(this);
    // Keeps the item, and through its child references the subtree, alive while
    // setSelected(nullptr) sends its events: m_selected may still point into it during the first
    // one.
    qel_refptr<CETreeItem> held(item);
    const bool clearsSelection = m_selected && m_selected->isInside(item);
    detach(item);
    m_layoutDirty = true;
    if (clearsSelection)
        setSelected(nullptr);
}

void CETreeView::removeChildren(CETreeItem* item)
{
    if (!item || !item->isInside(m_root.get()) || item->m_children.empty())
        return;
    CEWindowKeepAlive keepView(this);
    // Worked out before the links are cut: afterwards isInside could not climb from a selected
    // descendant to item. If item itself is selected it stays so, since only its children go.
    const bool clearsSelection = m_selected && m_selected != item && m_selected->isInside(item);
    std::vector<qel_refptr<CETreeItem>> children;
    // Empties the item at once, while the local vector keeps the children alive past the events
    // below.
    children.swap(item->m_children);
    for (auto& child : children) {
        dropHitEntries(child.get());
        child->m_parent = nullptr;
    }
    m_layoutDirty = true;
    if (clearsSelection)
        setSelected(nullptr);
}

void CETreeView::setSelected(CETreeItem* item)
{
    if (item == m_selected || (item && !item->isInside(m_root.get())))
        return;
    CEWindowKeepAlive keep(this);
    qel_refptr<CETreeItem> held(item);
    // During this event getSelected still answers the old item, during the second one the new
    // item.
    sendEvent(keyHandler, GuiEventTreeSelecting, 0, nullptr);
    m_selected = item;
    sendEvent(keyHandler, GuiEventTreeSelected, 0, nullptr);
    // Reads m_selected again instead of item, because a handler may have changed or cleared the
    // selection.
    if (m_selected && m_selected->isInside(m_root.get()))
        scrollIntoView(m_selected);
}

void CETreeView::collapse(CETreeItem* item)
{
    // The root has no row to unfold it again: it stays expanded.
    if (item && item != m_root.get() && item->hasChildren() && item->m_expanded) {
        item->m_expanded = false;
        m_layoutDirty = true;
    }
}

void CETreeView::expand(CETreeItem* item)
{
    if (item && item->hasChildren() && !item->m_expanded) {
        item->m_expanded = true;
        m_layoutDirty = true;
    }
}

CETreeItem* CETreeView::firstShown() const
{
    CETreeItem* first = m_root->next();
    return first == m_root.get() ? nullptr : first;
}

void CETreeView::scrollIntoView(CETreeItem* item)
{
    // Only a shown item has a row; the root has none.
    if (item == m_root.get())
        return;
    int depth = 0;
    // A collapsed ancestor hides the item, so there is no row to scroll to. The root is not
    // counted, which gives the first level depth 0.
    for (const CETreeItem* a = item->m_parent; a; a = a->m_parent) {
        if (!a->m_expanded)
            return;
        if (a != m_root.get())
            ++depth;
    }
    const int h = rowHeight();
    int row = 0;
    int rows = 0;
    // Counts the rows afresh instead of using the cached bounds, which are out of date between an
    // edit and the next paint.
    for (CETreeItem* it = firstShown(); it;) {
        if (it == item)
            row = rows;
        ++rows;
        CETreeItem* n = it->next();
        if (n == it)
            break;
        it = n;
    }
    float textWidth = 0.0f;
    if (CQelCanvas* canvas = getCanvas()) {
        FontSizeScope size(canvas, kTreeFontSize);
        textWidth = canvas->TextWidth(item->m_text);
    }
    // The text row in content coordinates (the view shows content + scroll).
    const int top = 2 + row * h;
    const int left = 2 + depth * h + h;
    const int right = left + static_cast<int>(textWidth);
    const int viewWidth = width() - verticalBarWidth();
    const int viewHeight = height() - horizontalBarHeight();

    // The ranges as the next paint will set them, so the move is not cut
    // short by those of the last paint.
    m_contentHeight = rows * h + 4;
    m_contentWidth = std::max(m_contentWidth, right + 2);
    float dx = 0.0f;
    float dy = 0.0f;
    if (CEScrollBar* bar = getVerticalBar()) {
        updateBar(bar, m_contentHeight, viewHeight);
        const float p = bar->getPosition();
        const int shown = static_cast<int>(p);
        // In a view 50 high at position 0, a row from 72 to 82 ends 32 below the edge, so dy
        // becomes 32; a row above the view goes to the top edge instead. The tests use the
        // position cut to whole pixels, the move starts from the exact one.
        if (top - shown < 0)
            dy = static_cast<float>(top) - p;
        else if (top + h - shown > viewHeight)
            dy = static_cast<float>(top + h - viewHeight) - p;
    }
    if (CEScrollBar* bar = getHorizontalBar()) {
        updateBar(bar, m_contentWidth, viewWidth);
        const float p = bar->getPosition();
        const int shown = static_cast<int>(p);
        // A text wider than the view cannot fit, so its start is aligned with the left edge rather
        // than its end with the right.
        if (left - shown < 0 || right - left > viewWidth)
            dx = static_cast<float>(left) - p;
        else if (right - shown > viewWidth)
            dx = static_cast<float>(right - viewWidth) - p;
    }
    if (dx != 0.0f || dy != 0.0f)
        scrollBy(dx, dy);
}

// ---------------------------------------------------------------------------
void CETreeView::paintContent()
{
    CEWindowKeepAlive keep(this);
    CQelCanvas* canvas = getCanvas();
    const CIntRect r = m_rect;
    m_viewRect = CIntRect(r.m_min.x, r.m_min.y, r.m_max.x - verticalBarWidth(), r.m_max.y - horizontalBarHeight());
    if (!canvas)
        return;
    FontSizeScope size(canvas, kTreeFontSize);
    m_lineHeight = canvas->TextHeight();
    // Cached bounds and hit rectangles include the scroll offset, so scrolling outdates them even
    // when the tree is unchanged.
    if (m_scrollX != m_lastScrollX || m_scrollY != m_lastScrollY) {
        m_layoutDirty = true;
        m_lastScrollX = m_scrollX;
        m_lastScrollY = m_scrollY;
    }
    // A layout appends its entries; old ones left in place would come first, and findHit takes the
    // first match.
    if (m_layoutDirty)
        m_hitEntries.clear();
    const bool dirty = m_layoutDirty;
    canvas->PushWindow(static_cast<float>(m_viewRect.m_min.x), static_cast<float>(m_viewRect.m_min.y),
                       static_cast<float>(m_viewRect.m_max.x), static_cast<float>(m_viewRect.m_max.y));
    m_itemArea = CIntRect(0, 0, m_viewRect.width(), m_viewRect.height());
    setColour(canvas, true, false, false, CVector3(1.0f, 1.0f, 1.0f));
    setColour(canvas, false, true, true, CVector3(0.0f, 0.0f, 0.0f));
    canvas->RectangleFill(static_cast<float>(m_itemArea.m_min.x), static_cast<float>(m_itemArea.m_min.y),
                          static_cast<float>(m_itemArea.m_max.x), static_cast<float>(m_itemArea.m_max.y), DrawInfo());
    paintItem(m_root.get(), CIVector2(m_scrollX + 2, m_scrollY + 2), m_itemArea);
    setColour(canvas, false, false, true, CVector3(1.0f, 1.0f, 1.0f));
    if (dirty) {
        // Three rows of 10 give a bounds height of 30 and a content height of 34, the same as rows
        // * h + 4 in scrollIntoView.
        m_contentHeight = m_root->m_bounds.height() + 4;
        m_contentWidth = m_root->m_bounds.width() + 4;
    }
    // Reset only after the whole pass, because paintItem reads the flag for each item.
    m_layoutDirty = false;
    canvas->PopWindow();
}

// Draws an item and recurses in one of two modes. A full layout visits every child of an expanded
// item, even outside the clip, because the heights place the later siblings and size the content;
// otherwise the cached bounds and child range decide what is drawn. position is the top-left
// corner of the row, expand box included.
void CETreeView::paintItem(CETreeItem* item, const CIVector2& position, const CIntRect& clip)
{
    CQelCanvas* canvas = getCanvas();
    if (!item || !canvas)
        return;
    const bool dirty = m_layoutDirty;
    if (!dirty && !meets(item->m_bounds, clip))
        return;
    const int h = rowHeight();
    const int x = position.x;
    const int y = position.y;
    // The root has no row of its own (an empty row whose box folded the
    // whole tree away): its children are the first level, at its position.
    const bool ownRow = item != m_root.get();
    const int indent = ownRow ? h : 0;
    const int textWidth = ownRow ? static_cast<int>(canvas->TextWidth(item->m_text)) : 0;
    const CIntRect textRow(x + h, y, x + h + textWidth, y + h);
    // The row with its expand box: an empty text still has one.
    const CIntRect row = ownRow ? CIntRect(x, y, textRow.m_max.x, y + h) : CIntRect(x, y, x, y);
    const bool children = item->hasChildren();
    if (ownRow && meets(row, clip)) {
        if (item == m_selected) {
            setColour(canvas, true, false, false, CVector3(0.0f, 1.0f, 0.0f));
            canvas->RectangleFill(static_cast<float>(textRow.m_min.x), static_cast<float>(textRow.m_min.y),
                                  static_cast<float>(textRow.m_max.x), static_cast<float>(textRow.m_max.y),
                                  DrawInfo());
        }
        canvas->TextOutXY(static_cast<float>(x + h), static_cast<float>(y), item->m_text);
        const CIntRect box(x, y, x + h, y + h);
        if (children)
            paintExpandBox(box, item->m_expanded);
        if (dirty) {
            m_hitEntries.push_back(SHitEntry{textRow, item, HitText});
            if (children)
                m_hitEntries.push_back(SHitEntry{box, item, HitExpandBox});
        }
    }
    const int childLeft = x + indent;
    const int firstChildTop = y + (ownRow ? h : 0);
    if (dirty) {
        // The bounds start as the item's own row and grow by those of each child; a collapsed item
        // keeps just its row, so the siblings below move up.
        item->m_bounds = row;
        item->m_firstVisibleChild = 0;
        item->m_lastVisibleChild = item->getChildCount();
        item->m_hiddenHeight = 0;
        item->m_subtreeHeight = 0;
        if (!item->m_expanded)
            return;
        const int count = item->getChildCount();
        int first = -1;
        int last = -1;
        int childTop = firstChildTop;
        for (int i = 0; i < count; ++i) {
            qel_refptr<CETreeItem> child = item->m_children[static_cast<size_t>(i)];
            paintItem(child.get(), CIVector2(childLeft, childTop), clip);
            const CIntRect& b = child->m_bounds;
            // Finds the children in view as a first index and an exclusive end. With rows of 10, a
            // first top of -23 and a clip from 0 to 30, children 0 and 1 end above the clip and
            // child 2 ends at 7, so first is 2 and m_hiddenHeight 20; child 6 starts at 37, so
            // last is 6.
            if (first < 0 && b.m_max.y > clip.m_min.y)
                first = i;
            if (last < 0 && b.m_min.y >= clip.m_max.y)
                last = i;
            if (first < 0)
                item->m_hiddenHeight += b.height();
            item->m_subtreeHeight += b.height();
            item->m_bounds = i == 0 && !ownRow ? b : unite(item->m_bounds, b);
            childTop += b.height();
        }
        // With no child reaching below the clip's top the range is empty; with none starting past
        // its bottom it runs to the last child.
        item->m_firstVisibleChild = first < 0 ? count : first;
        item->m_lastVisibleChild = last < 0 ? count : last;
        return;
    }
    if (!item->m_expanded)
        return;
    // The cut to the present child count also covers the initial 10000 of an item that has not
    // been laid out.
    const int end = std::min(item->m_lastVisibleChild, item->getChildCount());
    // Starts below the skipped children: in the example above, -23 + 20 puts child 2 at -3 again
    // without visiting the two before it.
    int childTop = firstChildTop + item->m_hiddenHeight;
    for (int i = std::max(item->m_firstVisibleChild, 0); i < end; ++i) {
        qel_refptr<CETreeItem> child = item->m_children[static_cast<size_t>(i)];
        paintItem(child.get(), CIVector2(childLeft, childTop), clip);
        childTop += child->m_bounds.height();
    }
}

void CETreeView::paintExpandBox(const CIntRect& rect, bool expanded)
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    setColour(canvas, false, true, false, CVector3(0.0f, 0.0f, 0.0f));
    setColour(canvas, true, false, false, CVector3(1.0f, 1.0f, 1.0f));
    canvas->Rectangle(static_cast<float>(rect.m_min.x), static_cast<float>(rect.m_min.y),
                      static_cast<float>(rect.m_max.x), static_cast<float>(rect.m_max.y), DrawInfo());
    const CQelString sign(expanded ? u"-" : u"+");
    const float cx = static_cast<float>(rect.m_min.x + rect.m_max.x) * 0.5f;
    const float cy = static_cast<float>(rect.m_min.y + rect.m_max.y) * 0.5f;
    canvas->TextOutXY(cx - canvas->TextWidth(sign) * 0.5f, cy - canvas->TextHeight(sign) * 0.5f, sign);
}

const CETreeView::SHitEntry* CETreeView::findHit(const CIVector2& p)
{
    for (const SHitEntry& e : m_hitEntries)
        if (e.rect.contains(p))
            return &e;
    return nullptr;
}

// ---------------------------------------------------------------------------
void CETreeView::onMouseDown(int x, int y, int /*button*/)
{
    CEWindowKeepAlive keep(this);
    const SHitEntry* hit = findHit(CIVector2(x, y));
    if (!hit)
        return;
    // hit points into m_hitEntries, so the item is copied out before setSelected sends events: a
    // handler that removes items also erases entries.
    CETreeItem* item = hit->item;
    if (hit->kind == HitText) {
        setSelected(item);
    } else if (item->hasChildren()) {
        // The root gets no hit entry in paintItem, so a click cannot fold it here.
        item->m_expanded = !item->m_expanded;
        m_layoutDirty = true;
    }
}

void CETreeView::onMouseUp(int /*x*/, int /*y*/, int /*button*/) {}

void CETreeView::onMouseMove(int /*x*/, int /*y*/, int /*buttons*/) {}

void CETreeView::onMouseWheel(float /*delta*/, int steps)
{
    // Positive steps move towards the start: 3 steps with a small change of 10 lower the position
    // by 30.
    if (CEScrollBar* bar = getVerticalBar())
        bar->setPosition(bar->getPosition() - static_cast<float>(steps) * bar->getSmallChange());
}

void CETreeView::onKeyDown(int key, int /*modifiers*/)
{
    CEWindowKeepAlive keep(this);
    CETreeItem* selected = m_selected;
    switch (key) {
    case QelKey::Left: collapse(selected); break;
    case QelKey::Right: expand(selected); break;
    // The root has no row: the first level's first item takes its place.
    case QelKey::Up: {
        // From the first item previous answers the root, which is replaced by the first item
        // again; setSelected ignores the item already selected, so no events are sent.
        CETreeItem* previous = selected ? selected->previous() : firstShown();
        setSelected(previous == m_root.get() ? firstShown() : previous);
        break;
    }
    case QelKey::Down: setSelected(selected && selected != m_root.get() ? selected->next() : firstShown()); break;
    case QelKey::Home: setSelected(firstShown()); break;
    default: break;
    }
}

void CETreeView::onKeyUp(int /*key*/, int /*modifiers*/) {}

void CETreeView::onChar(char16_t /*character*/, int /*modifiers*/) {}
