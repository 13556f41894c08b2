// The unit cube that occlusion queries draw, scaled and moved to the box
// they ask about: the voxel tree's query facility and the system port's
// occlusion culling share it.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "vertex/VertexDescription.h"

class CQelCanvas;

namespace scenemanager {

// The unit cube the occlusion queries draw: eight corners, six quads.
struct OcclusionCube {
    qel_refptr<CQelVertexBuffer> vertices;
    qel_refptr<CQelIndexBuffer> indices;
    qel_refptr<CQelVertexDescription> description;
    // Made on the canvas (nothing without one).
    void create(CQelCanvas* canvas);
    // Binds the cube's buffers on the canvas.
    void bind(CQelCanvas* canvas) const;
    // The box as the cube scaled and moved, inside the query (begun and
    // ended here; none for an id of 0 or less), with the buffers bound.
    static void drawBox(CQelCanvas* canvas, const CBox& box, int32_t query);
};

} // namespace scenemanager
