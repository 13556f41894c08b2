// CEScrollBox: a container whose content (its children and what its owner
// draws) is larger than its view. It owns up to two scroll bars, created as
// windows of the box's parent (so they are the box's siblings, placed over the
// right and bottom strips of the box's rectangle by setBounds and skipped by
// the parent's layouts), and shifts its content by their positions when it
// paints: a child at content position p is drawn at p + scroll, where the
// scroll offsets are the negated, truncated bar positions (0 or negative).
// Points go the other way: a view point v is the content point v - scroll,
// for hit tests and for the box's own mouse handling alike.
//
// The bars' ranges are set at every paint from the content size and the
// view; between paints the offsets keep their last values. The owner draws
// its own content on event 17 (GuiEventPaint, the desktop canvas as object),
// in view coordinates and without the scroll shift.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "window/Window.h"

class CEScrollBar;

class CEScrollBox : public CEBaseContainer {
public:
    CEScrollBox(CEDesktop* desktop, CEBaseWindow* parent, bool horizontalBar, bool verticalBar,
                CEBasePainter* painter);
    // Removes the bars from the parent.
    ~CEScrollBox() override;

    // Only while visible: the bars' ranges and the offsets, then
    // paintContent.
    void paint() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int buttons) override;
    CEBaseWindow* hitTest(const CIVector2& p) override;
    // Places the box, then the bars over its right and bottom strips, and
    // sets the view.
    void setBounds(int x, int y, int width, int height) override;
    using CEBaseWindow::setBounds;
    // The view rectangle: the box's rectangle without the bars' strips, as
    // of the last paint or placement.
    CIntRect getInnerRect() override;
    // The origin of the children: the view's top-left corner shifted by the
    // scroll offsets.
    CIVector2 getAbsolutePosition() override;
    // The view, the owner's drawing (event 17) and the shifted children.
    virtual void paintContent();

    void setContentSize(int width, int height);
    int getContentWidth() const { return m_contentWidth; }
    int getContentHeight() const { return m_contentHeight; }
    // Moves each present bar by its delta, clamped to its range; a missing
    // bar leaves its direction alone.
    void scrollBy(float dx, float dy);
    int getScrollX() const { return m_scrollX; }
    int getScrollY() const { return m_scrollY; }
    CIntRect getViewRect() const { return m_viewRect; }
    // Whether the box shifts mouse points by the scroll offsets before its
    // own mouse handling (on by default).
    void setTranslateMouse(bool translate) { m_translateMouse = translate; }
    bool getTranslateMouse() const { return m_translateMouse; }
    // Null when the box was built without that bar.
    CEScrollBar* getHorizontalBar() const { return m_horizontalBar.get(); }
    CEScrollBar* getVerticalBar() const { return m_verticalBar.get(); }

protected:
    // Width of the vertical bar, height of the horizontal bar; 0 when absent.
    int verticalBarWidth() const;
    int horizontalBarHeight() const;
    // Sets a bar's range from the content extent and the view extent and
    // returns the offset it gives.
    static int updateBar(CEScrollBar* bar, int content, int view);
    // The bars over the right and bottom strips of the box's rectangle.
    void placeBars();
    // The box's rectangle without the bars' strips.
    void updateViewRect();
    // The box's own points are view points (the view's top-left corner is
    // 0, 0); its mouse handlers shift them into the content.
    CIVector2 localOrigin() override;
    // A view point as the content point the mouse handling receives.
    CIVector2 toContent(int x, int y) const;

    CIntRect m_viewRect{0, 0, 100, 100};
    int32_t m_contentWidth = 1024;
    int32_t m_contentHeight = 1024;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    bool m_translateMouse = true;
    qel_refptr<CEScrollBar> m_horizontalBar;
    qel_refptr<CEScrollBar> m_verticalBar;
};
