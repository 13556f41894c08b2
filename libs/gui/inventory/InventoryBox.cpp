/*
 * Keeps inventory entries in m_elements and the indexes of those that pass the filter in m_order,
 * and does drawing, hit testing and key movement through that second list. Painting drives the
 * rest: each visible paint works out how many columns fit, moves the fades and pings on, looks up
 * the hovered entry and resets the scroll bar's range. Clicks and keys in between use the columns
 * of the last paint. m_scrollOffset is zero or negative and mirrors the bar position. A selection
 * left too high by a shrunken element list is turned into -1 by the methods that need it, not when
 * the list changes.
 */
#include "inventory/InventoryBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "desktop/GUISound.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "inventory/InventoryElement.h"
#include "math/Numeric.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "platform/Keys.h"
#include "text/NumberFormat.h"
#include "time/ListTimeControls.h"
#include "time/TimeDataSource.h"

namespace {

const CVector3 kWhite(1.0f, 1.0f, 1.0f);

// A missing bitmap measures 0, so the layout sums work with an incomplete skin.
int widthOf(const qel_refptr<CQelBitmap>& b) { return b ? b->getWidth() : 0; }
int heightOf(const qel_refptr<CQelBitmap>& b) { return b ? b->getHeight() : 0; }

// Builds a fade that runs on the desktop's clock. Without a desktop it simply gets no change
// sound.
qel_refptr<CListTimeControl<int>> makeFade(CEDesktop* desktop, const char16_t* sound)
{
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    qel_refptr<CListTimeControl<int>> fade(new CListTimeControl<int>(0.0, 0.0, 0.3, source.get()));
    if (desktop) {
        qel_refptr<CGUISound> s(desktop->createSound(CQelString(sound)));
        fade->setChangeSound(s.get());
    }
    return fade;
}

} // namespace

// The bar gets the same parent as the box, so its bounds are in the parent's coordinates. The
// range 0 to 1 and the step sizes set here hold only until the first visible paint replaces them
// with pixel values.
CEInventoryBox::CEInventoryBox(CEDesktop* desktop, CEBaseWindow* parent)
    : CEBaseControl(desktop, parent, new CEBasePainter())
{
    m_scrollBar = new CEScrollBar(desktop, parent, new CEBlackScrollBarPainter(CVector3(0.5f, 0.5f, 0.5f)));
    m_scrollBar->setOrientation(false);
    m_scrollBar->setMin(0.0f);
    m_scrollBar->setMax(1.0f);
    m_scrollBar->setPosition(0.0f);
    m_scrollBar->setSmallChange(0.05f);
    m_scrollBar->setLargeChange(0.1f);
    m_scrollBar->setKeyHandler(this);
    m_selectionFade = makeFade(desktop, u"sound/ui/clicksound3.wav");
    // -1 is the index for no selection, the same value m_selected starts with.
    m_selectionFade->jumpTo(-1);
    m_hoverFade = makeFade(desktop, u"sound/ui/click1.wav");
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    m_pings = new CListPingControl<CQelString, SInventoryPingInfo>(0.25, 0.5, source.get());
}

CEInventoryBox::~CEInventoryBox()
{
    // The parent or another holder may keep the bar longer than the box lives, so its pointer back
    // to this box is cleared before the bar is taken out.
    if (m_scrollBar) {
        m_scrollBar->setKeyHandler(nullptr);
        m_scrollBar->removeFromParent();
    }
}

// Gives 0 without a desktop or skin. Placing the bar, limiting clicks and painting all use this
// width, so they agree on where the cells end.
int CEInventoryBox::scrollBarWidth() const
{
    CEDesktop* desktop = getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    return skin ? skin->getCellWidth() : 0;
}

// ---------------------------------------------------------------------------
// Elements and order

void CEInventoryBox::addElement(CEInventoryBoxElement* entry)
{
    if (!entry)
        return;
    // The new index is the highest so far, so appending it to m_order gives the same ascending
    // order as a full rebuild.
    m_elements.emplace_back(entry);
    if (passesFilter(entry))
        m_order.push_back(static_cast<int32_t>(m_elements.size() - 1));
}

void CEInventoryBox::clearElements()
{
    // Swapping with an empty vector also gives back the storage, which clear() would keep.
    // m_selected stays as it is: an old selection of 3 then fails the test 3 < 0 and becomes -1 at
    // its next use.
    std::vector<qel_refptr<CEInventoryBoxElement>>().swap(m_elements);
    m_order.clear();
}

void CEInventoryBox::setFilter(int mode)
{
    m_filter = mode;
    rebuildOrder();
}

void CEInventoryBox::rebuildOrder()
{
    m_order.clear();
    for (size_t i = 0; i < m_elements.size(); ++i)
        if (passesFilter(m_elements[i].get()))
            m_order.push_back(static_cast<int32_t>(i));
}

bool CEInventoryBox::passesFilter(CEInventoryBoxElement* entry) const
{
    if (!entry)
        return false;
    // With filter 2, entries of mode 0 and mode 2 are shown and those of mode 1 are hidden.
    return entry->inventoryMode == 0 || m_filter == 0 || entry->inventoryMode == m_filter;
}

// Callers pass -1 for no entry and rely on getting null back.
CEInventoryBoxElement* CEInventoryBox::getElement(int index) const
{
    return index >= 0 && index < getElementCount() ? m_elements[static_cast<size_t>(index)].get() : nullptr;
}

int CEInventoryBox::getElementAtPosition(int p) const
{
    if (p < 0 || m_order.empty())
        return -1;
    if (p >= static_cast<int>(m_order.size()))
        return m_order.back();
    return m_order[static_cast<size_t>(p)];
}

int CEInventoryBox::getPositionOfElement(int index) const
{
    if (index == -1)
        return -1;
    auto it = std::find(m_order.begin(), m_order.end(), index);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

// ---------------------------------------------------------------------------
// Selection

void CEInventoryBox::setSelected(int index)
{
    // With 5 elements index 9 becomes 4; with none, index 0 becomes -1.
    m_selected = index < getElementCount() ? index : getElementCount() - 1;
    if (m_selectionFade)
        m_selectionFade->jumpTo(m_selected);
    if (!rangeSelection)
        m_anchor = m_selected;
}

// The fade learns of the change at the next visible paint, which hands it m_selected. The anchor
// moves here even while range selection is on.
void CEInventoryBox::setSelectedAndAnchor(int index)
{
    m_selected = index < getElementCount() ? index : getElementCount() - 1;
    m_anchor = m_selected;
}

int CEInventoryBox::getSelected()
{
    // -1 passes this test, since it is below every element count; only indexes at or past the end
    // are reset.
    if (!validSelection())
        setSelected(-1);
    return m_selected;
}

// Call this after m_selected has changed. With range selection on, a click on 3 and then a Shift
// click on 7 leaves the anchor at 3 and the selection at 7. Without a desktop Shift counts as not
// held, so the anchor follows.
void CEInventoryBox::applyAnchorRule()
{
    CEDesktop* desktop = getDesktop();
    const bool shift =
        desktop && (desktop->isKeyDown(QelKey::ShiftLeft) || desktop->isKeyDown(QelKey::ShiftRight));
    if (!(rangeSelection && shift))
        m_anchor = m_selected;
    // Losing the selection drops the anchor too, even with Shift held, so no range can start from
    // an old entry.
    if (m_selected == -1)
        m_anchor = -1;
}

void CEInventoryBox::ping(const CQelString& key, const SInventoryPingInfo& info)
{
    if (m_pings)
        m_pings->ping(key, info);
}

// ---------------------------------------------------------------------------
// Hit tests

int CEInventoryBox::elementAt(int x, int y)
{
    // The point is measured from the top of the area below the fixed rows, so callers take the
    // fixed rows' height off first. cellSize() is at least 1, which keeps the divisions valid.
    const int cs = cellSize();
    // The column count is 0 when the last paint found the box narrower than one cell; nothing can
    // be hit then.
    const int n = perRow();
    if (n < 1)
        return -1;
    // With 32 pixel cells, 4 per row and an offset of -64, the point (70, 10) lies in row (10 +
    // 64) / 32 = 2 and column 2, so at position 10. The strip right of the last column counts as
    // that column, and in the list view the whole row width hits its one entry.
    const int p = ((y - m_scrollOffset) / cs) * n + std::min(x / cs, n - 1);
    if (p < 0 || p >= static_cast<int>(m_order.size()))
        return -1;
    const int index = m_order[static_cast<size_t>(p)];
    return index < getElementCount() ? index : -1;
}

int CEInventoryBox::getHoveredElement()
{
    CEDesktop* desktop = getDesktop();
    if (!desktop)
        return -1;
    const CVector2 m = desktop->getMousePosition();
    const CIVector2 p = toLocal(CIVector2(static_cast<int>(m.x), static_cast<int>(m.y)));
    if (p.x < 0 || p.y < 0 || p.x > width() || p.y > height())
        return -1;
    // Over the fixed rows y is negative and the answer is -1: fixed items are never reported as
    // hovered.
    const int y = p.y - m_fixedRows * cellSize();
    if (y < 0)
        return -1;
    return elementAt(p.x, y);
}

// ---------------------------------------------------------------------------
// Scrolling

int CEInventoryBox::receiveEvent(CQelOB* sender, int, int, CQelOB*, bool*)
{
    if (sender && sender == m_scrollBar.get())
        syncScroll();
    return 1;
}

// A bar position of 96 gives an offset of -96. The fraction is cut off, so the cells move by whole
// pixels.
void CEInventoryBox::syncScroll()
{
    if (m_scrollBar)
        m_scrollOffset = -static_cast<int32_t>(m_scrollBar->getPosition());
}

void CEInventoryBox::onMouseWheel(float, int steps)
{
    if (!m_scrollBar)
        return;
    // Positive steps scroll towards the first row. Once painted, the small change is one cell, so
    // a step moves one row. The offset is updated right here and does not wait for an event from
    // the bar.
    m_scrollBar->setPosition(m_scrollBar->getPosition() - static_cast<float>(steps) * m_scrollBar->getSmallChange());
    syncScroll();
}

void CEInventoryBox::onVisibilityChanged(bool hidden, int reserved)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onVisibilityChanged(hidden, reserved);
    if (!hidden && m_scrollBar) {
        m_scrollBar->setPosition(0.0f);
        syncScroll();
    }
}

void CEInventoryBox::scrollToSelected()
{
    if (!validSelection())
        setSelected(-1);
    const int position = getPositionOfElement(m_selected);
    const int n = perRow();
    if (m_selected == -1 || position < 0 || n < 1)
        return;
    const int cs = cellSize();
    // y0 is the top of the row within the whole content; adding m_scrollOffset gives its place in
    // the scrolled area.
    const int y0 = (position / n) * cs;
    const int H = getHeight();
    // Demands room for the row and one more cell, because the height includes the fixed rows, one
    // by default. With a height of 200, 32 pixel cells and row 10, y0 is 320 and the offset goes
    // from 0 to 200 - 64 - 320 = -184, which puts the row at 136 to 168. The new offset is lower
    // than the old one, so it cannot turn positive.
    if (H < y0 + 2 * cs + m_scrollOffset) {
        m_scrollOffset = H - 2 * cs - y0;
    } else if (y0 + m_scrollOffset < 0) {
        // At least a pixel, so a box of no height still ends the walk.
        const int step = std::max((m_rect.m_max.y - m_rect.m_min.y) / 2, 1);
        // Scrolls back in steps of half the box height until the row's top is in view. In a box
        // 200 high with offset -400 and y0 64, the offset passes -300, -200 and -100 and stops at
        // 0.
        m_scrollOffset += step;
        while (m_scrollOffset <= 0 && y0 + m_scrollOffset < 0)
            m_scrollOffset += step;
        if (m_scrollOffset > 0)
            m_scrollOffset = 0;
    }
    // The offset is zero or negative here, so abs gives the bar position that syncScroll would
    // turn back into the same offset.
    if (m_scrollBar)
        m_scrollBar->setPosition(static_cast<float>(std::abs(m_scrollOffset)));
}

// ---------------------------------------------------------------------------
// Window behaviour

void CEInventoryBox::setVisible(bool visible)
{
    CEBaseWindow::setVisible(visible);
    // The bar is a sibling, not a child, so hiding the box alone would leave it on the screen.
    if (m_scrollBar)
        m_scrollBar->setVisible(visible);
}

int CEInventoryBox::getHeight()
{
    CEDesktop* desktop = getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    return height() - (skin ? widthOf(skin->grayLeftRight) : 0);
}

void CEInventoryBox::setBounds(int x, int y, int width, int height)
{
    setLeft(x);
    setTop(y);
    setWidth(width);
    setHeight(height);
    if (!m_scrollBar)
        return;
    CEDesktop* desktop = getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    // The bar starts below the fixed rows and half a frame corner: one row of 32 pixels and a
    // corner bitmap 16 high give 40. Since the setters for fixed rows and cell size only store
    // their value, call them before setBounds or the bar keeps its old place.
    const int f = m_fixedRows != 0 ? m_fixedRows * cellSize() + (skin ? heightOf(skin->grayCorners) / 2 : 0) : 0;
    const int sw = scrollBarWidth();
    m_scrollBar->setBounds(x + width - sw, y + f, sw, height - f);
}

void CEInventoryBox::onMouseDown(int x, int y, int button)
{
    if (!m_visible)
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    // The base class has already had the click at this point. A click on the fixed rows or on the
    // bar's strip leaves the selection alone and sends no event from here.
    const int yy = y - m_fixedRows * cellSize();
    const int W = width() - (m_scrollBar ? scrollBarWidth() : 0);
    if (x <= 0 || yy <= 0 || x >= W || yy >= height())
        return;
    CEDesktop* desktop = getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    const int edge = skin ? heightOf(skin->grayTopBottom) / 2 : 0;
    // Takes off the 2 pixels by which the cells are set in and half the frame's height, so the hit
    // matches the drawn cells. A click on an empty place yields -1 and clears the selection.
    m_selected = elementAt(x - 2, yy - edge);
    applyAnchorRule();
    // Sent last, so a handler that asks for the selection or the anchor gets the new values.
    sendEvent(keyHandler, GuiEventAction, button, nullptr);
}

void CEInventoryBox::onMouseUp(int x, int y, int button)
{
    if (m_visible)
        CEBaseControl::onMouseUp(x, y, button);
}

void CEInventoryBox::onMouseMove(int x, int y, int button)
{
    if (m_visible)
        CEBaseControl::onMouseMove(x, y, button);
}

void CEInventoryBox::onKeyUp(int key, int modifiers)
{
    if (m_visible)
        CEBaseControl::onKeyUp(key, modifiers);
}

void CEInventoryBox::onChar(char16_t character, int modifiers)
{
    // Control characters such as Tab (9) and Enter (13) are not passed on to the base class.
    if (m_visible && character >= 30)
        CEBaseControl::onChar(character, modifiers);
}

void CEInventoryBox::onKeyDown(int key, int modifiers)
{
    CEDesktop* desktop = getDesktop();
    if (!m_visible || (desktop && desktop->isButtonHeld()))
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onKeyDown(key, modifiers);
    // d is -1 when nothing is selected or the filter hides the selected entry; Left, Right, Up and
    // Home then go to the first entry. Movement is counted in display positions, so hidden entries
    // are skipped.
    const int d = getPositionOfElement(m_selected);
    const int L = static_cast<int>(m_order.size());
    const int n = perRow();
    int p = 0;
    switch (key) {
    case QelKey::Left: p = std::max(d - 1, 0); break;
    case QelKey::PageUp: p = std::max(d - 4, 0); break;
    case QelKey::Up: p = d - n >= 0 ? d - n : std::max(d, 0); break;
    case QelKey::Right: p = std::min(d + 1, L - 1); break;
    case QelKey::PageDown: p = std::min(d + 4, L - 1); break;
    // Without a filter, 10 entries in rows of 4 take position 5 to 9, while 7 stays, as there is
    // no entry 11.
    case QelKey::Down: p = std::min(d + n < getElementCount() ? d + n : d, L - 1); break;
    case QelKey::Home: p = 0; break;
    case QelKey::End: p = L - 1; break;
    // Other keys leave before the selection, scrolling and anchor are touched.
    default: return;
    }
    // Turns the position back into an element index. In an empty display order End gives p = -1
    // and Home 0, and both end up as -1.
    m_selected = getElementAtPosition(p);
    if (!validSelection())
        setSelected(-1);
    scrollToSelected();
    applyAnchorRule();
}

// ---------------------------------------------------------------------------
// Drag and drop

CDragAndDropObject* CEInventoryBox::createDragObject(const CIVector2&)
{
    if (!validSelection())
        setSelected(-1);
    // An empty selection of -1 gives null here, so no drag starts. The entry itself stays in the
    // box, as only its clone travels.
    CEInventoryBoxElement* e = getElement(m_selected);
    if (!e || !e->draggable)
        return nullptr;
    return new CEInventoryDragDrop(e->clone(!dragWithCount));
}

void CEInventoryBox::onDrop(CEBaseWindow* source, const CIVector2& p, CDragAndDropObject* object)
{
    CEWindowKeepAlive keep(this);
    // Both listeners hear of a foreign drop, the key handler first. A drop from this box onto its
    // own scrolled area sends nothing.
    if (source != this) {
        sendEvent(keyHandler, GuiEventDrop, 0, object);
        sendEvent(eventReceiver, GuiEventDrop, 0, object);
    } else if (p.y < m_fixedRows * cellSize()) {
        sendEvent(keyHandler, GuiEventDropOwnRows, 0, object);
    }
}

// ---------------------------------------------------------------------------
// Paint

void CEInventoryBox::paint()
{
    qel_refptr<CEBasePainter> painter = getPainter();
    CQelCanvas* canvas = getCanvas();
    CEDesktop* desktop = getDesktop();
    if (!canvas || !desktop)
        return;
    CEWindowKeepAlive keep(this);
    if (!m_visible) {
        // A hidden box still gets its overlay painted, but its pings and fades stand still.
        if (painter)
            painter->paintOverlay(this, canvas);
        return;
    }
    if (m_pings)
        m_pings->update();
    const float a = blackFormAlpha(painter.get());
    CQelFont* font = canvas->Font();
    font->setSize(12.0f);
    font->setColor(kWhite);

    const int cs = cellSize();
    const int sw = scrollBarWidth();
    CIntRect r = m_rect;
    // Only the local copy is narrowed; m_rect keeps the full width including the bar.
    if (m_scrollBar)
        r.m_max.x -= sw;
    const CIntRect i = desktop->getButtonInnerRect(r);
    const int fh = m_fixedRows * cs;

    // Must come before the fade is given the selection, or the fade could be sent to an element
    // that is gone.
    if (!validSelection())
        setSelected(-1);
    m_selectionFade->setValue(m_selected);
    m_hoverFade->setValue(getHoveredElement());
    m_selectionFade->update();
    m_hoverFade->update();

    // The fixed rows, laid out with the columns of the previous paint.
    if (m_fixedRows != 0) {
        canvas->Pen()->setColor(kWhite);
        canvas->Pen()->setAlpha(a);
        canvas->Line(static_cast<float>(i.m_min.x), static_cast<float>(i.m_min.y + fh), static_cast<float>(i.m_max.x),
                     static_cast<float>(i.m_min.y + fh));
        canvas->PushWindow(static_cast<float>(i.m_min.x), static_cast<float>(i.m_min.y), static_cast<float>(i.m_max.x),
                           static_cast<float>(i.m_min.y + fh));
        font->setColor(CVector3(a, a, a));
        // Guards the division and remainder below against a box too narrow for a single column.
        if (m_columns > 0) {
            // Works on a copy of the list, which also holds references, so an item's paint may
            // change fixedItems without upsetting the loop.
            const std::vector<qel_refptr<CEInventoryBoxElement>> fixed = fixedItems;
            for (size_t k = 0; k < fixed.size(); ++k) {
                if (!fixed[k])
                    continue;
                // With 4 columns, item 5 goes to column 1 of row 1. At 32 pixels its cell spans x
                // 34 to 66 and y 34 to 65, one pixel short of the next row.
                const int c = static_cast<int>(k) % m_columns, row = static_cast<int>(k) / m_columns;
                fixed[k]->paint(this, canvas,
                                CRect(static_cast<float>(c * cs + 2), static_cast<float>(row * cs + 2),
                                      static_cast<float>((c + 1) * cs + 2), static_cast<float>((row + 1) * cs + 1)),
                                a);
            }
        }
        canvas->PopWindow();
    }

    // The scrolled area; cells are relative to its top-left corner.
    canvas->PushWindow(static_cast<float>(i.m_min.x), static_cast<float>(i.m_min.y + fh), static_cast<float>(i.m_max.x),
                       static_cast<float>(i.m_max.y));
    // With an offset of -70 and 32 pixel cells the first row is 2, which is partly scrolled out;
    // the window pushed above cuts off what sticks out.
    const int first = -m_scrollOffset / cs;
    const int last = (i.m_max.y - i.m_min.y - m_scrollOffset) / cs;
    // Whole cells only: a cell starts 2 pixels into the inner rectangle, and
    // the inner rectangle already leaves out the frame and the scroll bar.
    m_columns = std::max((i.m_max.x - i.m_min.x - 2) / cs, 0);
    // Read after m_columns is renewed, so this paint uses the new count and so do the hit tests
    // until the next one.
    const int n = perRow();
    // A capital with an umlaut and a letter with a descender together give the height of a full
    // text line, used to place the weight below the name.
    const int lh = static_cast<int>(canvas->TextHeight(CQelString(u"\u00c4q")));
    const int L = static_cast<int>(m_order.size());
    const double t = desktop->getTime();
    // The selection's brightness swings between 0.6 and 1.0 with the desktop time.
    const float grey = static_cast<float>(0.2 * std::cos(4.0 * t) + 0.8);
    const CVector3 selectionColour(grey, grey, grey);
    const float hRight = static_cast<float>((m_scrollBar ? m_rect.m_max.x - sw : m_rect.m_max.x) - m_rect.m_min.x);
    if (n > 0) {
        // The division rounds down and the loop includes row L / n, so a part-filled last row is
        // drawn: 10 entries in rows of 4 fill rows 0 to 2. With 8 entries row 2 stops at its first
        // cell.
        const int rows = L / n;
        for (int rw = std::max(first, 0); rw <= last && rw <= rows; ++rw) {
            for (int c = 0; c < n; ++c) {
                const int p = rw * n + c;
                if (p >= L)
                    break;
                const int k = m_order[static_cast<size_t>(p)];
                CEInventoryBoxElement* e = getElement(k);
                if (!e)
                    continue;
                // Holds the entry while it is drawn, in case its own paint removes it from the
                // box.
                qel_refptr<CEInventoryBoxElement> keepEntry(e);
                const float m = m_selectionFade->getLevel(k);
                const float v = m_hoverFade->getLevel(k);
                const float s = static_cast<float>(m_scrollOffset);
                CRect q(static_cast<float>(c * cs + 2), s + static_cast<float>(rw * cs + 2),
                        static_cast<float>((c + 1) * cs + 2), s + static_cast<float>((rw + 1) * cs + 1));
                // h is the area of the highlights and stays put, while pings move or resize only
                // q, the entry's own rectangle. In the list view h spans the row up to the bar.
                CRect h = q;
                if (m_viewMode == 1) {
                    h.m_min.x = 0.0f;
                    h.m_max.x = hRight;
                }

                // Kind 1 with strength 0 grows the cell by nothing, so an entry without a ping is
                // drawn at its plain size.
                int kind = 1;
                float g = 0.0f;
                auto* base = dynamic_cast<CEInventoryBoxBase*>(e);
                const CQelString key = base ? base->key : CQelString();
                // Entries with an empty key, or of a type without one, never take part in pings.
                if (!key.isEmpty() && m_pings) {
                    if (auto* entry = m_pings->findEntry(key)) {
                        kind = entry->info.value;
                        g = entry->pulse ? entry->pulse->getValue() : 0.0f;
                    }
                }
                if (kind == 1) {
                    // At full strength the cell grows by 4 pixels on each side and may reach into
                    // its neighbours.
                    q = CRect(q.m_min.x - 4.0f * g, q.m_min.y - 4.0f * g, q.m_max.x + 4.0f * g, q.m_max.y + 4.0f * g);
                } else if (kind == 0) {
                    q = CRect(q.m_min.x + 4.0f * g, q.m_min.y + 4.0f * g, q.m_max.x - 4.0f * g, q.m_max.y - 4.0f * g);
                } else if (kind == 2 && g > 0.001f) {
                    canvas->Brush()->setColor(kWhite);
                    canvas->Brush()->setAlpha(g);
                    canvas->RectangleFill(h, di_normal());
                    canvas->Brush()->setAlpha(1.0f);
                    // The random factor runs from -1 to 1, so the shake stays within 4 pixels and
                    // calms down as the ping fades.
                    const float dx = 4.0f * g * (2.0f * randomUnit() - 1.0f);
                    const float dy = 4.0f * g * (2.0f * randomUnit() - 1.0f);
                    q = CRect(q.m_min.x + dx, q.m_min.y + dy, q.m_max.x + dx, q.m_max.y + dy);
                }

                if (v != 0.0f)
                    drawColorField(desktop, canvas, h, di_alpha_combine(a * v));
                if (m != 0.0f) {
                    canvas->Brush()->setColor(selectionColour);
                    canvas->Brush()->setAlpha(a * m * 0.75f);
                    canvas->RectangleFill(h, di_normal());
                }
                // White on the black form, black on the light selection bar:
                // black alone left a name without icon unreadable.
                font->setAlpha(a);
                font->setColor(CVector3(1.0f - m, 1.0f - m, 1.0f - m));
                e->paint(this, canvas, q, a);
                if (m_viewMode == 1) {
                    canvas->TextOutXY(q.m_max.x + 5.0f, q.m_min.y + 2.0f, e->getItemName());
                    const float weight = e->getWeight();
                    if (weight != 0.0f) {
                        CQelString line(u"Weight: ");
                        // Shows the weight of the whole stack: 1.5 each with a count of 4 gives 6.
                        // Entries of weight 0 get no line.
                        line.append(fromItemFigure(weight * static_cast<float>(e->getCount())));
                        canvas->TextOutXY(q.m_max.x + 5.0f, q.m_min.y + 2.0f + static_cast<float>(lh), line);
                    }
                }
                // Selection and hover are laid on a second time at a third or a quarter of their
                // first strength, so that they tint the entry as well as its background.
                if (m != 0.0f) {
                    canvas->Brush()->setColor(selectionColour);
                    canvas->Brush()->setAlpha(a * m * 0.25f);
                    canvas->RectangleFill(h, di_normal());
                }
                if (v != 0.0f)
                    drawColorField(desktop, canvas, h, di_alpha_combine(a * v * 0.25f));
            }
        }
    }

    if (m_scrollBar) {
        m_scrollBar->setSmallChange(static_cast<float>(cs));
        m_scrollBar->setLargeChange(static_cast<float>(4 * cs));
        m_scrollBar->setMin(0.0f);
        if (m_scrollBar->getPosition() < 0.0f)
            m_scrollBar->setPosition(0.0f);
        const int rows = n > 0 ? L / n : 0;
        // With 10 entries in rows of 4, one fixed row, 32 pixel cells and a height of 100, the
        // maximum is 32 + 32 * 3 - 100 = 28. It is kept at 1 or more, so the range never collapses
        // when everything fits.
        const int maximum = std::max(1, m_fixedRows * cs + cs * (rows + 1) - getHeight());
        m_scrollBar->setMax(static_cast<float>(maximum));
    }

    canvas->Brush()->setAlpha(1.0f);
    canvas->Brush()->setColor(kWhite);
    // The cell window is popped before the name box is drawn, because paintHoverName places it in
    // the coordinates of the inner rectangle and it may reach over the fixed rows.
    canvas->PopWindow();
    if (m_viewMode != 1)
        paintHoverName(canvas, i, fh, a);
    font->setSize(12.0f);
    canvas->Pen()->setAlpha(1.0f);
    canvas->Brush()->setAlpha(1.0f);
    font->setAlpha(1.0f);
    if (painter)
        painter->paintOverlay(this, canvas);
}

// The hovered entry's name in a small dark box under its cell (over it when
// the box ends below), kept inside the inner rectangle: the icon view shows
// no names of its own.
void CEInventoryBox::paintHoverName(CQelCanvas* canvas, const CIntRect& inner, int fixedHeight, float alpha)
{
    CEDesktop* desktop = getDesktop();
    if (!desktop)
        return;
    // Over the cells only, not over the frame around them.
    const CVector2 m = desktop->getMousePosition();
    // Shifts the inner rectangle to the box's own origin, since toLocal gives the pointer relative
    // to the box.
    const CIntRect cells(inner.m_min.x - m_rect.m_min.x, inner.m_min.y - m_rect.m_min.y + fixedHeight,
                         inner.m_max.x - m_rect.m_min.x, inner.m_max.y - m_rect.m_min.y);
    const CIVector2 p = toLocal(CIVector2(static_cast<int>(m.x), static_cast<int>(m.y)));
    if (p.x < cells.m_min.x || p.x >= cells.m_max.x || p.y < cells.m_min.y || p.y >= cells.m_max.y)
        return;
    const int hovered = getHoveredElement();
    CEInventoryBoxElement* e = getElement(hovered);
    const int position = getPositionOfElement(hovered);
    const int n = perRow();
    if (!e || position < 0 || n < 1 || alpha <= 0.0f)
        return;
    const CQelString name = e->getItemName();
    if (name.isEmpty())
        return;
    const float cs = static_cast<float>(cellSize());
    // Repeats the cell layout of paint: position 6 in rows of 4 with 32 pixel cells is column 2 of
    // row 1, so 66 pixels in from the left. The two must be changed together.
    const float cellX = static_cast<float>(inner.m_min.x) + static_cast<float>(position % n) * cs + 2.0f;
    const float cellY =
        static_cast<float>(inner.m_min.y + fixedHeight + m_scrollOffset) + static_cast<float>(position / n) * cs + 2.0f;
    const float tw = canvas->TextWidth(name), th = canvas->TextHeight(name);
    const float w = tw + 8.0f, h = th + 4.0f;
    // The left limit is applied after the right one, so a name wider than the box starts at the
    // left edge and runs over on the right.
    float x = std::min(cellX, static_cast<float>(inner.m_max.x) - w);
    x = std::max(x, static_cast<float>(inner.m_min.x));
    float y = cellY + cs;
    if (y + h > static_cast<float>(inner.m_max.y))
        y = cellY - h;
    // The top limit comes last and wins when the box fits neither below nor above the cell.
    y = std::max(y, static_cast<float>(inner.m_min.y));
    canvas->Brush()->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->Brush()->setAlpha(0.85f * alpha);
    canvas->RectangleFill(x, y, x + w, y + h, di_normal());
    canvas->Pen()->setColor(kWhite);
    canvas->Pen()->setAlpha(alpha);
    canvas->RectangleLine(x, y, x + w, y + h, di_normal());
    CQelFont* font = canvas->Font();
    font->setColor(kWhite);
    font->setAlpha(alpha);
    canvas->TextOutXY(x + 4.0f, y + 2.0f, name);
    canvas->Brush()->setAlpha(1.0f);
}
