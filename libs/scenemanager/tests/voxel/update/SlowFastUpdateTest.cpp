/*
 * Drives the slow and fast voxel update passes from their parts up to whole simulated worlds. The
 * path under test runs from marked 8 x 8 x 8 sub-cubes, which the walker picks near a player and
 * copies into a work array, to the rule driver, which runs a rule on the cells carrying the pass's
 * update bit, and on to the write of the changed box into storage. The lower tests fill that
 * shared work array by hand and call the driver or the write directly; the upper ones only advance
 * time with step. Rules take effect as the controller's default slow or fast rule, so they are
 * installed before the driver or a pass runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "core/Random.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/update/UpdateControl.h"
#include "voxel/update/UpdateLists.h"
#include "voxel/world/OstrelPlayer.h"

using namespace ostrelcell;

namespace {

// A rule given as a function, for the driver's and the passes' cases.
class FunctionRule : public COstrelNodeInfo {
public:
    using Body = std::function<TOstrelUpdateResult(TOstrelUpdateContext&)>;
    FunctionRule(COstrelController* owner, Body body) : COstrelNodeInfo(owner), m_body(std::move(body)) {}
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override
    {
        // Counted before the body runs, so the tests can tell how many cells the driver selected
        // even when the body changes nothing.
        ++calls;
        return m_body(context);
    }
    int calls = 0;

private:
    Body m_body;
};

// A build queue that is nothing but a counter: each step takes one job off, so a count of 2
// occupies exactly two calls that step a job.
class FakeBuildJobs : public COstrelBuildJobQueue {
public:
    int getBuildJobCount() const override { return count; }
    void stepOldestBuildJob() override
    {
        ++steps;
        --count;
    }
    int count = 0;
    int steps = 0;
};

// The result of a rule that claims a change. It is only the claim: the driver compares the cells
// themselves, so a body that returns this without touching its cell still yields no changed box.
TOstrelUpdateResult changed(bool neighbours = false)
{
    TOstrelUpdateResult r;
    r.cellChanged = true;
    r.neighboursChanged = neighbours;
    return r;
}

bool sameBox(const CIntBox& a, const CIntBox& b) { return a.m_min == b.m_min && a.m_max == b.m_max; }

// The world of the fixture with big segment (0, 0) active and a player in
// block (1, 2, 1) (voxels x, z 128..255, y 128..191).
class Updates : public scenetest::VoxelWorldFixture {
protected:
    // The base class has to go first because it supplies the controller. A fatal failure of the
    // last check keeps the test body from running, so the tests use updates without testing it
    // again. No player is made here: several tests rely on the walks finding no block.
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        qelSrand(99);
        activateBigSegment(CIVector2(0, 0));
        updates = controller->getSlowFastUpdate();
        ASSERT_NE(updates, nullptr);
    }
    void addPlayer()
    {
        player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(CVector3(40, 40, 40), CVector3(1, 0, 0));
    }
    COzeRootNode* root() const { return dynamic_cast<COzeVoxelStorage*>(storage())->getRoot(); }
    // Marks the sub-cube of the voxel pending for a pass mask (1024 slow,
    // 256 fast).
    void flag(const CIVector3& voxel, uint16_t mask) { root()->setVoxelFlags(voxel, 8, mask, true); }
    // A work array over the box (origin box minimum - 1), every cell c.
    void loadWork(const CIntBox& cell, const TOstrelData& c)
    {
        Array3DYContainer<TOstrelData>* w = updates->getWork();
        w->m_origin = CIVector3(cell.m_min.x - 1, cell.m_min.y - 1, cell.m_min.z - 1);
        w->m_array.fill(c);
    }

    COstrelSlow_FastUpdate* updates = nullptr;
    qel_refptr<COstrelPlayer> player;
};

// --- the walker

TEST_F(Updates, WithoutAPlayerThereIsNoSubCube)
{
    // The mark alone is not enough: blocks enter the walk through a player, so a pending sub-cube
    // stays unvisited and the next box is the empty one, with its maximum below its minimum.
    flag(CIVector3(128, 128, 128), 1024);
    qel_refptr<CUpdateControl> walk(new CUpdateControl(controller.get(), 1024, updates->getWork()));
    walk->advance();
    EXPECT_FALSE(walk->hasWork());
    EXPECT_FALSE(walk->loadNextSubCube());
    EXPECT_TRUE(sameBox(walk->nextSubCubeBox(), CIntBox(0, 0, 0, -1, -1, -1)));
}

TEST_F(Updates, TheWalkerHandsOutSubCubesYFirstThenXThenZ)
{
    addPlayer();
    // Sub-cubes (in 8s from the block corner): (0, 0, 0) key 0, (0, 1, 0)
    // key 1, (1, 0, 0) key 8, (0, 0, 1) key 128; and one of the fast pass.
    for (const CIVector3& v : {CIVector3(128, 128, 136), CIVector3(136, 128, 128), CIVector3(128, 136, 128),
                               CIVector3(128, 128, 128)})
        flag(v, 1024);
    // This sub-cube carries only the fast mask, so the walk made for mask 1024 must leave it out
    // of its four corners.
    flag(CIVector3(200, 150, 200), 256);
    const TOstrelData marker(2, 5, 0);
    controller->setVoxel(CIVector3(128, 128, 128), marker);
    flag(CIVector3(128, 128, 128), 1024);

    qel_refptr<CUpdateControl> walk(new CUpdateControl(controller.get(), 1024, updates->getWork()));
    walk->advance();
    ASSERT_EQ(walk->getBlockList().size(), 1u);
    EXPECT_EQ(walk->getBlockList()[0], CIVector3(1, 2, 1));
    std::vector<CIVector3> corners;
    while (walk->loadNextSubCube()) {
        corners.push_back(walk->getCurrentBox().m_min);
        EXPECT_EQ(walk->getCurrentBox().size(), CIVector3(8, 8, 8));
        if (corners.size() == 1) {
            // The border makes the origin 127 instead of 128, yet the marker is still read at its
            // world position, which proves that the copy and the origin belong together.
            Array3DYContainer<TOstrelData>* w = walk->getContainer();
            EXPECT_EQ(w->m_origin, CIVector3(127, 127, 127)) << "grown by one voxel";
            EXPECT_EQ(w->getData(CIVector3(128, 128, 128)), marker);
        }
    }
    const std::vector<CIVector3> expected = {CIVector3(128, 128, 128), CIVector3(128, 136, 128),
                                             CIVector3(136, 128, 128), CIVector3(128, 128, 136)};
    EXPECT_EQ(corners, expected);
    EXPECT_EQ(walk->subCubeBox(CIVector3(1, 2, 1), 0).m_min, CIVector3(128, 128, 128));
}

TEST_F(Updates, TheWalkerSkipsLockedSubCubesAndGoesOnAfterItsLastKey)
{
    addPlayer();
    flag(CIVector3(128, 128, 128), 256);
    flag(CIVector3(136, 128, 128), 256);
    flag(CIVector3(144, 128, 128), 256);
    int32_t key = 0;
    // The lock covers a single voxel, but 130 lies in the sub-cube 128..135, so that whole
    // sub-cube is passed over. The key filled in here is handed back for the unlock at the end.
    root()->lockBox(CIntBox(130, 130, 130, 131, 131, 131), true, &key);
    qel_refptr<CUpdateControl> walk(new CUpdateControl(controller.get(), 256, updates->getWork()));
    walk->advance();
    ASSERT_TRUE(walk->loadNextSubCube());
    EXPECT_EQ(walk->getCurrentBox().m_min, CIVector3(136, 128, 128)) << "the locked first one is skipped";
    // A new call of the pass continues after the key handed out.
    walk->clearKeys();
    walk->advance();
    ASSERT_TRUE(walk->loadNextSubCube());
    EXPECT_EQ(walk->getCurrentBox().m_min, CIVector3(144, 128, 128));
    EXPECT_FALSE(walk->loadNextSubCube());
    root()->lockBox(CIntBox(130, 130, 130, 131, 131, 131), false, &key);
}

// --- the rule driver

TEST_F(Updates, WithoutASelectedCellTheDriverReturnsItsBoxAtLevelFive)
{
    // None of these cells has an update bit, so no rule is run. The driver still answers true with
    // the box it was given and the level 5, which a caller must not take for a sign that some cell
    // changed: the changed box is empty.
    const CIntBox cell(128, 128, 128, 136, 136, 136);
    loadWork(cell, TOstrelData(2, 0, 0));
    CIntBox box = cell;
    int level = 0;
    bool stop = false;
    EXPECT_TRUE(updates->applyRules(updates->getWork(), box, level, false, stop, 0));
    EXPECT_TRUE(sameBox(box, cell));
    EXPECT_EQ(level, 5);
    EXPECT_FALSE(stop);
    EXPECT_EQ(updates->getRulesRun(), 0);
    EXPECT_TRUE(updates->changedBox().m_min.x >= updates->changedBox().m_max.x) << "nothing differs";
}

TEST_F(Updates, TheDriverGrowsItsBoxAndLevelFromTheResults)
{
    const CIntBox cell(128, 128, 128, 136, 136, 136);
    struct Case {
        const char* name;
        std::function<TOstrelUpdateResult(TOstrelUpdateContext&)> body;
        bool returns;
        CIntBox box;
        int level;
        bool stop;
    };
    // Both cells carry the slow bit in each case. The scan reaches first before second, which is
    // why a stop on the first leaves the second without a call.
    const CIVector3 first(128, 128, 128), second(130, 129, 128);
    auto set = [](TOstrelUpdateContext& c) { c.cell->setPlantType(3); };
    const Case cases[] = {
        {"stop on the first cell",
         [&](TOstrelUpdateContext& c) {
             set(c);
             // The stop ends the scan but does not discard the change already made: the box of
             // that one cell is still returned, with level 1 for a plain change.
             TOstrelUpdateResult r = changed();
             r.stopPass = true;
             return r;
         },
         true, CIntBox(first, CIVector3(129, 129, 129)), 1, true},
        {"neighbours and a full update",
         [&](TOstrelUpdateContext& c) {
             set(c);
             TOstrelUpdateResult r = changed(true);
             // Only the second cell asks for the full update, and the level ends at 5, so one
             // strong request decides for the whole run. Reported neighbours widen each cell's box
             // by one voxel: 127..130 on x for the first, 129..132 for the second, joined to
             // 127..132.
             r.requestFullUpdate = c.position == second;
             r.requestWaterUpdate = true;
             return r;
         },
         true, CIntBox(127, 127, 127, 132, 131, 130), 5, false},
        {"a recalculation", [&](TOstrelUpdateContext& c) {
             set(c);
             // Without reported neighbours the boxes stay tight: x 128..129 and 130..131 join to
             // 128..131, which also takes in the untouched voxel 129 between them. The
             // recalculation raises the level to 4.
             TOstrelUpdateResult r = changed();
             r.requestRecalc = true;
             return r;
         },
         true, CIntBox(128, 128, 128, 131, 130, 129), 4, false},
        {"changed but left as it was", [](TOstrelUpdateContext&) { return changed(); }, false, CIntBox::MAXINIT(),
         1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qel_refptr<FunctionRule> rule = new FunctionRule(controller.get(), k.body);
        controller->setDefaultSlowNodeInfo(rule.get());
        // The whole array is reloaded for each case, since the driver works on it in place and the
        // previous rule has altered cells in it.
        loadWork(cell, TOstrelData(2, 0, 0));
        updates->getWork()->setData(first, TOstrelData(2 | kSlowUpdate, 0, 0));
        updates->getWork()->setData(second, TOstrelData(2 | kSlowUpdate, 0, 0));
        CIntBox box = cell;
        int level = 0;
        bool stop = false;
        // In the last case the rule claims a change but leaves its cells alone. The comparison
        // then overrules the claim, giving false and an empty box, although the level has already
        // risen to 1.
        EXPECT_EQ(updates->applyRules(updates->getWork(), box, level, false, stop, 3), k.returns);
        EXPECT_TRUE(sameBox(box, k.box)) << box.m_min.x << " " << box.m_min.y << " " << box.m_min.z << " "
                                         << box.m_max.x << " " << box.m_max.y << " " << box.m_max.z;
        EXPECT_EQ(level, k.level);
        EXPECT_EQ(stop, k.stop);
        EXPECT_EQ(rule->calls, k.stop ? 1 : 2);
    }
    // The comparison finds the one voxel a rule changed, whatever it
    // reported: after the "neighbours" rule above, the last run changed two.
    controller->setDefaultSlowNodeInfo(nullptr);
}

TEST_F(Updates, TheFastPassSelectsTheFastBitAndUsesTheDefaultFastRule)
{
    const CIntBox cell(128, 128, 128, 136, 136, 136);
    // The last argument of applyRules reaches the rule as its pass number, here 7, and a snapshot
    // is supplied along with the cell.
    qel_refptr<FunctionRule> fast = new FunctionRule(controller.get(), [](TOstrelUpdateContext& c) {
        EXPECT_NE(c.snapshot, nullptr);
        EXPECT_EQ(c.pass, 7);
        c.cell->setPlantType(2);
        return changed();
    });
    controller->setDefaultFastNodeInfo(fast.get());
    // The rest of the array carries the slow bit, so a driver that tested for the wrong bit would
    // call the rule hundreds of times rather than once.
    loadWork(cell, TOstrelData(2 | kSlowUpdate, 0, 0));
    updates->getWork()->setData(CIVector3(133, 130, 131), TOstrelData(2 | kFastUpdate, 0, 0));
    CIntBox box = cell;
    int level = 0;
    bool stop = false;
    EXPECT_TRUE(updates->applyRules(updates->getWork(), box, level, true, stop, 7));
    EXPECT_EQ(fast->calls, 1);
    EXPECT_TRUE(sameBox(updates->changedBox(), CIntBox(133, 130, 131, 134, 131, 132)));
    controller->setDefaultFastNodeInfo(nullptr);
}

// --- the timed passes

TEST_F(Updates, PassesStartAfterMoreThanFiveSecondsAndThenEveryInterval)
{
    COstrelTimedPass& fast = updates->getFastPass();
    COstrelTimedPass& slow = updates->getSlowPass();
    updates->getFastUpdateSet().add(CIVector3(1, 2, 3), 0);
    // The countdown starts at 5 s and must fall below zero: 5.0 leaves exactly 0 and starts
    // nothing, and the further 0.001 starts both passes in the same call.
    updates->step(5.0);
    EXPECT_EQ(fast.passCount, 0) << "exactly 5 s is not enough";
    EXPECT_EQ(slow.passCount, 0);
    updates->step(0.001);
    // Without a player both walks are empty and end in the call they began.
    EXPECT_EQ(fast.passCount, 1);
    EXPECT_EQ(slow.passCount, 1);
    EXPECT_FALSE(fast.running);
    EXPECT_FALSE(updates->isInFastUpdateSet(CIVector3(1, 2, 3))) << "a fast pass empties the set";
    updates->step(0.1);
    EXPECT_EQ(fast.passCount, 1);
    // Since the first start 0.1 s did not suffice for another fast pass, but 0.1 + 0.11 = 0.21 s
    // does. The slow pass is still waiting at that point.
    updates->step(0.11);
    EXPECT_EQ(fast.passCount, 2);
    EXPECT_EQ(slow.passCount, 1);
    // These 25 calls add 5 s, making 5.21 s since the slow pass first began, and in that time it
    // has begun exactly once more.
    for (int i = 0; i < 25; ++i)
        updates->step(0.2);
    EXPECT_EQ(slow.passCount, 2);
}

TEST_F(Updates, QueuedBuildJobsHoldThePassesAndTheirCountdowns)
{
    FakeBuildJobs jobs;
    jobs.count = 2;
    updates->setBuildJobQueue(&jobs);
    // Each of these calls spends itself on one job and returns without taking the 10 s off either
    // countdown. Only the third, with the queue empty, lets time run and starts the fast pass.
    updates->step(10.0);
    updates->step(10.0);
    EXPECT_EQ(jobs.steps, 2);
    EXPECT_DOUBLE_EQ(updates->getFastPass().countdown, 5.0);
    EXPECT_DOUBLE_EQ(updates->getSlowPass().countdown, 5.0);
    EXPECT_EQ(updates->getFastPass().passCount, 0);
    updates->step(10.0);
    EXPECT_EQ(jobs.steps, 2);
    EXPECT_EQ(updates->getFastPass().passCount, 1);
    // The queue is a local of this test while updates outlives it in the fixture, so the pointer
    // has to be withdrawn before the body ends.
    updates->setBuildJobQueue(nullptr);
}

TEST_F(Updates, APassWritesBackOnlyTheVoxelsItsRulesChanged)
{
    addPlayer();
    const CIVector3 v(140, 150, 160);
    controller->setVoxel(v, TOstrelData(2 | kSlowUpdate, 0, 0));
    controller->setVoxel(CIVector3(141, 150, 160), TOstrelData(2, 0, 0));
    flag(v, 1024);
    // Clearing the slow bit is the rule's own task here. The stored result shows both effects:
    // type 2 without the bit, and plant type 3 in the bits from 24 upwards.
    qel_refptr<FunctionRule> rule = new FunctionRule(controller.get(), [](TOstrelUpdateContext& c) {
        c.cell->setPlantType(3);
        c.cell->m_data[0] &= ~kSlowUpdate;
        return changed(true);
    });
    controller->setDefaultSlowNodeInfo(rule.get());
    // One call of 5.5 s exceeds the initial 5 s, and the pass walks, runs the rule and writes back
    // within that same call.
    updates->step(5.5);
    EXPECT_EQ(rule->calls, 1);
    EXPECT_EQ(updates->getWriteCount(), 1);
    EXPECT_TRUE(sameBox(updates->changedBox(), CIntBox(v, CIVector3(141, 151, 161))))
        << "the rule reported its neighbours, one voxel changed";
    EXPECT_EQ(storage()->getData(v), TOstrelData(2 | (3u << 24), 0, 0));
    EXPECT_EQ(storage()->getData(CIVector3(141, 150, 160)), TOstrelData(2, 0, 0));

    // A rule that changes nothing writes nothing.
    qel_refptr<FunctionRule> idle =
        new FunctionRule(controller.get(), [](TOstrelUpdateContext&) { return changed(true); });
    controller->setDefaultSlowNodeInfo(idle.get());
    controller->setVoxel(v, TOstrelData(2 | kSlowUpdate, 0, 0));
    flag(v, 1024);
    // The next slow pass is awaited in small steps, 30 * 0.25 = 7.5 s at most. The loop stops at
    // the first call of the rule, because idle leaves the slow bit set and might otherwise be
    // called again.
    for (int i = 0; i < 30 && idle->calls == 0; ++i)
        updates->step(0.25);
    EXPECT_EQ(idle->calls, 1);
    EXPECT_EQ(updates->getWriteCount(), 1);
    controller->setDefaultSlowNodeInfo(nullptr);
}

TEST_F(Updates, NoWriteGoesIntoALockedOrUnloadedBox)
{
    const CIntBox inside(140, 150, 160, 141, 151, 161);
    loadWork(CIntBox(140, 150, 160, 148, 158, 168), TOstrelData(2, 0, 0));
    int32_t key = 0;
    root()->lockBox(inside, true, &key);
    // A refused write reports false, so the caller learns that the storage was not changed. The
    // same box succeeds once the lock is gone.
    EXPECT_FALSE(updates->writeBack(inside, 1));
    root()->lockBox(inside, false, &key);
    // The unlock is queued to the storage's background walk.
    for (int i = 0; i < 100 && storage()->runBackgroundTraversal(100000, 1000.0); ++i) {
    }
    EXPECT_TRUE(updates->writeBack(inside, 1));
    EXPECT_EQ(storage()->getData(inside.m_min), TOstrelData(2, 0, 0));
    // Big segment (1, 0) is not loaded.
    const CIntBox away(1100, 150, 160, 1101, 151, 161);
    loadWork(CIntBox(1100, 150, 160, 1108, 158, 168), TOstrelData(2, 0, 0));
    EXPECT_FALSE(updates->writeBack(away, 1));
    EXPECT_FALSE(updates->writeBack(CIntBox(0, 0, 0, 1, 1, 1), 1)) << "outside the work array";
}

// --- update info and pending writes

TEST_F(Updates, UpdateInfoMergesFlagsAndForgetsOnSwap)
{
    COstrelUpdateInfo* info = updates->getUpdateInfo();
    const CIVector3 p(3, 4, 5);
    // Adding a position twice keeps one item and joins the flags: 1 | 4 = 5.
    EXPECT_TRUE(info->add(p, 1));
    EXPECT_TRUE(info->add(p, 4));
    ASSERT_EQ(info->getCurrent()->getCount(), 1);
    EXPECT_EQ(info->getCurrent()->getItem(0).value, 5);
    EXPECT_TRUE(updates->isUpdateQueued(p));
    // Valid heights are 0..1023, so -1 and 1024 are both refused and leave the count as it was.
    EXPECT_FALSE(info->add(CIVector3(3, -1, 5), 1));
    EXPECT_FALSE(info->add(CIVector3(3, 1024, 5), 1));
    EXPECT_EQ(info->getCurrent()->getCount(), 1);
    EXPECT_FALSE(info->contains(CIVector3(3, -1, 5)));
    // The swap empties as well as exchanges: both lists have no items afterwards, so flags that
    // are needed later must be added again.
    info->swap();
    EXPECT_FALSE(info->contains(p));
    EXPECT_EQ(info->getCurrent()->getCount(), 0);
    EXPECT_EQ(info->getOther()->getCount(), 0);
}

TEST_F(Updates, AFullListTakesNothingMoreAndCollidingPositionsAreKeptApart)
{
    // (42, 0, 0) and (0, 1, 0) share their first slot.
    COstrelFlagList list(controller.get(), 3, 7);
    EXPECT_TRUE(list.add(CIVector3(42, 0, 0), 1));
    EXPECT_TRUE(list.add(CIVector3(0, 1, 0), 2));
    // The lookup has to go past (42, 0, 0) in the shared slot and find the right item. The flags
    // become 2 | 16 = 18, while the value of (42, 0, 0) stays 1.
    EXPECT_TRUE(list.add(CIVector3(0, 1, 0), 16)) << "the second of the run merges";
    // Full: nothing more, not even a merge.
    EXPECT_TRUE(list.add(CIVector3(5, 0, 0), 32)) << "(5, 0, 0) is the third item";
    EXPECT_FALSE(list.add(CIVector3(1, 1, 1), 1));
    // This position is already in the list and would need no room, but the check for a full list
    // comes before the search, so its value remains 1.
    EXPECT_FALSE(list.add(CIVector3(42, 0, 0), 2));
    EXPECT_EQ(list.find(CIVector3(42, 0, 0))->value, 1);
    EXPECT_EQ(list.find(CIVector3(0, 1, 0))->value, 18);
    EXPECT_FALSE(list.contains(CIVector3(1, 1, 1)));
    EXPECT_TRUE(list.contains(CIVector3(5, 0, 0)));
    // The first box holds the items at (0, 1, 0) and (5, 0, 0); the second starts at x 100, beyond
    // all three items.
    EXPECT_TRUE(list.wants(CIntBox(0, 0, 0, 8, 8, 8), 3));
    EXPECT_FALSE(list.wants(CIntBox(100, 0, 0, 108, 8, 8), 3));
    list.clear();
    EXPECT_FALSE(list.contains(CIVector3(42, 0, 0)));
    EXPECT_TRUE(list.add(CIVector3(1, 1, 1), 1));
}

TEST_F(Updates, PendingVoxelWritesAreAppliedByTheSlowStep)
{
    const CIVector3 a(100, 120, 100), b(101, 120, 100);
    EXPECT_TRUE(updates->queueVoxelWrite(a, TOstrelData(2, 0, 0)));
    EXPECT_TRUE(updates->queueVoxelWrite(b, TOstrelData(5, 0, 0)));
    EXPECT_TRUE(updates->queueVoxelWrite(a, TOstrelData(6, 0, 0))) << "the later write of a position wins";
    EXPECT_FALSE(updates->queueVoxelWrite(CIVector3(0, 1024, 0), TOstrelData(2, 0, 0)));
    // Queuing leaves the storage alone; readers see the old voxel until applySlowStep. That step
    // writes the queued voxels, empties the queue and swaps the update info.
    EXPECT_NE(storage()->getData(a), TOstrelData(6, 0, 0));
    updates->getUpdateInfo()->add(a, 1);
    updates->applySlowStep();
    EXPECT_EQ(storage()->getData(a), TOstrelData(6, 0, 0));
    EXPECT_EQ(storage()->getData(b), TOstrelData(5, 0, 0));
    EXPECT_EQ(updates->getPendingWrites()->getCount(), 0);
    EXPECT_FALSE(updates->isUpdateQueued(a)) << "the update info swapped";
}

// --- whole passes over a world

// Builds a wooden hut on a stone floor in block (1, 2, 1), lights one wall
// and runs the passes for 150 s of frames; the cells of the hut's box after.
std::vector<TOstrelData> burnHut(COstrelController* c, int* burnt)
{
    COstrelInfo* woodType = c->getBlockInfo(6);
    woodType->defined = true;
    woodType->burnable = true;
    woodType->fireExtinguishChance = 0.1f;
    woodType->fireGrowChance = 0.8f;
    woodType->fireGrowth = 4;
    c->getTables()->updateQueryType(6);
    c->getBlockInfo(2)->defined = true;
    qel_refptr<COstrelNodeInfo> slow(new COstrelBurnableInfo(c));
    qel_refptr<COstrelNodeInfo> fast(new COstrelGeneralFastInfo(c));
    c->setDefaultSlowNodeInfo(slow.get());
    c->setDefaultFastNodeInfo(fast.get());
    qel_refptr<COstrelPlayer> player = c->createPlayer();
    player->setTracksFarView(false);
    player->setPosition(CVector3(40, 40, 40), CVector3(1, 0, 0));
    // Larger than the building, which spans 140..149 on x and z and 140..146 on y, so changes just
    // outside its walls enter the comparison too. It holds 14 * 10 * 14 = 1960 cells.
    const CIntBox hut(138, 139, 138, 152, 149, 152);
    // A new big segment reads as type 7 until something is written.
    c->getStorage()->setSingleData(CIntBox(128, 128, 128, 256, 192, 256), TOstrelData());
    int wood = 0;
    for (int x = 140; x < 150; ++x)
        for (int z = 140; z < 150; ++z) {
            c->setVoxel(CIVector3(x, 140, z), TOstrelData(2, 0, 0));
            // Four walls and a roof: 36 edge cells on each of 5 layers plus the 100 cells at y 146
            // give 280 wood cells. The inside stays empty.
            for (int y = 141; y <= 146; ++y)
                if (x == 140 || x == 149 || z == 140 || z == 149 || y == 146) {
                    c->setVoxel(CIVector3(x, y, z), TOstrelData(6, 0, 0));
                    ++wood;
                }
        }
    // Replaces a wall cell that is already counted and is itself of type 6, so the wood count
    // stays right. Its slow bit gives the slow pass a first cell to select.
    TOstrelData fire(6 | kSlowUpdate, 0, 0);
    setFireLevel(fire, 5);
    c->setVoxel(CIVector3(140, 141, 145), fire);
    for (int i = 0; i < 600; ++i)
        c->getSlowFastUpdate()->step(0.25);
    std::vector<TOstrelData> cells;
    int left = 0;
    for (int z = hut.m_min.z; z < hut.m_max.z; ++z)
        for (int x = hut.m_min.x; x < hut.m_max.x; ++x)
            for (int y = hut.m_min.y; y < hut.m_max.y; ++y) {
                cells.push_back(c->getVoxel(CIVector3(x, y, z)));
                left += cells.back().getType() == 6 ? 1 : 0;
            }
    *burnt = wood - left;
    c->setDefaultSlowNodeInfo(nullptr);
    c->setDefaultFastNodeInfo(nullptr);
    return cells;
}

TEST_F(Updates, ASeededFireBurnsThroughAHutTheSameWayTwice)
{
    int burntFirst = 0, burntSecond = 0;
    qelSrand(4711);
    const std::vector<TOstrelData> first = burnHut(controller.get(), &burntFirst);
    openNewWorld("maps/W2.ozemap");
    activateBigSegment(CIVector2(0, 0));
    // Seeded after the new world is open, so that random numbers drawn while opening it cannot
    // shift the sequence the fire uses.
    qelSrand(4711);
    const std::vector<TOstrelData> second = burnHut(controller.get(), &burntSecond);
    EXPECT_GT(burntFirst, 3) << "the fire spread and burnt out cells";
    EXPECT_EQ(burntFirst, burntSecond);
    EXPECT_TRUE(first == second) << "the same world after the same seed";
}

TEST_F(Updates, WaterFlowsFromASourceAcrossAFloorInFastPasses)
{
    addPlayer();
    qel_refptr<COstrelNodeInfo> fast(new COstrelGeneralFastInfo(controller.get()));
    controller->setDefaultFastNodeInfo(fast.get());
    controller->getBlockInfo(2)->defined = true;
    storage()->setSingleData(CIntBox(128, 128, 128, 256, 192, 256), TOstrelData());
    for (int x = 130; x < 150; ++x)
        for (int z = 130; z < 150; ++z)
            controller->setVoxel(CIVector3(x, 140, z), TOstrelData(2, 0, 0));
    TOstrelData source;
    source.setWaterAmount(15);
    controller->setVoxel(CIVector3(140, 141, 140), source);
    // The source itself has no update bit. This empty cell beside it carries the fast bit and sets
    // the flow going; from there it must also reach the cells on the other axis.
    TOstrelData next(kFastUpdate, 0, 0);
    controller->setVoxel(CIVector3(141, 141, 140), next);
    for (int i = 0; i < 200; ++i)
        updates->step(0.25);
    // The amount falls by 3 with each voxel from the source and reaches 0 at distance 5, well
    // within the floor of 130..149. Distance 0 is the source, which still holds 15 after 50 s and
    // so is not drained.
    const uint32_t expected[] = {15, 12, 9, 6, 3, 0};
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(storage()->getData(CIVector3(140 + d, 141, 140)).getWaterAmount(), expected[d]);
        EXPECT_EQ(storage()->getData(CIVector3(140, 141, 140 - d)).getWaterAmount(), expected[d]);
    }
    controller->setDefaultFastNodeInfo(nullptr);
}

} // namespace
