// The layout bases: a layout places the children of one container, a layout
// info is the per-window record a layout reads (and the window tells when its
// width or height was set). The concrete layouts are the border layout
// (BorderLayout.h), the grid (GridLayout.h), the layer layout
// (LayerLayout.h) and the text layout (TextLayout.h).
//
// A container drives its layout in a fixed order during its layout pass
// (CEBaseContainer::updateLayoutRecursive): layoutHorizontal first; then, for
// a complete layout, layoutComplete and layoutVertical, which place and lay
// out the children themselves; otherwise the container lays out its children
// one by one and calls layoutVertical last. So a layout that places in
// layoutHorizontal works before the children lay themselves out, one that
// places in layoutVertical works with their final sizes.
//
// Every layout skips a child that carries a CENoLayoutInfo. Layouts read the
// container's inner size (getWidth / getHeight), its window and client
// rectangles and the children's window rectangles; they never ask painters.
// Every placement goes through the window's setLeft / setTop / setWidth /
// setHeight / setBounds, so the layout info hears of it and the form is
// asked for a pass (a request made during a pass starts no other one).
//
// Arithmetic on borders, shifts and sizes is done in 64 bits or floating
// point and saturated into +-kLayoutPixelLimit, and extents a layout sets are
// never negative: values that come from descriptions cannot overflow a
// window rectangle.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Box.h"

class CEBaseContainer;
class CEBaseWindow;

// The largest coordinate a layout hands to a window, either sign.
constexpr int32_t kLayoutPixelLimit = 1 << 28;

// Owned outright by its container (CEBaseContainer::setLayout). The base
// places nothing.
class CEBaseLayout : public CQelOB {
public:
    ~CEBaseLayout() override = default;

    // Called by CEBaseContainer::setLayout.
    virtual void setContainer(CEBaseContainer* container) { m_container = container; }
    // The first pass of the container's layout.
    virtual void layoutHorizontal() {}
    // The last pass of the container's layout.
    virtual void layoutVertical() {}
    // True when layoutComplete places and lays out every child itself, so the
    // container does not lay out its children one by one.
    virtual bool isCompleteLayout() { return false; }
    virtual void layoutComplete() {}

    CEBaseContainer* getContainer() const { return m_container; }

    // A child that carries a CENoLayoutInfo, which every layout skips.
    static bool isSkipped(CEBaseWindow* child);
    // A 64-bit pixel value saturated into the layout range.
    static int32_t toPixel(int64_t value);
    // A floating-point pixel value truncated toward zero and saturated; a
    // value that is not a number gives 0.
    static int32_t truncToPixel(double value);
    // An extent: toPixel, and never below 0.
    static int32_t toExtent(int64_t value);

protected:
    // Fires CEBaseWindow::fireChanged on the child when any edge of its
    // window rectangle differs from the one given.
    static void reportIfMoved(CEBaseWindow* child, const CIntRect& before);

    CEBaseContainer* m_container = nullptr;
};

// Shared by counted reference between windows and their layout.
class CEBaseLayoutInfo : public ReferenceQelOB {
public:
    ~CEBaseLayoutInfo() override = default;

    // Called by CEBaseWindow::setWidth and setHeight.
    virtual void onWidthChanged(int /*width*/) {}
    virtual void onHeightChanged(int /*height*/) {}
};

// Marks a child that no layout places or lays out (the scroll bars of
// scroll boxes and list boxes, placed by their owner).
class CENoLayoutInfo : public CEBaseLayoutInfo {
public:
    ~CENoLayoutInfo() override = default;
};
