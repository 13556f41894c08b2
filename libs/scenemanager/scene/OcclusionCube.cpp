/*
 * Draws boxes for occlusion queries from one shared unit cube. create fills the buffers, bind
 * makes them current, and drawBox, being static, relies on that binding, so one bind can serve
 * many boxes.
 */
#include "scene/OcclusionCube.h"

#include "canvas/Canvas.h"
#include "engine/VertexCollection.h"

namespace scenemanager {

void OcclusionCube::create(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    // Four indices make a face: 2, 1, 0, 3 are the corners with z = 0.
    static const uint16_t kIndices[24] = {2, 1, 0, 3, 6, 7, 4, 5, 6, 5, 1, 2, 7, 3, 0, 4, 7, 6, 2, 3, 5, 4, 0, 1};
    static const float kCorners[24] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1};
    indices = canvas->createIndexBuffer(static_cast<int>(sizeof(kIndices)), kIndices, 0, 0);
    vertices = canvas->createVertexBuffer(static_cast<int>(sizeof(kCorners)), kCorners, 0, 0);
    description = canvas->createVertexDescription(12, 1);
    if (description) {
        description->push(0, 3, 0);
        description->finish();
    }
}

void OcclusionCube::bind(CQelCanvas* canvas) const
{
    canvas->setVertexBuffer(vertices.get());
    canvas->setVertexDescription(description.get());
    canvas->setIndexBuffer(indices.get());
}

void OcclusionCube::drawBox(CQelCanvas* canvas, const CBox& box, int32_t query)
{
    canvas->pushMatrix();
    // Translating before scaling keeps the offset unscaled: for an extent from 2 to 5, corner 0
    // lands on 2 and corner 1 on 2 + 3 = 5.
    canvas->translate(box.m_min);
    canvas->scale(box.m_max - box.m_min);
    if (query > 0)
        canvas->beginQuery(query);
    canvas->drawElementsFromBuffer(4, 0, 24, kIndexType16);
    if (query > 0)
        canvas->endQuery();
    canvas->popMatrix();
}

} // namespace scenemanager
