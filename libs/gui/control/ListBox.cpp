/*
 * Shows rows of text that can be ticked, selected singly or as a range, and scrolled. The scroll
 * offset is zero or negative and mirrors the position of a separate scroll bar: bar events and the
 * wheel copy the position into the offset, while moving the selection sets the offset first and
 * then the bar. The selection runs from the anchor to the selected index, with -1 for none. The
 * painter decides line height, item area and the bar's place, and paint refreshes the bar's range
 * from the current item count.
 */
#include "control/ListBox.h"

#include <algorithm>
#include <cstdlib>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "painter/Painter.h"
#include "layout/Layout.h"
#include "platform/Keys.h"

namespace {

// Integer division by a line height that is at least 1.
int rowOf(int y, int lineHeight) { return y / std::max(lineHeight, 1); }

} // namespace

CEListBox::CEListBox(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
    // The list owns its elements, so removeItem and clear delete nothing themselves.
    m_items.m_owning = true;
    CEScrollBarPainter* barPainter = nullptr;
    if (CEListBoxPainter* lp = listPainter())
        barPainter = lp->createScrollBarPainter();
    // The bar is created under the list box's parent, as a sibling and not a child. That is why
    // setVisible and setBounds have to pass changes on and the destructor has to remove it.
    m_scrollBar = new CEScrollBar(desktop, parent, barPainter);
    m_scrollBar->setLayoutInfo(new CENoLayoutInfo());
    m_scrollBar->setOrientation(false);
    // Makes the bar's events arrive in receiveEvent.
    m_scrollBar->setKeyHandler(this);
}

CEListBox::~CEListBox()
{
    if (m_scrollBar) {
        // The handler link is cut first, so the bar cannot send an event to a list box that is
        // being destroyed.
        m_scrollBar->setKeyHandler(nullptr);
        m_scrollBar->removeFromParent();
        m_scrollBar.release();
    }
    m_items.clear();
}

CEListBoxPainter* CEListBox::listPainter() const { return dynamic_cast<CEListBoxPainter*>(m_painter.get()); }

// ---------------------------------------------------------------------------
void CEListBox::addItem(const CQelString& text) { addItem(text, nullptr); }

void CEListBox::addItem(const CQelString& text, void* userData) { m_items.add(new CEListBoxElement(text, userData)); }

void CEListBox::removeItem(int index)
{
    if (index < 0 || index >= getItemCount())
        return;
    m_items.removeAt(index);
    const int last = getItemCount() - 1;
    // Keeps an index on its item. Removing row 2 turns index 4 into 3; an index on the removed row
    // stays and so names the next item, or the new last one. Emptying the list makes last -1 and
    // with it both indices.
    auto follow = [index, last](int32_t& i) {
        if (i > index)
            --i;
        i = std::min(i, last);
    };
    follow(m_selectedIndex);
    follow(m_anchorIndex);
}

CEListBoxElement* CEListBox::getItem(int index) const
{
    // Returning null for a bad index lets the item getters fall back to a default and the setters
    // do nothing.
    if (index < 0 || index >= getItemCount())
        return nullptr;
    return static_cast<CEListBoxElement*>(m_items.get(index));
}

CQelString CEListBox::getItemText(int index) const
{
    const CEListBoxElement* e = getItem(index);
    return e ? e->text : CQelString();
}

void CEListBox::setItemText(int index, const CQelString& text)
{
    if (CEListBoxElement* e = getItem(index))
        e->text = text;
}

void* CEListBox::getItemData(int index) const
{
    const CEListBoxElement* e = getItem(index);
    return e ? e->userData : nullptr;
}

void CEListBox::setItemData(int index, void* data)
{
    if (CEListBoxElement* e = getItem(index))
        e->userData = data;
}

bool CEListBox::isItemChecked(int index) const
{
    const CEListBoxElement* e = getItem(index);
    return e && e->checked;
}

void CEListBox::setItemChecked(int index, bool value)
{
    if (CEListBoxElement* e = getItem(index))
        e->checked = value;
}

void CEListBox::swapItems(int i, int j)
{
    if (getItem(i) && getItem(j))
        m_items.swap(i, j);
}

void CEListBox::clear()
{
    m_items.clear();
    // Gives -1 for any valid index, the mark for no selection.
    m_selectedIndex = std::min(m_selectedIndex, -1);
    m_anchorIndex = std::min(m_anchorIndex, -1);
    m_scrollOffset = 0;
    if (m_scrollBar)
        m_scrollBar->setPosition(std::min(m_scrollBar->getMin(), m_scrollBar->getMax()));
}

// ---------------------------------------------------------------------------
void CEListBox::setSelectedIndex(int index)
{
    // In an empty list both limits are -1, so the result is -1. With multiple selection the anchor
    // stays where it is and can be set separately.
    m_selectedIndex = std::clamp(index, -1, getItemCount() - 1);
    if (!m_multiSelect)
        m_anchorIndex = m_selectedIndex;
}

void CEListBox::setAnchorIndex(int index) { m_anchorIndex = std::clamp(index, -1, getItemCount() - 1); }

bool CEListBox::isSelected(int index) const
{
    if (m_selectedIndex == -1)
        return false;
    if (index == m_selectedIndex)
        return true;
    if (m_selectedIndex == m_anchorIndex)
        return false;
    // Both ends count, in either order: selected 2 and anchor 5 mark rows 2 to 5.
    return index >= std::min(m_selectedIndex, m_anchorIndex) && index <= std::max(m_selectedIndex, m_anchorIndex);
}

// ---------------------------------------------------------------------------
int CEListBox::getLineHeight()
{
    CEListBoxPainter* painter = listPainter();
    if (!painter)
        return 1;
    qel_refptr<CEBasePainter> keep(painter);
    // Never below 1, since row numbers are found by dividing by this height.
    return std::max(painter->getLineHeight(this), 1);
}

CIntRect CEListBox::getItemArea()
{
    CEListBoxPainter* painter = listPainter();
    if (!painter)
        return CIntRect(0, 0, width(), height());
    qel_refptr<CEBasePainter> keep(painter);
    return painter->getItemArea(this);
}

int CEListBox::getIndexAt(int y)
{
    // Here y is measured from the top of the item area. With offset -40 and lines of 20, y 25
    // gives 65 and so row 3.
    const int v = y - m_scrollOffset;
    // Tested before dividing, because integer division rounds towards zero and would turn -5 into
    // row 0.
    if (v < 0)
        return -1;
    const int index = rowOf(v, getLineHeight());
    return index < getItemCount() ? index : -1;
}

int CEListBox::getIndexUnderMouse()
{
    CEDesktop* desktop = getDesktop();
    if (!desktop)
        return -1;
    const CVector2 m = desktop->getMousePosition();
    const CIVector2 p = toLocal(CIVector2(static_cast<int>(m.x), static_cast<int>(m.y)));
    // Outside the list box there is no row, even if the height would match one.
    if (p.x < 0 || p.y < 0 || p.x >= width() || p.y >= height())
        return -1;
    return getIndexAt(p.y - getItemArea().m_min.y);
}

void CEListBox::ensureSelectedVisible()
{
    const int h = getLineHeight();
    const int top = m_selectedIndex * h;
    const int view = getHeight();
    // Row below the view: its bottom edge is put on the view's bottom edge. Row 9 with lines of 20
    // and a view of 100 gives 100 - 20 - 180 = -100.
    if (view < h + top + m_scrollOffset) {
        m_scrollOffset = view - h - top;
    } else {
        while (top + m_scrollOffset < 0) {
            // Row above the view: scroll back by half the window height at a time, and by at least
            // 1 so that the loop ends even for a tiny window. For row 1, lines of 20, height 100
            // and offset -100, two steps lead to 0.
            m_scrollOffset += std::max(height() / 2, 1);
            if (m_scrollOffset > 0) {
                m_scrollOffset = 0;
                if (m_scrollBar)
                    m_scrollBar->setPosition(0.0f);
                return;
            }
        }
    }
    // The bar counts upwards from 0 while the offset counts downwards, hence the absolute value.
    if (m_scrollBar)
        m_scrollBar->setPosition(static_cast<float>(std::abs(m_scrollOffset)));
}

void CEListBox::showSelected()
{
    // Without a selection there is no row to scroll to, and the offset is left alone.
    if (m_selectedIndex >= 0)
        ensureSelectedVisible();
}

// ---------------------------------------------------------------------------
int CEListBox::receiveEvent(CQelOB* sender, int /*type*/, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    // Whatever the event type, the bar's current position is read again; other senders are
    // ignored.
    if (m_scrollBar && sender == m_scrollBar.get())
        followScrollBar();
    return 1;
}

void CEListBox::followScrollBar()
{
    // The fraction is cut off, so position 45.7 gives offset -45.
    if (m_scrollBar)
        m_scrollOffset = -static_cast<int>(m_scrollBar->getPosition());
}

int CEListBox::getHeight()
{
    CEDesktop* desktop = getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    const int edge = skin && skin->grayLeftRight ? skin->grayLeftRight->getWidth() : 0;
    return height() - edge;
}

void CEListBox::paint()
{
    if (!m_visible)
        return;
    CEWindowKeepAlive keep(this);
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    CIntRect area = getItemArea();
    // The painter's area is relative to the list box, and the canvas window needs it moved by the
    // list box's own position.
    area.m_min.x += getLeft();
    area.m_max.x += getLeft();
    area.m_min.y += getTop();
    area.m_max.y += getTop();
    // The base look is drawn before the canvas window is narrowed to the item area, so it is not
    // confined to that area.
    CEBaseWindow::paint();
    canvas->PushWindow(static_cast<float>(area.m_min.x), static_cast<float>(area.m_min.y),
                       static_cast<float>(area.m_max.x), static_cast<float>(area.m_max.y));
    const int h = getLineHeight();
    const int count = getItemCount();
    if (qel_refptr<CEBasePainter> held = m_painter) {
        if (CEListBoxPainter* painter = listPainter()) {
            // Limits the work to rows in view. With offset -50, lines of 20 and an area 100 high
            // these are rows 2 to 7, row 2 starting at -10 and partly cut off.
            const int first = rowOf(-m_scrollOffset, h);
            const int last = rowOf(area.height() - m_scrollOffset, h);
            // The item count is asked again on each pass, so getItem cannot return null here even
            // if painting a row shortens the list.
            for (int i = std::max(first, 0); i <= last && i < getItemCount(); ++i) {
                const CEListBoxElement* e = getItem(i);
                painter->paintItem(this, canvas, i, e->text, e->checked, 0, m_scrollOffset + i * h);
            }
        }
    }
    if (qel_refptr<CEScrollBar> bar = m_scrollBar) {
        // The wheel moves by this amount per step, so one step is one row.
        bar->setSmallChange(static_cast<float>(h));
        bar->setLargeChange(static_cast<float>(4 * h));
        bar->setMin(0.0f);
        if (bar->getPosition() < 0.0f)
            bar->setPosition(0.0f);
        // The range is the part of the rows that does not fit: ten rows of 20 in a view of 100
        // give 100. If all fit, the small positive value keeps the maximum above the minimum.
        bar->setMax(std::max(static_cast<float>(h * count - getHeight()), 0.01f));
    }
    // Must pair with PushWindow above; a return in between would leave the canvas narrowed.
    canvas->PopWindow();
}

bool CEListBox::canFocus() { return true; }

bool CEListBox::isShiftHeld()
{
    CEDesktop* desktop = getDesktop();
    return desktop && (desktop->isKeyDown(QelKey::ShiftLeft) || desktop->isKeyDown(QelKey::ShiftRight));
}

void CEListBox::updateAnchor()
{
    // Only Shift with multiple selection holds the anchor and stretches the range; otherwise the
    // selection shrinks to one row.
    if (!(m_multiSelect && isShiftHeld()))
        m_anchorIndex = m_selectedIndex;
}

void CEListBox::onMouseDown(int x, int y, int button)
{
    if (!m_visible || !m_enabled)
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    const CIntRect a = getItemArea();
    if (!(a.m_min.x <= x && a.m_min.y <= y && x < a.m_max.x - a.m_min.x && y < a.m_max.y - a.m_min.y))
        return;
    const int row = rowOf(y - a.m_min.y - m_scrollOffset, getLineHeight());
    // A click below the last item clears the selection.
    m_selectedIndex = row < getItemCount() ? row : -1;
    if (m_checkList && m_selectedIndex >= 0) {
        CEListBoxPainter* painter = listPainter();
        // In a check list, a click left of the check column's width flips the tick as well as
        // selecting the row.
        if (painter && x < painter->getCheckColumnWidth(this))
            if (CEListBoxElement* e = getItem(m_selectedIndex))
                e->checked = !e->checked;
    }
    updateAnchor();
    // With Shift held updateAnchor would have kept the old anchor, so it is cleared here together
    // with the selection.
    if (m_selectedIndex < 0)
        m_anchorIndex = -1;
    // Sent last, so the handler reads the new selection and tick, and sent for a cleared selection
    // too.
    sendEvent(keyHandler, GuiEventAction, button, nullptr);
}

void CEListBox::onMouseUp(int x, int y, int button)
{
    if (m_visible && m_enabled)
        CEBaseWindow::onMouseUp(x, y, button);
}

void CEListBox::onMouseMove(int x, int y, int button)
{
    if (m_visible && m_enabled)
        CEBaseWindow::onMouseMove(x, y, button);
}

void CEListBox::onMouseWheel(float /*delta*/, int steps)
{
    qel_refptr<CEScrollBar> bar = m_scrollBar;
    if (!bar)
        return;
    // Positive steps scroll towards the top: position 60 with a small change of 20 becomes 40
    // after one step, and the offset becomes -40.
    bar->setPosition(bar->getPosition() - static_cast<float>(steps) * bar->getSmallChange());
    followScrollBar();
}

void CEListBox::onKeyDown(int key, int /*modifiers*/)
{
    if (!m_visible || !m_enabled)
        return;
    CEDesktop* desktop = getDesktop();
    if (desktop && desktop->isButtonHeld())
        return;
    CEWindowKeepAlive keep(this);
    const int count = getItemCount();
    // Selects, scrolls the row into view and then settles the anchor. Index -1, used for an empty
    // list, skips the scrolling.
    auto moveTo = [this](int index) {
        m_selectedIndex = index;
        if (index >= 0)
            ensureSelectedVisible();
        updateAnchor();
    };
    switch (key) {
    case QelKey::Space:
        if (CEListBoxElement* e = getItem(m_selectedIndex))
            e->checked = !e->checked;
        break;
    case QelKey::Left:
    // With nothing selected this goes to row 0, as the lower limit catches -2.
    case QelKey::Up: moveTo(count > 0 ? std::max(0, m_selectedIndex - 1) : -1); break;
    case QelKey::PageUp: moveTo(count > 0 ? std::max(0, m_selectedIndex - 4) : -1); break;
    case QelKey::Right:
    // From no selection this reaches row 0; in an empty list count - 1 keeps it at -1.
    case QelKey::Down: moveTo(std::min(m_selectedIndex + 1, count - 1)); break;
    // A page is four rows, the same distance as the bar's large change.
    case QelKey::PageDown: moveTo(std::min(m_selectedIndex + 4, count - 1)); break;
    case QelKey::Home: moveTo(count > 0 ? 0 : -1); break;
    case QelKey::End: moveTo(count - 1); break;
    default: break;
    }
}

void CEListBox::onKeyUp(int /*key*/, int /*modifiers*/) {}

void CEListBox::onChar(char16_t /*character*/, int /*modifiers*/) {}

void CEListBox::setVisible(bool visible)
{
    CEBaseControl::setVisible(visible);
    if (m_scrollBar)
        m_scrollBar->setVisible(visible);
}

void CEListBox::setBounds(int x, int y, int width, int height)
{
    // The new bounds are set first, since the painter is handed this list box to work out the
    // bar's place from.
    CEBaseWindow::setBounds(x, y, width, height);
    CEListBoxPainter* painter = listPainter();
    // Without a list painter the bar keeps its old bounds.
    if (!painter || !m_scrollBar)
        return;
    qel_refptr<CEBasePainter> keep(painter);
    int bx = 0, by = 0, bw = 0, bh = 0;
    painter->getScrollBarBounds(this, bx, by, bw, bh);
    m_scrollBar->setBounds(bx, by, bw, bh);
}
