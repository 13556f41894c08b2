#include "voxel/types/FoliagePaint.h"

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
