/*
 * Computes packed vertex colours for voxel materials. One callback packs a constant colour in its
 * constructor and hands it to every vertex. The other turns the integer position into voxel units,
 * samples two noise fields there, maps one sum to a brightness and the other to a tint, and
 * multiplies both into a single RGBA word with alpha 1.
 */
#include "voxel/mesh/ColourCallbacks.h"

#include "voxel/mesh/PaintPolygon.h"

namespace {

CVector3 voxelPosition(const COstrelPaintVertex& v)
{
    return CVector3(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
}

// Brightness from a noise sum: 0.75 below, 1 above, linear between.
float brightness(float value)
{
    // The ramp covers sums from 0.25 to 0.5: a sum of 0.375 gives d = 0.5 and a brightness of
    // 0.875.
    const float d = 4.0f * value - 1.0f;
    if (d < 0.0f)
        return 0.75f;
    if (d > 1.0f)
        return 1.0f;
    return 0.75f + 0.25f * d;
}

// Tint of green and blue: 1 below, 0.7 above, linear between.
float tint(float value)
{
    // The ramp covers sums from 1/3 to 2/3: a sum of 0.5 gives o = 0.5 and a factor of 0.85.
    const float o = 3.0f * value - 1.0f;
    if (o < 0.0f)
        return 1.0f;
    if (o > 1.0f)
        return 0.7f;
    return 1.0f - 0.3f * o;
}

} // namespace

CFlatColorMaterialCallback::CFlatColorMaterialCallback(COstrelController* owner, const CVector3& color)
    : COstrelMaterialCallback(owner), m_color(color),
      m_packed(colorToRGBA(CVector4(color.x, color.y, color.z, 1.0f)))
{
}

void CFlatColorMaterialCallback::computeVertexColor(const TOstrelVertexContext*, COstrelPaintVertex& vertex)
{
    vertex.colour = m_packed;
}

CMottledMaterialCallback::CMottledMaterialCallback(COstrelController* owner, const CVector3& firstScale)
    : COstrelMaterialCallback(owner), m_firstScale(firstScale)
{
    m_first.reset();
    m_second.reset();
}

void CMottledMaterialCallback::computeVertexColor(const TOstrelVertexContext*, COstrelPaintVertex& vertex)
{
    // The sums lie in [0, 0.875), so the clamped value is the sum itself.
    const CVector3 p = voxelPosition(vertex);
    const float b =
        brightness(m_first.evaluate(CVector3(p.x * m_firstScale.x, p.y * m_firstScale.y, p.z * m_firstScale.z)));
    const float t = tint(m_second.evaluate(CVector3(p.x * 0.03125f, p.y * 0.03125f, p.z * 0.03125f)));
    vertex.colour = colorToRGBA(CVector4(b, t * b, t * b, 1.0f));
}
