/*
 * Shades, checks and counts foliage polygons on their way to the painter, and converts voxel
 * positions to its integer units. setPaintPosition stores kBadCoordinate for a coordinate it
 * cannot represent, and emitPolygon and emitRaw later drop the whole polygon for it. emitPolygon
 * adds the face normal and the shade and ends in emitRaw, which counts against the cap and calls
 * the painter. The shading reads its origin, direction, scale and limits from the context, so
 * these must be set before the first shaded emit.
 */
#include "voxel/types/PaintContext.h"

#include <cmath>

#include "containers/OstrelData.h"
#include "math/Noise.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

// t held in 0..1; NaN counts as 0.
float unitClamp(float t)
{
    // Both comparisons fail for NaN, which is why it ends at 0; a leading t < 0 test would let it
    // through.
    return t > 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
}

void writeShade(COstrelPaintVertex& v, float low, float high, float t)
{
    const float shade = unitClamp(1.0f - (low + (high - low) * t));
    // With low 0, high 0.5 and t 0.5 the shade is 0.75, and 191.25 is stored as 191.
    const uint32_t b = uint32_t(int(shade * 255.0f)) & 0xFFu;
    // The old byte is replaced, not multiplied, so a vertex slot can be shaded again for the next
    // polygon without darkening further.
    v.colour = (v.colour & 0xFF00FFFFu) | (b << 16);
}

CVector3 voxelsOf(const COstrelPaintVertex& v)
{
    return CVector3(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
}

bool placed(const COstrelPaintPolygon& polygon)
{
    // Slots past count may still hold a previous polygon's position, so they do not decide.
    const int n = polygon.count < 4 ? polygon.count : 4;
    for (int i = 0; i < n; ++i) {
        const COstrelPaintVertex& v = polygon.vertex[i];
        if (v.x == kBadCoordinate || v.y == kBadCoordinate || v.z == kBadCoordinate)
            return false;
    }
    return true;
}

} // namespace

void TOstrelPaintContext::shadePolygon(COstrelPaintPolygon& polygon) const
{
    for (COstrelPaintVertex& v : polygon.vertex) {
        const CVector3 d = voxelsOf(v) - shadeOrigin;
        writeShade(v, shadeLow, shadeHigh, unitClamp(shadeDirection.dotProduct(d)));
    }
}

void TOstrelPaintContext::shadePolygonByDistance(COstrelPaintPolygon& polygon) const
{
    for (COstrelPaintVertex& v : polygon.vertex) {
        const float distance = (voxelsOf(v) - shadeOrigin).length();
        const float t = partScale > 0.0f ? distance / partScale : (distance > 0.0f ? 1.0f : 0.0f);
        writeShade(v, shadeLow, shadeHigh, unitClamp(t));
    }
}

bool TOstrelPaintContext::emitRaw(COstrelPaintPolygon& polygon)
{
    if (!painter || !placed(polygon))
        return false;
    // Tested after the placement, so a polygon that cannot be placed uses up none of the 4096.
    if (emittedPolygons >= kMaxCellPolygons) {
        cellCapped = true;
        return false;
    }
    ++emittedPolygons;
    painter->paintPolygon(polygon);
    return true;
}

bool TOstrelPaintContext::emitPolygon(COstrelPaintPolygon& polygon, Shade shade)
{
    // Checked before the normal is computed, so that no normal is taken from kBadCoordinate.
    // emitRaw checks again because meshes call it directly.
    if (!painter || !placed(polygon))
        return false;
    polygon.calcPolygonNormal();
    if (shade == Shade::height)
        shadePolygon(polygon);
    else if (shade == Shade::distance)
        shadePolygonByDistance(polygon);
    return emitRaw(polygon);
}

float paintCellNoise(const TOstrelPaintContext& context, int dx, int dy, int dz)
{
    const CIVector3 p = context.position ? *context.position : CIVector3(0, 0, 0);
    // Added as unsigned because signed overflow at the edge of the int32 range is undefined.
    return noise3D(CIVector3(int32_t(uint32_t(p.x) + uint32_t(dx)), int32_t(uint32_t(p.y) + uint32_t(dy)),
                             int32_t(uint32_t(p.z) + uint32_t(dz))));
}

COstrelPaintPolygon foliagePolygon(int32_t material, uint32_t colour)
{
    COstrelPaintPolygon polygon;
    polygon.count = 4;
    polygon.material = material;
    polygon.heat = 0.0f;
    polygon.collide = 0;
    polygon.diagonal02 = 1;
    polygon.uniqueVertices = 0;
    polygon.flatNormals = 0;
    polygon.backMirrored = 1;
    for (COstrelPaintVertex& v : polygon.vertex)
        v.colour = colour;
    return polygon;
}

int32_t toPaintUnits(float voxels)
{
    constexpr double kLimit = 1048576.0; // 2^20 voxels
    const double v = double(voxels);
    // The negated test also catches NaN. At the limit 2^20 * 1024 is 2^30, which still fits
    // int32_t; 0.5 voxels become 512.
    if (!(v >= -kLimit && v <= kLimit))
        return kBadCoordinate;
    return int32_t(std::nearbyint(v * 1024.0));
}

void setPaintPosition(COstrelPaintPolygon& polygon, int i, const CVector3& voxels)
{
    COstrelPaintVertex& v = polygon.vertex[i];
    v.x = toPaintUnits(voxels.x);
    v.y = toPaintUnits(voxels.y);
    v.z = toPaintUnits(voxels.z);
}

int maxPaintLodOf(const TOstrelPaintContext& context, COstrelController* owner)
{
    COstrelController* controller = owner ? owner : context.controller;
    if (controller && context.cell)
        return controller->getBlockInfo(int32_t(context.cell->getType()))->maxPaintLod;
    return context.blockInfo ? context.blockInfo->maxPaintLod : 5;
}

COstrelTextureRect materialTextureRect(COstrelController* controller, int32_t material)
{
    COstrelTextureRect rect;
    if (!controller)
        return rect;
    COstrelMaterialInfo* info = controller->getMaterialInfo(material);
    if (!info)
        return rect;
    const SOstrelSubLayer& sub = info->getLayerSet(0).sub[0];
    rect.u0 = sub.corner0.x;
    rect.v0 = sub.corner0.y;
    rect.u1 = sub.corner1.x;
    rect.v1 = sub.corner1.y;
    rect.layer = int32_t(sub.corner0.z);
    return rect;
}
