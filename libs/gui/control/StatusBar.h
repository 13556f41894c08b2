// CEStatusBar: a bar of up to ten panels (index 0-9), each with a text and a
// width in pixels; the painter draws the panels of width other than 0 from
// left to right. The layout pass docks the bar to the bottom edge of its
// parent across the parent's full width, keeping its own height.
//
// An index outside 0-9 is ignored by the setters; the getters answer an
// empty text and width 0 for it.
#pragma once

#include <array>
#include <cstdint>

#include "window/Window.h"

class CEStatusBar : public CEBaseWindow {
public:
    static constexpr int kPanelCount = 10;

    CEStatusBar(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEStatusBar() override;

    // Replaces the base pass: no relative placement, no children.
    void updateLayoutRecursive() override;

    void setPanelText(int index, const CQelString& text);
    CQelString getPanelText(int index) const;
    void setPanelWidth(int index, int width);
    int getPanelWidth(int index) const;

protected:
    static bool isPanel(int index) { return index >= 0 && index < kPanelCount; }

    std::array<CQelString, kPanelCount> m_panelText;
    std::array<int32_t, kPanelCount> m_panelWidth{};
};
