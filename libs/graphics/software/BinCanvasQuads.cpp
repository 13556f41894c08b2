// Quads drawn through the 3D pipeline in a pixel-exact view: a sprite with
// the caller's program, and a bitmap on a parallelogram through the
// fixed-function program ending with the drawing filter.
#include <cstring>

#include "software/BinCanvas.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kQuadDepth = -1.5f;
// Corners of the quad: bottom right, top right, top left, bottom left.
constexpr int kCornerOrder[4] = {3, 1, 0, 2};

} // namespace

void CBinCanvas::beginPixelExactView()
{
    m_pixelDrawer.depthMode = 0;
    // x 0..width and y 0..height (downwards) onto the surface, z -1.5 halfway
    // between near 1 and far 2.
    const float w = static_cast<float>(m_surfaceWidth > 0 ? m_surfaceWidth : 1);
    const float h = static_cast<float>(m_surfaceHeight > 0 ? m_surfaceHeight : 1);
    const float n = 1.0f, f = 2.0f;
    const float ortho[16] = {2.0f / w, 0, 0, -1.0f, 0, -2.0f / h, 0, 1.0f, 0, 0, -2.0f / (f - n), -(f + n) / (f - n),
                             0, 0, 0, 1};
    m_renderer->setViewport(0.0f, 0.0f, w, h);
    m_renderer->setProjectionMatrix(ortho);
    m_renderer->setModelViewMatrix(kIdentity);
    m_vertexDrawer.setMatrix(0, kIdentity);
}

void CBinCanvas::endPixelExactView()
{
    // The next 3D draw sees the canvas's own depth test, viewport and matrices.
    m_pixelDrawer.depthMode = drawerDepthMode(m_state.depthMode);
    applyViewport();
    m_renderer->setProjectionMatrix(m_state.projectionMatrix);
    m_renderer->setModelViewMatrix(m_state.modelViewMatrix);
    m_vertexDrawer.setMatrix(0, m_state.modelViewMatrix);
}

void CBinCanvas::drawSprite(const CIntRect& rect, const CValueRect& texCoords, CShaderProgram* program)
{
    if (rect.m_max.x == rect.m_min.x || rect.m_max.y == rect.m_min.y)
        return;
    setProgram(program);
    beginPixelExactView();
    const float x[4] = {static_cast<float>(rect.m_max.x), static_cast<float>(rect.m_max.x),
                        static_cast<float>(rect.m_min.x), static_cast<float>(rect.m_min.x)};
    const float y[4] = {static_cast<float>(rect.m_max.y), static_cast<float>(rect.m_min.y),
                        static_cast<float>(rect.m_min.y), static_cast<float>(rect.m_max.y)};
    float vertices[4][9];
    for (int i = 0; i < 4; ++i) {
        const CVector4& t = texCoords.m_value[kCornerOrder[i]];
        const float v[9] = {x[i], y[i], kQuadDepth, t.x, t.y, t.z, 1.0f, 1.0f, 1.0f};
        std::memcpy(vertices[i], v, sizeof v);
    }
    setVertexArray(0, 0, 3, 36, &vertices[0][0], true);
    setVertexArray(5, 0, 3, 36, &vertices[0][3], true);
    setVertexArray(2, 0, 3, 36, &vertices[0][6], true);
    drawArrays(4, 0, 4);
    resetVertexArrays();
    setProgram(nullptr);
    endPixelExactView();
}

void CBinCanvas::DrawRotate(const CVector2& position, const CVector2& axisU, const CVector2& axisV,
                            const CValueRect& texCoords, CQelBitmap* bitmap, const DrawInfo& info)
{
    setProgram(nullptr);
    beginPixelExactView();
    m_pixelDrawer.drawInfo = info;
    bindTexture(0, bitmap);
    setFilterAlpha(true);
    const CVector2 corner[4] = {position + axisU + axisV, position + axisU, position, position + axisV};
    float vertices[4][10];
    for (int i = 0; i < 4; ++i) {
        const CVector4& t = texCoords.m_value[kCornerOrder[i]];
        const float v[10] = {corner[i].x, corner[i].y, kQuadDepth, t.x, t.y, t.z,
                             info.color.x, info.color.y, info.color.z, info.alpha};
        std::memcpy(vertices[i], v, sizeof v);
    }
    setVertexArray(0, 0, 3, 40, &vertices[0][0], true);
    setVertexArray(5, 0, 3, 40, &vertices[0][3], true);
    setVertexArray(2, 0, 4, 40, &vertices[0][6], true);
    drawArrays(4, 0, 4);
    resetVertexArrays();
    bindTexture(0, nullptr);
    setFilterAlpha(false);
    setProgram(nullptr);
    endPixelExactView();
}
