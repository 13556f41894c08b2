/*
 * Keeps a grid of big segments, each a cube with an octree of voxels, and serves lookups, edit
 * marks and visitor walks over them. A lookup tries the last leaf, then a table of leaf slots, and
 * only then goes down the tree, remembering the leaf it ends at. Those caches store the structure
 * stamp at which they were filled, and the methods that swap a top node call noteStructureChange.
 * Packed sub-trees are expanded when a descent meets them and can be moved to a scratch file.
 * Visitors are queued on the background walker, run at once on the immediate one, or taken through
 * the tree by direct recursion. One root may live at a time, and a manager factory must be
 * installed before it is made.
 */
#include "voxel/storage/RootNode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "core/Report.h"
#include "io/MemoryStream.h"
#include "io/ScratchFile.h"
#include "system/SystemServices.h"
#include "voxel/CompressedNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/SegmentStream.h"
#include "voxel/query/WaterDepthCalculator.h"
#include "voxel/storage/VoxelOperations.h"

namespace {

// Nothing here deletes the factory, so whoever installs it keeps it alive while it is in use.
COzeVoxelJobFactory* g_jobFactory = nullptr;
// Read once, in the constructor of the root; a change made later counts for the next root.
COzeRootNode::ManagerFactory g_managerFactory = nullptr;
// Goes up in the constructor and down in the destructor of the root. The constructor asserts that
// it is zero, and the destructor gives back spare node memory when it returns to zero.
int g_liveRoots = 0;

// The fixed big-segment width of the lookups.
constexpr int kFixedWidth = 1024;

CIntBox childBox(const CIntBox& box, int i)
{
    CIntBox out;
    box.createOctreeBox(i, out);
    return out;
}

CIVector3 voxelOf(const CIntBox& cube, int i)
{
    // The bits 0, 1 and 2 of i choose the upper half in x, y and z: in the cube at (8, 0, 4), i =
    // 5 is voxel (9, 0, 5).
    return CIVector3(cube.m_min.x + (i & 1), cube.m_min.y + ((i >> 1) & 1), cube.m_min.z + ((i >> 2) & 1));
}

// A mask that holds nothing but the split request chooses no child, so that bit is taken out
// before the test.
bool selectsChildren(int32_t mask) { return (mask & ~kTraverseSplitRequest & 0xFFFF) != 0; }

// Goes down from node (of box nodeBox at level) while box meets exactly one
// child of an inner node, at most maxDepth steps, and answers the steps
// taken. Before each step, step(inner, nodeBox, child, depth) sees the inner
// node, its box and the child to go to (null where there is none; the step
// may put another node in its place) and answers false to stop at inner.
template <class Step>
int descendWhileOneChild(const CIntBox& box, COzeOctreeNode*& node, CIntBox& nodeBox, int& level, int maxDepth,
                         Step&& step)
{
    int depth = 0;
    while (node && node->m_kind == COzeOctreeNode::KindInner && depth < maxDepth) {
        // mask & (mask - 1) drops the lowest set bit, so it is zero for exactly one child:
        // 00100000 gives 0, 00100001 leaves 00100000. An empty mask means that the box misses the
        // node.
        const int32_t mask = childMaskOf(box, nodeBox);
        if (mask == 0 || (mask & (mask - 1)) != 0)
            break;
        auto* inner = static_cast<COzeInnerNode*>(node);
        const int i = __builtin_ctz(uint32_t(mask));
        COzeOctreeNode* child = inner->m_children[i].get();
        // When the step answers false, node, nodeBox and level still describe inner, so the caller
        // can go on from there.
        if (!step(inner, nodeBox, child, depth))
            break;
        // The child may be null if the step let that pass. The loop then ends with node null while
        // nodeBox and level already stand for the missing child, so callers that allow it must
        // test node.
        node = child;
        nodeBox = childBox(nodeBox, i);
        --level;
        ++depth;
    }
    return depth;
}

} // namespace

// ---------------------------------------------------------------------------
// COzeBigSegment

COzeBigSegment::COzeBigSegment(COzeRootNode* root, const CIVector2& index, const CIntBox& box)
    : m_box(box), m_index(index), m_root(root)
{
    m_state.createdAt = sysGetTime();
    // The index is repeated in the state because the storage hands the state out alone, without
    // its big segment.
    m_state.index = index;
}

COzeBigSegment::~COzeBigSegment()
{
    // The root pointer is null when the root died first. A box without width was not entered in
    // the index set, so there is nothing to take out for it.
    if (m_root && m_box.m_max.x != m_box.m_min.x)
        m_root->eraseSegmentIndex(m_index);
    if (m_electronics) {
        m_electronics->detach();
        m_electronics = nullptr;
    }
    // A walk may still hold the top node after this. Without a parent it can no longer be used to
    // change the grid cell, which may belong to another big segment by then.
    if (m_octree && m_octree->m_parent == m_root) {
        m_octree->m_parent = nullptr;
        m_octree->m_indexInParent = -1;
    }
    m_octree = nullptr;
    m_columns.clear();
}

CVoxelColumnRecord* COzeBigSegment::getColumn(int x, int z) const
{
    // The coordinates are local to the big segment, and the records lie row by row along x: with a
    // width of 8, (3, 2) is record 19. The answer can be null inside the range too, when no
    // controller made a record.
    if (x < 0 || z < 0 || x >= m_columnWidth || z >= m_columnDepth)
        return nullptr;
    return m_columns[size_t(z * m_columnWidth + x)].get();
}

// ---------------------------------------------------------------------------
// COzeRootNode: construction and the grid

void COzeRootNode::setJobFactory(COzeVoxelJobFactory* factory) { g_jobFactory = factory; }

CPropertyModuloHash& COzeRootNode::getRepresentativeCache(int which)
{
    // Two caches, each made at its first use; any value of which other than 0 means the second.
    qel_refptr<CPropertyModuloHash>& cache = m_representativeCaches[which != 0 ? 1 : 0];
    if (!cache)
        cache = new CPropertyModuloHash(kPropertyHashEdge, kPropertyHashMask);
    return *cache;
}
COzeVoxelJobFactory* COzeRootNode::getJobFactory() { return g_jobFactory; }
void COzeRootNode::setManagerFactory(ManagerFactory factory) { g_managerFactory = factory; }

COzeRootNode::COzeRootNode(const CIntBox& loadedBox, float voxelSize, COzeVoxelStorage* storage,
                           CVoxelWorldController* controller)
    : m_loadedBox(loadedBox), m_voxelSize(voxelSize), m_storage(storage), m_controller(controller)
{
    QEL_ASSERT(isMainThread(), u"the voxel root is made outside the main thread");
    QEL_ASSERT(g_liveRoots == 0, u"a second voxel root while one exists");
    ++g_liveRoots;

    const int height = loadedBox.height();
    int e = 1;
    // Finds the smallest power of two that is not below the height: 1000 and 1024 both give 1024.
    // It must be a power of two because the octree halves its cubes down to single voxels.
    if (height >= 2) {
        e = 2;
        for (int i = 0; i < 30 && e < height; ++i)
            e *= 2;
    }
    m_segmentEdge = CIVector3(e, e, e);
    m_gridOrigin = CIVector2(floorDiv(loadedBox.m_min.x, e), floorDiv(loadedBox.m_min.z, e));
    // The exclusive upper end of the box is divided as it stands, so a box that ends on a segment
    // border gets one more row: x -1024 to 1024 with edge 1024 gives cells -1, 0 and 1, a width of
    // 3.
    const CIVector2 last(floorDiv(loadedBox.m_max.x, e), floorDiv(loadedBox.m_max.z, e));
    m_gridWidth = last.x - m_gridOrigin.x + 1;
    m_gridDepth = last.y - m_gridOrigin.y + 1;
    // Covers the whole grid rather than the loaded box; in that same case x runs from -1024 to
    // 2048. In y it is one edge high from the bottom of the loaded box.
    m_rootBox = CIntBox(m_gridOrigin.x * e, loadedBox.m_min.y, m_gridOrigin.y * e, (last.x + 1) * e,
                        loadedBox.m_min.y + e, (last.y + 1) * e);
    // The number of halvings from a big segment to one voxel, 10 for an edge of 1024. Rounding
    // keeps a logarithm just under the whole number from losing a level.
    m_depth = int(std::lround(std::log2(double(e))));
    {
        // The triangle query names blocks by 8-bit x and z.
        const int bx0 = floorDiv(m_rootBox.m_min.x, 128), bx1 = floorDiv(m_rootBox.m_max.x - 1, 128);
        const int bz0 = floorDiv(m_rootBox.m_min.z, 128), bz1 = floorDiv(m_rootBox.m_max.z - 1, 128);
        // Testing the two outermost corners is enough, as the blocks between them lie in the same
        // range. The world is still made when the test fails.
        if (!isTriangleBlock(bx0, bz0) || !isTriangleBlock(bx1, bz1))
            qelLogLine("Error: the voxel world reaches blocks x " + std::to_string(bx0) + " ... " +
                       std::to_string(bx1) + ", z " + std::to_string(bz0) + " ... " + std::to_string(bz1) +
                       "; the triangle query names blocks -128 ... 127 only and leaves the others out");
    }

    m_segmentGrid.resize(size_t(m_gridWidth) * size_t(m_gridDepth));
    // Each cell gets its far data now, loaded or not, so null from getFarDataEntry means an index
    // off the grid. The origin, edge and root box must be set by this point, since
    // getBigSegmentBox reads the last two and the index uses the first.
    m_farDataGrid.resize(m_segmentGrid.size());
    for (int j = 0; j < m_gridDepth; ++j)
        for (int i = 0; i < m_gridWidth; ++i) {
            const CIVector2 index(m_gridOrigin.x + i, m_gridOrigin.y + j);
            m_farDataGrid[size_t(j * m_gridWidth + i)] = new COzeFarData(getBigSegmentBox(index), index, this);
        }
    if (m_controller)
        m_electronics = m_controller->createGlobalElectronics();
    // Two separate walkers, so that an immediate run does not have to wait behind the visitors
    // queued for the background.
    m_backgroundWalker = new CTraverseOctree(this, false);
    m_immediateWalker = new CTraverseOctree(this, true);
    // Without an installed factory the root takes the packed sub-trees of the
    // segment stream.
    m_compressedManager = g_managerFactory ? g_managerFactory(this) : makeCompressedManager(this);
}

COzeRootNode::~COzeRootNode()
{
    // The physics layer may hold the calculators longer than the world.
    if (m_waterCalculator)
        m_waterCalculator->m_root = nullptr;
    // Both calculators lose their pointer to the root here, before anything it owns is taken down.
    if (m_triCallback)
        m_triCallback->m_root = nullptr;
    // A mesher run over this root ends with it.
    COzeCreateVoxelArray::forgetRoot(this);
    // Columns outer, rows inner: circuits first, then the big segment with
    // its top node detached.
    for (int i = 0; i < m_gridWidth; ++i)
        for (int j = 0; j < m_gridDepth; ++j) {
            const CIVector2 index(m_gridOrigin.x + i, m_gridOrigin.y + j);
            // A big segment held elsewhere outlives the root without it.
            if (COzeBigSegment* segment = getBigSegment(index))
                segment->m_root = nullptr;
            // This detaches the top node and takes the index out of the set itself. The big
            // segment's own destructor therefore does not miss the root pointer cleared just
            // above.
            removeBigSegmentAt(index);
        }
    // A plain pointer without a reference; the leaf it names may be gone now that the big segments
    // are removed.
    m_cachedLeaf = nullptr;
    --g_liveRoots;
    m_electronics = nullptr;
    m_farDataGrid.clear();
    m_segmentGrid.clear();
    m_segmentIndexSet.clear();
    // The manager is emptied after the trees are gone and before it is destroyed itself.
    if (m_compressedManager)
        m_compressedManager->clear();
    m_compressedManager.reset();
    m_lockMap.clear();
    m_backgroundWalker = nullptr;
    m_immediateWalker = nullptr;
    // The world's nodes are back in the property pools: they go to the node
    // memory, so that the next world (another game started from the menu)
    // is made of nodes side by side and the memory is not kept meanwhile.
    if (g_liveRoots == 0)
        CTraverseHelper::instance()->releaseFree();
}

int COzeRootNode::spillPackedSubtrees(const std::string& folder, const std::function<bool(const CIntBox&)>& keep,
                                      int limit)
{
    // No folder, or a scratch file that could not be made earlier, means that nothing is moved and
    // everything stays in memory.
    if (folder.empty() || m_scratchFailed)
        return 0;
    int moved = 0;
    if (m_scratchFile)
        m_scratchFile->compact(kCompactBytesPerSpill);
    // Taken before the moves, so that the comparison at the end sees only the writes refused
    // during this call. A file made further down starts from 0.
    const int64_t refused = m_scratchFile ? m_scratchFile->refusedWrites() : 0;
    std::vector<COzeOctreeNode*> stack;
    for (const qel_refptr<COzeBigSegment>& segment : m_segmentGrid)
        if (segment && segment->m_octree)
            stack.push_back(segment->m_octree.get());
    // The limit bounds the sub-trees moved, not the nodes looked at. The stack replaces recursion
    // over the trees of all loaded big segments.
    while (!stack.empty() && moved < limit) {
        COzeOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->m_kind == COzeOctreeNode::KindCompressed) {
            auto* companion = static_cast<COzeOctreeCompressed*>(node);
            // Skips a sub-tree that has no packed form in memory, is parked already, or that the
            // caller wants kept for its box.
            if (!companion->m_packed || companion->m_parked || keep(companion->box()))
                continue;
            // The file is made when the first sub-tree is ready to go, so a world with nothing to
            // move makes none. A failure is remembered, which also keeps the log line from coming
            // back on later calls.
            if (!m_scratchFile) {
                std::string failure;
                m_scratchFile = CScratchFile::create(folder, &failure);
                if (!m_scratchFile) {
                    m_scratchFailed = true;
                    qelLogLine("The packed voxel sub-trees stay in memory: no scratch file could be made in '" +
                               folder + "' (" + failure + ")");
                    return moved;
                }
                // Hands over a bound that was set before the file existed; a negative value stands
                // for no bound set.
                if (m_scratchLimit >= 0)
                    m_scratchFile->setLimit(m_scratchLimit);
            }
            // A refused sub-tree stays where it was and is not counted; the walk goes on to the
            // next one.
            if (companion->spill(m_scratchFile))
                ++moved;
            continue;
        }
        // An expanded sub-tree holds no compressed one.
        if (node->m_kind != COzeOctreeNode::KindInner || COzeOctreeCompressed::companionOf(node))
            continue;
        for (const qel_refptr<COzeOctreeNode>& child : static_cast<COzeInnerNode*>(node)->m_children)
            if (child)
                stack.push_back(child.get());
    }
    // Told once for the life of the root. The shift by 20 turns bytes into MiB: 268435456 bytes
    // are logged as 256.
    if (m_scratchFile && m_scratchFile->refusedWrites() > refused && !m_scratchFullTold) {
        m_scratchFullTold = true;
        qelLogLine("The scratch file of packed voxel sub-trees reached its bound of " +
                   std::to_string(m_scratchFile->limit() >> 20) + " MiB; the sub-trees it cannot take stay in memory");
    }
    return moved;
}

int64_t COzeRootNode::scratchFileBytes() const { return m_scratchFile ? m_scratchFile->fileBytes() : 0; }

void COzeRootNode::setScratchFileLimit(int64_t bytes)
{
    m_scratchLimit = bytes;
    if (m_scratchFile)
        m_scratchFile->setLimit(bytes);
}

bool COzeRootNode::isInGrid(const CIVector2& index) const
{
    const int i = index.x - m_gridOrigin.x, j = index.y - m_gridOrigin.y;
    return i >= 0 && j >= 0 && i < m_gridWidth && j < m_gridDepth;
}

int COzeRootNode::linearIndex(const CIVector2& index) const
{
    // Row by row along x, with z as the row: origin (-2, -2) and width 5 put index (0, 1) at 3 * 5
    // + 2 = 17. There is no range test, so the index must have passed isInGrid first.
    return (index.y - m_gridOrigin.y) * m_gridWidth + (index.x - m_gridOrigin.x);
}

COzeBigSegment* COzeRootNode::getBigSegment(const CIVector2& index) const
{
    if (!isInGrid(index))
        return nullptr;
    return m_segmentGrid[size_t(linearIndex(index))].get();
}

namespace {

// The cube range of kEditedCube voxels that box meets inside the segment's
// box, half-open; false when it meets none.
bool editedCubeRange(const COzeBigSegment& segment, const CIntBox& box, CIVector3& lo, CIVector3& hi, CIVector3& n)
{
    const CIntBox& s = segment.m_box;
    const int e = COzeBigSegment::kEditedCube;
    // Rounded up, so that an edge that is no multiple of the cube still has its last part covered.
    // It is filled in even when the answer is false.
    n = CIVector3((s.m_max.x - s.m_min.x + e - 1) / e, (s.m_max.y - s.m_min.y + e - 1) / e,
                  (s.m_max.z - s.m_min.z + e - 1) / e);
    // The box is cut to the big segment and made relative to its corner, so the divisions below
    // work on values that are not negative.
    const int x0 = std::max(box.m_min.x, s.m_min.x) - s.m_min.x, x1 = std::min(box.m_max.x, s.m_max.x) - s.m_min.x;
    const int y0 = std::max(box.m_min.y, s.m_min.y) - s.m_min.y, y1 = std::min(box.m_max.y, s.m_max.y) - s.m_min.y;
    const int z0 = std::max(box.m_min.z, s.m_min.z) - s.m_min.z, z1 = std::min(box.m_max.z, s.m_max.z) - s.m_min.z;
    if (x0 >= x1 || y0 >= y1 || z0 >= z1)
        return false;
    lo = CIVector3(x0 / e, y0 / e, z0 / e);
    // The cube of the last voxel plus one. For a cube edge of 16, an upper end of 32 gives 2 and
    // one of 33 gives 3.
    hi = CIVector3((x1 - 1) / e + 1, (y1 - 1) / e + 1, (z1 - 1) / e + 1);
    return true;
}

} // namespace

void COzeBigSegment::markEditedCubes(const CIntBox& box)
{
    // Counts each call, even one whose box misses this big segment.
    ++m_editMarks;
    CIVector3 lo, hi, n;
    if (!editedCubeRange(*this, box, lo, hi, n))
        return;
    // The size depends only on the big segment's box, so after the first call this changes nothing
    // and earlier marks are kept.
    m_editedCubes.resize(size_t(n.x) * size_t(n.y) * size_t(n.z), false);
    for (int y = lo.y; y < hi.y; ++y)
        for (int z = lo.z; z < hi.z; ++z)
            for (int x = lo.x; x < hi.x; ++x)
                m_editedCubes[(size_t(y) * size_t(n.z) + size_t(z)) * size_t(n.x) + size_t(x)] = true;
    // The cells, leaf by leaf, in the part of box inside the big segment.
    const CIntBox& s = m_box;
    const int l = kEditedLeaf;
    const CIntBox cut(std::max(box.m_min.x, s.m_min.x), std::max(box.m_min.y, s.m_min.y),
                      std::max(box.m_min.z, s.m_min.z), std::min(box.m_max.x, s.m_max.x),
                      std::min(box.m_max.y, s.m_max.y), std::min(box.m_max.z, s.m_max.z));
    const CIVector3 leaves((s.m_max.x - s.m_min.x) / l, (s.m_max.y - s.m_min.y) / l, (s.m_max.z - s.m_min.z) / l);
    for (int ly = (cut.m_min.y - s.m_min.y) / l; ly <= (cut.m_max.y - 1 - s.m_min.y) / l; ++ly)
        for (int lz = (cut.m_min.z - s.m_min.z) / l; lz <= (cut.m_max.z - 1 - s.m_min.z) / l; ++lz)
            for (int lx = (cut.m_min.x - s.m_min.x) / l; lx <= (cut.m_max.x - 1 - s.m_min.x) / l; ++lx) {
                // Leaves are numbered by y, then z, then x. editedCellsOf works out the same
                // number from a leaf's origin, so both must keep to one order.
                const uint32_t key = uint32_t((ly * leaves.z + lz) * leaves.x + lx);
                const CIVector3 o(s.m_min.x + lx * l, s.m_min.y + ly * l, s.m_min.z + lz * l);
                // The first touch of a leaf makes its set of cells; later edits add to it.
                TLeafCells& cells = m_editedCells[key];
                const int x0 = std::max(cut.m_min.x - o.x, 0), x1 = std::min(cut.m_max.x - o.x, l);
                const int y0 = std::max(cut.m_min.y - o.y, 0), y1 = std::min(cut.m_max.y - o.y, l);
                const int z0 = std::max(cut.m_min.z - o.z, 0), z1 = std::min(cut.m_max.z - o.z, l);
                // A whole new world's edit covers most leaves whole.
                if (x0 == 0 && y0 == 0 && z0 == 0 && x1 == l && y1 == l && z1 == l) {
                    cells.set();
                    continue;
                }
                // Inside a leaf the order is z, then y, then x, unlike that of the leaves: with a
                // leaf edge of 8, cell (1, 2, 3) has number (3 * 8 + 2) * 8 + 1 = 209.
                for (int z = z0; z < z1; ++z)
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x)
                            cells.set(size_t((z * l + y) * l + x));
            }
}

const COzeBigSegment::TLeafCells* COzeBigSegment::editedCellsOf(const CIVector3& leafOrigin) const
{
    // Null stands for no recorded edit in that leaf, the same answer as for an origin outside this
    // big segment.
    if (m_editedCells.empty())
        return nullptr;
    const CIntBox& s = m_box;
    const int l = kEditedLeaf;
    if (leafOrigin.x < s.m_min.x || leafOrigin.y < s.m_min.y || leafOrigin.z < s.m_min.z ||
        leafOrigin.x >= s.m_max.x || leafOrigin.y >= s.m_max.y || leafOrigin.z >= s.m_max.z)
        return nullptr;
    const CIVector3 leaves((s.m_max.x - s.m_min.x) / l, (s.m_max.y - s.m_min.y) / l, (s.m_max.z - s.m_min.z) / l);
    const uint32_t key = uint32_t((((leafOrigin.y - s.m_min.y) / l) * leaves.z + (leafOrigin.z - s.m_min.z) / l) *
                                      leaves.x +
                                  (leafOrigin.x - s.m_min.x) / l);
    const auto it = m_editedCells.find(key);
    return it == m_editedCells.end() ? nullptr : &it->second;
}

bool COzeBigSegment::isEditedWithin(const CIntBox& box) const
{
    CIVector3 lo, hi, n;
    // Works on whole cubes: false means that no edit was recorded in the box, while true may come
    // from an edit in the same cube but outside the box.
    if (m_editedCubes.empty() || !editedCubeRange(*this, box, lo, hi, n))
        return false;
    for (int y = lo.y; y < hi.y; ++y)
        for (int z = lo.z; z < hi.z; ++z)
            for (int x = lo.x; x < hi.x; ++x)
                if (m_editedCubes[(size_t(y) * size_t(n.z) + size_t(z)) * size_t(n.x) + size_t(x)])
                    return true;
    return false;
}

void COzeRootNode::markEdited(const CIntBox& box)
{
    // While the storage's count of derived writes is above zero, changes are not recorded as
    // edits.
    if (m_storage && m_storage->m_derivedWrites > 0)
        return;
    const int y0 = std::max(box.m_min.y, 0), y1 = std::min(box.m_max.y, m_segmentEdge.y);
    if (y0 >= y1 || box.m_min.x >= box.m_max.x || box.m_min.z >= box.m_max.z)
        return;
    // One sixteenth of the edge, 64 voxels for 1024, and at least 1 because it is a divisor below.
    const int blockHeight = std::max(1, m_segmentEdge.y / 16);
    CIVector2 lower, upper;
    boxToSegmentRange(box, &lower, &upper);
    for (int sz = lower.y; sz < upper.y; ++sz)
        for (int sx = lower.x; sx < upper.x; ++sx) {
            COzeBigSegment* segment = getBigSegment(CIVector2(sx, sz));
            if (!segment || segment->getColumnWidth() <= 0 || segment->getColumnDepth() <= 0)
                continue;
            const CIntBox& s = segment->m_box;
            // 1024 / 8 = 128 voxels for a full big segment. The test above has kept a column count
            // of 0 away from this division.
            const int columnEdge = (s.m_max.x - s.m_min.x) / segment->getColumnWidth();
            if (columnEdge <= 0)
                continue;
            const int x0 = std::max(box.m_min.x, s.m_min.x) - s.m_min.x;
            const int x1 = std::min(box.m_max.x, s.m_max.x) - s.m_min.x;
            const int z0 = std::max(box.m_min.z, s.m_min.z) - s.m_min.z;
            const int z1 = std::min(box.m_max.z, s.m_max.z) - s.m_min.z;
            // The fine marks do not depend on the column records, which may be missing; only the
            // block marks below need them.
            segment->markEditedCubes(box);
            // The last column is the one that holds the last voxel: x 120 to 130 marks columns 0
            // and 1, and y 60 to 70 marks blocks 0 and 1. The tests z0 < z1 and x0 < x1 leave out
            // a big segment that the box does not meet.
            for (int cz = z0 / columnEdge; z0 < z1 && cz <= (z1 - 1) / columnEdge; ++cz)
                for (int cx = x0 / columnEdge; x0 < x1 && cx <= (x1 - 1) / columnEdge; ++cx)
                    if (CVoxelColumnRecord* column = segment->getColumn(cx, cz))
                        for (int by = y0 / blockHeight; by <= (y1 - 1) / blockHeight; ++by)
                            if (CVoxelHeightSegment* block = column->getHeightSegment(by))
                                block->markEdited();
        }
}

COzeOctreeNode* COzeRootNode::getSegmentOctree(const CIVector2& index) const
{
    COzeBigSegment* segment = getBigSegment(index);
    return segment ? segment->m_octree.get() : nullptr;
}

CIntBox COzeRootNode::getBigSegmentBox(const CIVector2& index) const
{
    const int e = m_segmentEdge.x;
    return CIntBox(index.x * e, m_rootBox.m_min.y, index.y * e, index.x * e + e, m_rootBox.m_min.y + e,
                   index.y * e + e);
}

CIVector2 COzeRootNode::voxelToBigSegment(const CIVector3& voxel) const
{
    // Divides by the fixed width, while getBigSegmentBox multiplies by the root's edge. The two
    // fit together only for an edge of 1024.
    return CIVector2(floorDiv(voxel.x, kFixedWidth), floorDiv(voxel.z, kFixedWidth));
}

CIVector3 COzeRootNode::positionToVoxel(const CVector3& position) const
{
    return CIVector3(floorToInt(position.x / m_voxelSize), floorToInt(position.y / m_voxelSize),
                     floorToInt(position.z / m_voxelSize));
}

// Makes a big segment filled with one value and puts it in its cell, replacing an occupant. The
// index must lie in the grid, as the cell is written without a test. The grid keeps the reference
// and the caller gets a plain pointer.
COzeBigSegment* COzeRootNode::createBigSegmentAt(const CIVector2& index)
{
    QEL_ASSERT(isMainThread(), u"a big segment is made outside the main thread");
    const CIntBox box = getBigSegmentBox(index);
    qel_refptr<COzeBigSegment> segment(new COzeBigSegment(this, index, box));
    const int a = linearIndex(index);

    auto* leaf = new COzeSingleNode(box.m_max.y - box.m_min.y, nullptr);
    // The whole cube starts as a single leaf of type 7, the type that uniformBelow accepts as
    // matching any value.
    leaf->m_value = TOstrelData(7, 0, 0);
    leaf->m_originX = box.m_min.x;
    leaf->m_originY = box.m_min.y;
    leaf->m_originZ = box.m_min.z;
    leaf->m_parent = this;
    // For a top node this is the number of the grid cell, not a child number from 0 to 7.
    // replaceChild finds the big segment by it.
    leaf->m_indexInParent = a;
    noteStructureChange();
    segment->m_octree = leaf;

    segment->m_columnWidth = box.width() / 128;
    segment->m_columnDepth = box.depth() / 128;
    segment->m_columns.resize(size_t(segment->m_columnWidth) * size_t(segment->m_columnDepth));
    for (int z = 0; z < segment->m_columnDepth; ++z)
        for (int x = 0; x < segment->m_columnWidth; ++x) {
            qel_refptr<CVoxelColumnRecord> record;
            // Without a controller the entries stay null, and getColumn then answers null for
            // them.
            if (m_controller)
                record = m_controller->createColumnRecord();
            // The place is counted over the whole world: local column x = 3 in big segment -1 with
            // 8 columns is world column -5.
            if (record)
                record->setPlace(CIVector2(x + index.x * segment->m_columnWidth, z + index.y * segment->m_columnDepth),
                                 index);
            segment->m_columns[size_t(z * segment->m_columnWidth + x)] = record;
        }
    if (m_electronics)
        segment->m_electronics = m_electronics->createLocal(index);

    // A previous occupant goes the way removeBigSegment takes it.
    removeBigSegmentAt(index);
    // Written after the removal, which would otherwise take out the new big segment. The index is
    // inserted afterwards too, because the removal erases it from the set.
    m_segmentGrid[size_t(a)] = segment;
    if (box.m_max.x != box.m_min.x)
        m_segmentIndexSet.insert({index.x, index.y});
    return segment.get();
}

bool COzeRootNode::removeBigSegmentAt(const CIVector2& index)
{
    if (!isInGrid(index))
        return false;
    // This reference keeps the big segment alive to the end of the method, after its cell has been
    // cleared.
    qel_refptr<COzeBigSegment> segment = m_segmentGrid[size_t(linearIndex(index))];
    if (!segment)
        return false;
    if (segment->m_electronics) {
        segment->m_electronics->detach();
        segment->m_electronics = nullptr;
    }
    noteStructureChange();
    // A node that a paused walk still holds must not reach this cell again.
    if (segment->m_octree && segment->m_octree->m_parent == this) {
        segment->m_octree->m_parent = nullptr;
        segment->m_octree->m_indexInParent = -1;
    }
    // Cleared before eraseSegmentIndex is called, since that leaves an index in place while the
    // grid still holds a big segment for it.
    m_segmentGrid[size_t(linearIndex(index))] = nullptr;
    if (segment->m_box.m_max.x != segment->m_box.m_min.x)
        eraseSegmentIndex(index);
    return true;
}

void COzeRootNode::eraseSegmentIndex(const CIVector2& index)
{
    // Only when no live big segment of this index remains in the grid.
    if (COzeBigSegment* live = getBigSegment(index); live && live->m_index.x == index.x && live->m_index.y == index.y)
        return;
    // The destructor of a big segment comes here as well, perhaps after a new one has taken the
    // cell. The test above keeps the new one's index in the set.
    m_segmentIndexSet.erase({index.x, index.y});
}

void COzeRootNode::installOctree(COzeBigSegment* segment, COzeOctreeNode* node)
{
    // The new node arrives as a plain pointer; this reference keeps it alive during the swap, even
    // if it is the tree already installed.
    qel_refptr<COzeOctreeNode> hold(node);
    if (segment->m_octree && segment->m_octree->m_parent == this) {
        segment->m_octree->m_parent = nullptr;
        segment->m_octree->m_indexInParent = -1;
    }
    noteStructureChange();
    segment->m_octree = node;
    // A big segment held elsewhere may no longer be in the grid. Its tree then gets no parent, so
    // that it cannot act on the cell of the current occupant.
    const bool inGrid = getBigSegment(segment->m_index) == segment;
    node->m_parent = inGrid ? this : nullptr;
    node->m_indexInParent = inGrid ? linearIndex(segment->m_index) : -1;
    m_cachedLeaf = nullptr;
}

COzeFarData* COzeRootNode::getFarDataEntry(const CIVector2& index) const
{
    if (!isInGrid(index))
        return nullptr;
    return m_farDataGrid[size_t(linearIndex(index))].get();
}

void COzeRootNode::replaceChild(COzeOctreeNode* oldChild, COzeOctreeNode* newChild)
{
    // Assigning the new child may drop the last reference to the old one, whose fields are still
    // written after that.
    qel_refptr<COzeOctreeNode> holdOld(oldChild), holdNew(newChild);
    const int a = oldChild->m_indexInParent;
    // A detached node carries -1 and is stopped here, with both nodes left as they were.
    if (a < 0 || a >= int(m_segmentGrid.size()))
        return;
    COzeBigSegment* segment = m_segmentGrid[size_t(a)].get();
    // Only the cell's own top node can be replaced through it.
    if (!segment || segment->m_octree.get() != oldChild)
        return;
    noteStructureChange();
    segment->m_octree = newChild;
    oldChild->m_parent = nullptr;
    oldChild->m_indexInParent = -1;
    newChild->m_parent = this;
    newChild->m_indexInParent = a;
}

void COzeRootNode::forgetLeaf(const COzeLeafNode* leaf)
{
    // The cached pointer holds no reference, so a leaf has to be reported here before its memory
    // goes.
    if (m_cachedLeaf == leaf)
        m_cachedLeaf = nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

COzeOctreeNode* COzeRootNode::expandIfCompressed(COzeOctreeNode* node)
{
    // Repeats in case an expansion answers another compressed node. Null comes back without a
    // manager or when expand gives nothing, so callers must test the result.
    while (node && node->m_kind == COzeOctreeNode::KindCompressed)
        node = m_compressedManager ? m_compressedManager->expand(node) : nullptr;
    return node;
}

void COzeRootNode::lookupVoxel(const CIVector3& voxel, TOstrelData* value, SPropertyRecord* property, int level)
{
    lookupVoxelFrom(voxel, value, property, level, false);
}

bool COzeRootNode::climbToVoxel(const COzeOctreeNode*& node, CIntBox& box, const CIVector3& voxel,
                                int stopWidth) const
{
    // Goes up until the cube holds the voxel. On false, node and box may already have moved, so
    // callers work on copies. A cube of stopWidth or more is not left: with 512, a climb from edge
    // 256 ends at edge 512 at the highest.
    while (!box.contains(voxel)) {
        COzeInnerNode* parent = node->m_parent;
        const int index = node->m_indexInParent;
        const int w = box.width();
        // The top of a big segment (its parent is the root), a node not in a
        // tree or one its parent does not hold: the descent from the top
        // answers.
        if (!parent || parent == static_cast<const COzeOctreeNode*>(this) || index < 0 || index > 7 || w <= 0 ||
            w >= stopWidth || parent->m_children[index].get() != node)
            return false;
        // The bits of the child number say on which axes the child is the upper half, so taking
        // its width off there gives the parent's corner: a child of width 8 at (8, 0, 8) with
        // number 5 has a parent of width 16 at (0, 0, 0).
        const CIVector3 min(box.m_min.x - ((index & 1) ? w : 0), box.m_min.y - ((index & 2) ? w : 0),
                            box.m_min.z - ((index & 4) ? w : 0));
        box = CIntBox(min, CIVector3(min.x + 2 * w, min.y + 2 * w, min.z + 2 * w));
        node = parent;
    }
    return true;
}

bool COzeRootNode::nodeNearCachedLeaf(const CIVector3& voxel, COzeOctreeNode** node, CIntBox* box, int* depth) const
{
    // The descent from the top passes the same nodes down to any node above
    // the leaf whose cube holds the voxel (inner nodes all, none of them
    // compressed); at a cube of edge w it has 2^depth = w left, the segment's
    // edge being 2^m_depth. The cached leaf's box is a cube of the halvings
    // of a big segment's, so every cube on the way up is a power of two.
    const int e = m_segmentEdge.y;
    // The cached leaf is used only if the structure has not changed since and its own edge still
    // matches the box stored with it.
    if (!m_cachedLeaf || m_cachedLeafStamp != getStructureStamp() || m_cachedLeaf->getEdge() != m_cachedLeafBox.width())
        return false;
#ifndef NDEBUG
    QEL_ASSERT(!m_cachedLeafBox.contains(voxel), u"a climb from the cached leaf to a voxel it holds");
#endif
    const COzeOctreeNode* n = m_cachedLeaf;
    CIntBox b = m_cachedLeafBox;
    // Not up to the big segment's top (a cube of edge e): from there the
    // ordinary descent starts.
    if (!climbToVoxel(n, b, voxel, (e + 1) / 2))
        return false;
    *node = const_cast<COzeOctreeNode*>(n);
    *box = b;
    *depth = std::countr_zero(static_cast<unsigned>(b.width()));
    return true;
}

// Fills value, property or both; a null pointer leaves that part out. level is the edge of the
// cube whose property is wanted, and near allows a missed lookup to start close to the cached leaf
// instead of at the top.
void COzeRootNode::lookupVoxelFrom(const CIVector3& voxel, TOstrelData* value, SPropertyRecord* property, int level,
                                   bool near)
{
    const int e = m_segmentEdge.y;
    // Heights outside the world are answered without a big segment: from the edge upward a default
    // value with density 0, below zero a value of type 7.
    if (voxel.y >= e) {
        if (value)
            *value = TOstrelData();
        if (property) {
            *property = SPropertyRecord();
            property->m_density = 0.0f;
        }
        return;
    }
    if (voxel.y < 0) {
        if (value)
            *value = TOstrelData(7, 0, 0);
        if (property)
            *property = SPropertyRecord();
        return;
    }
    // A property for a cube wider than 8 may belong to an inner node above the leaf. It can be
    // picked up only on the way down, so the caches are passed by.
    if (!property || level <= 8) {
        if (!cachedLeafHolds(voxel)) {
            if (SLeafSlot* hit = cacheLeafFromSlot(voxel)) {
                SLeafSlot& slot = *hit;
                // The pointer to the cells counts only while the global change count of the run
                // codes is the one noted with it. The cells lie by y, then x, then z: local (1, 2,
                // 3) is cell 2 + 8 + 192 = 202.
                if (!property && value && slot.cells && slot.codeCount == CRunLengthCode::changeCount()) {
                    const CIVector3 local = voxel.sub(slot.min);
                    *value = slot.cells[local.y + local.x * 8 + local.z * 64];
                    return;
                }
                if (!property && value && slot.bytes && slot.codeCount == CRunLengthCode::changeCount()) {
                    // The cell straight from the runs the slot keeps.
                    const CIVector3 local = voxel.sub(slot.min);
                    // The cell's place in the order in which the runs walk the leaf; the steps say
                    // how far one cell along each axis moves it. With steps 1, 8 and 64, local (1,
                    // 2, 3) is place 209.
                    const int place = local.x * slot.steps[0] + local.y * slot.steps[1] + local.z * slot.steps[2];
                    // The slot keeps a starting run for each 64 of the 512 cells. Place 209 starts
                    // in part 3, so the runs before that part need not be counted.
                    const int eighth = std::min(7, place >> 6);
                    int covered = slot.runCovered[eighth];
                    const uint8_t* bytes = slot.bytes;
                    *value = TOstrelData();
                    // A record is a 2-byte run length followed by three 4-byte words. The bound
                    // keeps an incomplete record at the end from being read, and a place that no
                    // run reaches keeps the default value.
                    for (int at = slot.runAt[eighth]; at + kRunRecordBytes <= slot.length; at += kRunRecordBytes) {
                        // A length of 0 counts as 1. If 192 cells are covered and the next run has
                        // 20, the sum is 212 and place 209 belongs to that run.
                        covered += std::max<int>(1, qel_le::get<uint16_t>(bytes + at));
                        if (place < covered) {
                            *value = TOstrelData(qel_le::get<uint32_t>(bytes + at + 2),
                                                 qel_le::get<uint32_t>(bytes + at + 6),
                                                 qel_le::get<uint32_t>(bytes + at + 10));
                            break;
                        }
                    }
                    return;
                }
                // The slot's pointers were missing or out of date. They are renewed for later
                // lookups, while this one goes on through the cached leaf.
                if (slot.kind == 0)
                    keepRuns(slot);
            }
        }
        if (cachedLeafHolds(voxel)) {
            if (value) {
                if (m_cachedLeafKind == 0)
                    *value = readCachedFullLeaf(voxel);
                else
                    *value = static_cast<COzeSingleNode*>(m_cachedLeaf)->m_value;
            }
            if (property)
                m_cachedLeaf->getProperty(voxel, level, property);
            return;
        }
    }
    // Defined answers for a big segment that is not loaded or a broken tree.
    if (value)
        *value = TOstrelData();
    if (property)
        *property = SPropertyRecord();
    ++m_descentCount;
    COzeOctreeNode* node = nullptr;
    CIntBox box;
    int depth = m_depth;
    // Without near, or when the climb fails, the descent starts at the top of the big segment and
    // the full depth applies again.
    if (!near || !nodeNearCachedLeaf(voxel, &node, &box, &depth)) {
        COzeBigSegment* segment = getBigSegment(voxelToBigSegment(voxel));
#ifndef NDEBUG
        QEL_ASSERT(segment != nullptr, u"a voxel lookup in a big segment that is not loaded");
#endif
        if (!segment)
            return;
        node = segment->m_octree.get();
        box = segment->m_box;
        depth = m_depth;
    }
    // Visits at most depth + 1 nodes, 11 for a depth of 10 (edges 1024 down to 1), so a broken
    // tree cannot keep the loop running.
    for (int d = depth; node && d >= 0; --d) {
        node = expandIfCompressed(node);
        if (!node)
            return;
        if (node->m_kind == COzeOctreeNode::KindSingle || node->m_kind == COzeOctreeNode::KindFull) {
            auto* leaf = static_cast<COzeLeafNode*>(node);
            const bool full = node->m_kind == COzeOctreeNode::KindFull;
            if (value)
                *value = full ? static_cast<COzeFullNode*>(leaf)->readCell(voxel.sub(box.m_min))
                              : static_cast<COzeSingleNode*>(leaf)->m_value;
            // Later lookups in this leaf, setVoxelFlags and leafNear all rely on the leaf being
            // remembered here.
            rememberLeaf(leaf, box, full ? 0 : 1, voxel);
            if (property && level <= leaf->getEdge())
                leaf->getProperty(voxel, level, property);
            return;
        }
        if (node->m_kind != COzeOctreeNode::KindInner)
            return;
        auto* inner = static_cast<COzeInnerNode*>(node);
        // The summary of the inner node with exactly the wanted edge is the answer; the descent
        // goes on for the value. A leaf narrower than level does not overwrite it, while a wider
        // one answers itself: level 32 in a leaf of edge 64.
        if (property && level == box.width())
            *property = inner->m_summary;
        const int child = childIndexOf(voxel, box.center());
        box = childBox(box, child);
        node = inner->m_children[child].get();
    }
}

// Gives the leaf that holds the voxel and leaves it cached. Null means a height outside the world,
// a big segment that is not loaded, or a descent that ended without a leaf.
COzeLeafNode* COzeRootNode::leafNear(const CIVector3& voxel)
{
    if (voxel.y < 0 || voxel.y >= m_segmentEdge.y)
        return nullptr;
    if (cachedLeafHolds(voxel))
        return m_cachedLeaf;
    if (cacheLeafFromSlot(voxel))
        return m_cachedLeaf;
    TOstrelData value;
    lookupVoxelFrom(voxel, &value, nullptr, 1, true);
    return cachedLeafHolds(voxel) ? m_cachedLeaf : nullptr;
}

void COzeRootNode::rememberLeaf(COzeLeafNode* leaf, const CIntBox& box, int kind, const CIVector3& voxel)
{
    m_cachedLeaf = leaf;
    m_cachedLeafBox = box;
    m_cachedLeafKind = kind;
    m_cachedLeafStamp = getStructureStamp();
    // The table is made when the first leaf is remembered.
    if (!m_leafSlots)
        m_leafSlots.reset(new SLeafSlot[kLeafSlots]);
    // The slot depends on the voxel looked up, and its former content is overwritten.
    SLeafSlot& slot = m_leafSlots[leafSlotOf(voxel)];
    slot.leaf = leaf;
    slot.min = box.m_min;
    slot.edge = box.width();
    slot.stamp = getStructureStamp();
    slot.kind = kind;
    // Cleared first, as the slot may still point into another leaf's data. For a single leaf both
    // stay null.
    slot.bytes = nullptr;
    slot.cells = nullptr;
    if (kind == 0)
        keepRuns(slot);
}

void COzeRootNode::keepRuns(SLeafSlot& slot)
{
    const CRunLengthCode& code = static_cast<COzeFullNode*>(slot.leaf)->m_code;
    int steps[3];
    slot.bytes = nullptr;
    slot.cells = nullptr;
    // The formulas of the slot lookup are made for cubes of 8 * 8 * 8 cells, so other leaves get
    // no shortcut.
    if (code.getEdge() != 8 || slot.edge != 8)
        return;
    // Cells that are already unpacked are preferred to the runs, since they need no search.
    if (code.getElement()) {
        slot.cells = code.getElement()->m_array.getData();
        slot.codeCount = CRunLengthCode::changeCount();
        return;
    }
    if (!code.codedBytes() || !code.placeSteps(steps))
        return;
    slot.bytes = code.codedBytes();
    slot.length = code.codedLength();
    // The note that lets a later lookup tell whether the bytes are still those of this moment.
    slot.codeCount = CRunLengthCode::changeCount();
    for (int a = 0; a < 3; ++a)
        slot.steps[a] = static_cast<uint8_t>(steps[a]);
    code.copyRunIndex(slot.runAt, slot.runCovered);
}

TOstrelData COzeRootNode::readCachedFullLeaf(const CIVector3& voxel)
{
    auto* leaf = static_cast<COzeFullNode*>(m_cachedLeaf);
    const CIVector3 local = voxel.sub(m_cachedLeafBox.m_min);
    const CRunLengthCode& code = leaf->m_code;
    if (code.getElement())
        return code.readCell(local.x, local.y, local.z);
    // The cursor belongs to one leaf in one state. The address alone does not prove that, as the
    // leaf's code may have changed or the tree been rebuilt.
    if (m_cursorLeaf != leaf || m_cursorStructure != getStructureStamp() || m_cursorCodeStamp != code.getCodeStamp()) {
        if (!code.placeSteps(m_cursorSteps) || !code.codedBytes()) {
            // Without steps or coded bytes no cursor can be kept; the cell is read directly and
            // the next call tries again.
            m_cursorLeaf = nullptr;
            return code.readCell(local.x, local.y, local.z);
        }
        m_cursorLeaf = leaf;
        m_cursorStructure = getStructureStamp();
        m_cursorCodeStamp = code.getCodeStamp();
        m_runCursor = CRunLengthCode::SRunCursor();
    }
    // The run that covers the cell's place in the walk, from the last run
    // found when the place lies at or after it.
    const int place = local.x * m_cursorSteps[0] + local.y * m_cursorSteps[1] + local.z * m_cursorSteps[2];
    CRunLengthCode::SRunCursor& cursor = m_runCursor;
    // A cursor only goes forward. If it stands where 192 cells are covered, place 209 goes on from
    // there, while place 100 needs a new start from cursorFor, as does a cursor not yet set.
    if (place < cursor.covered || (cursor.at == 0 && cursor.covered == 0))
        cursor = code.cursorFor(place);
    return code.readCellFrom(place, cursor);
}


// Tells whether the cube of edge level around the voxel lies in one single leaf that holds the
// value or type 7. A value of type 7 and heights outside the world count as uniform, a big segment
// that is not loaded does not.
bool COzeRootNode::isUniformRegion(const CIVector3& voxel, int level, const TOstrelData& value)
{
    if (value.getType() == 7 || voxel.y < 0 || voxel.y >= m_segmentEdge.y)
        return true;
    COzeBigSegment* segment = getBigSegment(voxelToBigSegment(voxel));
    if (!segment)
        return false;
    COzeOctreeNode* node = segment->m_octree.get();
    if (!node)
        return true;
    return uniformBelow(node, segment->m_box, voxel, level, value);
}

// Gives the answer of isUniformRegion but starts from a known leaf. When the leaf does not fit its
// box or the climb fails, the descent from the top takes over.
bool COzeRootNode::isUniformRegionNear(COzeLeafNode* leaf, const CIntBox& leafBox, const CIVector3& voxel, int level,
                                       const TOstrelData& value)
{
    if (value.getType() == 7 || voxel.y < 0 || voxel.y >= m_segmentEdge.y)
        return true;
    // Up from the leaf while its cube does not hold the voxel; the nodes
    // passed on the way down from there are the ones the descent from the
    // top passes (all inner nodes above a leaf in the tree).
    if (!leaf || leaf->getEdge() != leafBox.width())
        return isUniformRegion(voxel, level, value);
    const COzeOctreeNode* node = leaf;
    CIntBox box = leafBox;
    // Bounded by the full edge, so unlike in nodeNearCachedLeaf the climb may reach the top node
    // of the big segment.
    if (!climbToVoxel(node, box, voxel, m_segmentEdge.y))
        return isUniformRegion(voxel, level, value);
    return uniformBelow(const_cast<COzeOctreeNode*>(node), box, voxel, level, value);
}

bool COzeRootNode::uniformBelow(COzeOctreeNode* node, CIntBox box, const CIVector3& voxel, int level,
                                const TOstrelData& value)
{
    // Stops below the wanted edge: for level 8, starting at edge 32, the cubes of edge 32, 16 and
    // 8 are looked at, and an inner node at 8 means not uniform.
    while (box.width() >= level) {
        node = expandIfCompressed(node);
        if (!node)
            return false;
        if (node->m_kind == COzeOctreeNode::KindSingle) {
            const TOstrelData& stored = static_cast<COzeSingleNode*>(node)->m_value;
            return stored == value || stored.getType() == 7;
        }
        // A full leaf counts as not uniform without its cells being compared.
        if (node->m_kind != COzeOctreeNode::KindInner)
            return false;
        const int child = childIndexOf(voxel, box.center());
        box = childBox(box, child);
        node = static_cast<COzeInnerNode*>(node)->m_children[child].get();
    }
    return false;
}

void COzeRootNode::setVoxelFlags(const CIVector3& voxel, int size, uint16_t mask, bool set)
{
    if (voxel.y < 0 || voxel.y >= m_segmentEdge.y)
        return;
    if (!cachedLeafHolds(voxel)) {
        if (!getBigSegment(voxelToBigSegment(voxel))) {
#ifndef NDEBUG
            QEL_ASSERT(false, u"voxel flags in a big segment that is not loaded");
#endif
            return;
        }
        // Called with no outputs, only so that the leaf gets remembered. It can end without one,
        // hence the second test of the cache before the flags are set.
        lookupVoxel(voxel, nullptr, nullptr, 1);
    }
    if (cachedLeafHolds(voxel))
        m_cachedLeaf->setPropertyFlags(voxel, size, mask, set);
}

// ---------------------------------------------------------------------------
// Locks, boxes and walks

bool COzeRootNode::isLocked(const CIntBox& box) const
{
    // Tests every lock record against the box; if none meets it, the electronics, where there are
    // any, have the last word.
    for (const auto& [key, record] : m_lockMap)
        if (record.lockBox.intersect(box))
            return true;
    return m_electronics ? !m_electronics->isAvailable(box) : false;
}

void COzeRootNode::clampToRootBox(CIntBox& box) const
{
    // A box wholly outside comes out with its lower end beyond its upper one: x 5000 to 6000
    // against an upper end of 2048 becomes 5000 to 2048. Callers must take that as empty.
    box.m_min.x = std::max(box.m_min.x, m_rootBox.m_min.x);
    box.m_min.y = std::max(box.m_min.y, m_rootBox.m_min.y);
    box.m_min.z = std::max(box.m_min.z, m_rootBox.m_min.z);
    box.m_max.x = std::min(box.m_max.x, m_rootBox.m_max.x);
    box.m_max.y = std::min(box.m_max.y, m_rootBox.m_max.y);
    box.m_max.z = std::min(box.m_max.z, m_rootBox.m_max.z);
}

void COzeRootNode::runVisitor(COzeOctreeTraverse* visitor, bool immediate)
{
    if (!visitor)
        return;
    // Only queued here; the visitor and what it points to must last until the background walker
    // has run it.
    if (!immediate) {
        m_backgroundWalker->add(visitor);
        return;
    }
    // The shorter way starts the walker at a lower node, so it is taken only when the walker is
    // idle. A visitor started from inside another immediate run goes through add.
    if (visitor->m_plainPath && m_startsAtLowestNode && !m_immediateWalker->isBusy() && runFromLowestNode(visitor))
        return;
    m_immediateWalker->add(visitor);
    // Repeats until nothing is left, so an immediate call returns with its visitor finished.
    while (m_immediateWalker->walk(kImmediateSteps, kImmediateSeconds)) {
    }
}

bool COzeRootNode::runFromLowestNode(COzeOctreeTraverse* visitor)
{
    // The big segment as the walker's start finds it.
    const CIntBox box = visitor->getBox();
    CIVector2 lower, upper, gridLower, gridUpper;
    boxToSegmentRange(box, &lower, &upper);
    boxToSegmentRange(m_rootBox, &gridLower, &gridUpper);
    lower = CIVector2(std::max(lower.x, gridLower.x), std::max(lower.y, gridLower.y));
    upper = CIVector2(std::min(upper.x, gridUpper.x), std::min(upper.y, gridUpper.y));
    // The descent to a single lowest node works only for a box inside exactly one big segment; the
    // others go back to the caller.
    if (upper.x - lower.x != 1 || upper.y - lower.y != 1)
        return false;
    COzeOctreeNode* node = getSegmentOctree(lower);
    // A top node without a parent has been detached from the grid.
    if (!node || !node->m_parent)
        return false;
    CIntBox nodeBox(lower.x * m_segmentEdge.x, m_rootBox.m_min.y, lower.y * m_segmentEdge.z,
                    (lower.x + 1) * m_segmentEdge.x, m_rootBox.m_min.y + m_segmentEdge.y,
                    (lower.y + 1) * m_segmentEdge.z);
    int level = m_depth;
    // Down while the box lies in one child; a packed child is left to the
    // walker, which unpacks it as it would.
    constexpr int kMaxPath = 40;
    COzeInnerNode* path[kMaxPath];
    qel_refptr<COzeOctreeCompressed> pinned;
    const int depth = descendWhileOneChild(
        box, node, nodeBox, level, kMaxPath,
        [&](COzeInnerNode* inner, const CIntBox& innerBox, COzeOctreeNode*& child, int at) {
            // Stops at the inner node, from which the walker then starts and deals with the
            // missing or packed child itself.
            if (!child || child->m_kind == COzeOctreeNode::KindCompressed)
                return false;
            // The sub-tree of edge 32 is pinned as the walker pins it when it
            // enters it from above.
            if (child->m_kind == COzeOctreeNode::KindInner && innerBox.width() == 2 * kCompressedEdge) {
                // The walker starts below this node and would not pin the sub-tree itself. The pin
                // is given back at the end of this method.
                if (COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(child)) {
                    pinned = companion;
                    companion->pin();
                    enterSubtreeFor(visitor, companion);
                }
            }
            // The nodes passed are noted because the walker does not see them, and their flags
            // have to be worked out again afterwards.
            path[at] = inner;
            return true;
        });
    // Nothing is pinned without a step down.
    if (depth == 0)
        return false;
    // Keeps the visitor alive until this method ends, even if the walker lets go of it first.
    qel_refptr<COzeOctreeTraverse> hold(visitor);
    m_immediateWalker->beginAt(visitor, node, nodeBox, level);
    while (m_immediateWalker->walk(kImmediateSteps, kImmediateSeconds)) {
    }
    // The nodes above, bottom up, as the walker leaves each.
    for (int k = depth - 1; k >= 0; --k)
        path[k]->recomputeFlags();
    // Last of all, after the flags of the nodes on the path have been worked out again.
    if (pinned)
        pinned->unpin();
    return true;
}

// Runs the visitor by plain recursion on the calling stack, without a walker and without slices,
// and calls start and finish even when no big segment of the box is loaded.
void COzeRootNode::walkBox(COzeOctreeTraverse* visitor)
{
    qel_refptr<COzeOctreeTraverse> hold(visitor);
    const CIntBox box = visitor->getBox();
    visitor->start();
    const CIVector2 lower(floorDiv(box.m_min.x, kFixedWidth), floorDiv(box.m_min.z, kFixedWidth));
    const CIVector2 upper(ceilDiv(box.m_max.x, kFixedWidth), ceilDiv(box.m_max.z, kFixedWidth));
    for (int sx = lower.x; sx < upper.x; ++sx)
        for (int sz = lower.y; sz < upper.y; ++sz) {
            COzeBigSegment* segment = getBigSegment(CIVector2(sx, sz));
            if (segment && segment->m_octree) {
                // The visitor's calls may take the big segment out of the grid; this reference
                // keeps it and its box valid during the walk.
                qel_refptr<COzeBigSegment> holdSegment(segment);
                walkNode(visitor, segment->m_octree.get(), segment->m_box, m_depth);
            }
        }
    visitor->finish();
}

void COzeRootNode::walkReadBox(COzeOctreeTraverse* visitor)
{
    qel_refptr<COzeOctreeTraverse> hold(visitor);
    const CIntBox box = visitor->getBox();
    const CIVector2 lower(floorDiv(box.m_min.x, kFixedWidth), floorDiv(box.m_min.z, kFixedWidth));
    const CIVector2 upper(ceilDiv(box.m_max.x, kFixedWidth), ceilDiv(box.m_max.z, kFixedWidth));
    // Falls back to the walk from the top when the box touches more than one big segment or the
    // shortcut is switched off.
    if (!m_startsAtLowestNode || upper.x - lower.x != 1 || upper.y - lower.y != 1) {
        walkBox(visitor);
        return;
    }
    visitor->start();
    COzeBigSegment* segment = getBigSegment(lower);
    if (segment && segment->m_octree) {
        qel_refptr<COzeBigSegment> holdSegment(segment);
        // The visitor gets neither selectChildren nor endNode for the inner nodes passed on the
        // way down, so this suits visitors that do not depend on those calls.
        COzeOctreeNode* node = expandIfCompressed(segment->m_octree.get());
        CIntBox nodeBox = segment->m_box;
        int level = m_depth;
        // The inner nodes passed on the way down, as walkNode would hold and
        // pin them (at most one of edge 32 is pinned); a missing child ends
        // the walk with nothing to visit.
        constexpr int kMaxPath = 32;
        qel_refptr<COzeOctreeNode> held[kMaxPath];
        COzeInnerNode* pinned = nullptr;
        descendWhileOneChild(box, node, nodeBox, level, kMaxPath,
                             [&](COzeInnerNode* inner, const CIntBox& innerBox, COzeOctreeNode*& child, int at) {
                                 // A reference to each node passed, so that none is freed while
                                 // the part below it is visited.
                                 held[at] = inner;
                                 if (innerBox.width() == 32 && m_compressedManager && m_compressedManager->pin(inner))
                                     pinned = inner;
                                 // Unlike runFromLowestNode, which leaves a packed child to the
                                 // walker, this expands it on the spot, since no walker follows.
                                 if (child)
                                     child = expandIfCompressed(child);
                                 return true;
                             });
        if (node)
            walkNode(visitor, node, nodeBox, level);
        if (pinned)
            m_compressedManager->unpin(pinned);
    }
    visitor->finish();
}

void COzeRootNode::walkNode(COzeOctreeTraverse* visitor, COzeOctreeNode* node, const CIntBox& nodeBox, int level)
{
    node = expandIfCompressed(node);
    if (!node)
        return;
    // The visitor may replace this node in its parent; the reference keeps it valid until its last
    // call below.
    qel_refptr<COzeOctreeNode> hold(node);
    // The visitor gets a copy through a pointer. The boxes of the children are worked out from
    // nodeBox, so a change to the copy does not reach them.
    CIntBox box = nodeBox;
    STraverseNodeInfo info;
    info.box = &box;
    info.level = level;
    info.summary = const_cast<SPropertyRecord*>(summaryOfNode(node));
    switch (node->m_kind) {
    case COzeOctreeNode::KindSingle: {
        auto* leaf = static_cast<COzeSingleNode*>(node);
        visitor->visitSingleLeaf(leaf, &info);
        // The properties of a leaf are visited only if the visitor left descend set and the leaf
        // has any.
        if (info.descend && leaf->m_property) {
            STraverseLeafInfo context;
            context.isSingle = 1;
            context.leaf = leaf;
            context.leafBox = nodeBox;
            context.value = leaf->m_value;
            context.root = this;
            walkSingleProperties(visitor, leaf, leaf->m_property.get(), &leaf->m_property, nodeBox, &context, level);
        }
        break;
    }
    case COzeOctreeNode::KindFull: {
        auto* leaf = static_cast<COzeFullNode*>(node);
        visitor->visitFullLeaf(leaf, &info);
        if (info.descend && leaf->m_property) {
            STraverseLeafInfo context;
            // No single value is put in the context here, as the cells of a full leaf can differ.
            context.isSingle = 0;
            context.leaf = leaf;
            context.leafBox = nodeBox;
            context.root = this;
            visitFullLeafProperties(leaf, visitor, leaf->m_property.get(), nodeBox, &context, level);
        }
        break;
    }
    case COzeOctreeNode::KindInner: {
        auto* inner = static_cast<COzeInnerNode*>(node);
        // Pinned at edge 32 before the visitor sees the node, and released after endNode.
        const bool pinned = nodeBox.width() == 32 && m_compressedManager && m_compressedManager->pin(inner);
        for (int i = 0; i < 8; ++i) {
            const SPropertyRecord* s = inner->m_children[i] ? summaryOfNode(inner->m_children[i].get()) : nullptr;
            // Gathered before selectChildren so that the visitor can choose by them; a missing
            // child counts as 0.
            info.childFlags[i] = s ? s->m_updateFlags0 : 0;
        }
        visitor->selectChildren(inner, &info);
        if (info.mask != 0) {
            const bool reverse = visitor->m_reverseChildOrder;
            for (int k = 0; k < 8; ++k) {
                const int i = reverse ? 7 - k : k;
                // The child is read again at each turn, because a visit before it may have changed
                // or removed it.
                if ((info.mask & (1 << i)) && inner->m_children[i])
                    walkNode(visitor, inner->m_children[i].get(), childBox(nodeBox, i), level - 1);
            }
        }
        // Called after the chosen children, and also when none was chosen.
        visitor->endNode(inner, &info);
        if (pinned)
            m_compressedManager->unpin(inner);
        break;
    }
    default:
        break;
    }
}

void COzeRootNode::walkSingleProperties(COzeOctreeTraverse* visitor, COzeSingleNode* leaf, CSysIProperty* node,
                                        PropertySlot* slot, const CIntBox& cube, STraverseLeafInfo* leafInfo,
                                        int level)
{
    qel_refptr<CSysIProperty> hold(node);
    CIntBox box = cube;
    STraverseNodeInfo info;
    info.summary = &node->m_record;
    // The eight parts get the flags of the node itself, not flags of their own.
    for (int32_t& f : info.childFlags)
        f = node->m_record.m_updateFlags0;
    info.box = &box;
    info.level = level;
    info.leafInfo = leafInfo;
    // The place that holds the node, handed over along with the node itself.
    info.slot = slot;
    visitor->processNodeEx(node, &info, leaf, leafInfo->leafBox, leafInfo->value);
    // Nothing charges steps here; none may be left for the next sliced walk.
    visitor->m_stepsInPlace = 0;
    // Tested after the visit, so a node that the visitor splits in processNodeEx is entered in the
    // same walk.
    if (node->isSplit() && selectsChildren(info.mask)) {
        const bool reverse = visitor->m_reverseChildOrder;
        for (int k = 0; k < 8; ++k) {
            const int i = reverse ? 7 - k : k;
            if (!(info.mask & (1 << i)))
                continue;
            // Kind 2 holds the eight voxels itself and ends the recursion; kind 1 holds child
            // nodes, some of which may be null.
            if (node->getKind() == 2) {
                visitor->processVoxel(&static_cast<CSysIFinalNode*>(node)->m_voxels[i], voxelOf(cube, i),
                                      &leafInfo->value, leafInfo);
            } else if (node->getKind() == 1) {
                auto* inner = static_cast<CSysINode*>(node);
                if (CSysIProperty* child = inner->m_children[i].get())
                    walkSingleProperties(visitor, leaf, child, &inner->m_children[i], childBox(cube, i), leafInfo,
                                         level - 1);
            }
        }
    }
    visitor->endPropertyNode(node, &info);
}

// ---------------------------------------------------------------------------
// Per frame

void COzeRootNode::update(double dt)
{
    if (m_compressedManager)
        m_compressedManager->update();
    if (m_electronics)
        m_electronics->advance(dt);
    m_electronicsTime += dt;
    // Ticks come in fixed steps of 0.01 and the rest is carried over: 0.025 gives two ticks and
    // keeps 0.005. A long frame is made up for with many ticks in one call, and the time is used
    // up even without electronics.
    while (m_electronicsTime > 0.01) {
        if (m_electronics)
            m_electronics->tick();
        m_electronicsTime -= 0.01;
    }
}

// ---------------------------------------------------------------------------
// Far view

COzeFarData* COzeRootNode::getReadyFarData(const CIVector2& index) const
{
    COzeFarData* far = getFarDataEntry(index);
    // Both the flag and the texture are needed; otherwise the entry counts as not ready and null
    // is returned.
    return far && far->m_meshTexturePresent && far->m_meshTexture ? far : nullptr;
}

// Uses the same clock as createdAt and isStale, so the times can be compared with each other.
void TBigSegmentState::touch() { touch(sysGetTime()); }

bool TBigSegmentState::isStale() const { return isStale(sysGetTime()); }
