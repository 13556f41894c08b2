/*
 * Passes each HDR stage on to SystemPort's static drawing functions and reads texels back from
 * OpenGL. The drawing methods share one shape: cast the scene manager, answer false if it is
 * another kind, unpack the rectangles into plain arrays and hand over. The readback calls GL
 * directly. The renderer has no fields, so one shared object is enough.
 */
#include "port/HDRStageRenderer.h"

#include <vector>

#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"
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

bool CSystemPortStageRenderer::readTexels(CQelBitmap* target, int count, CVector4* out)
{
    auto* bitmap = dynamic_cast<CGLBitmap*>(target);
    if (!bitmap || count <= 0 || !out || bitmap->getTextureTarget() != GL_TEXTURE_2D)
        return false;
    // The bind below replaces the active unit's texture, so the old name is kept and put back on
    // both ways out; otherwise later drawing could sample the wrong texture.
    GLint was = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &was);
    if (bitmap->bindAndGetName() == 0) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(was));
        return false;
    }
    // glGetTexImage writes the whole level as the texture has it, whatever
    // size the bitmap was asked for: the buffer is sized from the texture.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // The texels wanted are the first count of row 0, so one row must hold them: count 5 on a 4 x
    // 4 texture fails, and out stays untouched.
    const bool fits = width >= count && height >= 1;
    if (fits) {
        // Four floats a texel make each row a multiple of 16 bytes, so alignment 4 adds no
        // padding. Texel 2 is data[8] to data[11].
        std::vector<float> data(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, data.data());
        for (int i = 0; i < count; ++i)
            out[i] = CVector4(data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(was));
    return fits;
}

void installSystemPortStageRenderer()
{
    // Built on the first call and kept until the process ends, so the installed pointer stays
    // valid.
    static CSystemPortStageRenderer renderer;
    installHDRStageRenderer(&renderer);
}

} // namespace scenemanager
