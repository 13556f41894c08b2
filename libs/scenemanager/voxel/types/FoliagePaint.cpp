/*
 * Turns foliage positions in voxels into checked polygons for the painter. A polygon starts from
 * foliagePolygon, gets its corners through setPaintPosition, and leaves through emitPolygon or
 * emitRaw. A coordinate that cannot be converted becomes kBadCoordinate, and the emission step
 * then refuses the whole polygon, so callers need no check of their own. The card helpers work as
 * a pair on one texture rectangle: the corners and the texture coordinates must move together.
 */
#include "voxel/types/FoliagePaint.h"

#include <algorithm>
#include <cmath>

#include "containers/OstrelData.h"
#include "math/Noise.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

bool placed(const COstrelPaintPolygon& polygon)
{
    const int n = polygon.count < 4 ? polygon.count : 4;
    for (int i = 0; i < n; ++i) {
        const COstrelPaintVertex& v = polygon.vertex[i];
        if (v.x == kBadCoordinate || v.y == kBadCoordinate || v.z == kBadCoordinate)
            return false;
    }
    return true;
}

} // namespace

bool TFoliagePaint::emitRaw(COstrelPaintPolygon& polygon)
{
    // An unplaced polygon is refused before the cap is looked at, so it neither uses up the count
    // nor sets cellCapped.
    if (!painter || !placed(polygon))
        return false;
    if (emittedPolygons >= kMaxCellPolygons) {
        cellCapped = true;
        return false;
    }
    ++emittedPolygons;
    painter->paintPolygon(polygon);
    return true;
}

bool TFoliagePaint::emitPolygon(COstrelPaintPolygon& polygon, Shade shade)
{
    // Tested here as well as in emitRaw, because the normal and the shading would otherwise be
    // computed from the kBadCoordinate marker.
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
    // The sums are done unsigned, where overflow wraps; signed overflow would be undefined at the
    // ends of the coordinate range.
    const CIVector3 p = context.position ? *context.position : CIVector3(0, 0, 0);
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
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // Within the limit the product is at most 2^30 and fits int32_t: 1.5 voxels give 1536.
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
    // The cell's own type decides when a controller and a cell are both there; otherwise the
    // context's record does.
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
    rect.trimS0 = sub.trim[0];
    rect.trimT0 = sub.trim[1];
    rect.trimS1 = sub.trim[2];
    rect.trimT1 = sub.trim[3];
    std::copy(sub.card, sub.card + 8, rect.card);
    return rect;
}

void setCardTexture(COstrelPaintPolygon& polygon, const COstrelTextureRect& rect)
{
    for (int q = 0; q < 4; ++q)
        polygon.setTextureRect(q, rect, rect.card[2 * q], rect.card[2 * q + 1]);
}

void trimCardCorners(const COstrelTextureRect& rect, CVector3 corners[4])
{
    // Taken before the loop, which overwrites the corners they come from. With card point (0.25,
    // 0), corner 0 moves a quarter of the way towards corner 1.
    const CVector3 origin = corners[0], alongS = corners[1] - corners[0], alongT = corners[3] - corners[0];
    for (int q = 0; q < 4; ++q)
        corners[q] = origin + alongS * rect.card[2 * q] + alongT * rect.card[2 * q + 1];
}

bool outsideTrim(const COstrelTextureRect& rect, float s0, float t0, float s1, float t1)
{
    if (s1 <= rect.trimS0 || s0 >= rect.trimS1 || t1 <= rect.trimT0 || t0 >= rect.trimT1)
        return true;
    // The card is convex and counterclockwise: a piece wholly to the right
    // of one of its sides lies outside.
    const float box[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    // The cross product is negative to the right of a side. For the side (0, 0) to (1, 1), the
    // point (0.8, 0.2) gives 0.2 - 0.8 = -0.6; zero, a touch, counts as outside.
    for (int q = 0; q < 4; ++q) {
        const float* a = rect.card + 2 * q;
        const float* b = rect.card + 2 * ((q + 1) % 4);
        bool allRight = true;
        for (const auto& p : box)
            allRight = allRight && (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) <= 0.0f;
        if (allRight)
            return true;
    }
    return false;
}
