// The voxel occlusion tree: the nine-cell walk with creation and pruning,
// subtree instance counts, the cell lookup, the extent, the leaf depth table,
// the plane cap and the refusal of bad units.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "scene/Instance.h"
#include "scene/VoxelTree.h"

using namespace scenemanager;

namespace {

// By default the world reaches 64 units each way in x and z, in cells of 16 units with leaves of
// one unit. There is no canvas, so these trees are tested for their cells alone.
qel_refptr<VoxelTreeStructure> tree(int half = 64, int cellSize = 16)
{
    return VoxelTreeStructure::create(nullptr, half, cellSize, half, CVector3(1.0f, 1.0f, 1.0f));
}

struct Walk {
    int leaves = 0;
    int nodes = 0;
    SceneInstance* add = nullptr;    // appended at every leaf when set
    SceneInstance* remove = nullptr; // removed from every leaf when set
};

// Mode 1 marks a leaf, other modes an inner node. Returning 0 at a node lets the walk go on below
// it. The callback changes the instance lists and leaves subtreeInstances alone, so the tests can
// check that the tree brings those counts up to date itself.
int visit(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*, int)
{
    auto* w = static_cast<Walk*>(user);
    if (mode != 1) {
        ++w->nodes;
        return 0;
    }
    ++w->leaves;
    if (w->add)
        cell->instances.push_back(w->add);
    if (w->remove)
        std::erase(cell->instances, w->remove);
    return 0;
}

// Counts the leaves that exist, not those that could: a child never created or already pruned is
// null and adds 0. The leaf test must come before the cast, since a leaf has no children to walk.
int countLeaves(const VoxelOcclusionElement* e)
{
    if (!e)
        return 0;
    if (e->isLeaf())
        return 1;
    int n = 0;
    for (const auto& child : static_cast<const VoxelOcclusionNode*>(e)->children)
        n += countLeaves(child.get());
    return n;
}

PlaneList boxPlanes(const CBox& box)
{
    PlaneList planes;
    buildBoxPlanes(box, planes);
    return planes;
}

// One static instance serves all the trees as an entry to count. It belongs to no core and has no
// mesh, and being static it outlives the trees whose cells point to it.
SceneInstance* marker()
{
    static SceneInstance instance{TMeshDescription()};
    return &instance;
}

} // namespace

TEST(VoxelTree, AnEmptyVolumeWithCreationReachesEveryLeafOfTheNineCells)
{
    qel_refptr<VoxelTreeStructure> t = tree();
    Walk w;
    w.add = marker();
    // The point lies in cell (0, 0), so the walk covers cells -1 to 1 both ways. An empty plane
    // list bounds nothing and the last argument asks for creation, which gives 16 x 16 x 16 = 4096
    // leaves in each of the nine cells.
    t->query(CVector3(8.0f, 8.0f, 8.0f), PlaneList(), &visit, &w, 1);
    EXPECT_EQ(w.leaves, 9 * 16 * 16 * 16);
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x) {
            EXPECT_EQ(countLeaves(t->peekCellNode(x, z)), 16 * 16 * 16);
            EXPECT_EQ(t->peekCellNode(x, z)->subtreeInstances, 16 * 16 * 16);
        }
    EXPECT_EQ(t->peekCellNode(2, 0), nullptr);
}

TEST(VoxelTree, LeafDepthFollowsTheCellSizeTable)
{
    struct Case {
        int size, depth;
    };
    // Powers of two give their logarithm, as 16 gives 4 with leaves of one unit. 12 is not a power
    // of two and gets the depth of 32.
    for (const Case& c : {Case{2, 1}, Case{4, 2}, Case{8, 3}, Case{16, 4}, Case{64, 6}, Case{32, 5}, Case{12, 5}})
        EXPECT_EQ(VoxelTreeStructure::leafDepthForCellSize(c.size), c.depth) << c.size;
}

TEST(VoxelTree, SubtreeCountsRiseAndFallAlongEveryAncestor)
{
    qel_refptr<VoxelTreeStructure> t = tree();
    const PlaneList planes = boxPlanes(CBox(0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f)); // inside one leaf
    Walk add;
    add.add = marker();
    t->query(CVector3(0.5f, 0.5f, 0.5f), planes, &visit, &add, 1);
    ASSERT_EQ(add.leaves, 1);
    ChildElement* path[32];
    ASSERT_EQ(t->getCellAt(CVector3(0.5f, 0.5f, 0.5f), path, 32), 5); // root, three nodes, the leaf
    // Walks down by hand through boxes of 16, 8, 4, 2 and 1 units, which is the five elements the
    // lookup reported.
    VoxelOcclusionElement* e = t->peekCellNode(0, 0);
    CBox box = t->getCellBox(0, 0);
    std::vector<VoxelOcclusionElement*> path2;
    while (e) {
        path2.push_back(e);
        if (e->isLeaf())
            break;
        CBox octants[8];
        VoxelTreeStructure::splitIntoOctants(box, octants);
        int i = 0;
        // The octant order must match the order of the children. The loop has no bound of its own:
        // it ends because 0.5 lies inside one octant at each level and on no dividing plane, those
        // being at 8, 4, 2 and 1.
        while (!octants[i].contains(CVector3(0.5f, 0.5f, 0.5f)))
            ++i;
        e = static_cast<VoxelOcclusionNode*>(e)->children[i].get();
        box = octants[i];
    }
    ASSERT_EQ(path2.size(), 5u);
    for (VoxelOcclusionElement* a = path2.back(); a; a = a->parent)
        EXPECT_EQ(a->subtreeInstances, 1);
    Walk remove;
    remove.remove = marker();
    t->query(CVector3(0.5f, 0.5f, 0.5f), planes, &visit, &remove, 0);
    EXPECT_EQ(t->peekCellNode(0, 0)->subtreeInstances, 0);
}

TEST(VoxelTree, RemovalPrunesEmptiedLeavesOnlyBelowNodesInsideTheVolume)
{
    qel_refptr<VoxelTreeStructure> t = tree();
    // The whole cell (0, 0) and a sliver of its neighbour: the cell root
    // straddles, its octants lie inside.
    const PlaneList whole = boxPlanes(CBox(0.0f, 0.0f, 0.0f, 16.5f, 16.0f, 16.0f));
    Walk add;
    add.add = marker();
    t->query(CVector3(8.0f, 8.0f, 8.0f), whole, &visit, &add, 1);
    ASSERT_EQ(countLeaves(t->peekCellNode(0, 0)), 4096);
    Walk remove;
    remove.remove = marker();
    // In the neighbour the plane at x = 16.5 cuts every node on the way down, so its one layer of
    // 16 x 16 leaves is emptied but not pruned.
    t->query(CVector3(8.0f, 8.0f, 8.0f), whole, &visit, &remove, 0);
    EXPECT_EQ(countLeaves(t->peekCellNode(0, 0)), 0);         // pruned below inside nodes
    EXPECT_NE(t->peekCellNode(0, 0), nullptr);                // the root stays
    EXPECT_EQ(countLeaves(t->peekCellNode(1, 0)), 16 * 16);   // straddling all the way down: kept
    EXPECT_EQ(t->peekCellNode(1, 0)->subtreeInstances, 0);
}

TEST(VoxelTree, TheExtentIsFlatAndTheEdgeColumnVisitsOnlyCellsInTheGrid)
{
    qel_refptr<VoxelTreeStructure> t =
        VoxelTreeStructure::create(nullptr, 32, 16, 48, CVector3(2.0f, 5.0f, 3.0f));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getExtent(), CBox(-64.0f, 0.0f, -144.0f, 64.0f, 0.0f, 144.0f));
    // Offsets 32 / 16 + 2 = 4 and 48 / 16 + 2 = 5: cells -4..4 by -5..5.
    EXPECT_EQ(t->getGridWidth(), 9);
    EXPECT_EQ(t->getGridHeight(), 11);
    Walk w;
    // A cell is 16 x 2 = 32 units wide, so x = 144 falls in cell 4. That is beyond the extent of
    // 64 but still in the grid, which has a margin of two cells. Column 5 does not exist and must
    // be skipped.
    t->query(CVector3(4.5f * 32.0f, 1.0f, 0.0f), PlaneList(), &visit, &w, 0); // cell x = 4, the last column
    int roots = 0;
    for (int z = -6; z <= 6; ++z)
        for (int x = -5; x <= 5; ++x)
            roots += t->peekCellNode(x, z) != nullptr;
    EXPECT_EQ(roots, 6); // columns 3 and 4 of rows -1..1
    // Without creation the walk still makes the roots of the cells it meets, but nothing below
    // them.
    EXPECT_EQ(w.nodes, 6);
    EXPECT_EQ(t->getCellNode(5, 0), nullptr);
    ChildElement* out[4];
    EXPECT_EQ(t->getCellAt(CVector3(1000.0f, 0.0f, 0.0f), out, 4), 0);
}

TEST(VoxelTree, MoreThanSixteenPlanesAreCutToSixteenAndNeverShrinkTheVolume)
{
    qel_refptr<VoxelTreeStructure> t = tree();
    // The box gives 6 planes, the loop 14 and the last line the 21st. The positive side is
    // outside: at x = 0.5 an extra gives -99.5, inside, while the last gives 1000.5 at y = 0.5.
    // One leaf shows that the box's own planes survive the cut.
    PlaneList planes = boxPlanes(CBox(0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f));
    for (int i = 0; i < 14; ++i)
        planes.emplace_back(1.0f, 0.0f, 0.0f, -100.0f); // harmless extras
    planes.emplace_back(0.0f, 1.0f, 0.0f, 1000.0f);     // the 21st would exclude everything
    Walk w;
    w.add = marker();
    t->query(CVector3(0.5f, 0.5f, 0.5f), planes, &visit, &w, 1);
    EXPECT_EQ(w.leaves, 1);
}

TEST(VoxelTree, BadUnitsAndSizesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int half, size;
        CVector3 unit;
    };
    // Not a number fails every comparison, so a test for values at or below zero would let it
    // through. In the last case the grid would need 2 x (2^30 + 2) + 1 cells in a row, more than
    // an int can hold.
    for (const Case& c : {Case{64, 16, CVector3(0.0f, 1.0f, 1.0f)}, Case{64, 16, CVector3(1.0f, -1.0f, 1.0f)},
                          Case{64, 16, CVector3(1.0f, 1.0f, nan)}, Case{64, 0, CVector3(1.0f, 1.0f, 1.0f)},
                          Case{-1, 16, CVector3(1.0f, 1.0f, 1.0f)}, Case{1 << 30, 1, CVector3(1.0f, 1.0f, 1.0f)}})
        EXPECT_FALSE(VoxelTreeStructure::create(nullptr, c.half, c.size, c.half, c.unit)) << c.half << " " << c.size;
    // A position that is not a number lies outside every cell.
    qel_refptr<VoxelTreeStructure> t = tree();
    Walk w;
    t->query(CVector3(nan, 0.0f, nan), PlaneList(), &visit, &w, 1);
    EXPECT_EQ(w.leaves, 0);
}

TEST(VoxelTree, TheOcclusionFacilityMakesItsCubeAndReturnsQueriesToThePool)
{
    testsupport::RecordingCanvas canvas;
    qel_refptr<VoxelTreeStructure> t =
        VoxelTreeStructure::create(&canvas, 64, 16, 64, CVector3(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getOcclusionVertexBuffer() != nullptr, canvas.createVertexBuffer(12, nullptr, 0, 0) != nullptr);
    VoxelOcclusionLeaf leaf;
    // Set by hand because the leaf is in no tree; an element with a count of 0 is not queued.
    leaf.subtreeInstances = 1;
    t->queueOcclusionBox(CBox(0, 0, 0, 1, 1, 1), &leaf);
    VoxelOcclusionLeaf empty;
    t->queueOcclusionBox(CBox(0, 0, 0, 1, 1, 1), &empty); // nothing inside: not queued
    EXPECT_EQ(t->flushOcclusionBoxes(), 1);
    OcclusionRecord record;
    ASSERT_TRUE(t->takeOcclusionResult(record));
    EXPECT_EQ(record.element, &leaf);
    // Taking the result gives the query back for reuse and uses the result up, so a second take
    // finds nothing.
    EXPECT_EQ(t->getFreeQueryCount(), 1);
    EXPECT_FALSE(t->takeOcclusionResult(record));
}
