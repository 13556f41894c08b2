/*
 * Flows children in one pass over running values: nextX is the next free left edge, rowOffset the
 * height taken by finished rows and rowHeight the tallest child so far in the current row.
 */
#include "layout/TextLayout.h"

#include <algorithm>

#include "core/RefPtr.h"
#include "window/Window.h"

CETextLayout::CETextLayout(int32_t xBorder, int32_t yBorder) : m_xBorder(xBorder), m_yBorder(yBorder) {}

CETextLayout::~CETextLayout() = default;

void CETextLayout::layoutVertical()
{
    if (!m_container)
        return;
    const int64_t innerWidth = m_container->getWidth();
    int64_t nextX = m_xBorder;
    int64_t rowOffset = 0;
    int64_t rowHeight = 0;
    int rowCount = 0;
    for (int i = 0; i < m_container->getChildCount(); ++i) {
        qel_refptr<CEBaseWindow> child = m_container->getChild(i);
        if (!child || isSkipped(child.get()))
            continue;
        const int64_t width = child->width();
        int64_t x = nextX;
        // With an inner width of 100, an xBorder of 5 and children 40 wide, the first sits at 5
        // and the second at 50; the third would need 140 and wraps.
        if (rowCount > 0 && innerWidth < nextX + m_xBorder + width) {
            rowOffset = toPixel(rowOffset + rowHeight + m_yBorder);
            rowHeight = 0;
            x = m_xBorder;
            rowCount = 1;
        } else {
            ++rowCount;
        }
        child->setLeft(toPixel(x));
        nextX = toPixel(x + width + m_xBorder);
        rowHeight = std::max<int64_t>(rowHeight, child->height());
        child->setTop(toPixel(rowOffset + m_yBorder));
    }
}
