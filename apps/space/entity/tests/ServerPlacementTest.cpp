/*
 * Checks how the server finds a free place for an item beside an anchor, and how it refuses to
 * create an entity. Box tests go to a recording net system, so a test can compare the boxes the
 * server asked about with the place the item got. The side and the offset come from the seeded
 * random generator, which is why the first test walks through seeds until four sides have turned
 * up. The fixture sets the net system, the class and both entities up before a test body runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "support/ClassFactoryFixture.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// An anchor of box (-1, 0, -1)..(1, 2, 1) at (10, 0, 10) and an item of box
// (-0.5, 0, -0.5)..(0.5, 1, 0.5), both with world objects. The net system
// and the world objects outlive the server.
struct PlacementNets {
    qel_refptr<RecordingNetSystem> net{new RecordingNetSystem()};
    std::vector<qel_refptr<RecordingNetEntity>> nets;
};

// The order of the bases matters: PlacementNets is constructed before ServerFixture and destroyed
// after it. Swapping them would free the net system and the world objects while the server still
// exists.
struct PlacementFixture : PlacementNets, ServerFixture {
    PlacementFixture()
    {
        server->setNetSystem(net.get());
        QelGame::EntityClass* cls = makeClass(u"Thing");
        anchor = placed(cls, CBox(-1, 0, -1, 1, 2, 1), CVector3(10, 0, 10));
        item = placed(cls, CBox(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f), CVector3(0, 0, 0));
    }
    TestEntity* placed(QelGame::EntityClass* cls, const CBox& box, const CVector3& position)
    {
        TestEntity* e = makeEntity(cls);
        nets.emplace_back(new RecordingNetEntity(position));
        nets.back()->box = box;
        e->net = nets.back().get();
        return e;
    }
    CVector3 itemPosition() { return item->getPosition(); }

    TestEntity* anchor;
    TestEntity* item;
};

TEST(ServerPlacement, APlaceBesideLiesJustOutsideOneSideOfTheAnchor)
{
    PlacementFixture f;
    const CVector3 at(10, 0, 10);
    std::set<int> sides;
    // Ends as soon as four sides have been seen, at the latest after seed 39; the check behind the
    // loop then fails if a side is missing.
    for (uint32_t seed = 1; seed < 40 && sides.size() < 4; ++seed) {
        SCOPED_TRACE(seed);
        qelSrand(seed);
        // The recorder keeps adding to its list, so without this the size check would also count
        // the tests of earlier seeds.
        f.net->boxTests.clear();
        f.server->findPlaceBesideEntity(f.anchor, at, f.item);
        ASSERT_EQ(f.net->boxTests.size(), 1u); // the first spot is free
        const CVector3 d = f.itemPosition() - at;
        EXPECT_GE(d.y, 0.0f);
        EXPECT_LE(d.y, 2.0f);
        // 0.25 beyond the anchor's face plus the item's half extent; the
        // other coordinate within the anchor's extent.
        int side = -1;
        // 1.75 is 1 (anchor) + 0.25 (gap) + 0.5 (item). Sides 0 and 1 are the z faces, 2 and 3 the
        // x faces; the check with side < 2 relies on that numbering.
        if (std::fabs(d.z + 1.75f) < 1e-5f)
            side = 0;
        else if (std::fabs(d.z - 1.75f) < 1e-5f)
            side = 1;
        else if (std::fabs(d.x + 1.75f) < 1e-5f)
            side = 2;
        else if (std::fabs(d.x - 1.75f) < 1e-5f)
            side = 3;
        ASSERT_NE(side, -1) << d.x << " " << d.z;
        EXPECT_LE(std::fabs(side < 2 ? d.x : d.z), 1.0f);
        sides.insert(side);
        // The box tested is the item's there, grown 0.5 toward the anchor,
        // with the anchor's own body left out.
        const RecordingNetSystem::BoxTest& test = f.net->boxTests[0];
        // Example for side 3: the item stands at x = 11.75 and spans 11.25 to 12.25; growing it
        // moves the lower bound to 10.75. That is 0.25 inside the anchor, whose face lies at 11,
        // so the anchor has to be left out of the test.
        CBox expected(CVector3(-0.5f, 0, -0.5f) + f.itemPosition(), CVector3(0.5f, 1, 0.5f) + f.itemPosition());
        if (side == 0)
            expected.m_max.z += 0.5f;
        else if (side == 1)
            expected.m_min.z -= 0.5f;
        else if (side == 2)
            expected.m_max.x += 0.5f;
        else
            expected.m_min.x -= 0.5f;
        for (const auto& [got, want] : {std::pair{test.box.m_min, expected.m_min}, std::pair{test.box.m_max, expected.m_max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
        EXPECT_EQ(test.groupMask, 1052);
        EXPECT_EQ(test.except, f.anchor->getEntity());
        EXPECT_FALSE(test.rotation.flag);
    }
    EXPECT_EQ(sides.size(), 4u);
}

TEST(ServerPlacement, AWalledInAnchorGetsTheItemAtThePositionAfterTwentyTries)
{
    PlacementFixture f;
    // Reports each tested box as occupied, so the search runs to its limit.
    f.net->freeBox = [](const CBox&) { return false; };
    // The position differs from the anchor's own (10, 0, 10), so the last check can tell that the
    // item falls back to the argument.
    f.server->findPlaceBesideEntity(f.anchor, CVector3(3, 4, 5), f.item);
    EXPECT_EQ(f.net->boxTests.size(), 20u);
    EXPECT_EQ(f.itemPosition(), CVector3(3, 4, 5));
}

TEST(ServerPlacement, CreatingAnEntityNeedsANamedClassAndAFactoryThatMakesOne)
{
    ScopedClassFactory factory; // makes classes, but no entities
    ServerFixture f;
    f.makeClass(u"Known");
    testsupport::LogCapture log;
    // The two calls fail at different steps with the same wording: the first finds no class of
    // that name, the second finds the class but gets no entity from the factory.
    EXPECT_EQ(f.server->createEntity(u"Unknown", CVector3(0, 0, 0), NetRotation()), nullptr);
    EXPECT_EQ(f.server->createEntity(u"Known", CVector3(0, 0, 0), NetRotation()), nullptr);
    EXPECT_EQ(log.countContaining("Cannot create an entity of the class Unknown"), 1);
    EXPECT_EQ(log.countContaining("Cannot create an entity of the class Known"), 1);
    EXPECT_EQ(f.server->getCreatedEntityCount(), 0);
    EXPECT_NE(f.server->getIconAtlas(), nullptr);
}

} // namespace
