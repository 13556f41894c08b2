// The border layout: children docked to the top, bottom, left and right
// edges, children filling the middle that the strips leave, and boxes
// centred in it. It is a complete layout: layoutComplete places each child
// that carries a CEBorderLayoutInfo with a position code 0-5, lays it out,
// sets its client rectangle (origin 0, 0) and switches its relative
// placement off, so a later relative re-placement leaves it where the layout
// put it. Every other child is left alone and is not laid out by the pass.
//
// Two sets of running edges are kept: the placement edges, from the inner
// size of the container, place the children; the client edges, from the
// container's client area (its inner rectangle at the reference size), give
// the client rectangles of middle children. Three passes over the children:
// top and bottom strips (codes 0, 1), then left and right strips (2, 3) in
// the middle band, then the middle (4) and centred boxes (5).
#pragma once

#include <cstdint>

#include "layout/Layout.h"
#include "math/Vector.h"

class CEBorderLayout : public CEBaseLayout {
public:
    // The third argument is the right border, the fourth the bottom border.
    CEBorderLayout(int32_t leftBorder, int32_t topBorder, int32_t rightBorder, int32_t bottomBorder);
    ~CEBorderLayout() override;

    bool isCompleteLayout() override;
    void layoutComplete() override;

    int32_t getLeftBorder() const { return m_leftBorder; }
    int32_t getTopBorder() const { return m_topBorder; }
    int32_t getBottomBorder() const { return m_bottomBorder; }
    int32_t getRightBorder() const { return m_rightBorder; }

private:
    int32_t m_leftBorder;
    int32_t m_topBorder;
    int32_t m_bottomBorder;
    int32_t m_rightBorder;
};

// Where a child of a border layout goes.
enum EBorderPosition : int32_t {
    BorderTop = 0,    // full window width, stacked downwards from the top border
    BorderBottom = 1, // full window width, stacked upwards from the bottom border
    BorderLeft = 2,   // middle band height, stacked rightwards from the left border
    BorderRight = 3,  // middle band height, stacked leftwards from the right border
    BorderMiddle = 4, // the middle rectangle the strips leave
    BorderCenter = 5, // a box of the info's size centred in the middle
};

// The position code (any other value leaves the child alone), a shift added
// to the computed position and, for centred boxes, the size (pixels).
class CEBorderLayoutInfo : public CEBaseLayoutInfo {
public:
    CEBorderLayoutInfo(int32_t position, const CVector2& shift, const CVector2& size);
    ~CEBorderLayoutInfo() override;

    int32_t getPosition() const { return m_position; }
    CVector2 getShift() const { return m_shift; }
    CVector2 getSize() const { return m_size; }

private:
    int32_t m_position;
    CVector2 m_shift;
    CVector2 m_size;
};
