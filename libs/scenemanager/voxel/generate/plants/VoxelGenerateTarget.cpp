/*
 * Paints one plant element into the voxel container, a call of emit at a time. The brush's shape
 * and the current pass decide whether a call paints at all. Each piece is then reduced to an
 * origin and a radius, which wood joins into tubes and leaves turn into lone cells. The pass,
 * types and leaf settings are read on each call, so the caller sets them before generating.
 */
#include "voxel/generate/plants/VoxelGenerateTarget.h"

#include <cmath>

#include "containers/Array3DYContainer.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/PostElements.h"

CVoxelGenerateTarget::CVoxelGenerateTarget(const SGeneratorWorld& world, Array3DYContainer<TOstrelData>* container)
    : m_world(world), m_container(container)
{
}

CVoxelGenerateTarget::~CVoxelGenerateTarget() = default;

void CVoxelGenerateTarget::emit(const CReferenceList<CALElementInfo>& pieces, const CVector3& primPosition,
                                const CVector3& primRotation, const CVector3& primScal, CBrushInfo* brush,
                                const CQelString& /*material*/)
{
    if (!brush)
        return;
    const bool wood = brush->isShape(u"LSystem: Linked Circle") || brush->isShape(u"LSystem: Linked Circle Closed");
    const bool leaves = brush->isShape(u"Base: Leafs");
    // Wood shapes pass only while m_leafPass is false and leaf shapes only while it is true, so
    // one plant can be emitted twice without painting anything twice.
    if (!(wood && !m_leafPass) && !(leaves && m_leafPass))
        return;
    using generator_math::truncToInt;
    TOstrelData cell;
    cell.setType(uint32_t(m_woodType));
    CVector3 previousOrigin;
    float previousRadius = 0.0f;
    for (int i = 0; i < pieces.getCount(); ++i) {
        const CALElementInfo* info = pieces.get(i);
        if (!info)
            continue;
        CMatrix m = info->matrix;
        m.Translation(primPosition * info->scaledSize.x);
        m.Rotate(primRotation);
        m.Scaling(primScal * info->size.x);
        const CVector3 origin = m.TransformP(CVector3(0.0f, 0.0f, 0.0f));
        const float radius = m.TransformNormal(CVector3(info->scaledSize.x, 0.0f, 0.0f)).length();
        // The first piece only records its origin and radius, so a chain of four pieces gives
        // three tubes and a single piece gives none.
        if (wood && i > 0) {
            paintTube(m_world, m_container.get(), previousOrigin, origin, std::fabs(previousRadius),
                      std::fabs(radius), cell);
        } else if (leaves) {
            cell.setType(uint32_t(m_leafType));
            if (m_leafShape) {
                // The fraction is cut off: a radius of 0.6 gives 4 * 0.6 = 2.4, passed on as 2.
                cell.setTargetPosition(
                    CIVector3(truncToInt(4.0f * radius), 0, truncToInt(2.0f * info->scaledSize.x * brush->bottomRadius)));
                // Stored in five bits each: wraps rather than clamps.
                cell.setTargetPosition2(CIVector3(brush->resX, 1, m_leafVariant));
            }
            const CIVector3 v = worldToVoxel(m_world, origin);
            fillVoxelBox(m_container.get(), v, CIVector3(v.x + 1, v.y + 1, v.z + 1), cell);
        }
        previousOrigin = origin;
        previousRadius = radius;
    }
}
