/*
 * Walks the octree over a voxel box and sends the painted triangles that touch the query box to a
 * receiver. A node 64 voxels wide makes its render block and that block's painter current, and the
 * end callbacks drop them again. In between, each visited property node is checked for a recorded
 * mesh, whose ranges index into the painter's pools. The ranges are therefore readable only while
 * a block is current.
 */
#include "voxel/mesh/TriangleReader.h"

#include <algorithm>

#include "shape/TriangleSource.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/storage/RootNode.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

// Summary bits of the meshes each reader reads: smooth and face voxels, or
// water.
constexpr int32_t kSolidMeshBits = 0x60;
constexpr int32_t kWaterMeshBits = 0x80;

// Tests bounding boxes only, so a triangle that passes can still miss the box. The comparisons are
// strict: with q from 4 to 6 along x, a flat triangle at x = 5 overlaps, one at x = 6 only touches
// and is rejected.
bool overlaps(const CBox& q, const CVector3& lo, const CVector3& hi)
{
    return !(q.m_min.x >= hi.x || q.m_min.y >= hi.y || q.m_min.z >= hi.z || lo.x >= q.m_max.x ||
             lo.y >= q.m_max.y || lo.z >= q.m_max.z);
}

} // namespace

template <bool Water>
COzeTriangleVoxelArray<Water>::COzeTriangleVoxelArray(COzeRootNode* root, COstrelController* controller,
                                                      CVoxelRenderBlocks* terrain, const CIntBox& box,
                                                      const CBox& queryBox, const CVector3& blockOffset,
                                                      CTriSender* receiver)
    : m_box(box), m_root(root), m_controller(controller), m_blockOffset(blockOffset), m_queryBox(queryBox),
      m_terrain(terrain), m_receiver(receiver)
{
    m_name = u"COzeTriangleVoxelArray";
    m_modifies = false;
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::enterBlock(const CIntBox& node)
{
    // Inner nodes and property nodes both come through here, so a block that is already current is
    // kept and not looked up again.
    if (m_block || node.width() != kBlockEdge || !m_terrain)
        return;
    // The block's height follows the world's and can differ from its width: a segment edge of 2048
    // gives 128, while x and z stay at 64.
    const int blockHeight = m_root ? m_root->getSegmentEdge().y / 16 : kBlockEdge;
    const CIVector3 key = renderBlockKey(node.m_min, blockHeight);
    m_block = m_terrain->getBlockData(key);
    m_painter = m_block ? m_block->meshPainter(Water) : nullptr;
    m_blockCode = renderBlockCode(key);
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::leaveBlock(const CIntBox& node)
{
    // The end of a smaller node keeps the block, because its siblings still read from the same
    // painter.
    if (node.width() == kBlockEdge) {
        m_block = nullptr;
        m_painter = nullptr;
    }
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::chooseChildren(STraverseNodeInfo* info)
{
    filterChildMask(m_box, info, Water ? kWaterMeshBits : kSolidMeshBits);
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    enterBlock(*info->box);
    chooseChildren(info);
    // Without children the walker does not come back to the node.
    if (info->mask == 0)
        leaveBlock(*info->box);
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::endNode(COzeInnerNode*, STraverseNodeInfo* info)
{
    leaveBlock(*info->box);
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info)
{
    info->descend = true;
}

template <bool Water>
int COzeTriangleVoxelArray<Water>::visitFullLeaf(COzeFullNode*, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    // Each early return below leaves the mask empty, which ends the descent. Unlike
    // selectChildren, this does not drop the block then; endPropertyNode does.
    info->mask = 0;
    const CIntBox& box = *info->box;
    enterBlock(box);
    const int n = box.width();
    // Meshes of the smooth (kind 0) and block (kind 1) passes, or of the
    // water pass (kind 2); a uniform node may hold the mesh of all its
    // voxels.
    if (m_block) {
        if (const auto* mesh = dynamic_cast<const CTemporaryMeshData*>(node->m_tempData.get()))
            if (Water ? mesh->m_kind == 2 : (mesh->m_kind == 0 || mesh->m_kind == 1))
                emitNodeTriangles(*mesh);
    }
    // The mesher keeps smooth meshes on nodes of edge 2, block meshes on edge 8 and water meshes
    // on edge 4, or on larger uniform nodes. The solid walk must therefore go down to 2, while the
    // water walk can stop at 4.
    if (!node->isSplit() || n <= (Water ? 4 : 2))
        return;
    chooseChildren(info);
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::endPropertyNode(CSysIProperty*, STraverseNodeInfo* info)
{
    leaveBlock(*info->box);
}

template <bool Water>
int COzeTriangleVoxelArray<Water>::processVoxel(SVoxelProperty*, const CIVector3&, const TOstrelData*,
                                                STraverseLeafInfo*)
{
    return 0;
}

template <bool Water>
void COzeTriangleVoxelArray<Water>::emitNodeTriangles(const CTemporaryMeshData& mesh)
{
    if (!m_painter || !m_receiver)
        return;
    COstrelTables* tables = m_controller ? m_controller->getTables() : nullptr;
    for (const COneMeshData* r = &mesh.m_first; r; r = r->m_next.get()) {
        // Ranges painted without collision (plants) are only seen.
        if (r->m_a < 0 || !r->m_collide)
            continue;
        const CGlobalMaterialInstance* pool = m_painter->findMaterialInstance(r->m_c);
        if (!pool || !pool->readyToRead())
            continue;
        // A range can outlive the pool it was painted into (the block was
        // cleared since): what lies past the pool is not read.
        const int end = std::min(r->m_b, pool->getIndexCount());
        // The end is exclusive and an incomplete last triangle is dropped: a range from 6 with end
        // 13 reads the triangles at 6 and 9, not 12. Starts must be multiples of 3, since i / 3
        // below is the triangle's number in the pool.
        for (int i = r->m_a; i + 2 < end; i += 3) {
            const int v0 = int(pool->getIndex(i)), v1 = int(pool->getIndex(i + 1)), v2 = int(pool->getIndex(i + 2));
            if (v0 == v1 || v1 == v2 || v0 == v2)
                continue;
            const int cls = pool->getTriangleMaterial(i / 3);
            if (cls == CGlobalMaterialInstance::kFreeTriangle)
                continue;
            const CVector3 a = pool->vertexPosition(v0), b = pool->vertexPosition(v1), c = pool->vertexPosition(v2);
            const CVector3 lo(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}));
            const CVector3 hi(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
            // The query box is in the space of the stored vertices, so the block offset may only
            // be added after this test.
            if (!overlaps(m_queryBox, lo, hi))
                continue;
            // Stays null without tables or for a class outside them; the triangle is sent all the
            // same.
            CQelPHMaterial* physics = nullptr;
            if (tables && cls >= 0 && cls < COstrelTables::kMaterialCount)
                physics = tables->getMaterialInfo(cls)->physicsMaterial.get();
            // The last argument is the triangle's first index position within its pool, so
            // triangles of different pools in one block can share it.
            m_receiver->sendTriangle(a + m_blockOffset, b + m_blockOffset, c + m_blockOffset, physics, m_blockCode,
                                     i);
            ++m_sent;
        }
    }
}

// The header declares both instantiations extern, so users of the template link against the code
// generated here.
template class COzeTriangleVoxelArray<false>;
template class COzeTriangleVoxelArray<true>;
