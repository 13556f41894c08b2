/*
 * Prunes the walk by the active flag and by the room left in the list, then writes each burning
 * voxel as a centre and an edge. Once the list is full, the callbacks select no more children and
 * descend into no more leaves.
 */
#include "voxel/query/FireVoxelArray.h"

#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"

namespace {

constexpr int32_t kActive = 0x0004;

} // namespace

COzeFireVoxelArray::COzeFireVoxelArray(const CIntBox& box, std::vector<CVector4>* output, int capacity,
                                       float voxelSize)
    : COzeFlagTraverse(box), m_output(output), m_capacity(capacity > 0 ? size_t(capacity) : 0),
      m_voxelSize(voxelSize > 0.0f ? voxelSize : 0.25f)
{
    m_name = u"COzeFireVoxelArray";
    m_modifies = false;
}

// A missing list counts as full, which keeps processVoxel from using it. Entries already present
// count too: a list of 10 with capacity 12 takes two more.
bool COzeFireVoxelArray::isFull() const { return !m_output || m_output->size() >= m_capacity; }

void COzeFireVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    // Cleared first, so a full list leaves no child selected.
    info->mask = 0;
    if (!isFull())
        filterChildMask(m_box, info, kActive);
}

void COzeFireVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    info->propertyOps = 0;
    if (!isFull() && node->isSplit())
        filterChildMask(m_box, info, kActive);
}

void COzeFireVoxelArray::visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info) { info->descend = !isFull(); }

int COzeFireVoxelArray::visitFullLeaf(COzeFullNode*, STraverseNodeInfo* info)
{
    info->descend = !isFull();
    return 0;
}

int COzeFireVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& p, const TOstrelData* cell,
                                     STraverseLeafInfo*)
{
    if ((entry->flags & kActive) && cell && cell->getFireValue() != 0 && !isFull()) {
        const float s = m_voxelSize;
        // Half an edge moves the corner to the centre: x = 3 at 0.25 gives 0.875.
        m_output->push_back(CVector4(float(p.x) * s + s * 0.5f, float(p.y) * s + s * 0.5f, float(p.z) * s + s * 0.5f, s));
    }
    return 1;
}
