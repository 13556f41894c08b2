/*
 * Assigns children to cells in child order, in two passes that each count columns from zero. Both
 * passes skip the same children, so a child gets its left edge and its top for the same cell.
 */
#include "layout/GridLayout.h"

#include <algorithm>

#include "core/RefPtr.h"
#include "window/Window.h"

CEGridLayout::CEGridLayout(int32_t columns, int32_t xBorder, int32_t yBorder)
    : m_columns(columns), m_xBorder(xBorder), m_yBorder(yBorder)
{
}

CEGridLayout::~CEGridLayout() = default;

int32_t CEGridLayout::effectiveColumns() const { return std::max(m_columns, 1); }

void CEGridLayout::layoutHorizontal()
{
    if (!m_container)
        return;
    const int64_t columns = effectiveColumns();
    // Integer division drops the remainder: 100 pixels in 3 columns give cells of 33 and leave one
    // pixel unused. With an xBorder of 4, children are 25 wide at 4, 37 and 70.
    const int64_t cellWidth = m_container->getWidth() / columns;
    int64_t column = 0;
    for (int i = 0; i < m_container->getChildCount(); ++i) {
        qel_refptr<CEBaseWindow> child = m_container->getChild(i);
        if (!child || isSkipped(child.get()))
            continue;
        const CIntRect before = child->getWindowRect();
        child->setLeft(toPixel(m_xBorder + cellWidth * column));
        child->setWidth(toExtent(cellWidth - 2 * static_cast<int64_t>(m_xBorder)));
        if (++column >= columns)
            column = 0;
        reportIfMoved(child.get(), before);
    }
}

void CEGridLayout::layoutVertical()
{
    if (!m_container)
        return;
    const int64_t columns = effectiveColumns();
    int64_t rowOffset = 0;
    int64_t rowHeight = 0;
    int64_t column = 0;
    for (int i = 0; i < m_container->getChildCount(); ++i) {
        qel_refptr<CEBaseWindow> child = m_container->getChild(i);
        if (!child || isSkipped(child.get()))
            continue;
        child->setTop(toPixel(m_yBorder + rowOffset));
        rowHeight = std::max<int64_t>(rowHeight, child->height());
        if (column + 1 >= columns) {
            // The border enters once per finished row, and setTop adds one more: with a yBorder of
            // 5 and rows 20 high, tops are 5, 30 and 55.
            rowOffset = toPixel(rowOffset + m_yBorder + rowHeight);
            rowHeight = 0;
            column = 0;
        } else {
            ++column;
        }
    }
}
