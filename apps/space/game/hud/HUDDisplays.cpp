/*
 * Works out what the progress bar and the bitmap show for one entity. Nothing is cached: each
 * getter asks its source again and falls back to a fixed value without one.
 */
#include "hud/HUDDisplays.h"

#include "hud/HUDSourceValue.h"
#include "math/Numeric.h"

namespace QelGame {

// ---- HUDProgressBar

float HUDProgressBar::getMinimum(Entity* entity)
{
    return sourceValueOr(m_minimum, entity, 0.0f);
}

float HUDProgressBar::getMaximum(Entity* entity)
{
    return sourceValueOr(m_maximum, entity, 0.0f);
}

float HUDProgressBar::getValue(Entity* entity)
{
    return sourceValueOr(m_value, entity, 0.0f);
}

float HUDProgressBar::getFraction(Entity* entity)
{
    const float minimum = getMinimum(entity);
    // With a range of 10 to 30 and a value of 15 this is 5 / 20 = 0.25.
    const float f = (getValue(entity) - minimum) / (getMaximum(entity) - minimum);
    if (f < 0.0f)
        return 0.0f;
    if (f < 1.0f)
        return f;
    return 1.0f; // also when f is no number
}

// ---- HUDBitmap

int HUDBitmap::addRect(int x, int y, int width, int height)
{
    // Added as doubles, since an int sum could overflow before it is limited.
    m_rects.emplace_back(x, y, saturatedToInt(static_cast<double>(x) + width),
                         saturatedToInt(static_cast<double>(y) + height));
    return getRectCount();
}

CIntRect HUDBitmap::getSourceRect(Entity* entity)
{
    const int index = m_rectIndex ? m_rectIndex->getValue(entity) : 0;
    // The cast turns -1 into 4294967295, so one comparison rejects negative indices, too large
    // ones and an empty list.
    if (static_cast<unsigned>(index) < m_rects.size())
        return m_rects[static_cast<size_t>(index)];
    return wholeImage;
}

float HUDBitmap::getOpacity(Entity* entity)
{
    return sourceValueOr(m_opacity, entity, 1.0f);
}

float HUDBitmap::getHorizontalAlign(Entity* entity)
{
    return sourceValueOr(m_alignX, entity, 0.5f);
}

float HUDBitmap::getVerticalAlign(Entity* entity)
{
    return sourceValueOr(m_alignY, entity, 0.5f);
}

} // namespace QelGame
