// The HDR chain's stages drawn by the system port: each stage is one
// SystemPort::renderToBitmap into its target. Installed once by the game
// before a deferred render mode builds its chain:
//
//   scenemanager::installSystemPortStageRenderer();
#pragma once

#include "engine/HDRChain.h"

namespace scenemanager {

class CSystemPortStageRenderer : public IHDRStageRenderer {
public:
    // False (nothing drawn) when the scene manager is no SystemPort.
    bool renderToBitmap(SceneManager* manager, PixelMaterial* material, CQelBitmap* target, int face,
                        const SStageRect& rectangle, int flags, const CQelString& name) override;
    bool renderToBitmapNearestInside(SceneManager* manager, PixelMaterial* material, CQelBitmap* target, int face,
                                     const SStageRect& rectangle, int flags, const CQelString& name,
                                     const SStageRect& nearest, CQelBitmap* source) override;
    bool renderToCanvas(SceneManager* manager, PixelMaterial* material, int width, int height,
                        const SStageRect& rectangle, const CQelString& name) override;
    // glGetTexImage of the target's 2D texture into a buffer of the size
    // the texture has; false for a bitmap that is no 2D OpenGL texture.
    bool readTexels(CQelBitmap* target, int count, CVector4* out) override;
};

// Makes one process-wide CSystemPortStageRenderer the chain's default renderer.
void installSystemPortStageRenderer();

} // namespace scenemanager
