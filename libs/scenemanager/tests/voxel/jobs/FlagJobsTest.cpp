// The update list and the flag visitors: directly on the root's walker and
// through the storage operations that ask the job factory for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "support/VoxelFlagJobFactory.h"
#include "support/VoxelStorageFixture.h"
#include "voxel/jobs/FlagJobs.h"
#include "voxel/jobs/UpdateList.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

// A plain non-empty cell. Most tests only need some solid content here, so that leaves with
// property nodes exist to carry flags.
const TOstrelData kStone(3, 0, 0);

// Every test in this fixture starts with one big segment and a kStone leaf of edge 8 over (0, 0,
// 0) to (8, 8, 8). The factory notes each job kind it is asked for in factory.kinds, so a test
// that checks the jobs clears that list just before the call it is about.
class FlagJobsTest : public voxeltest::VoxelStorageFixture<voxeltest::FlagJobFactory> {
protected:
    void SetUp() override
    {
        VoxelStorageFixture::SetUp();
        storage->createBigSegment(CIVector2(0, 0));
        // Inner nodes from the top down to a leaf of edge 8 at the origin.
        storage->setSingleData(CIntBox(0, 0, 0, 8, 8, 8), kStone);
    }
    // Copies the flags out of the record that the lookup fills in, so the caller gets the same
    // answer whether the voxel has a property node of its own or shares a uniform one with its
    // neighbours.
    uint16_t flagsAt(const CIVector3& p) const
    {
        SPropertyRecord record;
        root()->lookupVoxel(p, nullptr, &record, 1);
        return record.m_updateFlags0;
    }
    // The leaf that holds p.
    COzeLeafNode* leafAt(const CIVector3& p) const
    {
        // The lookup is run only for its side effect: it leaves the leaf that holds p in the
        // root's cache, which the next line reads. The result is a raw pointer into the octree, so
        // look the leaf up again after a write that may rebuild it.
        root()->lookupVoxel(p, nullptr, nullptr, 1);
        return root()->getCachedLeaf();
    }
    // A leaf of edge 8 over cube whose property tree is one uniform node
    // with the flags (as recalculation leaves a region whose voxels agree).
    COzeLeafNode* uniformLeaf(const CIntBox& cube, uint16_t flags)
    {
        storage->setSingleData(cube, kStone);
        COzeLeafNode* leaf = leafAt(cube.m_min);
        // The callers count on these two facts: one leaf covers the whole cube, and its property
        // tree is a single unsplit node. Otherwise the flags written below would reach only part
        // of the cube.
        EXPECT_EQ(leaf->getEdge(), 8);
        EXPECT_FALSE(leaf->m_property->isSplit());
        // Written straight into the record, past setVoxelFlags, so that the node stays unsplit.
        // updateFlags has to follow, because a walk picks its way by the summarised flags and
        // would otherwise miss the leaf.
        leaf->m_property->m_record.m_updateFlags0 = flags;
        leaf->updateFlags();
        return leaf;
    }
};

// Counts the walker's calls into an erase.
class CountingErase : public COzeEraseUpdateArray {
public:
    using COzeEraseUpdateArray::COzeEraseUpdateArray;
    // Each override counts first and then hands on to the base, so the erase still does its work
    // and the counters show how far down the walk came.
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override
    {
        ++inner;
        COzeEraseUpdateArray::selectChildren(node, info);
    }
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override
    {
        ++leaves;
        COzeEraseUpdateArray::visitSingleLeaf(leaf, info);
    }
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override
    {
        ++leaves;
        return COzeEraseUpdateArray::visitFullLeaf(leaf, info);
    }
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override
    {
        ++properties;
        COzeEraseUpdateArray::processNode(node, info);
    }
    // The field leaves adds up single and full leaves; properties counts the property nodes
    // processed below them.
    int inner = 0, leaves = 0, properties = 0;
};

// A null name in the table means that the function must answer null for that kind. The remaining
// five rows also check the job's name, its boxes and whether it counts as modifying.
TEST_F(FlagJobsTest, TheFactoryFunctionMakesTheFiveFlagPassesOnly)
{
    const struct {
        EVoxelJob kind;
        const char16_t* name;
    } cases[] = {
        {EVoxelJob::MarkForDeletion, u"COzeMarkForDeletionVoxelArray"},
        {EVoxelJob::EraseUpdate, u"COzeEraseUpdateArray"},
        {EVoxelJob::EraseTempData, u"COzeEraseTempDataVoxelArray"},
        {EVoxelJob::CollectNodes, u"COzeCollectNodesUpdateArray"},
        {EVoxelJob::CreateUpdateList, u"COzeCreateUpdateList"},
        {EVoxelJob::Recalc, nullptr},
        {EVoxelJob::FastRecalc, nullptr},
        {EVoxelJob::SuperSpeedRecalc, nullptr},
        {EVoxelJob::Reduce, nullptr},
        {EVoxelJob::Fire, nullptr},
        {EVoxelJob::Water, nullptr},
        {EVoxelJob::Triangles, nullptr},
        {EVoxelJob::TrianglesFull, nullptr},
        {EVoxelJob::DebugPaint, nullptr},
    };
    for (const auto& c : cases) {
        SVoxelJobRequest request;
        request.kind = c.kind;
        request.box = CIntBox(1, 2, 3, 4, 5, 6);
        qel_refptr<COzeOctreeTraverse> job = createFlagJob(request);
        // One comparison covers both directions: a missing flag pass fails, and so does a job made
        // for a kind that is not a flag pass. It is an ASSERT because the null check after it
        // would otherwise quietly skip a missing job.
        ASSERT_EQ(job != nullptr, c.name != nullptr) << int(c.kind);
        if (!job)
            continue;
        EXPECT_EQ(job->m_name, CQelString(c.name));
        EXPECT_EQ(job->getBox(), request.box);
        EXPECT_EQ(job->getTargetBox(), request.box);
        // Collecting and listing only read the octree.
        EXPECT_EQ(job->m_modifies, c.kind != EVoxelJob::CollectNodes && c.kind != EVoxelJob::CreateUpdateList);
    }
}

TEST_F(FlagJobsTest, EraseClearsBitZeroInsideItsBoxOnly)
{
    // Voxel a lies inside the later erase box, b outside it (x 40 and y 3 fit, z 70 does not), and
    // the cube straddles its edge.
    const CIVector3 a(5, 5, 5), b(40, 3, 70);
    const CIntBox cube(64, 8, 0, 72, 16, 8);
    // A flag other than bit 0 is set on purpose: the idle walk below must stop although the octree
    // is not free of flags.
    root()->setVoxelFlags(a, 1, 0x20, true);

    // Without bit 0 anywhere the walk ends at the top node.
    qel_refptr<CountingErase> idle(new CountingErase(CIntBox(0, 0, 0, 128, 128, 128)));
    root()->runVisitor(idle.get(), true);
    EXPECT_EQ(idle->inner, 1);
    EXPECT_EQ(idle->leaves, 0);
    EXPECT_EQ(idle->properties, 0);

    // With true as last argument the bits are added, so a now holds 0x21 and must come out of the
    // erase as 0x20.
    root()->setVoxelFlags(a, 1, 0x1, true);
    root()->setVoxelFlags(b, 1, 0x1, true);
    // The whole cube shares one property node with 0x21. The erase box covers only part of it, so
    // the erase cannot simply clear the bit on that node.
    uniformLeaf(cube, 0x21);
    // The box takes a, leaves b out and cuts the flagged cube (x 64-67, y 8-11).
    const CIntBox erase(0, 0, 0, 68, 12, 8);
    factory.kinds.clear();
    ASSERT_NE(storage->eraseUpdateArray(erase, true), nullptr);
    EXPECT_EQ(factory.kinds, std::vector<EVoxelJob>{EVoxelJob::EraseUpdate});

    EXPECT_EQ(flagsAt(a), 0x20);
    EXPECT_EQ(flagsAt(b), 0x1);
    // For the 512 voxels of the cube: cleared counts those inside the box without bit 0, lost
    // those outside it without bit 0, and otherFlags those anywhere whose 0x20 has gone.
    int cleared = 0, lost = 0, otherFlags = 0;
    for (int z = cube.m_min.z; z < cube.m_max.z; ++z)
        for (int y = cube.m_min.y; y < cube.m_max.y; ++y)
            for (int x = cube.m_min.x; x < cube.m_max.x; ++x) {
                const uint16_t f = flagsAt(CIVector3(x, y, z));
                otherFlags += (f & 0x20) == 0 ? 1 : 0;
                (erase.contains(CIVector3(x, y, z)) ? cleared : lost) += (f & 1) == 0 ? 1 : 0;
            }
    // x 64-67, y 8-11 and z 0-7 make 128 voxels.
    EXPECT_EQ(cleared, 4 * 4 * 8);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(otherFlags, 0);
    // The segment's summary still shows b and the rest of the cube.
    EXPECT_EQ(leafAt(a)->getSummary()->m_updateFlags0 & 1, 0);

    // In the background the erase runs between its lock and its unlock.
    qel_refptr<COzeOctreeTraverse> unlock = storage->eraseUpdateArray(CIntBox(0, 0, 0, 128, 128, 128), false);
    // The job handed back is the unlock at the end of the chain. Until the background is drained
    // the box stays locked, even at the origin where nothing is left to erase.
    EXPECT_TRUE(storage->isLocked(CIntBox(0, 0, 0, 1, 1, 1)));
    drainBackground();
    EXPECT_TRUE(unlock->m_finished);
    EXPECT_FALSE(storage->isLocked(CIntBox(0, 0, 0, 1, 1, 1)));
    EXPECT_EQ(flagsAt(b), 0);
    // The cube's last voxel, (71, 15, 7), lay outside the first erase and kept 0x21 until now.
    EXPECT_EQ(flagsAt(cube.m_max.sub(CIVector3(1, 1, 1))), 0x20);
}

TEST_F(FlagJobsTest, CollectingCountsEachFlaggedVoxelOnce)
{
    const CIVector3 a(5, 5, 5), b(40, 3, 70);
    const CIntBox cube(64, 8, 0, 72, 16, 8);
    root()->setVoxelFlags(a, 1, 0x801, true);
    root()->setVoxelFlags(b, 1, 0x1, true);
    uniformLeaf(cube, 0x20);
    const CIntBox all(0, 0, 0, 128, 128, 128);
    qel_refptr<COzeUpdateList> list(new COzeUpdateList(all));

    // No voxel carries 0x4000, so this pass must leave the list empty. The list is then reused by
    // the following calls and adds up what they find.
    storage->collectNodes(all, list.get(), 0x4000, true);
    EXPECT_EQ(list->getCount(), 0);
    storage->collectNodes(all, list.get(), 0x1, true);
    EXPECT_EQ(list->getCount(), 2);
    EXPECT_TRUE(list->isMarked(a));
    EXPECT_TRUE(list->isMarked(b));
    // Both voxels match again through bit 0, but they are already marked, so the count stays at 2.
    storage->collectNodes(all, list.get(), 0x801, true);
    EXPECT_EQ(list->getCount(), 2);
    // A uniform property node stands for all its voxels; the box cuts it.
    storage->collectNodes(CIntBox(0, 0, 0, 68, 128, 128), list.get(), 0x20, true);
    // The two single voxels plus the part of the cube below x 68: x 64-67, y 8-15, z 0-7, which is
    // 256 voxels.
    EXPECT_EQ(list->getCount(), 2 + 4 * 8 * 8);
    EXPECT_TRUE(list->isMarked(CIVector3(67, 15, 7)));
    // The first voxel past the box's exclusive upper x, though it shares the flagged property
    // node.
    EXPECT_FALSE(list->isMarked(CIVector3(68, 8, 0)));
    EXPECT_EQ(list->getCollected().size(), size_t(list->getCount()));

    // Collecting reads: the flags are where they were.
    EXPECT_EQ(flagsAt(a), 0x801);
    // In the background the box is locked until the unlock ran.
    qel_refptr<COzeUpdateList> later(new COzeUpdateList(all));
    // A fresh list, so that the 2 counted at the end can only come from the background run.
    storage->collectNodes(all, later.get(), 0x1, false);
    EXPECT_TRUE(storage->isLocked(CIntBox(40, 3, 70, 41, 4, 71)));
    drainBackground();
    EXPECT_FALSE(storage->isLocked(CIntBox(40, 3, 70, 41, 4, 71)));
    EXPECT_EQ(later->getCount(), 2);
}

// Three conditions are tried one at a time: the list must want the node, the node must have mesh
// data, and its edge must not be too wide. The list is varied first, with the leaf at the origin,
// and the width is checked with the leaf of edge 16.
TEST_F(FlagJobsTest, MarkingSetsBitZeroOnNodesWithMeshDataThatTheListWants)
{
    COzeLeafNode* leaf = leafAt(CIVector3(1, 1, 1));
    ASSERT_EQ(leaf->getEdge(), 8);
    leaf->m_property->m_tempData = new CTemporaryMeshData;
    // A wider node with mesh data is not marked.
    storage->setSingleData(CIntBox(16, 0, 0, 32, 16, 16), TOstrelData(4, 0, 0));
    COzeLeafNode* wide = leafAt(CIVector3(20, 1, 1));
    ASSERT_EQ(wide->getEdge(), 16);
    wide->m_property->m_tempData = new CTemporaryMeshData;

    // An update list without the leaf's cells keeps the walk away from it.
    qel_refptr<COzeUpdateList> elsewhere(new COzeUpdateList(CIntBox(0, 0, 0, 64, 64, 64)));
    // The cell's neighbourhood, 39 to 41 on each axis, touches neither leaf.
    elsewhere->addPending(CIVector3(40, 40, 40));
    factory.kinds.clear();
    storage->recalcBox(CIntBox(0, 0, 0, 32, 16, 16), true, true, elsewhere.get());
    // The marking pass comes last, after the recalculation and both reductions.
    EXPECT_EQ(factory.kinds, (std::vector<EVoxelJob>{EVoxelJob::Recalc, EVoxelJob::Reduce, EVoxelJob::Reduce,
                                                     EVoxelJob::MarkForDeletion}));
    EXPECT_EQ(elsewhere->getCount(), 27); // flushed: the neighbourhood of the pending cell
    EXPECT_EQ(leaf->m_property->m_record.m_updateFlags0 & 1, 0);

    qel_refptr<COzeUpdateList> here(new COzeUpdateList(CIntBox(0, 0, 0, 64, 64, 64)));
    here->addPending(CIVector3(3, 3, 3));
    // This cell lies in the wide leaf, so the list wants that one too. If it stays unmarked below,
    // its edge of 16 is the reason and not the list.
    here->addPending(CIVector3(20, 3, 3));
    storage->recalcBox(CIntBox(0, 0, 0, 32, 16, 16), true, true, here.get());
    EXPECT_EQ(leaf->m_property->m_record.m_updateFlags0 & 1, 1);
    EXPECT_EQ(flagsAt(CIVector3(7, 7, 7)) & 1, 1);
    EXPECT_EQ(wide->m_property->m_record.m_updateFlags0 & 1, 0);

    // A write with marks over the whole box marks without a list.
    leaf->m_property->m_record.m_updateFlags0 = 0;
    auto k = qel_refptr<Array3DYContainer<TOstrelData>>(new Array3DYContainer<TOstrelData>);
    // A single cell that holds the stone already there, so the content of the leaf does not change
    // and only the marking is tested.
    k->m_array.setSize(1, 1, 1);
    k->m_array.set(0u, 0u, 0u, kStone);
    storage->setVoxelArray(CIntBox(2, 2, 2, 3, 3, 3), CIVector3(), k.get(), false, true, true, CIntBox(), 1, false,
                           nullptr);
    // Looked up again instead of reusing leaf, so the check holds even if the write replaced the
    // node. The summary is read because it shows bit 0 wherever in the property tree it was set.
    COzeLeafNode* written = leafAt(CIVector3(2, 2, 2));
    EXPECT_EQ(written->getSummary()->m_updateFlags0 & 1, 1);
}

TEST_F(FlagJobsTest, ErasingTempDataFollowsTheMeshFlags)
{
    COzeLeafNode* leaf = leafAt(CIVector3(1, 1, 1));
    leaf->m_property->m_tempData = new CTemporaryMeshData;
    // The neighbour also gets mesh data but never a flag. It shows that lying in the box is not
    // enough to lose the data.
    storage->setSingleData(CIntBox(8, 0, 0, 16, 8, 8), TOstrelData(4, 0, 0));
    COzeLeafNode* other = leafAt(CIVector3(9, 1, 1));
    other->m_property->m_tempData = new CTemporaryMeshData;

    // No flag from 0x20 up: nothing is reached.
    storage->eraseTempData(CIntBox(0, 0, 0, 16, 8, 8), true);
    EXPECT_NE(leaf->m_property->m_tempData, nullptr);
    EXPECT_NE(other->m_property->m_tempData, nullptr);

    // Edge 8 at the origin flags exactly the first leaf. 0x40 is above the 0x20 limit, so the walk
    // now reaches it.
    root()->setVoxelFlags(CIVector3(0, 0, 0), 8, 0x40, true);
    storage->eraseTempData(CIntBox(0, 0, 0, 16, 8, 8), true);
    EXPECT_EQ(leaf->m_property->m_tempData, nullptr);
    EXPECT_NE(other->m_property->m_tempData, nullptr);
}

// Mode 1 uses cells of edge 8: (5, 5, 5) gives key (0, 0, 0) and (20, 3, 9) gives (2, 0, 1). The
// voxels at x 13 and x 10 both fall into cell (1, 0, 0), where the 0x8 in 0x9 outweighs the wanted
// bit.
TEST_F(FlagJobsTest, UpdateListKeysAreCollectedAtTheCellEdgeAndKeptOutByFlagEight)
{
    root()->setVoxelFlags(CIVector3(5, 5, 5), 1, 0x1, true);
    root()->setVoxelFlags(CIVector3(20, 3, 9), 1, 0x1, true);
    root()->setVoxelFlags(CIVector3(13, 1, 1), 1, 0x9, true);
    root()->setVoxelFlags(CIVector3(10, 2, 2), 1, 0x1, true);
    qel_refptr<CVoxelCellSet> cells(new CVoxelCellSet);
    // This key is there beforehand and must be taken out by the kept-out cell. The key (7, 7, 7)
    // stands for voxels from 56 on, outside the box, so it must survive.
    cells->m_keys.insert(CVoxelCellSet::keyOf(CIVector3(1, 0, 0)));
    cells->m_keys.insert(CVoxelCellSet::keyOf(CIVector3(7, 7, 7)));

    storage->createUpdateList(cells.get(), CIntBox(0, 0, 0, 32, 32, 32), 0x1, 1);
    const std::set<CVoxelCellSet::Key> expected = {{0, 0, 0}, {2, 0, 1}, {7, 7, 7}};
    EXPECT_EQ(cells->m_keys, expected);

    // Mode 0: render blocks of 128 x 64 x 128 (the block at the origin is
    // kept out by flag 8); a node over the box edge is not taken, nor
    // anything below it.
    qel_refptr<CVoxelCellSet> blocks(new CVoxelCellSet);
    // 300 / 128, 70 / 64 and 5 / 128 round down to the block key (2, 1, 0).
    root()->setVoxelFlags(CIVector3(300, 70, 5), 1, 0x1, true);
    storage->createUpdateList(blocks.get(), CIntBox(0, 0, 0, 512, 128, 128), 0x1, 0);
    EXPECT_EQ(blocks->m_keys, (std::set<CVoxelCellSet::Key>{{2, 1, 0}}));
    qel_refptr<CVoxelCellSet> cut(new CVoxelCellSet);
    // That block spans x 256 to 384. The box ends at 310, so the block is cut and dropped although
    // the flagged voxel at x 300 is inside the box.
    storage->createUpdateList(cut.get(), CIntBox(0, 0, 0, 310, 128, 128), 0x1, 0);
    EXPECT_TRUE(cut->m_keys.empty());

    qel_refptr<CVoxelCellSet> none(new CVoxelCellSet);
    // With an empty flag mask no node can be wanted, whatever flags it carries.
    storage->createUpdateList(none.get(), CIntBox(0, 0, 0, 32, 32, 32), 0, 1);
    EXPECT_TRUE(none->m_keys.empty());

    // Other modes give every node the key (0, 0, 0): a kept-out node takes
    // it out whether it comes before or after a wanted one.
    const CIntBox high(0, 128, 0, 512, 256, 512);
    const CIVector3 near(100, 200, 100), far(300, 200, 100);
    root()->setVoxelFlags(far, 1, 0x1, true);
    qel_refptr<CVoxelCellSet> one(new CVoxelCellSet);
    storage->createUpdateList(one.get(), high, 0x1, 2);
    EXPECT_EQ(one->m_keys, (std::set<CVoxelCellSet::Key>{{0, 0, 0}}));
    // With false as last argument the value is a mask of the bits to keep, so only bit 0 goes.
    root()->setVoxelFlags(far, 1, uint16_t(~0x1), false);
    for (const bool keptOutFirst : {true, false}) {
        const CIVector3 kept = keptOutFirst ? near : far, wanted = keptOutFirst ? far : near;
        root()->setVoxelFlags(kept, 1, 0x9, true);
        root()->setVoxelFlags(wanted, 1, 0x1, true);
        qel_refptr<CVoxelCellSet> all(new CVoxelCellSet);
        storage->createUpdateList(all.get(), high, 0x1, 2);
        EXPECT_TRUE(all->m_keys.empty()) << keptOutFirst;
        // Both voxels are reset, or the next round, which swaps their roles, would start with flag
        // 8 on the wanted one.
        root()->setVoxelFlags(kept, 1, uint16_t(~0x9), false);
        root()->setVoxelFlags(wanted, 1, uint16_t(~0x1), false);
    }
}

TEST(VoxelUpdateList, LevelsMarksAndTheNodeFilter)
{
    // There is no fixture here, so the test records the main thread itself before it makes a list.
    rememberMainThread();
    qel_refptr<COzeUpdateList> list(new COzeUpdateList(CIntBox(-16, 0, 0, 48, 32, 16)));
    // The box measures 64 x 32 x 16. Level n has cells of edge 2^n, and levels 0 to 4 reach the
    // smallest edge of 16; at level 4 the x axis has 64 / 16 = 4 cells.
    EXPECT_EQ(list->getLevelCount(), 5); // smallest edge 16
    EXPECT_EQ(list->getLevel(4).width(), 4);
    EXPECT_TRUE(list->mark(CIVector3(-16, 0, 0)));
    // mark answers true only when the voxel is newly marked, so a repeat changes neither the
    // answer's meaning nor the count. x 48 is the box's exclusive upper edge and is refused.
    EXPECT_FALSE(list->mark(CIVector3(-16, 0, 0)));
    EXPECT_TRUE(list->mark(CIVector3(-15, 0, 0)));
    EXPECT_FALSE(list->mark(CIVector3(48, 0, 0)));
    EXPECT_EQ(list->getCount(), 2);

    const struct {
        CIntBox node;
        int level;
        bool wanted;
    } cases[] = {
        {CIntBox(-16, 0, 0, -15, 1, 1), 0, true},
        {CIntBox(-14, 0, 0, -13, 1, 1), 0, false},
        {CIntBox(-16, 0, 0, -8, 8, 8), 3, true},
        {CIntBox(-8, 0, 0, 0, 8, 8), 3, false},
        {CIntBox(0, 0, 0, 16, 16, 16), 4, false},
        // Wider than the list tells: wanted; outside it: not.
        {CIntBox(0, 0, 0, 32, 32, 32), 5, true},
        {CIntBox(48, 0, 0, 56, 8, 8), 3, false},
        {CIntBox(-24, 0, 0, -16, 8, 8), 3, false},
    };
    // Only x -16 and -15 are marked, so at level 3 the node from -16 to -8 is wanted and its
    // neighbour from -8 to 0 is not. Each level is the power of two of the node's edge.
    for (const auto& c : cases)
        EXPECT_EQ(list->wants(c.node, c.level), c.wanted) << c.node.m_min.x << " level " << c.level;

    // Pending cells mark their neighbourhoods when flushed.
    qel_refptr<COzeUpdateList> pending(new COzeUpdateList(CIntBox(0, 0, 0, 16, 16, 16)));
    pending->addPending(CIVector3(5, 5, 5));
    pending->addPending(CIVector3(6, 5, 5));
    pending->addPending(CIVector3(0, 0, 0));
    EXPECT_EQ(pending->getCount(), 0);
    pending->flushPending();
    // The first two neighbourhoods overlap and join to x 4-7, y 4-6, z 4-6, 36 voxels. The one at
    // the corner is clipped by the box to 2 on each axis, 8 voxels.
    EXPECT_EQ(pending->getCount(), 3 * 3 * 4 + 2 * 2 * 2);
    EXPECT_EQ(pending->getPendingCount(), 0u);

    testsupport::LogCapture log;
    // A list this large is turned down with one log line and gets no levels. It then refuses marks
    // and wants no node, not even one inside its box. The log capture has to exist before the list
    // is made.
    qel_refptr<COzeUpdateList> huge(new COzeUpdateList(CIntBox(0, 0, 0, 1024, 1024, 1024)));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(huge->getLevelCount(), 0);
    EXPECT_FALSE(huge->mark(CIVector3(1, 1, 1)));
    EXPECT_FALSE(huge->wants(CIntBox(0, 0, 0, 8, 8, 8), 3));
}

TEST_F(FlagJobsTest, ReadingWithAnUpdateListSkipsFullLeavesItDoesNotWant)
{
    // Two full leaves side by side.
    const CIntBox area(0, 0, 0, 16, 8, 8);
    qel_refptr<Array3DYContainer<TOstrelData>> source(new Array3DYContainer<TOstrelData>);
    source->m_array.setSize(area.size());
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z)
                source->m_array.set(unsigned(x), unsigned(y), unsigned(z), TOstrelData(uint32_t(1 + x), 0, 0));
    // The cells differ along x, with values 1 to 16, so neither half can be stored as one uniform
    // leaf; the two asserts below confirm this.
    storage->setVoxelArray(area, CIVector3(), source.get(), false, false, true, CIntBox(), 0, false, nullptr);
    ASSERT_EQ(leafAt(CIVector3(1, 1, 1))->m_kind, COzeOctreeNode::KindFull);
    ASSERT_EQ(leafAt(CIVector3(9, 1, 1))->m_kind, COzeOctreeNode::KindFull);

    qel_refptr<COzeUpdateList> list(new COzeUpdateList(CIntBox(0, 0, 0, 64, 64, 64)));
    // Marks one voxel of the second leaf, x 8 to 15. The list decides by whole leaves, so (9, 1,
    // 1) is read as well although it is not marked.
    list->mark(CIVector3(10, 2, 2));
    qel_refptr<Array3DYContainer<TOstrelData>> out(new Array3DYContainer<TOstrelData>);
    out->m_array.setSize(area.size());
    // 99 does not occur in the source, so a cell that still holds it was not written by the read.
    out->m_array.fill(TOstrelData(99, 0, 0));
    storage->getVoxelArray(area, CIVector3(), out.get(), true, list.get());
    EXPECT_EQ(out->m_array.get(1u, 1u, 1u), TOstrelData(99, 0, 0));
    EXPECT_EQ(out->m_array.get(9u, 1u, 1u), TOstrelData(10, 0, 0));
    storage->getVoxelArray(area, CIVector3(), out.get(), true, nullptr);
    EXPECT_EQ(out->m_array.get(1u, 1u, 1u), TOstrelData(2, 0, 0));
}

} // namespace
