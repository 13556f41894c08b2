/*
 * Sums water over a box of voxels in one walk. Octree and property nodes both go through
 * selectWater, which either picks children to enter or settles a node of plain water as a whole;
 * the voxels reached go through processVoxel. Both paths add to the same members, which start from
 * the caller's record and return to it in finish, so the record has to outlive the walk.
 */
#include "voxel/query/WaterVoxelArray.h"

#include <algorithm>
#include <cmath>

#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"

namespace {

constexpr uint16_t kWater = 0x1000;
constexpr uint16_t kWaterOrOther = 0x3000;
constexpr uint16_t kActive = 0x0004;

} // namespace

// A voxel size of zero or less becomes 0.25, because selectWater divides by it.
COzeWaterVoxelArray::COzeWaterVoxelArray(const CIntBox& box, const CBox& worldBox, const CVector3& point,
                                         float voxelSize, SVoxelWaterInfo* result)
    : COzeFlagTraverse(box), m_point(point), m_worldBox(worldBox), m_voxelSize(voxelSize > 0.0f ? voxelSize : 0.25f),
      m_result(result)
{
    m_name = u"COzeWaterVoxelArray";
    m_modifies = false;
    // Values already in the record carry over: extra1 of 2 plus 0.5 of water met ends as 2.5. The
    // depth is only ever lowered, so it has to come in high; the 65536 default applies only
    // without a record.
    if (result) {
        m_heightAboveSurface = result->depth;
        m_damping = result->drag;
        m_activeVolume = result->value;
        m_waterVolume = result->extra1;
        m_flowingVolume = result->extra2;
        m_flow = result->flow;
    }
}

CVector3 COzeWaterVoxelArray::flowOfCode(uint32_t code)
{
    constexpr float d = 0.7071f;
    static const CVector3 kFlow[9] = {{1, 0, 0},  {d, 0, d},   {0, 0, 1},  {-d, 0, d}, {-1, 0, 0},
                                      {-d, 0, -d}, {0, 0, -1}, {d, 0, -d}, {0, -1, 0}};
    return code <= 8 ? kFlow[code] : CVector3(0, 0, 0);
}

bool COzeWaterVoxelArray::overlaps(const CBox& r) const
{
    // Boxes that merely share a face do not meet: a query box starting at y = 2 misses water whose
    // top is at 2.
    const CBox& q = m_worldBox;
    return !(q.m_min.x >= r.m_max.x || q.m_min.y >= r.m_max.y || q.m_min.z >= r.m_max.z || r.m_min.x >= q.m_max.x ||
             r.m_min.y >= q.m_max.y || r.m_min.z >= q.m_max.z);
}

void COzeWaterVoxelArray::selectWater(uint16_t flags, bool hasChildren, STraverseNodeInfo* info)
{
    info->mask = 0;
    // Active water is walked down to its voxels as well, since only processVoxel adds to the
    // active volume.
    if ((flags & kWaterOrOther) != kWater || (flags & kActive)) {
        if (hasChildren)
            filterChildMask(m_box, info, kWater | kActive);
        return;
    }
    // Water through and through: not entered.
    const CIntBox& b = *info->box;
    const float s = m_voxelSize;
    const CBox region(float(b.m_min.x) * s, float(b.m_min.y) * s, float(b.m_min.z) * s, float(b.m_max.x) * s,
                      float(b.m_max.y) * s, float(b.m_max.z) * s);
    if (!overlaps(region))
        return;
    m_heightAboveSurface = std::min(m_heightAboveSurface, m_point.y - region.m_max.y);
    // Its voxels that meet the query box: those v with v s < max and
    // (v + 1) s > min on every axis.
    const CBox& q = m_worldBox;
    // With s = 0.25, a node spanning 0 to 8 and a query from 0.3 to 1.1, first is 1 and last is 5,
    // so 4 voxels count, each in full. The floor of 0 keeps two negative counts from multiplying
    // into a positive volume.
    auto count = [s](int lo, int hi, float qmin, float qmax) {
        const int first = std::max(lo, int(std::floor(qmin / s)));
        const int last = std::min(hi, int(std::ceil(qmax / s)));
        return std::max(last - first, 0);
    };
    const float voxels = float(count(b.m_min.x, b.m_max.x, q.m_min.x, q.m_max.x)) *
                         float(count(b.m_min.y, b.m_max.y, q.m_min.y, q.m_max.y)) *
                         float(count(b.m_min.z, b.m_max.z, q.m_min.z, q.m_max.z));
    m_waterVolume += voxels * s * s * s;
}

void COzeWaterVoxelArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    selectWater(node->m_summary.m_updateFlags0, true, info);
}

void COzeWaterVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->propertyOps = 0;
    selectWater(node->m_record.m_updateFlags0, node->isSplit(), info);
}

int COzeWaterVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& p, const TOstrelData* cell,
                                      STraverseLeafInfo*)
{
    const float s = m_voxelSize;
    const float volume = s * s * s;
    // Counted ahead of the water tests, so an active voxel without water adds its volume too.
    if (entry->flags & kActive)
        m_activeVolume += volume;
    // A missing cell gives amount 0 and returns below, before cell is dereferenced.
    const uint32_t amount = cell ? cell->getWaterAmount() : 0;
    if (!(entry->flags & kWater) || amount == 0)
        return 1;
    const float bottom = float(p.y) * s;
    // Fifteenths of the voxel height: y = 4, s = 0.25 and amount 6 put the bottom at 1.0 and the
    // surface at 1.1. A query box starting at 1.15 therefore misses this water.
    const float surface = bottom + s * (float(amount) / 15.0f);
    const CBox region(float(p.x) * s, bottom, float(p.z) * s, float(p.x) * s + s, surface, float(p.z) * s + s);
    if (!overlaps(region))
        return 1;
    if (cell->getWaterType() == 1) {
        m_flow = m_flow + flowOfCode(cell->getWaterOutputDir());
        m_flowingVolume += volume;
    }
    m_waterVolume += volume;
    m_heightAboveSurface = std::min(m_heightAboveSurface, m_point.y - surface);
    return 1;
}

void COzeWaterVoxelArray::finish()
{
    if (m_result) {
        m_result->depth = m_heightAboveSurface;
        m_result->drag = m_damping;
        m_result->value = m_activeVolume;
        m_result->extra1 = m_waterVolume;
        m_result->extra2 = m_flowingVolume;
        m_result->flow = m_flow;
    }
    COzeOctreeTraverse::finish();
}
