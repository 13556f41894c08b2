#include "control/ScrollBox.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "control/ScrollBar.h"
#include "form/Form.h"
#include "layout/Layout.h"
#include "painter/StdScrollPainters.h"

namespace {

CEScrollBar* makeBar(CEDesktop* desktop, CEBaseWindow* parent, bool horizontal, CEScrollBox* box)
{
    auto* bar = new CEScrollBar(desktop, parent, new CEStdScrollBarPainter());
    bar->setLayoutInfo(new CENoLayoutInfo());
    bar->setOrientation(horizontal);
    bar->setKeyHandler(box);
    return bar;
}

} // namespace

CEScrollBox::CEScrollBox(CEDesktop* desktop, CEBaseWindow* parent, bool horizontalBar, bool verticalBar,
                         CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
    if (horizontalBar)
        m_horizontalBar = makeBar(desktop, parent, true, this);
    if (verticalBar)
        m_verticalBar = makeBar(desktop, parent, false, this);
}

CEScrollBox::~CEScrollBox()
{
    for (qel_refptr<CEScrollBar>* slot : {&m_horizontalBar, &m_verticalBar}) {
        qel_refptr<CEScrollBar> bar = std::move(*slot);
        if (!bar)
            continue;
        // Whoever still holds the bar must not reach the dead box through it.
        if (bar->getKeyHandler() == this)
            bar->setKeyHandler(nullptr);
        if (CEBaseWindow* parent = bar->getParent())
            parent->removeChild(bar.get());
    }
}

int CEScrollBox::verticalBarWidth() const { return m_verticalBar ? m_verticalBar->width() : 0; }
int CEScrollBox::horizontalBarHeight() const { return m_horizontalBar ? m_horizontalBar->height() : 0; }

void CEScrollBox::setContentSize(int width, int height)
{
    m_contentWidth = width;
    m_contentHeight = height;
}

void CEScrollBox::scrollBy(float dx, float dy)
{
    if (m_horizontalBar)
        m_horizontalBar->setPosition(m_horizontalBar->getPosition() + dx);
    if (m_verticalBar)
        m_verticalBar->setPosition(m_verticalBar->getPosition() + dy);
}

void CEScrollBox::setBounds(int x, int y, int width, int height)
{
    CEBaseWindow::setBounds(x, y, width, height);
    placeBars();
    // The view follows at once, so layouts and hit tests before the next
    // paint see the new area.
    updateViewRect();
}

void CEScrollBox::updateViewRect()
{
    m_viewRect = CIntRect(m_rect.m_min.x, m_rect.m_min.y, m_rect.m_max.x - verticalBarWidth(),
                          m_rect.m_max.y - horizontalBarHeight());
}

void CEScrollBox::placeBars()
{
    if (!m_horizontalBar && !m_verticalBar)
        return;
    // The arrow size comes from the vertical bar, or from the horizontal one
    // when the box has no vertical bar.
    CEScrollBar* source = m_verticalBar ? m_verticalBar.get() : m_horizontalBar.get();
    const CIVector2 button = source->getButtonSize();
    const CIntRect r = m_rect;
    if (m_verticalBar) {
        const int bottom = m_horizontalBar ? r.m_max.y - button.y : r.m_max.y;
        m_verticalBar->CEBaseWindow::setBounds(CIntRect(r.m_max.x - button.x, r.m_min.y, r.m_max.x, bottom));
    }
    if (m_horizontalBar) {
        const int right = m_verticalBar ? r.m_max.x - button.x : r.m_max.x;
        m_horizontalBar->CEBaseWindow::setBounds(CIntRect(r.m_min.x, r.m_max.y - button.y, right, r.m_max.y));
    }
}

CIntRect CEScrollBox::getInnerRect() { return m_viewRect; }

int CEScrollBox::updateBar(CEScrollBar* bar, int content, int view)
{
    if (!bar)
        return 0;
    bar->setMin(0.0f);
    bar->setSmallChange(20.0f);
    bar->setLargeChange(80.0f);
    // A content that fits still has one pixel of range.
    const int range = content - view;
    bar->setMax(range > 0 ? static_cast<float>(range) : 1.0f);
    return -static_cast<int>(bar->getPosition());
}

void CEScrollBox::paint()
{
    if (!m_visible)
        return;
    CEWindowKeepAlive keep(this);
    m_scrollX = updateBar(m_horizontalBar.get(), m_contentWidth, m_rect.width() - verticalBarWidth());
    m_scrollY = updateBar(m_verticalBar.get(), m_contentHeight, m_rect.height() - horizontalBarHeight());
    paintContent();
}

void CEScrollBox::paintContent()
{
    CEWindowKeepAlive keep(this);
    updateViewRect();
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    canvas->PushWindow(static_cast<float>(m_viewRect.m_min.x), static_cast<float>(m_viewRect.m_min.y),
                       static_cast<float>(m_viewRect.m_max.x), static_cast<float>(m_viewRect.m_max.y));
    sendEvent(keyHandler, GuiEventPaint, 0, canvas);
    // The children are shifted by a nested window whose origin is the scroll
    // offset and which ends where the view ends: every canvas clips and
    // places nested windows alike, whereas a translation is not known to the
    // clip windows pushed after it (and the software canvas has none).
    canvas->PushWindow(static_cast<float>(m_scrollX), static_cast<float>(m_scrollY),
                       static_cast<float>(m_viewRect.width()), static_cast<float>(m_viewRect.height()));
    paintChildren();
    canvas->PopWindow();
    canvas->PopWindow();
}

CEBaseWindow* CEScrollBox::hitTest(const CIVector2& p)
{
    if (!m_visible || p.x < 0 || p.x >= width() || p.y < 0 || p.y >= height())
        return nullptr;
    // View coordinates, then content coordinates.
    const CIVector2 v(p.x - (m_viewRect.m_min.x - m_rect.m_min.x), p.y - (m_viewRect.m_min.y - m_rect.m_min.y));
    if (v.x < 0 || v.y < 0 || v.x >= m_viewRect.width() || v.y >= m_viewRect.height())
        return this;
    const CIVector2 c(v.x - m_scrollX, v.y - m_scrollY);
    for (size_t i = m_children.size(); i-- > 0;) {
        CEBaseWindow* child = m_children[i].get();
        if (!child)
            continue;
        if (CEBaseWindow* hit = child->hitTest(CIVector2(c.x - child->getLeft(), c.y - child->getTop())))
            return hit;
    }
    return this;
}

CIVector2 CEScrollBox::getAbsolutePosition()
{
    const CIVector2 view = localOrigin();
    return CIVector2(view.x + m_scrollX, view.y + m_scrollY);
}

CIVector2 CEScrollBox::localOrigin()
{
    const CIVector2 base = m_parent ? m_parent->getAbsolutePosition() : CIVector2(0, 0);
    return CIVector2(base.x + m_viewRect.m_min.x, base.y + m_viewRect.m_min.y);
}

CIVector2 CEScrollBox::toContent(int x, int y) const
{
    return m_translateMouse ? CIVector2(x - m_scrollX, y - m_scrollY) : CIVector2(x, y);
}

void CEScrollBox::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    const CIVector2 c = toContent(x, y);
    CEBaseWindow::onMouseDown(c.x, c.y, button);
    // The focus follows a click into the view, wherever the content is
    // scrolled to.
    if (!(x >= 0 && x < m_viewRect.width() && y >= 0 && y < m_viewRect.height()))
        return;
    CEBaseWindow* top = getTopLevel();
    CEForm* form = top ? top->getForm() : nullptr;
    if (form && form->getFocusedControl() != this)
        form->setFocusedControl(this);
}

void CEScrollBox::onMouseUp(int x, int y, int button)
{
    const CIVector2 c = toContent(x, y);
    CEBaseWindow::onMouseUp(c.x, c.y, button);
}

void CEScrollBox::onMouseMove(int x, int y, int buttons)
{
    const CIVector2 c = toContent(x, y);
    CEBaseWindow::onMouseMove(c.x, c.y, buttons);
}
