// CEScrollBar: a control with a floating-point range, a position, two arrow
// buttons, a track and a thumb. Where arrows, track and thumb lie belongs to
// the bar's painter (CEScrollBarPainter: hitTest, positionFromPoint,
// getButtonSize); the bar only reacts to the part codes the painter reports.
//
// - Arrow buttons and the arrow keys step by the small change; an arrow click
//   acts once, on release.
// - Holding the mouse on the track moves the position from where it was at
//   the press at 4 x the large change per second, worked out while the bar
//   paints, until the release or the end of the range.
// - The thumb follows the mouse while it is dragged.
// Every position change is reported to the key handler as event 2
// (GuiEventScrollChanged, parameter 0, no object); the bar sends no action
// event. Setters send nothing.
#pragma once

#include <functional>

#include "math/Vector.h"
#include "window/Window.h"

class CEScrollBarPainter;

class CEScrollBar : public CEBaseControl {
public:
    // The painter reports the parts; the bar takes the first reference.
    CEScrollBar(CEDesktop* desktop, CEBaseWindow* parent, CEScrollBarPainter* painter);
    ~CEScrollBar() override;

    // The painter's picture, then page scrolling while a track part is held.
    void paint() override;
    bool canFocus() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int buttons) override;
    void onKeyDown(int key, int modifiers) override;
    // Does nothing.
    void onKeyUp(int key, int modifiers) override;

    // True for a horizontal bar.
    void setOrientation(bool horizontal) { m_orientation = horizontal; }
    bool getOrientation() const { return m_orientation; }
    // Raises the position to the new minimum when it lies below.
    void setMin(float min);
    // Lowers the position to the new maximum when it lies above.
    void setMax(float max);
    float getMin() const { return m_min; }
    float getMax() const { return m_max; }
    float getPosition() const { return m_position; }
    // Raised to the minimum, then lowered to the maximum (so with the minimum
    // above the maximum the result is the maximum). A value that is not a
    // number is ignored.
    void setPosition(float position);
    void setSmallChange(float step) { m_smallChange = step; }
    float getSmallChange() const { return m_smallChange; }
    void setLargeChange(float step) { m_largeChange = step; }
    float getLargeChange() const { return m_largeChange; }
    bool isDecrementPressed() const { return m_decrementPressed; }
    bool isIncrementPressed() const { return m_incrementPressed; }
    bool isPageDecrementPressed() const { return m_pageDecrementPressed; }
    bool isPageIncrementPressed() const { return m_pageIncrementPressed; }
    bool isDragging() const { return m_dragging; }
    // The arrow-button size of the painter; (0, 0) without a scroll-bar
    // painter.
    CIVector2 getButtonSize();
    // (position - min) / (max - min); -0.2 when min >= max.
    float getRelativePosition() const;

    // The clock (seconds) page scrolling measures with; the system's
    // monotonic clock unless set. An empty function restores that one.
    void setClock(std::function<double()> clock);
    double now() const;

protected:
    // The painter as a scroll-bar painter; null when another kind was set.
    CEScrollBarPainter* scrollPainter();
    void sendChanged();
    // True when a mouse button is held on the desktop.
    bool isMouseHeld() const;

    bool m_decrementPressed = false;
    bool m_incrementPressed = false;
    bool m_pageDecrementPressed = false;
    bool m_pageIncrementPressed = false;
    bool m_dragging = false;
    float m_grabOffset = 0.0f;
    bool m_orientation = true;
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_position = 0.0f;
    float m_smallChange = 0.05f;
    float m_largeChange = 0.1f;
    float m_pressPosition = 0.0f;
    double m_pressTime = 0.0;
    std::function<double()> m_clock;
};
