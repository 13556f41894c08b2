#include "port/HDRStageRenderer.h"

#include "port/SystemPort.h"

namespace scenemanager {

bool CSystemPortStageRenderer::renderToBitmap(SceneManager* manager, PixelMaterial* material, CQelBitmap* target,
                                              int face, const SStageRect& rectangle, int flags,
                                              const CQelString& name)
{
    auto* port = dynamic_cast<SystemPort*>(manager);
    if (!port)
        return false;
    const int r[4] = {rectangle.x0, rectangle.y0, rectangle.x1, rectangle.y1};
    return SystemPort::renderToBitmap(port, material, target, face, r, flags, name);
}

bool CSystemPortStageRenderer::renderToBitmapNearestInside(SceneManager* manager, PixelMaterial* material,
                                                           CQelBitmap* target, int face, const SStageRect& rectangle,
                                                           int flags, const CQelString& name,
                                                           const SStageRect& nearest, CQelBitmap* source)
{
    auto* port = dynamic_cast<SystemPort*>(manager);
    if (!port)
        return false;
    const int r[4] = {rectangle.x0, rectangle.y0, rectangle.x1, rectangle.y1};
    const int n[4] = {nearest.x0, nearest.y0, nearest.x1, nearest.y1};
    return SystemPort::renderToBitmap(port, material, target, face, r, flags, name, n, source);
}

bool CSystemPortStageRenderer::renderToCanvas(SceneManager* manager, PixelMaterial* material, int width, int height,
                                              const SStageRect& rectangle, const CQelString& name)
{
    auto* port = dynamic_cast<SystemPort*>(manager);
    if (!port)
        return false;
    const int r[4] = {rectangle.x0, rectangle.y0, rectangle.x1, rectangle.y1};
    return SystemPort::renderToCanvas(port, material, width, height, r, name);
}

void installSystemPortStageRenderer()
{
    static CSystemPortStageRenderer renderer;
    installHDRStageRenderer(&renderer);
}

} // namespace scenemanager
