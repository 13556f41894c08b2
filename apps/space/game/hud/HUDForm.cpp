#include "hud/HUDForm.h"

namespace QelGame {

std::optional<HUDFormRect> formPlacementRect(int placement, const HUDFormRect& element, float desktopWidth,
                                             float desktopHeight)
{
    const float l = element.x;
    const float t = element.y;
    const float w = element.width;
    const float h = element.height;
    const float dw = desktopWidth;
    const float dh = desktopHeight;
    const float centreX = dw / 2 - w / 2;
    const float centreY = dh / 2 - h / 2;
    switch (placement) {
    case 0:
        return element;
    case 1:
        return HUDFormRect{dw * (1 - w) * l, dh * (1 - h) * t, dw * w, dh * h};
    case 2:
        return HUDFormRect{centreX, centreY, w, h};
    case 3:
        return HUDFormRect{0, 0, dw, dh};
    case 4:
        return HUDFormRect{centreX, dh - h, w, h};
    case 5:
        return HUDFormRect{centreX, 0, w, h};
    case 6:
        return HUDFormRect{0, centreY, w, h};
    case 7:
        return HUDFormRect{dw - w, centreY, w, h};
    case 8:
        return HUDFormRect{0, dh - h, dw, h};
    case 9:
        return HUDFormRect{0, 0, dw, h};
    case 10:
        return HUDFormRect{0, 0, w, dh};
    case 11:
        return HUDFormRect{dw - w, 0, w, dh};
    case 12:
        return HUDFormRect{centreX, dh * 0.75f - h / 2, w, h};
    case 13:
        return HUDFormRect{centreX, dh * 0.25f - h / 2, w, h};
    case 14:
        return HUDFormRect{dw * 0.25f - w / 2, centreY, w, h};
    case 15:
        return HUDFormRect{dw * 0.75f - w / 2, centreY, w, h};
    default:
        return std::nullopt;
    }
}

std::optional<HUDFormRect> HUDForm::getPlacementRect(float desktopWidth, float desktopHeight) const
{
    return formPlacementRect(m_placement, HUDFormRect{getLeft(), getTop(), getWidth(), getHeight()}, desktopWidth,
                             desktopHeight);
}

CQelString HUDNotebook::getPageTitle(int index) const
{
    if (index < 0 || index >= getPageCount())
        return CQelString();
    return m_titles[static_cast<size_t>(index)];
}

} // namespace QelGame
