// The standard scroll-bar painter: a tiled grey track between two arrow cells
// of the skin's button sheet and a one-cell thumb. Its geometry (hit test,
// thumb fraction of a point, arrow size) is shared by every look derived from
// it.
#pragma once

#include "painter/Painter.h"

class CEScrollBar;

class CEStdScrollBarPainter : public CEScrollBarPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    // Part codes of EScrollBarPart; every comparison is strict, so the
    // outermost pixels answer 0.
    int hitTest(CEBaseWindow* scrollBar, const CIVector2& p) override;
    // Not clamped: points over the arrows give values below 0 and above 1.
    // Not finite on a bar no longer than three cells.
    float positionFromPoint(CEBaseWindow* scrollBar, const CIVector2& p) override;
    // The cell size of the button sheet.
    CIVector2 getButtonSize(CEBaseWindow* scrollBar) override;

    // The thumb's fraction of its track: (position - min) / (max - min), and
    // -0.2 when min >= max.
    static float thumbFraction(const CEScrollBar* bar);
};
