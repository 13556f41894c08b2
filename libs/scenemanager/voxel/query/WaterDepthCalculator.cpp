/*
 * Answers water queries from the voxel data of a root node. Depth and volume requests both become
 * a box query whose result is copied into the caller's record, while the underwater test reads a
 * single cell.
 */
#include "voxel/query/WaterDepthCalculator.h"

#include "core/QelOB.h"
#include "core/Report.h"
#include "voxel/storage/RootNode.h"

// The record is written only when water is found, so callers must preset it to tell a miss from a
// hit.
void CQelOzeWaterDepthCalculator::query(const CBox& box, const CVector3& point, SQelPHWaterInfo* out)
{
    QEL_ASSERT(isMainThread(), u"a voxel water query outside the main thread");
    if (!m_root)
        return;
    SVoxelWaterInfo info;
    if (!m_root->queryWater(box, point, &info, nullptr) || !out)
        return;
    out->depth = info.depth;
    out->drag = info.drag;
    out->value = info.value;
    out->further[0] = info.extra1;
    out->further[1] = info.extra2;
    out->further[2] = info.flow.x;
    out->further[3] = info.flow.y;
    out->further[4] = info.flow.z;
}

void CQelOzeWaterDepthCalculator::getWaterDepth(const CVector3& point, float halfHeight, SQelPHWaterInfo* out)
{
    // Gives a cube around the point: y = 10 with a half height of 1.5 spans 8.5 to 11.5.
    const CVector3 h(halfHeight, halfHeight, halfHeight);
    query(CBox(point - h, point + h), point, out);
}

void CQelOzeWaterDepthCalculator::getWaterVolume(const CVector3& point, const CBox& box, SQelPHWaterInfo* out)
{
    query(box, point, out);
}

bool CQelOzeWaterDepthCalculator::isUnderWater(const CVector3& point)
{
    QEL_ASSERT(isMainThread(), u"a voxel water query outside the main thread");
    if (!m_root)
        return false;
    const CIVector3 v = m_root->positionToVoxel(point);
    if (v.y < 0 || v.y >= m_root->getSegmentEdgeY())
        return false;
    if (!m_root->getBigSegment(m_root->voxelToBigSegment(v)))
        return false;
    const TOstrelData cell = m_root->getVoxel(v);
    // Water in a cell of any type but 0 doesn't count.
    return cell.getType() == 0 && cell.getWaterAmount() != 0;
}

// Created on first use; the root keeps the reference and callers borrow the pointer.
CQelOzeWaterDepthCalculator* COzeRootNode::getWaterDepthCalculator()
{
    if (!m_waterCalculator)
        m_waterCalculator = qel_refptr<CQelOzeWaterDepthCalculator>(new CQelOzeWaterDepthCalculator(this));
    return m_waterCalculator.get();
}
