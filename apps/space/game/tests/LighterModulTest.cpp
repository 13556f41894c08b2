// The lighter on a voxel world in memory: what it sets on fire, the block
// it writes back with the immediate write, and what it leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/OstrelData.h"
#include "entity/GameEntity.h"
#include "math/Box.h"
#include "server/NetInterfaces.h"
#include "support/FiringLog.h"
#include "support/RecordingNet.h"
#include "support/VoxelMeshWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/LighterModul.h"

using namespace QelGame;

namespace {

const CIVector3 kHit(10, 10, 10);

// The user's class holds the lighter; every ray hits voxel (10, 10, 10)
// unless a test says otherwise.
struct LighterTest : gametest::VoxelMeshWorld {
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        GameEntity* cls = makeGameClass(u"Hand");
        lighter = new LighterModul(cls);
        cls->registerModul(lighter);
        // The hit output is watched so that the tests can show it stays silent when the lighter is
        // used.
        log.watch(lighter->getHitEventSource(), lighter, "hit");
        cls->compile();
        hand = makeEntity(cls);
        hand->player = player.get();
        fill(CIntBox(0, 0, 0, 32, 32, 32), kStone);
        // The callback reads orientation when a ray is cast, not when it is set up, so a test can
        // change the member between two calls of light().
        net->hitRay = [this](const CVector3&, const CVector3&, float, NetRayResult& result) {
            result.distance = 1;
            result.voxelPosition = kHit;
            result.voxelOrientation = orientation;
        };
    }
    // Only the recorded block reads and writes start afresh. Rays, messages, lock tests and the
    // area update count go on adding up unless a test clears them.
    void light()
    {
        net->voxelWrites.clear();
        net->voxelReads.clear();
        lighter->activate(hand);
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : player->messages)
            out.push_back(toUtf8(m.text));
        return out;
    }

    LighterModul* lighter = nullptr;
    entitytest::TestEntity* hand = nullptr;
    gametest::FiringLog log;
    int orientation = 0;
};

TEST_F(LighterTest, ABurnableVoxelBesideAirCatchesFireOnce)
{
    TOstrelData wood(kWood | (1u << 27), 0, 0);
    cell(kHit.x, kHit.y, kHit.z) = wood;
    // The air sits at (11, 11, 9), a corner of the 3x3x3 block around the hit, so a diagonal
    // neighbour is enough to let the voxel burn.
    cell(kHit.x + 1, kHit.y + 1, kHit.z - 1).setType(kAir);
    light();
    ASSERT_EQ(net->rays.size(), 1u);
    EXPECT_TRUE(net->rays[0].control.voxelMode) << "the rays report voxels";
    ASSERT_EQ(net->voxelReads.size(), 1u);
    // The upper corner is exclusive: 9 to 12 covers voxels 9, 10 and 11, which is the hit voxel
    // with one neighbour on each side. The same box is written back afterwards.
    EXPECT_EQ(net->voxelReads[0].m_min, CIVector3(9, 9, 9));
    EXPECT_EQ(net->voxelReads[0].m_max, CIVector3(12, 12, 12));
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    EXPECT_EQ(net->voxelWrites[0].mode, 4);
    EXPECT_EQ(net->voxelWrites[0].box.m_min, CIVector3(9, 9, 9));
    EXPECT_EQ(net->voxelWrites[0].box.m_max, CIVector3(12, 12, 12));
    EXPECT_EQ(net->playerAreaUpdates, 1);
    const TOstrelData& lit = cell(kHit.x, kHit.y, kHit.z);
    EXPECT_EQ(lit.getFireValue(), 1u);
    EXPECT_TRUE(lit.getUpdateMark());
    EXPECT_FALSE(lit.getRuleLevelFlag());
    EXPECT_EQ(lit.getType(), kWood);
    EXPECT_EQ(cell(kHit.x + 1, kHit.y, kHit.z).getData1(), kStone) << "its neighbours are written as they were";
    EXPECT_TRUE(log.firings.empty()) << "the hit output stays silent";

    // A burning voxel keeps its stage and marks; the block is written back
    // unchanged.
    TOstrelData burning = lit;
    // Stage 5 with both marks reversed differs from what lighting would set, so any attempt to
    // light the voxel again would show in the comparison.
    burning.setFireValue(5);
    burning.setRuleLevelFlag(true);
    burning.setUpdateMark(false);
    cell(kHit.x, kHit.y, kHit.z) = burning;
    light();
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    EXPECT_EQ(cell(kHit.x, kHit.y, kHit.z), burning);
    EXPECT_TRUE(messages().empty());
}

TEST_F(LighterTest, WaterStoneLocksAndMissesLeaveTheWorldAlone)
{
    // The reads column tells how far the lighter gets. A lock or a missing voxel stops it before
    // the block is read, while water or a voxel that does not burn is noticed only after reading,
    // and then nothing is written.
    struct Case {
        const char* what;
        uint32_t type;
        bool waterBeside;
        bool locked;
        int orientation;
        bool reads;
    } cases[] = {
        {"wood beside air and water", kWood, true, false, 0, true},
        {"stone beside air", kStone, false, false, 0, true},
        {"locked", kWood, false, true, 0, false},
        {"no voxel hit", kWood, false, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->messages.clear();
        // Each case starts from solid stone again, otherwise air and water set by an earlier case
        // would still lie beside the voxel.
        fill(CIntBox(0, 0, 0, 32, 32, 32), kStone);
        cell(kHit.x, kHit.y, kHit.z).setType(c.type);
        cell(kHit.x, kHit.y + 1, kHit.z).setType(kAir);
        if (c.waterBeside)
            cell(kHit.x - 1, kHit.y - 1, kHit.z + 1).setWaterAmount(4);
        const TOstrelData before = cell(kHit.x, kHit.y, kHit.z);
        net->locked = [&](const CIntBox&) { return c.locked; };
        // With -1 the ray still reports a distance and a voxel position, so the orientation alone
        // has to tell the lighter that no voxel was hit.
        orientation = c.orientation;
        light();
        EXPECT_TRUE(net->voxelWrites.empty());
        EXPECT_EQ(net->voxelReads.size(), c.reads ? 1u : 0u);
        EXPECT_EQ(cell(kHit.x, kHit.y, kHit.z), before);
        EXPECT_EQ(messages(), c.locked ? std::vector<std::string>{"The engine has locked this area"}
                                       : std::vector<std::string>{});
        if (c.locked) {
            ASSERT_FALSE(net->lockTests.empty());
            // The lock is tested for the hit voxel alone, from 10 to 11 on each axis, and not for
            // the larger block that would be read and written.
            EXPECT_EQ(net->lockTests.back().m_min, kHit);
            EXPECT_EQ(net->lockTests.back().m_max, CIVector3(11, 11, 11));
        }
    }
    // The counter is not reset between the cases, so one check at the end covers all four.
    EXPECT_EQ(net->playerAreaUpdates, 0);
}

} // namespace
