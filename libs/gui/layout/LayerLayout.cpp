/*
 * Gives each child it places the same origin rule and the full inner size in a single pass, so
 * children overlap and their order does not affect the rectangles.
 */
#include "layout/LayerLayout.h"

#include "core/RefPtr.h"
#include "window/Window.h"

CELayerLayout::CELayerLayout() = default;
CELayerLayout::~CELayerLayout() = default;

void CELayerLayout::layoutHorizontal()
{
    if (!m_container)
        return;
    const int64_t innerWidth = m_container->getWidth();
    const int64_t innerHeight = m_container->getHeight();
    for (int i = 0; i < m_container->getChildCount(); ++i) {
        qel_refptr<CEBaseWindow> child = m_container->getChild(i);
        if (!child || isSkipped(child.get()))
            continue;
        int64_t border = 0;
        // The cast gives null for a missing info and for one of another type; the border then
        // stays 0.
        if (auto* info = dynamic_cast<CELayerLayoutInfo*>(child->getLayoutInfo()))
            border = info->getBorder();
        const CIntRect before = child->getWindowRect();
        child->setLeft(toPixel(border));
        child->setTop(toPixel(border));
        // In an inner width of 100, a border of 10 gives 80; a border of 60 gives -20, which
        // toExtent raises to 0.
        child->setWidth(toExtent(innerWidth - 2 * border));
        child->setHeight(toExtent(innerHeight - 2 * border));
        reportIfMoved(child.get(), before);
    }
}

CELayerLayoutInfo::CELayerLayoutInfo(int32_t border) : m_border(border) {}
CELayerLayoutInfo::~CELayerLayoutInfo() = default;
