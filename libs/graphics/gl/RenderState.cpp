/*
 * Builds a default record, carries the surviving values into it and assigns it back whole.
 */
#include "gl/RenderState.h"

#include <algorithm>

void SCanvasRenderState::reset()
{
    SCanvasState fresh;
    fresh.stencilMode = stencilMode;
    std::copy(modelViewMatrix, modelViewMatrix + 16, fresh.modelViewMatrix);
    std::copy(projectionMatrix, projectionMatrix + 16, fresh.projectionMatrix);
    for (int i = 0; i < kStages; ++i)
        std::copy(textureStages[i].textureMatrix, textureStages[i].textureMatrix + 16,
                  fresh.textureStages[i].textureMatrix);
    for (SCanvasLight& light : fresh.lights) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::copy(black, black + 4, light.ambient);
        std::copy(white, white + 4, light.diffuse);
    }
    // Everything not copied into fresh above is overwritten here, so a value that must survive a
    // reset has to be copied before this line.
    static_cast<SCanvasState&>(*this) = fresh;
}
