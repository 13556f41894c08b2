// The text layout: children flow left to right and wrap into rows like
// words. It places after the children have laid themselves out
// (layoutVertical), so their widths and heights are final.
#pragma once

#include <cstdint>

#include "layout/Layout.h"

class CETextLayout : public CEBaseLayout {
public:
    CETextLayout(int32_t xBorder, int32_t yBorder);
    ~CETextLayout() override;

    // Places every child that is not skipped; no change notification. A
    // child starts a new row when the row already holds one and the child
    // would reach past the inner width less xBorder; a child wider than the
    // container stays alone in its row.
    void layoutVertical() override;

    int32_t getXBorder() const { return m_xBorder; }
    int32_t getYBorder() const { return m_yBorder; }

private:
    int32_t m_xBorder;
    int32_t m_yBorder;
};
