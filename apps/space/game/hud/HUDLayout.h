// How the client arranges the widgets of a HUD tree: a container holds a
// layout that places its children's widgets, and each element may hold a
// layout info that tells its parent's layout where the element goes. Both
// are plain counted records that the bridges read; the server side only
// builds and keeps them.
#pragma once

#include <cstdint>

#include "core/QelOB.h"

namespace QelGame {

// ---- layouts of a container's children

class HUDLayout : public ReferenceADR {};

// Children on the edges and in the centre; four values, all 0 as made.
class HUDBorderLayout : public HUDLayout {
public:
    int32_t values[4] = {0, 0, 0, 0};
};

// Children laid over one another on one area.
class HUDLayerLayout : public HUDLayout {};

// Children in rows of the given number of columns.
class HUDGridLayout : public HUDLayout {
public:
    HUDGridLayout(int32_t columns, float xBorder, float yBorder)
        : columns(columns), xBorder(xBorder), yBorder(yBorder)
    {
    }
    int32_t columns;
    float xBorder;
    float yBorder;
};

// Children flowing like words of a text.
class HUDTextLayout : public HUDLayout {
public:
    HUDTextLayout(float xBorder, float yBorder) : xBorder(xBorder), yBorder(yBorder) {}
    float xBorder;
    float yBorder;
};

// ---- an element's place in its parent's layout

class HUDLayoutInfo : public ReferenceADR {};

class HUDNoLayoutInfo : public HUDLayoutInfo {};

class HUDLayerLayoutInfo : public HUDLayoutInfo {
public:
    explicit HUDLayerLayoutInfo(float border) : border(border) {}
    float border;
};

// Position 0 left edge, 1 right edge, 2 top edge, 3 bottom edge, 4 the
// remaining centre, 5 a box of the size centred in the remaining area and
// moved by the shift.
class HUDBorderLayoutInfo : public HUDLayoutInfo {
public:
    HUDBorderLayoutInfo(int32_t position, float shiftX, float shiftY, float sizeX, float sizeY)
        : position(position), shift{shiftX, shiftY}, size{sizeX, sizeY}
    {
    }
    int32_t position;
    float shift[2];
    float size[2];
};

} // namespace QelGame
