/*
 * Stores a pixel material with its uv rectangle and frame grid, both replaced together by set, and
 * turns a frame number into the uv corners of one grid cell.
 */
#include "particles/DeferredMaterial.h"

#include <algorithm>

#include "particles/DeferredPainter.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

DeferredMaterial::DeferredMaterial(PixelMaterial* material, const CVector4& uv, int32_t columns, int32_t rows)
{
    set(material, uv, columns, rows);
}

DeferredMaterial::~DeferredMaterial() = default;

void DeferredMaterial::set(PixelMaterial* material, const CVector4& uv, int32_t columns, int32_t rows)
{
    m_material = material;
    ua = uv.x;
    va = uv.y;
    ub = uv.z;
    vb = uv.w;
    m_columns = std::max<int32_t>(1, columns);
    m_rows = std::max<int32_t>(1, rows);
}

void DeferredMaterial::setFrameTexCoords(DeferredVertex* corners, int32_t frame) const
{
    // Held in 64 bits because the product of two large int32_t grid sizes would overflow.
    const int64_t cols = m_columns, rows = m_rows;
    int64_t f = frame;
    if (f >= cols * rows)
        f = cols * rows - 1;
    // On a grid of 4 columns and 2 rows, frame 5 is column 1 of row 1: u runs from 0.25 to 0.5 and
    // v from 0 to 0.5. Frame 0 takes v from 0.5 to 1, so rows count down from v = 1.
    const float u0 = static_cast<float>(f % cols) / static_cast<float>(cols);
    const float u1 = u0 + 1.0f / static_cast<float>(cols);
    const float e = static_cast<float>(f / cols) / static_cast<float>(rows);
    const float vTop = 1.0f - e - 1.0f / static_cast<float>(rows);
    const float vBottom = 1.0f - e;
    const float u[4] = {u0, u1, u1, u0};
    const float v[4] = {vTop, vTop, vBottom, vBottom};
    for (int i = 0; i < 4; ++i) {
        corners[i].u = u[i];
        corners[i].v = v[i];
        corners[i].w = 0.0f;
    }
}

} // namespace scenemanager
