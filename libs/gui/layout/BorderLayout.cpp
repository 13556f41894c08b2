/*
 * Arranges a container's children around a middle area in three passes: top and bottom strips,
 * then left and right strips between them, then the middle and centred boxes. The order matters,
 * because each of the first two passes moves the edges that the next one fills. A strip is given
 * its fixed dimension, lays out its own children, and is then measured to move the edge. Window
 * sizes and client sizes are tracked by separate sets of edges. Children without border layout
 * info are left untouched.
 */
#include "layout/BorderLayout.h"

#include <algorithm>
#include <functional>

#include "core/RefPtr.h"
#include "window/Window.h"

CEBorderLayout::CEBorderLayout(int32_t leftBorder, int32_t topBorder, int32_t rightBorder, int32_t bottomBorder)
    : m_leftBorder(leftBorder), m_topBorder(topBorder), m_bottomBorder(bottomBorder), m_rightBorder(rightBorder)
{
}

CEBorderLayout::~CEBorderLayout() = default;

bool CEBorderLayout::isCompleteLayout() { return true; }

namespace {

// One child of a border layout as a pass sees it: the window held for the
// pass and the values of its info, read before anything moves.
struct SBorderChild {
    // Laying out a child can run other code; the reference keeps the window valid until its
    // placement is finished.
    qel_refptr<CEBaseWindow> window;
    int32_t position = -1;
    CVector2 shift;
    CVector2 size;
};

// Visits, in child order, the children whose info has one of the two codes.
void forEachBorderChild(CEBaseContainer* container, int32_t codeA, int32_t codeB,
                        const std::function<void(SBorderChild&)>& place)
{
    // The count is read again on each round, so the index stays within the list if a child's
    // layout shortens it.
    for (int i = 0; i < container->getChildCount(); ++i) {
        SBorderChild child;
        child.window = container->getChild(i);
        if (!child.window)
            continue;
        auto* info = dynamic_cast<CEBorderLayoutInfo*>(child.window->getLayoutInfo());
        if (!info)
            continue;
        child.position = info->getPosition();
        if (child.position != codeA && child.position != codeB)
            continue;
        child.shift = info->getShift();
        child.size = info->getSize();
        place(child);
    }
}

// Relative placement off, so that neither the client rectangle set below nor
// the child's own layout moves it away from where the layout puts it.
void clearRelativePlacement(CEBaseWindow* child) { child->setRelativeRect(-1.0f, -1.0f, -1.0f, -1.0f); }

} // namespace

void CEBorderLayout::layoutComplete()
{
    CEBaseContainer* container = m_container;
    if (!container)
        return;
    const int32_t fullWidth = toExtent(container->width());
    const int64_t innerWidth = container->getWidth();
    const int64_t innerHeight = container->getHeight();
    const int32_t clientWidth = toExtent(container->getClientWidth());
    const int64_t clientHeight = container->getClientHeight();

    // Placement edges and client edges.
    int64_t top = m_topBorder;
    // The edges are 64 bits wide so that adding and subtracting 32-bit sizes cannot overflow. With
    // an inner height of 600 and borders of 10 and 20, the free band starts out as 10 to 580.
    int64_t bottom = innerHeight - m_bottomBorder;
    int64_t left = m_leftBorder;
    int64_t right = innerWidth - m_rightBorder;
    int64_t clientTop = m_topBorder;
    int64_t clientBottom = clientHeight - m_bottomBorder;
    int64_t clientLeft = m_leftBorder;
    int64_t clientRight = container->getClientWidth() - static_cast<int64_t>(m_rightBorder);

    // Added as double, because a float cannot hold every whole number above 16777216 and a large
    // edge would be rounded before the shift is applied.
    const auto sum = [](int64_t edge, float shift) {
        return truncToPixel(static_cast<double>(edge) + static_cast<double>(shift));
    };

    // Top and bottom strips.
    forEachBorderChild(container, BorderTop, BorderBottom, [&](SBorderChild& c) {
        CEBaseWindow* w = c.window.get();
        // Taken before the first change, so that reportIfMoved compares against the place the
        // child had before this layout.
        const CIntRect before = w->getWindowRect();
        clearRelativePlacement(w);
        if (c.position == BorderTop) {
            w->setLeft(truncToPixel(c.shift.x));
            w->setTop(sum(top, c.shift.y));
            // The width comes before the child's own layout because its height may depend on it;
            // it is set again afterwards in case that layout changed it.
            w->setWidth(fullWidth);
            w->setClientRect(CIntRect(0, 0, clientWidth, w->clientHeight()));
            w->updateLayoutRecursive();
            // Only the height moves the edge, not the shift. With top at 10, a strip 30 high and
            // shifted by 5 sits at 15, and the next one starts from 40.
            top += w->height();
            clientTop += w->clientHeight();
            w->setWidth(fullWidth);
        } else {
            w->setLeft(truncToPixel(c.shift.x));
            w->setWidth(fullWidth);
            w->updateLayoutRecursive();
            // A bottom strip grows upwards, so its height must be settled before its top is known:
            // with bottom at 580 and a height of 40 it goes to 540, and the next bottom strip sits
            // above it.
            bottom -= w->height();
            clientBottom -= w->clientHeight();
            w->setTop(sum(bottom, c.shift.y));
            w->setWidth(fullWidth);
            w->setClientRect(CIntRect(0, 0, clientWidth, w->clientHeight()));
        }
        reportIfMoved(w, before);
    });

    // When the strips need more height than there is, the band becomes empty instead of negative:
    // top 300 and bottom 250 give 300 to 300. The side strips and the middle rely on this.
    bottom = std::max(bottom, top);
    clientBottom = std::max(clientBottom, clientTop);
    const int32_t middleHeight = toExtent(bottom - top);

    // Left and right strips in the middle band.
    forEachBorderChild(container, BorderLeft, BorderRight, [&](SBorderChild& c) {
        CEBaseWindow* w = c.window.get();
        const CIntRect before = w->getWindowRect();
        clearRelativePlacement(w);
        if (c.position == BorderLeft) {
            w->setLeft(sum(left, c.shift.x));
            w->setTop(sum(top, c.shift.y));
            w->setHeight(middleHeight);
            // The height is already fixed here, so the child's layout can settle the width that is
            // read next to move the left edge.
            w->updateLayoutRecursive();
            left += w->width();
            clientLeft += w->clientWidth();
            w->setHeight(middleHeight);
        } else {
            w->setTop(sum(top, c.shift.y));
            w->setHeight(middleHeight);
            w->updateLayoutRecursive();
            // As with bottom strips, the width is needed before the left edge: with right at 790
            // and a width of 100 the strip starts at 690.
            right -= w->width();
            clientRight -= w->clientWidth();
            w->setHeight(middleHeight);
            w->setLeft(sum(right, c.shift.x));
        }
        w->setClientRect(CIntRect(0, 0, w->clientWidth(), middleHeight));
        reportIfMoved(w, before);
    });

    // The same guard across the width: side strips that meet or overlap leave a middle of zero
    // width, starting at the left edge.
    right = std::max(right, left);
    clientRight = std::max(clientRight, clientLeft);
    const int32_t middleWidth = toExtent(right - left);

    // The middle and the boxes centred in it.
    forEachBorderChild(container, BorderMiddle, BorderCenter, [&](SBorderChild& c) {
        CEBaseWindow* w = c.window.get();
        const CIntRect before = w->getWindowRect();
        clearRelativePlacement(w);
        if (c.position == BorderMiddle) {
            const int32_t x = sum(left, c.shift.x);
            const int32_t y = sum(top, c.shift.y);
            // Each middle child gets the whole remaining area and moves no edge, so several of
            // them lie on top of one another. The bounds are repeated after the child's layout,
            // which may have resized it.
            w->setBounds(x, y, middleWidth, middleHeight);
            w->updateLayoutRecursive();
            w->setBounds(x, y, middleWidth, middleHeight);
            // Built from the client edges, which shrank by the strips' client sizes, so it can
            // differ from the bounds set above.
            w->setClientRect(CIntRect(0, 0, toExtent(clientRight - clientLeft), toExtent(clientBottom - clientTop)));
        } else {
            const double centreX = static_cast<double>(left) + middleWidth * 0.5;
            const double centreY = static_cast<double>(top) + middleHeight * 0.5;
            // The size comes from the layout info, not from the window. With left at 100, a middle
            // 400 wide, a box 80 wide and no shift, the centre is 300 and the box starts at 260.
            // Halves are kept until the single conversion to pixels.
            w->setLeft(truncToPixel(centreX + c.shift.x - c.size.x * 0.5));
            w->setTop(truncToPixel(centreY + c.shift.y - c.size.y * 0.5));
            // A negative size in the info becomes 0.
            const int32_t h = std::max(truncToPixel(c.size.y), 0);
            w->setHeight(h);
            const int32_t wd = std::max(truncToPixel(c.size.x), 0);
            w->setWidth(wd);
            w->updateLayoutRecursive();
            // The child's own layout may have changed its size; the requested one is put back so
            // that the box still matches the position computed from it.
            w->setHeight(h);
            w->setWidth(wd);
            w->setClientRect(CIntRect(0, 0, wd, h));
        }
        reportIfMoved(w, before);
    });
}

CEBorderLayoutInfo::CEBorderLayoutInfo(int32_t position, const CVector2& shift, const CVector2& size)
    : m_position(position), m_shift(shift), m_size(size)
{
}

CEBorderLayoutInfo::~CEBorderLayoutInfo() = default;
