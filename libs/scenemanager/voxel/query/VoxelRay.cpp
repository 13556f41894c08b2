/*
 * Casts a ray by stepping from big segment to big segment and walking each segment's octree front
 * to back. One walker serves one segment: node() descends the octree, leaf() goes on through the
 * property tree inside a leaf, and both cut their cube into octants with split(). The ray record
 * is the shared state: an accepted hit lowers bestDistance, and the checks against it prune what
 * lies farther away. The record's second ray steers the splits while the first one decides the
 * hits, so the caller must fill both before a cast.
 */
#include "voxel/query/VoxelRay.h"

#include <algorithm>
#include <cmath>

#include "core/Report.h"
#include "math/RayHit.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/RootNode.h"

// A hit at distance zero or exactly at the current best is refused, so of two equally near
// triangles the first one tested stays. The comparisons are written negated so that a NaN distance
// is refused too. On a miss the record is left untouched.
bool voxelRayTriangle(SVoxelRayRecord& ray, const CVector3& a, const CVector3& b, const CVector3& c, int32_t hitInfo)
{
    SRayQuery q(ray.origin, ray.direction, ray.bestDistance);
    if (!rayHitsTriangle(a, b, c, nullptr, 0, q) || !(q.nearest > 0.0f) || !(q.nearest < ray.bestDistance))
        return false;
    ray.bestDistance = q.nearest;
    ray.hitPoint = q.hitPoint;
    ray.hitInfo = hitInfo;
    return true;
}

// Floor division keeps negative voxels in the block below zero: voxel (-1, 40, 130) with a block
// height of 16 gives (-1, 2, 1), where plain integer division would put x into block 0. A height
// of zero or less counts as 1, which avoids a division by zero.
CIVector3 renderBlockKey(const CIVector3& voxel, int blockHeight)
{
    return CIVector3(floorDiv(voxel.x, 128), floorDiv(voxel.y, blockHeight > 0 ? blockHeight : 1),
                     floorDiv(voxel.z, 128));
}

namespace {

constexpr float kPlaneTolerance = 0.001f;
// The crossing distance assumed for a ray that hardly moves along an axis. It avoids a division by
// almost zero, and an interval that ends at or before it stays wholly on the origin's side.
constexpr float kParallel = 1e8f;
constexpr int kFixedWidth = 1024;

inline float axisOf(const CVector3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
inline float& axisOf(CVector3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
inline int& axisOf(CIVector3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
inline int axisOf(const CIVector3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// The state of one cast through one segment. It holds a reference to the caller's record, so it
// must not outlive it, and the sub-trees it pins stay pinned until it is destroyed.
class RayWalk {
public:
    RayWalk(COzeRootNode* root, SVoxelRayRecord& ray, const SVoxelRayContext& context)
        : m_root(root), m_ray(ray), m_context(context), m_voxelMode(ray.mode != 0),
          m_mask(ray.mode != 0 ? kRayVoxelMask : kRayMeshMask), m_manager(root->getCompressedManager())
    {
    }
    ~RayWalk()
    {
        // m_pinCount also counts the pins that went to the overflow vector, hence the second
        // bound. A walk without a manager never pins, so both loops are then empty and the null
        // pointer is not used.
        for (int i = 0; i < m_pinCount && i < kInlinePins; ++i)
            m_manager->unpin(m_pins[i]);
        for (COzeInnerNode* n : m_morePins)
            m_manager->unpin(n);
    }
    // A copy would unpin the same sub-trees a second time in its destructor.
    RayWalk(const RayWalk&) = delete;
    RayWalk& operator=(const RayWalk&) = delete;

    void node(COzeOctreeNode* n, const CBox& wb, const CIntBox& vb, float t0, float t1, int level);
    // Gives the ray the value of the voxel it hit, if this walk hit one.
    void finish();

private:
    // The x, y and z splits of a cube: calls visit(octant bits, world box,
    // voxel box, t0, t1) for each half visited, near half first. Halves
    // holding none of the octants in `wanted` (bit i: octant i) are not
    // split further: their visits would return at once.
    template <int Axis, class Visit>
    void split(const CBox& wb, const CIntBox& vb, int bits, unsigned wanted, float t0, float t1, Visit& visit);
    unsigned wantedChildren(const COzeInnerNode* inner) const;
    void leaf(COzeLeafNode* leafNode, CSysIProperty* property, const CBox& wb, const CIntBox& vb, float t0,
              float t1, int level);
    void voxel(COzeLeafNode* leafNode, const CBox& wb, const CIntBox& vb);
    bool meshTest(int level, const CIntBox& vb, CTemporaryData* data);
    void triangles(const CTemporaryMeshData& data);
    void resetBlock()
    {
        m_ray.cachedBlock = nullptr;
        m_ray.cachedBlockMesh = nullptr;
    }

    COzeRootNode* m_root;
    SVoxelRayRecord& m_ray;
    SVoxelRayContext m_context;
    bool m_voxelMode;
    uint16_t m_mask;
    COzeCompressedManagerBase* m_manager;
    // The leaf of the nearest voxel hit so far (pinned for the walk).
    COzeLeafNode* m_hitLeaf = nullptr;
    // The sub-trees pinned on the way: the first ones inline, so that a ray
    // allocates nothing for them.
    static constexpr int kInlinePins = 32;
    COzeInnerNode* m_pins[kInlinePins];
    int m_pinCount = 0;
    std::vector<COzeInnerNode*> m_morePins;
};

// The octants whose lower `axis` bits equal `bits` are those of
// (kOctantsOf[axis] << bits).
constexpr unsigned kOctantsOf[4] = {0xFFu, 0x55u, 0x11u, 0x01u};

// Handles one axis per recursion step and calls visit once x, y and z are all decided. t0 and t1
// bound the part of the ray inside the current box, as distances from the ray's origin, not from
// the box.
template <int Axis, class Visit>
void RayWalk::split(const CBox& wb, const CIntBox& vb, int bits, unsigned wanted, float t0, float t1, Visit& visit)
{
    // Tested again at each step because visiting the near half may have found a hit that makes the
    // far half pointless.
    if (!(t0 < t1) || !(t0 < m_ray.bestDistance))
        return;
    if constexpr (Axis == 3) {
        visit(bits, wb, vb, t0, t1);
    } else {
        const float m = (axisOf(wb.m_min, Axis) + axisOf(wb.m_max, Axis)) * 0.5f;
        const int vm = (axisOf(vb.m_min, Axis) + axisOf(vb.m_max, Axis)) >> 1;
        const float o = axisOf(m_ray.secondOrigin, Axis);
        const float d = axisOf(m_ray.secondDirection, Axis);
        const bool onPlane = std::fabs(o - m) < kPlaneTolerance;
        const bool nearIsLower = o < m;
        // The distance at which the ray crosses the middle plane. With o = 10, d = 0.5 and m = 16
        // it is 12: an interval of 0 to 20 visits the lower half for 0 to 12 and then the upper
        // for 12 to 20, an interval of 0 to 8 only the lower half, and one of 14 to 20 only the
        // upper.
        const float u = std::fabs(d) <= kPlaneTolerance ? kParallel : (m - o) / d;
        auto half = [&](bool upper, float a, float b) {
            const int halfBits = bits | (upper ? (1 << Axis) : 0);
            // Tests all octants still reachable from this half at once. After x lower and y upper
            // the bits are 2, and 0x11 << 2 = 0x44 stands for octants 2 and 6, which differ in z
            // only.
            if (!(wanted & (kOctantsOf[Axis + 1] << halfBits)))
                return;
            CBox hw = wb;
            CIntBox hv = vb;
            if (upper) {
                axisOf(hw.m_min, Axis) = m;
                axisOf(hv.m_min, Axis) = vm;
            } else {
                axisOf(hw.m_max, Axis) = m;
                axisOf(hv.m_max, Axis) = vm;
            }
            split<Axis + 1>(hw, hv, halfBits, wanted, a, b, visit);
        };
        // A ray on the plane visits only the half its direction points to,
        // whichever side of the plane (within the tolerance) its origin lies;
        // one that runs along the plane stays on its origin's side.
        if (onPlane) {
            half(std::fabs(d) <= kPlaneTolerance ? o >= m : d > 0.0f, t0, t1);
        } else if (u < 0.0f || u >= t1) {
            // The plane lies behind the origin or is crossed after the interval ends, so the ray
            // stays on its origin's side.
            half(!nearIsLower, t0, t1);
        } else if (u <= t0) {
            // The plane was crossed before the interval starts, so only the far side is left.
            half(nearIsLower, t0, t1);
        } else {
            half(!nearIsLower, t0, u);
            half(nearIsLower, u, t1);
        }
    }
}

// The level is the power of two of the cube's edge in voxels and drops by one per descent, down to
// single voxels at level 0. Null children and intervals that are empty or begin beyond the best
// hit end the descent here.
void RayWalk::node(COzeOctreeNode* n, const CBox& wb, const CIntBox& vb, float t0, float t1, int level)
{
    if (!n || !(t0 < t1) || !(t0 < m_ray.bestDistance))
        return;
    if (n->m_kind == COzeOctreeNode::KindCompressed) {
        // From here on n is the expanded sub-tree, so the kind tests below see its real kind. If
        // it can't be expanded, the ray passes through as if it were empty.
        n = m_manager ? m_manager->expand(n) : nullptr;
        if (!n)
            return;
    }
    if (n->m_kind != COzeOctreeNode::KindInner) {
        if (n->m_kind == COzeOctreeNode::KindSingle || n->m_kind == COzeOctreeNode::KindFull) {
            COzeLeafNode* l = static_cast<COzeLeafNode*>(n);
            // A leaf without a property tree has no flags: nothing to find.
            if (l->m_property)
                leaf(l, l->m_property.get(), wb, vb, t0, t1, level);
        }
        return;
    }
    COzeInnerNode* inner = static_cast<COzeInnerNode*>(n);
    // Only a pin that succeeded is recorded, so the destructor releases exactly what was taken.
    // The pin has to last beyond this call, because finish() still reads the hit leaf after the
    // descent has returned.
    if (level == 5 && m_manager && m_manager->pin(inner)) {
        if (m_pinCount < kInlinePins)
            m_pins[m_pinCount] = inner;
        else
            m_morePins.push_back(inner);
        ++m_pinCount;
    }
    // The mesh test comes before the flag test on purpose: at level 6 it fetches the render block,
    // which has to happen even where the summary flags show nothing to hit.
    if (!m_voxelMode && !meshTest(level, vb, inner->m_tempData.get())) {
        if (level == 6)
            resetBlock();
        return;
    }
    if (inner->m_summary.m_updateFlags0 & m_mask) {
        auto visit = [&](int bits, const CBox& cw, const CIntBox& cv, float a, float b) {
            node(inner->m_children[bits].get(), cw, cv, a, b, level - 1);
        };
        split<0>(wb, vb, 0, wantedChildren(inner), t0, t1, visit);
    }
    // The block belongs to this cube alone. Left in place, it would let mesh lists met outside the
    // cube be tested against the wrong pools.
    if (!m_voxelMode && level == 6)
        resetBlock();
}

// Builds the octant mask for split(), so that halves with nothing to find are dropped before their
// boxes are computed. It may let through a child that proves empty later, but it must not drop one
// that could hold a hit.
unsigned RayWalk::wantedChildren(const COzeInnerNode* inner) const
{
    unsigned wanted = 0;
    for (int i = 0; i < 8; ++i) {
        const COzeOctreeNode* c = inner->m_children[i].get();
        if (!c)
            continue;
        bool want = true;
        switch (c->m_kind) {
        case COzeOctreeNode::KindInner:
            // A mesh-mode ray asks the render blocks on its way even where
            // the flags say nothing is there.
            want = !m_voxelMode || (static_cast<const COzeInnerNode*>(c)->m_summary.m_updateFlags0 & m_mask);
            break;
        case COzeOctreeNode::KindSingle:
        case COzeOctreeNode::KindFull: {
            const CSysIProperty* p = static_cast<const COzeLeafNode*>(c)->m_property.get();
            want = p && (p->m_record.m_updateFlags0 & m_mask);
            break;
        }
        case COzeOctreeNode::KindCompressed:
            break; // its flags are known once it is expanded
        default:
            want = false;
        }
        if (want)
            wanted |= 1u << i;
    }
    return wanted;
}

// Walks the property tree within one leaf. A null property is reached only below a property of
// kind 0 or 2, which has no child properties; its flags have already passed, so the null cube is
// searched without a further flag test.
void RayWalk::leaf(COzeLeafNode* leafNode, CSysIProperty* property, const CBox& wb, const CIntBox& vb, float t0,
                   float t1, int level)
{
    if (property && !(property->m_record.m_updateFlags0 & m_mask))
        return;
    if (!(t0 < t1) || !(t0 < m_ray.bestDistance))
        return;
    if (m_voxelMode && level < 1) {
        voxel(leafNode, wb, vb);
        return;
    }
    if (!m_voxelMode) {
        const bool more = meshTest(level, vb, property ? property->m_tempData.get() : nullptr);
        if (level == 6)
            resetBlock();
        if (!more || level <= 1)
            return;
    }
    // The octants worth a visit: a child property whose flags miss the mask
    // returns at once, so does a final voxel without them.
    const int kind = property ? property->getKind() : 0;
    unsigned wanted = 0;
    // Nothing finer is known about this cube, so all eight octants are walked and the
    // front-to-back order finds the nearest voxel.
    if (kind == 0) {
        wanted = 0xFFu;
    } else if (kind == 1) {
        const CSysINode* inner = static_cast<const CSysINode*>(property);
        for (int i = 0; i < 8; ++i) {
            const CSysIProperty* child = inner->m_children[i].get();
            if (child && (child->m_record.m_updateFlags0 & m_mask))
                wanted |= 1u << i;
        }
    } else if (kind == 2) {
        const CSysIFinalNode* final = static_cast<const CSysIFinalNode*>(property);
        for (int i = 0; i < 8; ++i)
            if (final->m_voxels[i].flags & m_mask)
                wanted |= 1u << i;
    }
    if (!wanted)
        return;
    auto visit = [&](int bits, const CBox& cw, const CIntBox& cv, float a, float b) {
        CSysIProperty* next = kind == 1 ? static_cast<CSysINode*>(property)->m_children[bits].get() : nullptr;
        leaf(leafNode, next, cw, cv, a, b, level - 1);
    };
    split<0>(wb, vb, 0, wanted, t0, t1, visit);
}

// The splits only choose candidates; the hit itself is measured here with the first ray against
// the voxel's own box. Lowering bestDistance then prunes the rest of the walk. At level 0 the box
// is one voxel wide, so its lower corner is the voxel's coordinate.
void RayWalk::voxel(COzeLeafNode* leafNode, const CBox& wb, const CIntBox& vb)
{
    float distance = 0.0f;
    CVector3 face;
    if (!rayBoxIntersection(CRay{m_ray.origin, m_ray.direction}, wb, distance, face))
        return;
    if (distance < 0.0f || !(distance < m_ray.bestDistance))
        return;
    m_ray.bestDistance = distance;
    m_ray.hitObject = m_root;
    m_ray.hitFollow = 0;
    m_ray.hitVoxel = vb.m_min;
    m_ray.hitPoint = m_ray.origin + m_ray.direction * distance;
    m_ray.hitNormal = CVector3(-face.x, -face.y, -face.z);
    // The cell is read once the walk is over: a nearer voxel may follow.
    m_hitLeaf = leafNode;
}

// Must run before the walk is destroyed, since the destructor releases the pins that keep the
// leaf. If this segment gave no voxel hit, hitValue keeps what it held before.
void RayWalk::finish()
{
    if (!m_hitLeaf)
        return;
    COzeLeafNode* leafNode = m_hitLeaf;
    m_hitLeaf = nullptr;
    TOstrelData cell;
    // A full node stores a value per cell, addressed relative to the leaf's origin; a single node
    // has one value for its whole cube.
    if (leafNode->m_kind == COzeOctreeNode::KindFull)
        cell = static_cast<COzeFullNode*>(leafNode)->readCell(m_ray.hitVoxel - leafNode->origin());
    else
        cell = static_cast<COzeSingleNode*>(leafNode)->m_value;
    qel_refptr<COstrelTypTypeContainer> value(new COstrelTypTypeContainer());
    for (int i = 0; i < 3; ++i)
        value->m_data[i] = int32_t(cell.m_data[i]);
    m_ray.hitValue = value;
}

// Returns whether the walk should go deeper. Level 6 fetches the render block, and mesh lists are
// tested at levels 3 and 1 once its painter is known: after level 3 the walk goes on, after level
// 1 it ends. Null data is fine and just continues the descent.
bool RayWalk::meshTest(int level, const CIntBox& vb, CTemporaryData* data)
{
    const CTemporaryMeshData* mesh = dynamic_cast<const CTemporaryMeshData*>(data);
    if (mesh && m_ray.cachedBlockMesh && (level == 3 || level == 1)) {
        triangles(*mesh);
        return level == 3;
    }
    if (level == 6 && m_context.renderBlocks) {
        // With a segment edge of 512 in y the blocks are 32 voxels high, so a cube starting at y =
        // 70 falls into block 2.
        const CIVector3 block = renderBlockKey(vb.m_min, m_root->getSegmentEdgeY() / 16);
        m_ray.cachedBlock = m_context.renderBlocks->getBlockData(block);
        m_ray.cachedBlockMesh = m_ray.cachedBlock ? m_ray.cachedBlock->meshPainter(false) : nullptr;
    }
    return true;
}

// Needs cachedBlockMesh to be set, which meshTest() checks before calling. Each list entry names a
// pool (m_c) and a range of its indices from m_a up to, but not including, m_b; a negative m_a
// marks an entry to skip.
void RayWalk::triangles(const CTemporaryMeshData& data)
{
    const CStdOstrelPainter& painter = *m_ray.cachedBlockMesh;
    for (const COneMeshData* e = &data.m_first; e; e = e->m_next.get()) {
        if (e->m_a < 0)
            continue;
        const CGlobalMaterialInstance* pool = painter.findMaterialInstance(int(e->m_c));
        if (!pool || pool->getIndexCount() == 0 || !pool->readyToRead())
            continue;
        // A range can outlive the pool it was painted into (the block was
        // cleared since): what lies past the pool is not read.
        const int64_t vertexCount = pool->getVertexCount();
        const int64_t end = std::min<int64_t>(e->m_b, pool->getIndexCount());
        // Three indices make a triangle: the range 6 to 12 gives the triangles starting at 6 and
        // 9, whose materials are entries 2 and 3. A remainder of one or two indices is ignored.
        for (int64_t i = e->m_a; i + 3 <= end; i += 3) {
            const int32_t k[3] = {int32_t(pool->getIndex(int(i))), int32_t(pool->getIndex(int(i + 1))),
                                  int32_t(pool->getIndex(int(i + 2)))};
            // Deleted triangles point all three corners at slot 0.
            if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2])
                continue;
            if (std::any_of(k, k + 3, [&](int32_t v) { return v < 0 || v >= vertexCount; }))
                continue;
            const SGlobal_TriData material = pool->getTriangleMaterial(int(i / 3));
            const int32_t info = m_context.blockTypes && material != CGlobalMaterialInstance::kFreeTriangle
                                     ? m_context.blockTypes->hitInfo(uint32_t(material))
                                     : 0;
            voxelRayTriangle(m_ray, pool->vertexPosition(k[0]), pool->vertexPosition(k[1]),
                             pool->vertexPosition(k[2]), info);
        }
    }
}

// The y of the returned index is the segment's z position. Floor division matters for negative
// positions: voxel x = -5 belongs to segment -1, not 0.
CIVector2 positionToBigSegment(const COzeRootNode* root, const CVector3& p)
{
    const CIVector3 v = root->positionToVoxel(p);
    return CIVector2(floorDiv(v.x, kFixedWidth), floorDiv(v.z, kFixedWidth));
}

CBox segmentWorldBox(const COzeRootNode* root, const CIVector2& index)
{
    const CIntBox b = root->getBigSegmentBox(index);
    const float s = root->getVoxelSize();
    return CBox(CVector3(float(b.m_min.x) * s, float(b.m_min.y) * s, float(b.m_min.z) * s),
                CVector3(float(b.m_max.x) * s, float(b.m_max.y) * s, float(b.m_max.z) * s));
}

} // namespace

// Each segment gets its own walk, so its pins are released before the next segment starts. An
// index outside the grid or a segment without an octree leaves the record unchanged.
void voxelIntersectRayInSegment(COzeRootNode* root, const CIVector2& index, SVoxelRayRecord& ray,
                                const SVoxelRayContext& context)
{
    QEL_ASSERT(isMainThread(), u"a voxel ray outside the main thread");
    if (!root || !root->isInGrid(index))
        return;
    COzeOctreeNode* top = root->getSegmentOctree(index);
    if (!top)
        return;
    RayWalk walk(root, ray, context);
    walk.node(top, segmentWorldBox(root, index), root->getBigSegmentBox(index), 0.0f, ray.bestDistance,
              root->getDepth());
    walk.finish();
}

// Segments are visited in ray order, so the cast can stop as soon as the best hit is no farther
// than the current segment's exit. It also ends at the first segment that isn't loaded, even if
// loaded ones follow.
void voxelIntersectRay(COzeRootNode* root, SVoxelRayRecord& ray, const SVoxelRayContext& context)
{
    QEL_ASSERT(isMainThread(), u"a voxel ray outside the main thread");
    if (!root)
        return;
    CIVector2 index = positionToBigSegment(root, ray.origin);
    if (!root->isInGrid(index))
        return;
    for (int i = 0; i < kRayMaxBigSegments && root->getBigSegment(index); ++i) {
        voxelIntersectRayInSegment(root, index, ray, context);
        // Where the ray leaves this big segment: the exit distance, also
        // once the origin lies behind (the entry distance would keep the
        // probes inside the segment and end every ray after two).
        const CBox box = segmentWorldBox(root, index);
        float distance = 0.0f;
        if (!rayIntersectsBox(CRay{ray.origin, ray.direction}, box, distance))
            return;
        float entry = 0.0f;
        // Replaces distance with the exit distance, which the tests and probes below rely on.
        raySlabInterval(CRay{ray.origin, ray.direction}, box, entry, distance);
        if (distance < 0.0f || !(distance < ray.bestDistance))
            return;
        // Probes just past the exit: with an exit at 100 it looks at 100.02 and, if rounding still
        // gives the same segment, at 100.22. If that fails too the cast ends rather than walk the
        // same segment again.
        CIVector2 next = positionToBigSegment(root, ray.origin + ray.direction * (distance + 0.02f));
        if (next == index) {
            next = positionToBigSegment(root, ray.origin + ray.direction * (distance + 0.22f));
            if (next == index)
                return;
        }
        index = next;
        if (!root->isInGrid(index))
            return;
    }
}
