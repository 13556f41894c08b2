/*
 * Helpers for the layouts: they bring computed coordinates into the permitted range and tell a
 * child when its rectangle has changed.
 */
#include "layout/Layout.h"

#include <algorithm>
#include <cmath>

#include "core/RefPtr.h"
#include "window/Window.h"

bool CEBaseLayout::isSkipped(CEBaseWindow* child)
{
    return child && dynamic_cast<CENoLayoutInfo*>(child->getLayoutInfo()) != nullptr;
}

int32_t CEBaseLayout::toPixel(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kLayoutPixelLimit, kLayoutPixelLimit));
}

int32_t CEBaseLayout::truncToPixel(double value)
{
    // Tested first because clamp lets NaN through, every ordering comparison with it being false,
    // and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const double limit = static_cast<double>(kLayoutPixelLimit);
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

int32_t CEBaseLayout::toExtent(int64_t value) { return std::max(toPixel(value), 0); }

void CEBaseLayout::reportIfMoved(CEBaseWindow* child, const CIntRect& before)
{
    if (child && child->getWindowRect() != before)
        child->fireChanged();
}
