// The layer layout: every child fills the container's inner area, inset by
// the border of its CELayerLayoutInfo (0 without one). It places before the
// children lay themselves out (layoutHorizontal).
#pragma once

#include <cstdint>

#include "layout/Layout.h"

class CELayerLayout : public CEBaseLayout {
public:
    CELayerLayout();
    ~CELayerLayout() override;

    // Places every child that is not skipped; a child whose rectangle
    // changed hears of it (fireChanged).
    void layoutHorizontal() override;
};

// The inset of one child of a layer layout.
class CELayerLayoutInfo : public CEBaseLayoutInfo {
public:
    explicit CELayerLayoutInfo(int32_t border);
    ~CELayerLayoutInfo() override;

    int32_t getBorder() const { return m_border; }

private:
    int32_t m_border;
};
