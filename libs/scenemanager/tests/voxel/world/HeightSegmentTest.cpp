// Height segments: activity and pins with the idle lists, the per-frame
// deactivation and re-mesh steps, entities parked and restored around
// segments, generation placements, the terrain listener and block jobs run
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/LogCapture.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/world/OstrelPlayer.h"

namespace {

using scenetest::FakeEntity;

class HeightSegmentTest : public scenetest::VoxelWorldFixture {
protected:
    void SetUp() override
    {
        // The base setup goes first, because the next line already works with the fixture's
        // controller.
        VoxelWorldFixture::SetUp();
        controller->createTerrainSegment(CIVector2(0, 0));
    }
    int count(const std::string& call) const
    {
        // Matches the whole text of a recorded call, so the arguments count too: "fullDetail 0,2,0
        // 0" and "fullDetail 0,2,0 1" are different calls.
        return int(std::count(listener->calls.begin(), listener->calls.end(), call));
    }
    // Segments from the oldest.
    std::vector<COstrelHeightSegment*> idle() const
    {
        std::vector<COstrelHeightSegment*> out;
        // Follows the links from the oldest towards the newest, so comparing the result checks the
        // order of the list and not just its members.
        for (COstrelHeightSegment* s = controller->getOldestIdleSegment(); s; s = s->getNewer())
            out.push_back(s);
        return out;
    }
};

} // namespace

TEST_F(HeightSegmentTest, PinsKeepSegmentsAndColumnsOutOfTheIdleLists)
{
    COstrelHeightSegment* s = segment(1, 3, 2);
    // Pins are counted, so two need two unpins. The segment is inactive, and dropping the last pin
    // must not put it in the idle list: it takes both active and unpinned to be there.
    s->pin();
    s->pin();
    s->unpin();
    s->unpin();
    EXPECT_FALSE(s->isLinked());
    EXPECT_EQ(controller->getIdleSegmentCount(), 0);
    s->setActive(true);
    // Activating an unpinned segment links it and also brings its column into the list of idle
    // columns.
    EXPECT_EQ(idle(), std::vector<COstrelHeightSegment*>{s});
    EXPECT_EQ(column(1, 2)->getActiveSegmentCount(), 1);
    EXPECT_TRUE(column(1, 2)->getInIdleList());
    EXPECT_EQ(controller->getIdleColumnCount(), 1);

    // Pinned first: activation leaves it out; unpinning appends it as newest.
    COstrelHeightSegment* t = segment(1, 4, 2);
    t->pin();
    t->setActive(true);
    EXPECT_EQ(idle(), std::vector<COstrelHeightSegment*>{s});
    t->unpin();
    EXPECT_EQ(idle(), (std::vector<COstrelHeightSegment*>{s, t}));
    // Counts active segments whether pinned or not; activating t while pinned already counted.
    EXPECT_EQ(column(1, 2)->getActiveSegmentCount(), 2);

    // A pinned column leaves the idle-column list and comes back unpinned.
    column(1, 2)->setUnpinned(false);
    EXPECT_FALSE(column(1, 2)->getInIdleList());
    EXPECT_EQ(controller->getIdleColumnCount(), 0);
    column(1, 2)->setUnpinned(true);
    EXPECT_EQ(controller->getFirstIdleColumn(), column(1, 2));
    // Once its last active segment is switched off, the column leaves the idle list by itself,
    // even though it is unpinned.
    s->setActive(false);
    t->setActive(false);
    EXPECT_EQ(controller->getIdleColumnCount(), 0);
    EXPECT_EQ(controller->getIdleSegmentCount(), 0);
}

TEST_F(HeightSegmentTest, TheFrameStepDeactivatesTheOldestIdleSegmentThatNothingWorksOn)
{
    COstrelHeightSegment* a = segment(0, 1, 0);
    COstrelHeightSegment* b = segment(0, 2, 0);
    COstrelHeightSegment* c = segment(0, 3, 0);
    // State 0 with a place in the meshed list makes all three complete, and activating them in
    // this order makes a the oldest.
    for (COstrelHeightSegment* s : {a, b, c}) {
        s->setState(0);
        s->setActive(true);
        controller->addMeshedSegment(s);
    }
    b->setFullDetail(true);
    // Marks the block of a as being worked on, so the step has to pass over the oldest segment and
    // take b.
    controller->setWorkerBlock(0, a->getBlock(), true);
    // Cleared after the preparation, which makes calls of its own, so the counts below belong to
    // the step alone.
    listener->calls.clear();
    // One segment goes per call: c would qualify as well but stays active. Switching b off also
    // ends its full detail with a notification, takes it out of the meshed list and sets it to 3,
    // to be meshed again.
    controller->deactivateOneIdleSegment();
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_TRUE(c->isActive());
    EXPECT_EQ(b->getState(), 3);
    EXPECT_FALSE(b->getFullDetail());
    EXPECT_FALSE(controller->isMeshed(b));
    EXPECT_EQ(controller->getMeshedSegmentCount(), 2);
    EXPECT_EQ(idle(), (std::vector<COstrelHeightSegment*>{a, c}));
    EXPECT_EQ(count("fullDetail 0,2,0 0"), 1);
    EXPECT_EQ(count("blockDeactivated 0,2,0"), 1);

    // A segment that is not complete is skipped too; a loading big segment
    // keeps all of its segments.
    c->setState(2);
    controller->deactivateOneIdleSegment();
    EXPECT_TRUE(c->isActive());
    // The worker lets go of a, but the loading mark set next holds it back in its place. After the
    // mark is cleared a is taken, while c stays protected by its state 2.
    controller->setWorkerBlock(0, a->getBlock(), false);
    storage()->getBigSegmentData(CIVector2(0, 0))->loading = 1;
    controller->deactivateOneIdleSegment();
    EXPECT_TRUE(a->isActive());
    storage()->getBigSegmentData(CIVector2(0, 0))->loading = 0;
    controller->deactivateOneIdleSegment();
    EXPECT_FALSE(a->isActive());
}

TEST_F(HeightSegmentTest, FullDetailNotifiesAlwaysUnlessOnlyChangesAreWanted)
{
    COstrelHeightSegment* s = segment(2, 5, 3);
    // Full detail is already off, and this call still notifies. The second call changes nothing
    // and stays silent, the third switches it on and notifies, and the fourth is silent again,
    // which makes one call for 0 and one for 1.
    s->setFullDetail(false);
    s->setFullDetailIfChanged(false);
    s->setFullDetailIfChanged(true);
    s->setFullDetailIfChanged(true);
    EXPECT_EQ(count("fullDetail 2,5,3 0"), 1);
    EXPECT_EQ(count("fullDetail 2,5,3 1"), 1);
}

TEST_F(HeightSegmentTest, AnEntityAcrossAnInactiveSegmentIsParkedUntilEverySegmentUnderItIsActive)
{
    activateBigSegment(CIVector2(0, 0));
    // Column (2, 1) stays inactive at heights 1 and 2 (16..48 m).
    segment(2, 1, 1)->setActive(false);
    segment(2, 2, 1)->setActive(false);
    // In block (1, 2, 1) (32..64, 32..48, 32..64) near its +x side: the
    // grown box reaches column 2.
    FakeEntity* e = entities->addLive("cart", CVector3(63.5f, 32.2f, 40.0f), 0.4f);
    // Its box, 39.6 to 40.4 on each axis, lies well inside block (1, 2, 1), so it depends on no
    // neighbour and stays live.
    entities->addLive("calm", CVector3(40.0f, 40.0f, 40.0f), 0.4f);
    EXPECT_FALSE(controller->isBoxActive(e->box));
    // The cart's box reaches down to 32.2 - 0.4 = 31.8, below the block's floor at 32, so it
    // touches heights 1 and 2 and, once grown, column 2 as well. Both inactive segments therefore
    // matter to it.
    segment(1, 2, 1)->captureLeaving();
    ASSERT_EQ(entities->live.size(), 1u);
    EXPECT_EQ(entities->live[0]->name, "calm");
    ASSERT_EQ(segment(1, 2, 1)->getSavedEntitiesCount(), 1);

    // Just one of the two missing segments comes back, and that is not enough. Restoring too early
    // would put the cart where part of the ground under it is still inactive.
    segment(2, 2, 1)->setActive(true);
    segment(1, 2, 1)->restoreReady();
    EXPECT_EQ(segment(1, 2, 1)->getSavedEntitiesCount(), 1); // (2, 1, 1) is still off
    segment(2, 1, 1)->setActive(true);
    segment(1, 2, 1)->restoreReady();
    EXPECT_EQ(segment(1, 2, 1)->getSavedEntitiesCount(), 0);
    ASSERT_EQ(entities->live.size(), 2u);
    EXPECT_EQ(entities->live[1]->name, "cart");
    EXPECT_EQ(entities->live[1]->position, CVector3(63.5f, 32.2f, 40.0f));
}

TEST_F(HeightSegmentTest, RestoringTakesEveryReadyEntityAndKeepsOnesTheGameCannotMakeTellingEachOnce)
{
    activateBigSegment(CIVector2(0, 0));
    COstrelHeightSegment* s = segment(3, 4, 3);
    for (const char* name : {"one", "two", "three"}) {
        FakeEntity* e = entities->addLive(name, CVector3(100, 70, 100));
        qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
        // Capturing with true takes the entity out of the world, leaving its record as the one
        // copy. (100, 70, 100) lies in segment (3, 4, 3), which spans 96..128, 64..80 and 96..128.
        saved->capture(controller.get(), e, true);
        s->addSavedEntities(saved.get());
    }
    entities->refuseLoads = true;
    {
        testsupport::LogCapture log;
        s->restoreReady();
        // One line for each of the three entities; a refusal does not stop the pass at the first.
        EXPECT_EQ(log.countContaining("could not be recreated; it stays parked"), 3);
        // Tried again at the next restore of the area, told once.
        s->restoreReady();
        s->restoreReady();
        EXPECT_EQ(log.countContaining("could not be recreated; it stays parked"), 3);
    }
    EXPECT_EQ(s->getSavedEntitiesCount(), 3);
    entities->refuseLoads = false;
    // Having been reported does not exclude a record from later tries. The three come back in the
    // order they were parked, so "three" is last.
    s->restoreReady();
    EXPECT_EQ(s->getSavedEntitiesCount(), 0);
    ASSERT_EQ(entities->live.size(), 3u);
    EXPECT_EQ(entities->live[2]->name, "three");
}

TEST_F(HeightSegmentTest, TheNeighbourhoodOfTheLowestSegmentIsItsTwoLayersOfLoadedColumns)
{
    // Column (0, 0): columns -1 belong to big segments that are not loaded.
    entities->calls.clear();
    // Neighbours at -1 drop out on all three axes: the columns there are not loaded, and no
    // segment lies below height 0. Of 3 * 3 * 3 places 2 * 2 * 2 = 8 remain.
    segment(0, 0, 0)->captureAround();
    std::vector<std::string> boxes;
    for (const std::string& c : entities->calls)
        if (c.rfind("findEntitiesInBox", 0) == 0)
            boxes.push_back(c.substr(18));
    using R = scenetest::RecordingEntityControl;
    // The order is part of the check: x changes slowest, then height, then z.
    EXPECT_EQ(boxes, (std::vector<std::string>{R::text(CBox(0, 0, 0, 32, 16, 32)), R::text(CBox(0, 0, 32, 32, 16, 64)),
                                               R::text(CBox(0, 16, 0, 32, 32, 32)), R::text(CBox(0, 16, 32, 32, 32, 64)),
                                               R::text(CBox(32, 0, 0, 64, 16, 32)), R::text(CBox(32, 0, 32, 64, 16, 64)),
                                               R::text(CBox(32, 16, 0, 64, 32, 32)),
                                               R::text(CBox(32, 16, 32, 64, 32, 64))}));
}

TEST_F(HeightSegmentTest, PlacementsLandInTheSegmentOfTheirHeightAndHandOverACreationRoot)
{
    struct Case {
        float y;
        int segment; // -1: dropped
    };
    // The segment is the height divided by 16 and rounded down: 40 / 16 = 2.5 gives 2, and 255.9
    // gives 15. 256 would be segment 16 and is dropped. -0.01 has to round down to -1; cutting off
    // the fraction would give 0 and place it by mistake.
    for (const Case& c : {Case{0.0f, 0}, Case{0.2f, 0}, Case{-0.01f, -1}, Case{256.0f, -1}, Case{255.9f, 15},
                          Case{40.0f, 2}}) {
        SPlacementRecord p;
        p.className = CQelString(u"Tree");
        p.initPlacement(CBox(-1, 0, -1, 1, 4, 1), CVector3(10, c.y, 20), 1, CVector3(0, 1, 0), 0.5f);
        COstrelSegmentData128* record = column(0, 0);
        // The column is shared by all the cases and keeps what earlier ones added, so the counts
        // are compared with those from before. All sixteen are checked, which also catches a
        // placement that lands in a wrong segment.
        std::vector<int> before;
        for (int i = 0; i < 16; ++i)
            before.push_back(record->getSegment(i)->getSavedEntitiesCount());
        record->addPlacements({p});
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(record->getSegment(i)->getSavedEntitiesCount(), before[size_t(i)] + (i == c.segment ? 1 : 0))
                << c.y << " " << i;
    }
    COzeSavedEntity* placed = column(0, 0)->getSegment(2)->getSavedEntities(0);
    // The box of the placement is moved to its position: (-1, 0, -1) + (10, 40, 20) = (9, 40, 19),
    // and (1, 4, 1) becomes (11, 44, 21).
    EXPECT_EQ(placed->getBox().m_min, CVector3(9, 40, 19));
    EXPECT_EQ(placed->getBox().m_max, CVector3(11, 44, 21));
    qel_refptr<ReferenceQelOB> made = placed->restore(controller.get());
    ASSERT_NE(made, nullptr);
    // The record went through the path that creates an entity from its class name, not the one
    // that loads a saved state.
    EXPECT_TRUE(static_cast<FakeEntity*>(made.get())->fromPlacement);
    EXPECT_EQ(static_cast<FakeEntity*>(made.get())->name, "Tree");
    EXPECT_EQ(static_cast<FakeEntity*>(made.get())->position, CVector3(10, 40, 20));
}

TEST_F(HeightSegmentTest, ABlockJobRunsAtOnceOnTheCallingThread)
{
    listener->calls.clear();
    EXPECT_TRUE(controller->runBlockJobNow(CIVector3(1, 2, 3), 5));
    // The whole life of the job fits into one call, in this order, with the deletion after the
    // finish. Slot -1 shows that no worker slot is involved.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"job 1,2,3 slot -1 option 5 hash 4", "execute 1,2,3",
                                                         "finish 1,2,3", "delete 1,2,3"}));
    EXPECT_EQ(listener->lastJobThread, std::this_thread::get_id());
    // When the listener makes no job there is nothing to run, and the call reports that with
    // false.
    listener->makeJobs = false;
    EXPECT_FALSE(controller->runBlockJobNow(CIVector3(1, 2, 3), 5));
}

TEST_F(HeightSegmentTest, EditedBlocksNearAPlayerAreMeshedAtOnceAndDrawnAtFullDetail)
{
    activateBigSegment(CIVector2(0, 0));
    qel_refptr<COstrelPlayer> player = controller->createPlayer();
    player->setTracksFarView(false);
    player->setPosition(CVector3(40, 40, 40), CVector3(1, 0, 0)); // block (1, 2, 1)
    // Already at full detail, so this block has to be switched off and on again after its new
    // mesh, where (2, 1, 1) is just switched on.
    segment(0, 1, 1)->setFullDetail(true);
    // State 2 means the block is still being built, so the step must leave it alone although it is
    // near.
    segment(2, 5, 2)->setState(2);
    // Flagged: near and complete, near and already full detail, near but
    // building, and too far.
    controller->flagged = {CIVector3(2, 1, 1), CIVector3(0, 1, 1), CIVector3(2, 5, 2), CIVector3(3, 1, 1)};
    listener->calls.clear();
    controller->remeshEditedBlocks();
    // Distance counts in blocks from the player's (1, 2, 1): (2, 5, 2) is still near at 3 blocks
    // in height, while (3, 1, 1) is too far at 2 blocks in x. Neither appears here, and their
    // states stay at 2 and 0.
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"job 0,1,1 slot -1 option 1 hash 4", "execute 0,1,1", "finish 0,1,1",
                                        "delete 0,1,1", "fullDetail 0,1,1 0", "fullDetail 0,1,1 1",
                                        "job 2,1,1 slot -1 option 1 hash 4", "execute 2,1,1", "finish 2,1,1",
                                        "delete 2,1,1", "fullDetail 2,1,1 1"}));
    EXPECT_EQ(segment(2, 1, 1)->getState(), 4);
    // The new mesh also makes the far view of its column out of date.
    EXPECT_TRUE(column(2, 1)->getFarViewOutdated());
    EXPECT_EQ(segment(2, 5, 2)->getState(), 2);
    EXPECT_EQ(segment(3, 1, 1)->getState(), 0);
}

TEST_F(HeightSegmentTest, TheStorageTellsWhichBlocksNearAPlayerWereEdited)
{
    activateBigSegment(CIVector2(0, 0));
    qel_refptr<COstrelPlayer> player = controller->createPlayer();
    player->setTracksFarView(false);
    player->setPosition(CVector3(40, 40, 40), CVector3(1, 0, 0)); // block (1, 2, 1)
    // The blocks now come from the storage's own marks and not from a list the test fills in.
    controller->askStorage = true;
    listener->calls.clear();
    controller->remeshEditedBlocks();
    EXPECT_TRUE(listener->calls.empty()) << "nothing was edited yet";
    // A node of block (2, 1, 1) carries the update mark, as the mark pass
    // leaves it on meshed nodes that an edit touched.
    auto* oze = dynamic_cast<COzeVoxelStorage*>(storage());
    ASSERT_NE(oze, nullptr);
    // These are the storage's own units, not the metres of the player's position: 296 would lie
    // beyond the 128 m that the big segment's four columns cover.
    oze->getRoot()->setVoxelFlags(CIVector3(296, 96, 144), 8, 1, true);
    controller->remeshEditedBlocks();
    ASSERT_FALSE(listener->calls.empty());
    // rfind with position 0 tests whether the call starts with this text, so the slot, option and
    // hash after it are left open.
    EXPECT_EQ(listener->calls[0].rfind("job 2,1,1 ", 0), 0u) << listener->calls[0];
    EXPECT_EQ(segment(2, 1, 1)->getState(), 4);
}
