// The top-level windows of a HUD: a form, whose rectangle follows from its
// placement value and the desktop size, and a notebook with one tab per page
// title. Both are built by code and report the module base's class name; the
// client's bridges read them for the local player's entity.
#pragma once

#include <optional>
#include <vector>

#include "hud/HUDContainer.h"
#include "text/QelString.h"

namespace QelGame {

// A rectangle on the desktop: left edge, top edge, width, height.
struct HUDFormRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const HUDFormRect&) const = default;
};

// Where a form of the placement value goes, from the element's own
// rectangle (left, top, width, height) and the desktop's size. Value 0 is
// the element's rectangle, 1 reads all four as fractions of the desktop,
// 2 to 15 centre, fill or dock the element's size on the desktop. Any other
// value has no rectangle: the GUI keeps the form where it put it.
std::optional<HUDFormRect> formPlacementRect(int placement, const HUDFormRect& element, float desktopWidth,
                                             float desktopHeight);

class HUDForm : public HUDContainer {
public:
    HUDForm(EntityClass* owner, BaseHUD* hudParent) : HUDContainer(owner, hudParent) {}

    // 1 caption bar, resizable and movable; 2 not resizable; 3 neither;
    // 0 no caption bar, neither; other values behave like 1.
    int getFrameStyle() const { return m_frameStyle; }
    void setFrameStyle(int style) { m_frameStyle = style; }
    // Non-zero: the dark animated look with its open and close animation.
    int getAnimatedLook() const { return m_animatedLook; }
    void setAnimatedLook(int animated) { m_animatedLook = animated; }
    // See formPlacementRect.
    int getPlacement() const { return m_placement; }
    void setPlacement(int placement) { m_placement = placement; }
    // The desktop shows the mouse pointer while the form is visible.
    bool getShowsPointer() const { return m_showsPointer; }
    void setShowsPointer(bool on) { m_showsPointer = on; }
    // Showing the form does not bring it to the front.
    bool getFixedOrder() const { return m_fixedOrder; }
    void setFixedOrder(bool on) { m_fixedOrder = on; }
    // The form's rectangle on a desktop of that size; none for a placement
    // that leaves the form to the GUI.
    std::optional<HUDFormRect> getPlacementRect(float desktopWidth, float desktopHeight) const;

private:
    int m_frameStyle = 1;
    int m_animatedLook = 1;
    int m_placement = 0;
    bool m_showsPointer = false;
    bool m_fixedOrder = false;
};

// Pages with tabs, in the order their titles were added.
class HUDNotebook : public BaseHUD {
public:
    HUDNotebook(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}

    void addPage(const CQelString& title) { m_titles.push_back(title); }
    int getPageCount() const { return static_cast<int>(m_titles.size()); }
    // The empty text for an index outside 0 .. count - 1.
    CQelString getPageTitle(int index) const;

private:
    std::vector<CQelString> m_titles;
};

} // namespace QelGame
