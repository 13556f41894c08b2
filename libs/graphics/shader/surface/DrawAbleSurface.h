// CBaseDrawAbleSurface: a texture that the renderer draws the scene into from
// a view of its own (a light's shadow map, an environment map). This header
// holds what lights need of every surface: the dirty state and invalidate.
// The render-to-texture surfaces derive from it.
#pragma once

#include "core/QelOB.h"

class CBaseDrawAbleSurface : public ReferenceQelOB {
public:
    // Cube-map containers are disabled: only their faces are drawn.
    virtual bool isEnabled() { return true; }
    // When enabled: marks the surface dirty and the whole map for redrawing.
    virtual void invalidate()
    {
        if (!isEnabled())
            return;
        dirty = 1;
        dirtyRect[0] = -1.0f;
        dirtyRect[1] = -1.0f;
        dirtyRect[2] = 1.0f;
        dirtyRect[3] = 1.0f;
    }
    bool isDirty() const { return dirty != 0; }

    // The part to redraw in normalised device coordinates (x0, y0, x1, y1).
    float dirtyRect[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    uint8_t dirty = 0;
};
