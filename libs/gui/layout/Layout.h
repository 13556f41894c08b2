// The abstract bases of layouts: a layout places the children of one
// container, a layout info is the per-window record a layout reads (and the
// window tells when its width or height was set). The concrete layouts
// (border, grid, layer, text) derive from these.
#pragma once

#include "core/QelOB.h"

class CEBaseContainer;

// Owned outright by its container (CEBaseContainer::setLayout).
class CEBaseLayout : public CQelOB {
public:
    ~CEBaseLayout() override = default;

    // Called by CEBaseContainer::setLayout.
    virtual void setContainer(CEBaseContainer* container) { m_container = container; }
    virtual void layoutHorizontal() = 0;
    // True when layoutComplete and layoutVertical place every child, so the
    // container does not lay out its children one by one.
    virtual bool isCompleteLayout() = 0;
    virtual void layoutComplete() = 0;
    virtual void layoutVertical() = 0;

    CEBaseContainer* getContainer() const { return m_container; }

protected:
    CEBaseContainer* m_container = nullptr;
};

// Shared by counted reference between windows and their layout.
class CEBaseLayoutInfo : public ReferenceQelOB {
public:
    ~CEBaseLayoutInfo() override = default;

    virtual void onWidthChanged(int /*width*/) {}
    virtual void onHeightChanged(int /*height*/) {}
};

// Carried by a window that every layout leaves alone (the scroll bars of
// scroll boxes and list boxes, placed by their owner).
class CENoLayoutInfo : public CEBaseLayoutInfo {};
