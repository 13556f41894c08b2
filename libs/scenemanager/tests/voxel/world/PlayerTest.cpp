// Players of the voxel world: registration with the columns around them,
// pins of the nearest columns' segments while they move, the world's edges,
// their far-view rectangle and interest, and their list.
#include <gtest/gtest.h>

#include <string>

#include "io/MemoryStream.h"
#include "resource/ResourceManager.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/world/OstrelPlayer.h"

namespace {

// Metres of the centre of column (x, z) at height 40.
CVector3 columnCentre(int x, int z) { return CVector3(32.0f * float(x) + 16.0f, 40.0f, 32.0f * float(z) + 16.0f); }

class PlayerTest : public scenetest::VoxelWorldFixture {
protected:
    qel_refptr<COstrelPlayer> player(int x, int z)
    {
        qel_refptr<COstrelPlayer> p = controller->createPlayer();
        p->setTracksFarView(false);
        p->setPosition(columnCentre(x, z), CVector3(1, 0, 0));
        return p;
    }
    int pins(int x, int z) const
    {
        COstrelSegmentData128* r = column(x, z);
        return r ? r->getPinCount() : -1;
    }
    // Every segment of the column pinned n times.
    bool segmentsPinned(int x, int z, int n) const
    {
        for (int y = 0; y < 16; ++y)
            if (segment(x, y, z)->getPinCount() != n)
                return false;
        return true;
    }
};

} // namespace

TEST_F(PlayerTest, AViewerKnowsTheOuterSquareAndPinsTheInnerOne)
{
    qel_refptr<COstrelPlayer> p = player(0, 0);
    EXPECT_TRUE(p->isRegistered());
    EXPECT_EQ(p->getBlock(), CIVector3(0, 2, 0));
    EXPECT_EQ(p->getRegisteredRange(), 4);
    for (int z = -6; z <= 6; ++z)
        for (int x = -6; x <= 6; ++x) {
            const bool outer = std::abs(x) <= 5 && std::abs(z) <= 5;
            const bool inner = std::abs(x) <= 4 && std::abs(z) <= 4;
            COstrelSegmentData128* r = column(x, z);
            ASSERT_NE(r, nullptr) << x << "," << z; // their big segments were made
            EXPECT_EQ(r->getViewerCount(), outer ? 1 : 0) << x << "," << z;
            EXPECT_EQ(r->getViewers().size(), outer ? 1u : 0u);
            EXPECT_EQ(r->getPinCount(), inner ? 1 : 0) << x << "," << z;
            EXPECT_EQ(r->getUnpinned(), !inner);
            EXPECT_TRUE(segmentsPinned(x, z, inner ? 1 : 0)) << x << "," << z;
        }
}

TEST_F(PlayerTest, TheLastViewerToLeaveUnpinsAndIdleColumnsReturnToTheirList)
{
    qel_refptr<COstrelPlayer> a = player(0, 0);
    qel_refptr<COstrelPlayer> b = player(0, 0);
    EXPECT_EQ(pins(2, 2), 2);
    EXPECT_TRUE(segmentsPinned(2, 2, 2));
    segment(2, 3, 2)->setActive(true);
    EXPECT_FALSE(segment(2, 3, 2)->isLinked());
    EXPECT_EQ(controller->getIdleColumnCount(), 0);
    a->unregister();
    EXPECT_EQ(pins(2, 2), 1);
    EXPECT_FALSE(column(2, 2)->getUnpinned());
    b = nullptr; // the destructor unregisters
    EXPECT_EQ(pins(2, 2), 0);
    EXPECT_TRUE(column(2, 2)->getUnpinned());
    EXPECT_TRUE(column(2, 2)->getInIdleList());
    EXPECT_EQ(controller->getFirstIdleColumn(), column(2, 2));
    EXPECT_EQ(controller->getOldestIdleSegment(), segment(2, 3, 2));
    EXPECT_EQ(column(0, 0)->getViewerCount(), 0);
    EXPECT_EQ(controller->getPlayerCount(), 1);
}

TEST_F(PlayerTest, SmallMovesKeepTheRegistrationAndAColumnStepAddsBeforeItRemoves)
{
    qel_refptr<COstrelPlayer> p = player(0, 0);
    const CVector3 start = p->getPosition();
    p->setPosition(start + CVector3(0.05f, 0, 0), CVector3(0, 0, 1));
    EXPECT_EQ(p->getPosition(), start);
    EXPECT_EQ(p->getViewDirection(), CVector3(0, 0, 1));
    p->setPosition(start + CVector3(2.0f, 0, 0), CVector3(0, 0, 1));
    EXPECT_EQ(p->getPosition(), start + CVector3(2.0f, 0, 0));
    EXPECT_EQ(p->getVoxel(), CIVector3(72, 160, 64));
    EXPECT_EQ(p->getBlock(), CIVector3(0, 2, 0));
    EXPECT_EQ(pins(4, 0), 1);

    // Active segments of the overlap never turn idle during the step.
    segment(1, 1, 1)->setActive(true);
    p->setPosition(columnCentre(1, 0), CVector3(1, 0, 0));
    EXPECT_EQ(p->getBlock(), CIVector3(1, 2, 0));
    EXPECT_EQ(pins(-4, 0), 0);
    EXPECT_EQ(pins(-3, 0), 1);
    EXPECT_EQ(pins(5, 0), 1);
    EXPECT_EQ(pins(1, 1), 1);
    EXPECT_EQ(column(-5, 0)->getViewerCount(), 0);
    EXPECT_EQ(column(6, 0)->getViewerCount(), 1);
    EXPECT_EQ(controller->getIdleSegmentCount(), 0);
    EXPECT_EQ(controller->getIdleColumnCount(), 0);

    // A new area of interest re-registers in place.
    controller->setAreaOfInterest(2);
    p->setPosition(columnCentre(1, 0) + CVector3(0.5f, 0, 0), CVector3(1, 0, 0));
    EXPECT_EQ(p->getRegisteredRange(), 2);
    EXPECT_EQ(pins(4, 0), 0);
    EXPECT_EQ(pins(3, 0), 1);
}

TEST_F(PlayerTest, AViewerStartingWhereItIsMadeRegistersAllTheSame)
{
    qel_refptr<COstrelPlayer> p = controller->createPlayer();
    p->setTracksFarView(false);
    p->setPosition(CVector3(0.02f, 0.0f, 0.0f), CVector3(1, 0, 0));
    EXPECT_TRUE(p->isRegistered());
    EXPECT_EQ(pins(0, 0), 1);
}

TEST_F(PlayerTest, AtTheWorldsEdgeBothBoundsAreIncludedAndNothingBeyond)
{
    // Columns -16 .. 16 in x and z.
    qel_refptr<COstrelPlayer> p = player(15, -16);
    EXPECT_EQ(pins(16, -16), 1);
    EXPECT_EQ(pins(16, -12), 1);
    EXPECT_EQ(column(16, -11)->getViewerCount(), 1);
    EXPECT_EQ(pins(11, -16), 1);
    EXPECT_EQ(pins(10, -16), 0);
    EXPECT_EQ(column(17, -16)->getViewerCount(), 0);
    EXPECT_EQ(column(15, -17), nullptr);
}

TEST_F(PlayerTest, ViewersByIdCountAndPinLikeViewers)
{
    controller->addViewerById(CIVector3(0, 0, 0), 1, true, 77);
    controller->addViewerById(CIVector3(0, 0, 0), 1, true, 78);
    EXPECT_EQ(column(2, 2)->getViewerCount(), 2);
    EXPECT_EQ(column(2, 2)->getViewerIds(), (std::vector<int32_t>{77, 78}));
    EXPECT_EQ(pins(1, 1), 2);
    controller->addViewerById(CIVector3(0, 0, 0), 1, false, 77);
    EXPECT_EQ(column(2, 2)->getViewerIds(), std::vector<int32_t>{78});
    EXPECT_EQ(pins(1, 1), 1);
    EXPECT_FALSE(column(1, 1)->getUnpinned());
}

TEST_F(PlayerTest, DirectionsRectanglesAndTheList)
{
    qel_refptr<COstrelPlayer> a = controller->createPlayer();
    qel_refptr<COstrelPlayer> b = controller->createPlayer();
    EXPECT_EQ(controller->getFirstPlayer(), a.get());
    EXPECT_EQ(a->getNext(), b.get());
    EXPECT_EQ(controller->getPlayerCount(), 2);

    a->setTracksFarView(false);
    a->setPosition(CVector3(1, 2, 3), CVector3(0, 1, 0)); // straight up
    EXPECT_EQ(a->getHorizontalDirection(), CVector2(1, 0));
    a->setPosition(CVector3(1, 2, 3), CVector3(3, 5, -4));
    EXPECT_FLOAT_EQ(a->getHorizontalDirection().x, 0.6f);
    EXPECT_FLOAT_EQ(a->getHorizontalDirection().y, -0.8f);
    EXPECT_EQ(a->getNearbyVoxelBox(), CIntBox(1, 3, 9, 7, 13, 15));

    // Big segments of 256 m; the loaded range is -2 .. 3 in x and z.
    const SBigSegmentRange range = storage()->getBigSegmentRange();
    EXPECT_EQ(range, (SBigSegmentRange{-2, -2, 3, 3}));
    struct Case {
        int viewRange;
        CVector3 at;
        CIntRect rect;
    };
    // d + 1 big segments on every side of the viewer's, within the range.
    for (const Case& c : {Case{1, CVector3(10, 0, 10), CIntRect(-2, -2, 3, 3)},
                          Case{0, CVector3(10, 0, 10), CIntRect(-2, -2, 3, 3)},
                          Case{2, CVector3(300, 0, 10), CIntRect(-2, -2, 3, 3)},
                          Case{7, CVector3(300, 0, 10), CIntRect(-2, -2, 3, 3)},
                          Case{1, CVector3(-500, 0, -500), CIntRect(-2, -2, 1, 1)},
                          Case{1, CVector3(600, 0, 600), CIntRect(0, 0, 3, 3)}}) {
        controller->setViewRangeLevel(c.viewRange);
        a->setPosition(c.at, CVector3(1, 0, 0));
        const CIntRect r = a->computeFarRect();
        EXPECT_EQ(r.m_min, c.rect.m_min) << c.viewRange;
        EXPECT_EQ(r.m_max, c.rect.m_max) << c.viewRange;
    }
}

TEST_F(PlayerTest, AFarViewerHoldsTheInterestOfItsRectangleAndMovesIt)
{
    controller->createFarViewManagers();
    controller->setViewRangeLevel(1);
    C2DResourceController* info = controller->getFarViewController(COzeRoot2DInterface::KindInfo);
    C2DResourceController* map = controller->getFarViewController(COzeRoot2DInterface::KindMap);
    auto interest = [](C2DResourceController* c, int x, int z) {
        return c->getManager()->getInterest(c->getInterface()->keyAt(CIVector2(x, z)));
    };
    {
        qel_refptr<COstrelPlayer> p = controller->createPlayer();
        p->setPosition(CVector3(10, 40, 10), CVector3(1, 0, 0));
        EXPECT_EQ(p->getFarRect().m_min, CIVector2(-2, -2));
        EXPECT_EQ(p->getFarRect().m_max, CIVector2(3, 3));
        EXPECT_EQ(interest(info, 0, 0), 1);
        EXPECT_EQ(interest(info, -2, -2), 1);
        EXPECT_EQ(interest(info, 2, 2), 1);
        EXPECT_EQ(interest(map, 0, 0), 0);
        p->setPosition(CVector3(200, 40, 10), CVector3(1, 0, 0)); // the same big segment
        EXPECT_EQ(interest(info, 0, 0), 1);
        p->setPosition(CVector3(300, 40, 10), CVector3(1, 0, 0));
        EXPECT_EQ(interest(info, -2, 0), 0);
        EXPECT_EQ(interest(info, 2, 0), 1);
        EXPECT_EQ(interest(info, 0, 0), 1);
    }
    // Gone: its interest went with it.
    EXPECT_EQ(interest(info, 2, 0), 0);
    EXPECT_EQ(interest(info, 0, 0), 0);
}

// A world loaded from disk: the player registers (and pins) before its big
// segment's file is read in; the read must not drop the pins, or the idle
// list would deactivate the blocks under the player as soon as they are
// meshed, and the terrain would never show.
TEST_F(PlayerTest, ABigSegmentReadUnderAViewerKeepsItsRecordsPinsAndViewers)
{
    qel_refptr<COstrelPlayer> p = player(0, 0);
    const CIVector2 big = storage()->columnToBigSegment(CIVector2(0, 0));
    COstrelSegmentData128* before = column(0, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(pins(0, 0), 1);
    before->m_heightMax = 77;
    segment(0, 5, 0)->setPrebuilt(true);
    segment(0, 5, 0)->setState(2);
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(true, 1 << 16));
    ASSERT_EQ(storage()->writeSegment(big, bytes.get()), 0);
    std::string stored(reinterpret_cast<const char*>(bytes->getData()), size_t(bytes->getLength()));

    // The running state differs from the stored one; the read brings back
    // the stored part only.
    before->m_heightMax = 3;
    segment(0, 5, 0)->setPrebuilt(false);
    segment(0, 5, 0)->setActive(true);
    qel_refptr<CMemoryStream> in(new CMemoryStream(stored.data(), int(stored.size()), false));
    ASSERT_EQ(storage()->readSegment(big, in.get()), 0);

    EXPECT_EQ(column(0, 0), before) << "the installed record was replaced";
    EXPECT_EQ(before->m_heightMax, 77);
    EXPECT_TRUE(segment(0, 5, 0)->getPrebuilt());
    EXPECT_EQ(segment(0, 5, 0)->getState(), 2);
    EXPECT_EQ(pins(0, 0), 1);
    EXPECT_TRUE(segmentsPinned(0, 0, 1));
    EXPECT_EQ(before->getViewerCount(), 1);
    // Its mesh was made from the voxels the read replaced: it is meshed
    // again, so it waits inactive, and no idle list holds it.
    EXPECT_FALSE(segment(0, 5, 0)->isActive());
    EXPECT_FALSE(segment(0, 5, 0)->isLinked());

    // Leaving unpins the records that were read.
    p->unregister();
    EXPECT_EQ(pins(0, 0), 0);
    EXPECT_TRUE(segmentsPinned(0, 0, 0));
    EXPECT_FALSE(segment(0, 5, 0)->isLinked()) << "an inactive segment is never idle";
}
