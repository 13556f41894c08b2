/*
 * Runs the octree walks, recycles the elements they make and release, and keeps a first-in,
 * first-out line of occlusion queries. Both public walks enter walk, which picks the roots;
 * walkPartial tests octants against the planes and passes a subtree to walkFull once its box is
 * inside all of them. Leaf visits carry changes in instance counts up the parent chain, and those
 * counts later decide which boxes are worth an occlusion query. Pruning happens on the way back
 * up, after the children have pruned themselves, so emptied branches collapse from the bottom.
 * Query ids move from the free stack to the pending line and back when their result is taken.
 */
#include "scene/VoxelTree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "engine/VertexCollection.h"
#include "scene/SceneCore.h"

namespace scenemanager {

namespace {

// floor(v) as an int clamped to +-2^30 (far outside any grid); a value that
// is not finite gives the lower limit.
int floorCell(double v)
{
    constexpr double kLimit = 1073741824.0;
    // This test comes before the cast because converting NaN or an infinity to int is undefined.
    // The lower limit lies outside the grid, so such a position finds no root.
    if (!std::isfinite(v))
        return static_cast<int>(-kLimit);
    const double f = std::floor(v);
    return static_cast<int>(f < -kLimit ? -kLimit : (f > kLimit ? kLimit : f));
}

int prepare(const PlaneList& planes, CCullPlane out[VoxelTreeStructure::kMaxPlanes])
{
    const int count = static_cast<int>(std::min<size_t>(planes.size(), VoxelTreeStructure::kMaxPlanes));
    for (int i = 0; i < count; ++i)
        out[i] = CCullPlane(planes[static_cast<size_t>(i)]);
    return count;
}

// classifyBoxAgainstPlanes with the same arithmetic, inline: the walks
// classify every octant they reach.
inline int classify(const CBox& box, const CCullPlane* planes, int count)
{
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const CCullPlane& p = planes[i];
        // The first sum is the largest value the box reaches along the plane normal, the second
        // below the smallest. If even the largest falls short, the whole box is outside and the
        // remaining planes need no test.
        if (p.distance > box.m_min.dotProduct(p.negative) + box.m_max.dotProduct(p.positive))
            return 2;
        if (p.distance > box.m_min.dotProduct(p.positive) + box.m_max.dotProduct(p.negative))
            result = 1;
    }
    return result;
}

// A point on a face shared by two octants goes to the lower index, so a lookup follows one path
// only. The result is -1 when the point lies outside the whole box, for example above the cell.
int firstOctantContaining(const CBox octants[8], const CVector3& p)
{
    for (int i = 0; i < 8; ++i)
        if (octants[i].contains(p))
            return i;
    return -1;
}

} // namespace

// --- elements

bool VoxelOcclusionElement::isEmpty() const { return lists.isEmpty(); }

void VoxelOcclusionElement::setViewBit(int n, bool value)
{
    // The mask keeps the shift below 32, where it is defined: n = 33 addresses bit 1.
    const uint32_t bit = 1u << (static_cast<unsigned>(n) & 31u);
    viewBits = value ? (viewBits | bit) : (viewBits & ~bit);
}

bool VoxelOcclusionElement::getViewBit(int n) const { return (viewBits >> (static_cast<unsigned>(n) & 31u)) & 1u; }

void VoxelOcclusionElement::dispose()
{
    // A pooled element is part of an array block, so it must not be deleted on its own; only
    // elements without a pool are. The pointer is copied first because the element may be gone
    // once give returns.
    VoxelElementPool* pool = m_pool;
    if (!pool) {
        delete this;
        return;
    }
    recycle();
    pool->give(this); // may free the pool and this element with it: last
}

void VoxelOcclusionElement::recycle()
{
    // Lists that once held many entries give their storage back; small ones
    // keep it for the element's next use.
    constexpr size_t kKeptCapacity = 64;
    auto reset = [](auto& list) {
        // clear() would keep the large storage, so swapping with an empty temporary is what frees
        // it.
        if (list.capacity() > kKeptCapacity)
            std::decay_t<decltype(list)>().swap(list);
        else
            list.clear();
    };
    reset(lists.instances);
    reset(lists.lightViews);
    reset(lists.kindOneViews);
    viewBits = 0;
    parent = nullptr;
    subtreeInstances = 0;
    // The element goes back with no references, so the next qel_refptr that takes it counts from
    // zero.
    m_refCount = 0;
}

VoxelOcclusionNode::~VoxelOcclusionNode()
{
    for (int i = 7; i >= 0; --i)
        children[i] = nullptr;
}

void VoxelOcclusionNode::recycle()
{
    // Releasing the children can send them back to the pool, and each one returned gives up its
    // count on the pool. This node still holds its own count until its give, so the pool outlasts
    // the loop.
    for (int i = 7; i >= 0; --i)
        children[i] = nullptr;
    m_touched = 0;
    VoxelOcclusionElement::recycle();
}

// --- the pool

VoxelElementPool::~VoxelElementPool()
{
    // Each element handed out holds a count on the pool, so the last release comes when all of
    // them are back. Nodes in the free list have dropped their children by then, and deleting the
    // blocks releases no element twice.
    for (VoxelOcclusionNode* block : m_nodeBlocks)
        delete[] block;
    for (VoxelOcclusionLeaf* block : m_leafBlocks)
        delete[] block;
}

template <class T>
T* VoxelElementPool::take(VoxelElementPool* pool, std::vector<T*>& free, std::vector<T*>& blocks)
{
    if (free.empty()) {
        T* block = new T[kBlock];
        blocks.push_back(block);
        free.reserve(free.size() + kBlock);
        // Filling from the end leaves block[0] at the back of the free list, so a new block is
        // handed out in ascending address order.
        for (int i = kBlock - 1; i >= 0; --i) {
            static_cast<VoxelOcclusionElement&>(block[i]).m_pool = pool;
            free.push_back(&block[i]);
        }
    }
    T* element = free.back();
    free.pop_back();
    // This count is paired with the decRef in give; without it the pool could be freed while the
    // element is still in a tree.
    pool->incRef();
    return element;
}

VoxelOcclusionLeaf* VoxelElementPool::takeLeaf() { return take(this, m_freeLeaves, m_leafBlocks); }

VoxelOcclusionNode* VoxelElementPool::takeNode() { return take(this, m_freeNodes, m_nodeBlocks); }

void VoxelElementPool::give(VoxelOcclusionElement* element)
{
    if (element->isLeaf())
        m_freeLeaves.push_back(static_cast<VoxelOcclusionLeaf*>(element));
    else
        m_freeNodes.push_back(static_cast<VoxelOcclusionNode*>(element));
    // This must stay last: it may be the final count, and the pool's destructor then deletes the
    // blocks that contain the element.
    decRef();
}

bool VoxelOcclusionNode::isEmpty() const
{
    if (!lists.isEmpty())
        return false;
    // A child that exists makes the node non-empty even if that child holds nothing. A parent can
    // therefore go only after its children have been pruned, which is why the walks prune after
    // their recursion.
    for (const auto& child : children)
        if (child)
            return false;
    return true;
}

bool VoxelOcclusionNode::isHiddenInView(int n) const
{
    if (!lists.instances.empty())
        return !getViewBit(n);
    for (const auto& child : children)
        if (child && !child->isHiddenInView(n))
            return false;
    return true;
}

// Looks at one level only and does not descend. All touched bits are cleared, since every child is
// examined here.
void VoxelOcclusionNode::prune()
{
    m_touched = 0;
    for (auto& child : children)
        if (child && child->isEmpty())
            child = nullptr;
}

void VoxelOcclusionNode::pruneTouched()
{
    unsigned bits = m_touched;
    m_touched = 0;
    while (bits != 0) {
        qel_refptr<VoxelOcclusionElement>& child = children[std::countr_zero(bits)];
        // Clears the lowest set bit, so the loop runs once for each touched child: bits 00100100
        // visit child 2, then child 5.
        bits &= bits - 1;
        if (child && child->isEmpty())
            child = nullptr;
    }
}

// --- the structure

int VoxelTreeStructure::leafDepthForCellSize(int cellSize)
{
    // For the listed sizes the depth is the base-2 logarithm, so a leaf spans one unit: size 16
    // halved 4 times is 1. Size 32 gets its 5 from the default. Other sizes use 5 too, so their
    // leaves differ from a unit: size 10 gives 10 / 32 of one.
    switch (cellSize) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 64: return 6;
    default: return 5;
    }
}

qel_refptr<VoxelTreeStructure> VoxelTreeStructure::create(CQelCanvas* canvas, int halfWidth, int cellSize,
                                                          int halfDepth, const CVector3& unit)
{
    const bool unitOk = std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z) && unit.x > 0.0f &&
                        unit.y > 0.0f && unit.z > 0.0f;
    if (!unitOk) {
        qelLogLine("Voxel tree refused: every unit component must be a finite number above 0");
        return nullptr;
    }
    if (cellSize <= 0 || halfWidth < 0 || halfDepth < 0) {
        qelLogLine("Voxel tree refused: the cell size must be above 0 and the half sizes not negative");
        return nullptr;
    }
    const CVector3 extent(static_cast<float>(cellSize) * unit.x, static_cast<float>(cellSize) * unit.y,
                          static_cast<float>(cellSize) * unit.z);
    // Finite units can still overflow once multiplied by the cell size, and an infinite extent
    // would make the cell coordinates and boxes useless.
    if (!std::isfinite(extent.x) || !std::isfinite(extent.y) || !std::isfinite(extent.z)) {
        qelLogLine("Voxel tree refused: the cell extent is not finite");
        return nullptr;
    }
    // This repeats the constructor's grid formula, which has no check of its own, so the two must
    // change together. With half width 100 and cell size 16, 100 / 16 gives 6, plus 2 is 8, and
    // the width is 17 columns.
    const int64_t width = 2 * (int64_t(halfWidth) / cellSize + 2) + 1;
    const int64_t height = 2 * (int64_t(halfDepth) / cellSize + 2) + 1;
    if (width * height > kMaxGridCells) {
        qelLogLine("Voxel tree refused: the grid of cells is too large");
        return nullptr;
    }
    return qel_refptr<VoxelTreeStructure>(new VoxelTreeStructure(canvas, halfWidth, cellSize, halfDepth, unit));
}

// Members are initialised in the order of their declaration, and the grid sizes read the offsets,
// so the offsets must stay declared before them. The margin of 2 leaves room for the neighbours of
// a walk: with half width 100, cell size 16 and unit 1, x = -100 falls in cell -7, whose neighbour
// -8 is the first column.
VoxelTreeStructure::VoxelTreeStructure(CQelCanvas* canvas, int halfWidth, int cellSize, int halfDepth,
                                       const CVector3& unit)
    : m_canvas(canvas), m_pool(new VoxelElementPool()), m_halfWidth(halfWidth), m_cellSize(cellSize), m_halfDepth(halfDepth), m_unit(unit),
      m_cellExtent(static_cast<float>(cellSize) * unit.x, static_cast<float>(cellSize) * unit.y,
                   static_cast<float>(cellSize) * unit.z),
      m_leafDepth(leafDepthForCellSize(cellSize)), m_offsetX(halfWidth / cellSize + 2),
      m_offsetZ(halfDepth / cellSize + 2), m_gridWidth(2 * m_offsetX + 1), m_gridHeight(2 * m_offsetZ + 1)
{
    m_grid.resize(static_cast<size_t>(m_gridWidth) * static_cast<size_t>(m_gridHeight));
    // A slot of -1 holds no query id; deletePooledQueries relies on this for the slots above
    // m_freeQueries.
    for (int32_t& q : m_queryPool)
        q = -1;
    createOcclusionGeometry();
}

VoxelTreeStructure::~VoxelTreeStructure()
{
    deletePooledQueries();
    // Ids still waiting for a result have left the pool, so deletePooledQueries does not reach
    // them and they are deleted here.
    if (m_canvas)
        for (const OcclusionRecord& r : m_pending)
            if (r.query >= 0)
                m_canvas->deleteQuery(r.query);
    m_pending.clear();
    m_boxRequests.clear();
    m_grid.clear();
    m_cube = OcclusionCube();
}

void VoxelTreeStructure::getCellCoords(const CVector3& position, int& cx, int& cz) const
{
    // Flooring, unlike a plain cast, keeps the cells left of the origin apart from cell 0: with
    // extent 16, x = -0.5 gives -1, 15.9 gives 0 and 16 gives 1.
    cx = floorCell(static_cast<double>(position.x) / static_cast<double>(m_cellExtent.x));
    cz = floorCell(static_cast<double>(position.z) / static_cast<double>(m_cellExtent.z));
}

CBox VoxelTreeStructure::getCellBox(int cx, int cz) const
{
    // The upper edge is computed from cx + 1 rather than by adding the extent to the lower one, so
    // neighbouring cells get exactly the same value for the edge they share. There is one layer of
    // cells, from y = 0 up.
    return CBox(static_cast<float>(cx) * m_cellExtent.x, 0.0f, static_cast<float>(cz) * m_cellExtent.z,
                static_cast<float>(cx + 1) * m_cellExtent.x, m_cellExtent.y,
                static_cast<float>(cz + 1) * m_cellExtent.z);
}

VoxelOcclusionNode* VoxelTreeStructure::peekCellNode(int cx, int cz) const
{
    // The sum is made in 64 bits, so a coordinate near the int limits cannot wrap into the grid.
    // With offsets of 8 and a width of 17, cell (0, 0) is entry 8 * 17 + 8 = 144.
    const int64_t gx = int64_t(cx) + m_offsetX;
    const int64_t gz = int64_t(cz) + m_offsetZ;
    if (gx < 0 || gz < 0 || gx >= m_gridWidth || gz >= m_gridHeight)
        return nullptr;
    return m_grid[static_cast<size_t>(gz * m_gridWidth + gx)].get();
}

VoxelOcclusionNode* VoxelTreeStructure::getCellNode(int cx, int cz)
{
    const int64_t gx = int64_t(cx) + m_offsetX;
    const int64_t gz = int64_t(cz) + m_offsetZ;
    if (gx < 0 || gz < 0 || gx >= m_gridWidth || gz >= m_gridHeight)
        return nullptr;
    qel_refptr<VoxelOcclusionNode>& root = m_grid[static_cast<size_t>(gz * m_gridWidth + gx)];
    // The new root keeps a null parent, which is where visitLeaf stops when it carries a count
    // upward.
    if (!root)
        root = m_pool->takeNode();
    return root.get();
}

VoxelOcclusionNode* VoxelTreeStructure::getCellNode(const CVector3& position)
{
    int cx = 0, cz = 0;
    getCellCoords(position, cx, cz);
    return getCellNode(cx, cz);
}

CBox VoxelTreeStructure::getExtent() const
{
    const float hx = static_cast<float>(m_halfWidth) * m_unit.x;
    const float hz = static_cast<float>(m_halfDepth) * m_unit.z;
    return CBox(-hx, 0.0f, -hz, hx, 0.0f, hz);
}

// The bits of i choose the half on each axis: octant 5 has bits 0 and 2 set and takes the upper x,
// lower y and upper z half. Neighbours share the centre planes, so no gap opens between them.
void VoxelTreeStructure::splitIntoOctants(const CBox& box, CBox out[8])
{
    const CVector3 c = box.center();
    for (int i = 0; i < 8; ++i) {
        out[i].m_min.x = (i & 1) ? c.x : box.m_min.x;
        out[i].m_max.x = (i & 1) ? box.m_max.x : c.x;
        out[i].m_min.y = (i & 2) ? c.y : box.m_min.y;
        out[i].m_max.y = (i & 2) ? box.m_max.y : c.y;
        out[i].m_min.z = (i & 4) ? c.z : box.m_min.z;
        out[i].m_max.z = (i & 4) ? box.m_max.z : c.z;
    }
}

int VoxelTreeStructure::getCellAt(const CVector3& position, ChildElement** out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    int cx = 0, cz = 0;
    getCellCoords(position, cx, cz);
    // A missing root is made here, but no child is: the path ends at the first missing one. With
    // leaf depth 4 a complete path gives 5 lists, the root's first.
    VoxelOcclusionElement* element = getCellNode(cx, cz);
    CBox box = getCellBox(cx, cz);
    int n = 0;
    while (element && n < capacity) {
        out[n++] = &element->lists;
        if (element->isLeaf())
            break;
        CBox octants[8];
        splitIntoOctants(box, octants);
        const int i = firstOctantContaining(octants, position);
        if (i < 0)
            break;
        auto* node = static_cast<VoxelOcclusionNode*>(element);
        node->touch(i); // the caller may change the lists handed out
        element = node->children[i].get();
        box = octants[i];
    }
    return n;
}

void VoxelTreeStructure::query(const CVector3& position, const PlaneList& planes, StructureCallback callback,
                               void* user, int flags)
{
    walk(position, planes, callback, user, flags);
}

void VoxelTreeStructure::walkVisible(const CVector3& position, const PlaneList& planes, StructureCallback callback,
                                     void* user, int flags)
{
    walk(position, planes, callback, user, flags);
}

void VoxelTreeStructure::walk(const CVector3& position, const PlaneList& planes, StructureCallback callback,
                              void* user, int flags)
{
    if (!callback)
        return;
    CCullPlane prepared[kMaxPlanes];
    const int count = prepare(planes, prepared);
    // The flag governs children only; getCellNode makes the missing roots inside the grid either
    // way.
    const bool create = (flags & 1) != 0;
    int cx = 0, cz = 0;
    getCellCoords(position, cx, cz);
    // A position in cell (3, -1) visits x from 2 to 4 and z from -2 to 0. Parts of a volume beyond
    // these nine cells are not reached, and neighbours outside the grid have no root and are
    // skipped.
    for (int z = cz - 1; z <= cz + 1; ++z)
        for (int x = cx - 1; x <= cx + 1; ++x) {
            VoxelOcclusionNode* root = getCellNode(x, z);
            if (!root)
                continue;
            const CBox box = getCellBox(x, z);
            if (classify(box, prepared, count) == 2)
                continue;
            // The extra reference keeps the root alive while the callbacks run, whatever becomes
            // of the grid's own reference.
            qel_refptr<VoxelOcclusionNode> hold = root;
            // A root wholly inside the planes starts here too; its octants then classify as 0 and
            // continue in walkFull.
            walkPartial(root, box, prepared, count, create, 0, callback, user);
        }
}

qel_refptr<VoxelOcclusionElement> VoxelTreeStructure::makeChild(VoxelOcclusionNode* parent, int depth)
{
    qel_refptr<VoxelOcclusionElement> child;
    // The depth is that of the child, with the root at 0, so leaf depth 1 puts leaves directly
    // below the root.
    if (depth >= m_leafDepth)
        child = m_pool->takeLeaf();
    else
        child = m_pool->takeNode();
    // The link upward is a plain pointer; a counted one would form a cycle with the parent's
    // reference to the child, and neither would ever be released.
    child->parent = parent;
    return child;
}

void VoxelTreeStructure::visitLeaf(VoxelOcclusionElement* leaf, const CBox& box, const CCullPlane* planes,
                                   int count, StructureCallback callback, void* user)
{
    // The callback's result is not used, so the change is measured from the list size before and
    // after. Growing from 3 to 4 adds 1 to the leaf and to each ancestor; one entry added and one
    // removed cancel out, and the chain is left alone.
    const size_t before = leaf->lists.instances.size();
    callback(m_owner, &leaf->lists, user, 1, box, planes, count);
    // Both sizes become signed before the subtraction, so a removal gives -1 and not a huge
    // unsigned number.
    const int32_t change = static_cast<int32_t>(leaf->lists.instances.size()) - static_cast<int32_t>(before);
    if (change == 0)
        return;
    leaf->subtreeInstances += change;
    for (VoxelOcclusionElement* e = leaf->parent; e; e = e->parent)
        e->subtreeInstances += change;
}

void VoxelTreeStructure::walkPartial(VoxelOcclusionElement* element, const CBox& box, const CCullPlane* planes,
                                     int count, bool create, int depth, StructureCallback callback, void* user)
{
    if (element->isLeaf()) {
        visitLeaf(element, box, planes, count, callback, user);
        return;
    }
    auto* node = static_cast<VoxelOcclusionNode*>(element);
    callback(m_owner, &node->lists, user, 0, box, planes, count);
    CBox octants[8];
    splitIntoOctants(box, octants);
    // Classify first and ask for the children reached, so their loads
    // overlap instead of following one another down the recursion.
    int sides[8];
    for (int i = 0; i < 8; ++i) {
        VoxelOcclusionElement* child = node->children[i].get();
        // A walk that may not create marks a missing child as outside, which saves the test and
        // keeps the next loop from making it.
        if (!create && !child) {
            sides[i] = 2;
            continue;
        }
        sides[i] = classify(octants[i], planes, count);
        if (child && sides[i] != 2)
            __builtin_prefetch(child);
    }
    for (int i = 0; i < 8; ++i) {
        const int side = sides[i];
        if (side == 2)
            continue;
        if (!node->children[i])
            node->children[i] = makeChild(node, depth + 1);
        node->touch(i);
        VoxelOcclusionElement* child = node->children[i].get();
        // A straddling child receives the complete plane set, including planes it already
        // satisfies. A child inside all planes needs no more tests, since everything below it is
        // inside as well.
        if (side == 1)
            walkPartial(child, octants[i], planes, count, create, depth + 1, callback, user);
        else
            walkFull(child, octants[i], create, depth + 1, callback, user);
    }
    // Each child has already pruned itself during the recursion, so a branch that received nothing
    // folds up level by level and returns to the pool. Without create the touched bits stay set
    // for a later pruning.
    if (create)
        node->pruneTouched();
}

void VoxelTreeStructure::walkFull(VoxelOcclusionElement* element, const CBox& box, bool create, int depth,
                                  StructureCallback callback, void* user)
{
    if (element->isLeaf()) {
        visitLeaf(element, box, nullptr, 0, callback, user);
        return;
    }
    auto* node = static_cast<VoxelOcclusionNode*>(element);
    callback(m_owner, &node->lists, user, 0, box, nullptr, 0);
    CBox octants[8];
    splitIntoOctants(box, octants);
    for (int i = 0; i < 8; ++i) {
        if (!node->children[i]) {
            // With create the whole subtree is built before it is pruned: a node at depth 1 with
            // leaf depth 4 gets 8 * 8 * 8 = 512 leaves, so a large volume makes a costly walk.
            if (!create)
                continue;
            node->children[i] = makeChild(node, depth + 1);
        }
        node->touch(i);
        walkFull(node->children[i].get(), octants[i], create, depth + 1, callback, user);
    }
    node->pruneTouched();
}

// --- view-filtered walks

void VoxelTreeStructure::walkVisiblePartial(VoxelOcclusionElement* element, const CBox& box,
                                            const CCullPlane* planes, int count, int depth,
                                            StructureCallback callback, void* user)
{
    // These walks are entry points as well, so they check their arguments. The view bit of the
    // starting element is not tested, only those of its descendants, and no element is made.
    if (!element || !callback)
        return;
    const int mode = element->isLeaf() ? 1 : 0;
    // This calls back directly and not through visitLeaf, so subtreeInstances is not adjusted for
    // what the callback does to a list.
    callback(m_owner, &element->lists, user, mode, box, planes, count);
    if (element->isLeaf())
        return;
    auto* node = static_cast<VoxelOcclusionNode*>(element);
    CBox octants[8];
    splitIntoOctants(box, octants);
    for (int i = 0; i < 8; ++i) {
        VoxelOcclusionElement* child = node->children[i].get();
        // A clear bit cuts off the whole subtree, so a child's bit has to be set for anything
        // below it to be reached. Testing it first also spares the plane test.
        if (!child || !child->getViewBit(m_viewBit))
            continue;
        const int side = classify(octants[i], planes, count);
        if (side == 2)
            continue;
        node->touch(i);
        if (side == 1)
            walkVisiblePartial(child, octants[i], planes, count, depth + 1, callback, user);
        else
            walkVisibleFull(child, octants[i], depth + 1, callback, user);
    }
    node->pruneTouched();
}

void VoxelTreeStructure::walkVisibleFull(VoxelOcclusionElement* element, const CBox& box, int depth,
                                         StructureCallback callback, void* user)
{
    if (!element || !callback)
        return;
    const int mode = element->isLeaf() ? 1 : 0;
    callback(m_owner, &element->lists, user, mode, box, nullptr, 0);
    if (element->isLeaf())
        return;
    auto* node = static_cast<VoxelOcclusionNode*>(element);
    CBox octants[8];
    splitIntoOctants(box, octants);
    for (int i = 0; i < 8; ++i) {
        VoxelOcclusionElement* child = node->children[i].get();
        if (child && child->getViewBit(m_viewBit)) {
            node->touch(i);
            walkVisibleFull(child, octants[i], depth + 1, callback, user);
        }
    }
    node->pruneTouched();
}

VoxelOcclusionLeaf* VoxelTreeStructure::findLeaf(const CVector3& point)
{
    int cx = 0, cz = 0;
    getCellCoords(point, cx, cz);
    VoxelOcclusionElement* element = getCellNode(cx, cz);
    if (!element)
        return nullptr;
    CBox box = getCellBox(cx, cz);
    box.m_min -= CVector3(128.0f, 128.0f, 128.0f);
    box.m_max += CVector3(128.0f, 128.0f, 128.0f);
    while (element && !element->isLeaf()) {
        CBox octants[8];
        splitIntoOctants(box, octants);
        const int i = firstOctantContaining(octants, point);
        if (i < 0)
            return nullptr;
        auto* node = static_cast<VoxelOcclusionNode*>(element);
        node->touch(i);
        element = node->children[i].get();
        box = octants[i];
    }
    // The loop ends with a leaf, or with null where the path meets a missing child; the cast
    // leaves null as it is.
    return static_cast<VoxelOcclusionLeaf*>(element);
}

// --- occlusion queries

void VoxelTreeStructure::createOcclusionGeometry() { m_cube.create(m_canvas); }

void VoxelTreeStructure::queueOcclusionBox(const CBox& box, VoxelOcclusionElement* element)
{
    // Elements with no counted instances are left out. The record holds a plain pointer that does
    // not keep the element alive, and its -1 is only a placeholder, as drawOcclusionBox obtains
    // the real query.
    if (element && element->subtreeInstances != 0)
        m_boxRequests.push_back(OcclusionRecord{-1, element, box});
}

int VoxelTreeStructure::flushOcclusionBoxes()
{
    std::vector<OcclusionRecord> requests;
    // Swapping first means a box queued while these are drawn waits for the next flush and cannot
    // disturb the loop. The result counts requests, even when there is no canvas to draw on.
    requests.swap(m_boxRequests);
    for (const OcclusionRecord& r : requests)
        drawOcclusionBox(r.box, r.element);
    return static_cast<int>(requests.size());
}

void VoxelTreeStructure::drawOcclusionBox(const CBox& box, VoxelOcclusionElement* element)
{
    if (!m_canvas)
        return;
    if (m_owner)
        m_owner->setMaterialState(nullptr, true);
    // The flag mirrors the canvas state, so a run of boxes switches the depth mode once. It stays
    // switched until setDepthWrite(true).
    if (m_depthWrite) {
        m_depthWrite = false;
        m_canvas->setDepthMode(5);
    }
    m_canvas->pushMatrix();
    // One shared cube serves every box: for x from 16 to 20 the move is 16 and the scale 4.
    m_canvas->translate(box.m_min);
    m_canvas->scale(box.m_max - box.m_min);
    beginOcclusionQuery(box, element);
    m_cube.bind(m_canvas);
    m_canvas->drawElementsFromBuffer(4, 0, 24, kIndexType16);
    endOcclusionQuery();
    m_canvas->popMatrix();
}

int VoxelTreeStructure::beginOcclusionQuery(const CBox& box, VoxelOcclusionElement* element)
{
    if (!m_canvas)
        return -1;
    int32_t id = -1;
    if (m_freeQueries > 0) {
        id = m_queryPool[--m_freeQueries];
        // The slot must be cleared, since deletePooledQueries goes through all slots and would
        // otherwise delete an id that is in use.
        m_queryPool[m_freeQueries] = -1;
    } else {
        id = m_canvas->createQuery();
    }
    // Records are added at the back and taken from the front, so results come out in the order the
    // queries began.
    m_pending.push_back(OcclusionRecord{id, element, box});
    m_canvas->beginQuery(id);
    m_currentQuery = id;
    return id;
}

void VoxelTreeStructure::endOcclusionQuery()
{
    // A call with no query open does nothing, so endQuery runs only after a beginQuery made here.
    if (m_currentQuery == -1 || !m_canvas)
        return;
    m_canvas->endQuery();
    m_currentQuery = -1;
}

bool VoxelTreeStructure::isOcclusionResultReady()
{
    return !m_pending.empty() && m_canvas && m_canvas->isQueryResultAvailable(m_pending.front().query);
}

bool VoxelTreeStructure::takeOcclusionResult(OcclusionRecord& record)
{
    if (m_pending.empty() || !m_canvas)
        return false;
    // Availability is not tested here; isOcclusionResultReady answers that for this same front
    // record.
    record = m_pending.front();
    m_pending.pop_front();
    // The record's own query: the canvas's last one is the newest pending.
    int samples = 0;
    m_canvas->getQueryResult(record.query, &samples);
    // The id is saved before the sample count replaces it, because it is still needed for reuse or
    // deletion.
    const int32_t id = record.query;
    record.query = samples;
    // The bound protects the fixed array: once 1024 ids are free, a further one is deleted instead
    // of stored.
    if (m_freeQueries < kQueryPool)
        m_queryPool[m_freeQueries++] = id;
    else
        m_canvas->deleteQuery(id);
    return true;
}

void VoxelTreeStructure::setDepthWrite(bool on)
{
    // Skips the canvas call when nothing changes. Without a canvas only the flag is updated.
    if (on == m_depthWrite)
        return;
    m_depthWrite = on;
    if (m_canvas)
        m_canvas->setDepthMode(on ? 12 : 5);
}

// Frees only idle ids; those of pending queries are not in these slots and remain valid. The next
// query then creates a new id.
void VoxelTreeStructure::deletePooledQueries()
{
    for (int32_t& q : m_queryPool) {
        if (q != -1 && m_canvas)
            m_canvas->deleteQuery(q);
        q = -1;
    }
    m_freeQueries = 0;
}

} // namespace scenemanager
