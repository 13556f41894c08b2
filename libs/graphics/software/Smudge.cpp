#include "software/Smudge.h"

#include <algorithm>

#include "canvas/DrawInfo.h"

CVerwischenHelper::CVerwischenHelper(int width, int height)
{
    if (fits(width, height))
        buffer.setSize(width, height);
}

bool CVerwischenHelper::fits(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxCells;
}

bool CVerwischenHelper::growTo(int width, int height)
{
    const int w = std::max(buffer.width(), width);
    const int h = std::max(buffer.height(), height);
    if (w == buffer.width() && h == buffer.height())
        return true;
    if (!fits(w, h))
        return false;
    // New cells are constructed transparent black; old ones keep their place.
    buffer.setSizeCopy(w, h);
    return true;
}

CVerwischenHelper* CVerwischenHelper::of(const DrawInfo& info)
{
    return dynamic_cast<CVerwischenHelper*>(info.object.get());
}

CVerwischenHelper* CVerwischenHelper::attach(const DrawInfo& info, int width, int height)
{
    if (!fits(width, height))
        return nullptr;
    CVerwischenHelper* helper = new CVerwischenHelper(width, height);
    // The smudge state travels in the DrawInfo that the caller keeps between
    // drawings.
    info.object = helper;
    return helper;
}
