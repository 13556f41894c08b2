// The voxel edit follow-up (update marks for changed types and their
// column neighbours, water marks one voxel around water, one write-back of
// mode 5 and one wake) and the voxel explosion (64 rays that spend their
// strength on the blocks they blow away).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelExplosionEvents.h"
#include "voxeltool/VoxelExplosionModul.h"

using namespace QelGame;

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

constexpr uint32_t kAir = 0, kDirt = 1, kStone = 2, kGlass = 3, kBedrock = 12, kCore = 13, kStray = 200;
constexpr uint32_t kUpdate = 0x10000u, kWater = 0x20000u;

// A 32 x 32 x 32 world of air on a world controller, with block modules for
// air, dirt (update when open or covered above), stone and glass (not
// filling its cell) and the bedrock types 12 and 13; the generator seeded.
struct ServerVoxelEditsTest : ::testing::Test, gametest::ServerWorld {
    ServerVoxelEditsTest()
    {
        const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell);
        net->voxels = controller.get();
        net->voxelWorld = new Voxels();
        net->voxelWorld->m_array.setSize(32, 32, 32);
        block(kAir);
        VoxelBlock* dirt = block(kDirt);
        dirt->setTriggerAboveOpen(true);
        dirt->setTriggerAboveOpened(true);
        block(kStone)->setExplosionResistance(4.0f);
        block(kGlass)->setExplosionResistance(1.0f);
        controller->getBlockInfo(int32_t(kGlass))->totalFilled = false;
        block(kBedrock);
        block(kCore);
        qelSrand(4242);
    }
    ~ServerVoxelEditsTest() override { net->voxels = nullptr; }

    VoxelBlock* block(uint32_t type)
    {
        VoxelBlock* made = nullptr;
        const std::u16string name = u"Block" + std::u16string(1, char16_t(u'A' + type % 26)) + char16_t(u'0' + type / 26);
        registerClass(name.c_str(), u"", nullptr, nullptr, [&](GameEntity* cls) {
            made = new VoxelBlock(cls);
            made->setBlockType(int32_t(type));
            cls->registerModul(made);
        });
        server->setVoxelBlock(int(type), made);
        return made;
    }
    TOstrelData& at(int x, int y, int z) { return net->voxelWorld->getData(CIVector3(x, y, z)); }
    // The world's voxels of the box, in an array of its own.
    qel_refptr<Voxels> read(const CIntBox& box)
    {
        qel_refptr<Voxels> a(new Voxels());
        a->m_origin = box.m_min;
        a->m_array.setSize(box.size());
        net->getVoxelArray(box, CIVector3(0, 0, 0), *a);
        return a;
    }
    static CIntBox grown(const CIntBox& b)
    {
        return CIntBox(b.m_min.x - 1, b.m_min.y - 1, b.m_min.z - 1, b.m_max.x + 1, b.m_max.y + 1, b.m_max.z + 1);
    }
    // Edits the box with the change and hands it over as the voxel tools do.
    template <class Change>
    bool edit(const CIntBox& box, Change change)
    {
        qel_refptr<Voxels> previous = read(grown(box));
        qel_refptr<Voxels> edited = read(box);
        change(*edited);
        net->voxelReads.clear();
        return server->markVoxelUpdates(box, CIVector3(0, 0, 0), *edited, *previous);
    }
    static void expectBox(const CIntBox& box, const CIntBox& expected)
    {
        EXPECT_EQ(box.m_min, expected.m_min);
        EXPECT_EQ(box.m_max, expected.m_max);
    }
    qel_refptr<COstrelController> controller;
};

TEST_F(ServerVoxelEditsTest, ABlockPutOnDirtBelowTheBoxMarksItAndTheWriteCoversTheGrownBox)
{
    at(5, 4, 5).setType(kDirt);
    const CIntBox box(5, 5, 5, 6, 6, 6);
    ASSERT_TRUE(edit(box, [](Voxels& v) { v.getData(CIVector3(5, 5, 5)) = TOstrelData(kStone | kUpdate, 0, 0); }));
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    expectBox(net->voxelWrites[0].box, grown(box));
    EXPECT_EQ(net->voxelWrites[0].mode, 5);
    EXPECT_EQ(at(5, 4, 5).getData1(), kDirt | kUpdate) << "covered above";
    EXPECT_EQ(at(5, 5, 5).getData1(), kStone) << "a changed type without update-on-change loses the mark";
    ASSERT_EQ(net->wakes.size(), 1u);
    EXPECT_EQ(net->wakes[0].centre, CVector3(1.375f, 1.375f, 1.375f));
    EXPECT_EQ(net->wakes[0].size, CVector3(0.75f, 0.75f, 0.75f));
    EXPECT_EQ(net->wakes[0].mask, 1052);
    EXPECT_EQ(net->wakes[0].velocity, CVector3(0, 0, 0));

    // Glass does not fill its cell: dirt under it is open above, not covered.
    at(9, 4, 9).setType(kDirt);
    ASSERT_TRUE(edit(CIntBox(9, 5, 9, 10, 6, 10), [](Voxels& v) { v.getData(CIVector3(9, 5, 9)).setType(kGlass); }));
    EXPECT_EQ(at(9, 4, 9).getData1(), kDirt | kUpdate);
}

TEST_F(ServerVoxelEditsTest, RemovingTheBlockAboveDirtInsideTheBoxMarksItAndWritesOnlyTheBox)
{
    at(5, 4, 5).setType(kDirt);
    at(5, 5, 5).setType(kStone);
    const CIntBox box(5, 4, 5, 6, 6, 6);
    ASSERT_TRUE(edit(box, [](Voxels& v) { v.getData(CIVector3(5, 5, 5)).setType(kAir); }));
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    expectBox(net->voxelWrites[0].box, box);
    EXPECT_EQ(at(5, 4, 5).getData1(), kDirt | kUpdate) << "open above";
    EXPECT_EQ(at(5, 5, 5).getData1(), kAir);
    // Dirt that stays covered by what covered it before is left alone.
    at(9, 4, 9).setType(kDirt);
    at(9, 5, 9).setType(kStone);
    ASSERT_TRUE(edit(CIntBox(9, 4, 9, 10, 6, 10), [](Voxels& v) { v.getData(CIVector3(9, 5, 9)).setType(kBedrock); }));
    EXPECT_EQ(at(9, 4, 9).getData1(), kDirt);
}

TEST_F(ServerVoxelEditsTest, TheWaterMarkReachesEveryVoxelWithinOneOfWaterAlsoOutsideTheBox)
{
    const CIntBox box(5, 5, 5, 7, 7, 7);
    ASSERT_TRUE(edit(box, [](Voxels& v) { v.getData(CIVector3(6, 6, 6)).setWaterAmount(7); }));
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    expectBox(net->voxelWrites[0].box, grown(box));
    for (int z = 4; z < 8; ++z)
        for (int x = 4; x < 8; ++x)
            for (int y = 4; y < 8; ++y) {
                const bool near = std::abs(x - 6) <= 1 && std::abs(y - 6) <= 1 && std::abs(z - 6) <= 1;
                EXPECT_EQ((at(x, y, z).getData1() & kWater) != 0, near) << x << " " << y << " " << z;
            }
    EXPECT_EQ(at(8, 8, 8).getData1(), 0u) << "outside the grown box";
}

TEST_F(ServerVoxelEditsTest, WaterBesideTheBoxMarksItsNeighboursAndWaterDugAwayMarksNothing)
{
    // Each edit clears the stone at (6, 6, 6) of the box (5, 5, 5)-(7, 7, 7),
    // shifted along x per case.
    struct Case {
        const char* what;
        CIVector3 water; // relative to the box's cell (6, 6, 6)
        bool dirtBelow;  // dirt under the box, marked into the grown copy first
        bool marks;
    };
    const Case cases[] = {
        {"water beside the box", CIVector3(-2, 0, 0), false, true},
        {"water beside the box, a grown copy", CIVector3(-2, 0, 0), true, true},
        {"water in the cleared voxel", CIVector3(0, 0, 0), false, false},
        {"water in the cleared voxel, a grown copy", CIVector3(0, 0, 0), true, false},
    };
    int shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CIVector3 centre(6 + shift, 6, 6);
        const CIntBox box(5 + shift, 5, 5, 7 + shift, 7, 7);
        shift += 8;
        at(centre.x, centre.y, centre.z).setType(kStone);
        const CIVector3 water = centre.add(c.water);
        at(water.x, water.y, water.z).setWaterAmount(5);
        if (c.dirtBelow)
            at(box.m_min.x, 4, 5).setType(kDirt);
        ASSERT_TRUE(edit(box, [&](Voxels& v) { v.getData(centre) = TOstrelData(); }));
        const CIntBox g = grown(box);
        for (int z = g.m_min.z; z < g.m_max.z; ++z)
            for (int x = g.m_min.x; x < g.m_max.x; ++x)
                for (int y = g.m_min.y; y < g.m_max.y; ++y) {
                    const bool near = c.marks && std::abs(x - water.x) <= 1 && std::abs(y - water.y) <= 1 &&
                                      std::abs(z - water.z) <= 1;
                    EXPECT_EQ((at(x, y, z).getData1() & kWater) != 0, near) << x << " " << y << " " << z;
                }
        if (c.dirtBelow) {
            EXPECT_EQ(at(box.m_min.x, 4, 5).getData1(), kDirt | kUpdate) << "open above";
        }
    }
}

TEST_F(ServerVoxelEditsTest, AnUnchangedEditAndArraysThatDoNotFitWriteNothing)
{
    at(5, 4, 5).setType(kDirt);
    EXPECT_TRUE(edit(CIntBox(5, 5, 5, 6, 6, 6), [](Voxels&) {}));
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_TRUE(net->wakes.empty());
    EXPECT_EQ(at(5, 4, 5).getData1(), kDirt);

    const CIntBox box(5, 5, 5, 7, 7, 7);
    qel_refptr<Voxels> previous = read(grown(box));
    qel_refptr<Voxels> edited = read(box);
    edited->getData(CIVector3(5, 5, 5)).setType(kStone);
    qel_refptr<Voxels> small = read(CIntBox(5, 5, 5, 6, 6, 6));
    small->getData(CIVector3(5, 5, 5)).setType(kStone);
    qel_refptr<Voxels> packed = read(box);
    packed->getData(CIVector3(5, 5, 5)).setType(kStone);
    ASSERT_TRUE(packed->compress());
    testsupport::LogCapture log;
    EXPECT_FALSE(server->markVoxelUpdates(box, CIVector3(0, 0, 0), *small, *previous));
    EXPECT_FALSE(server->markVoxelUpdates(box, CIVector3(0, 0, 0), *edited, *edited));
    EXPECT_FALSE(server->markVoxelUpdates(box, CIVector3(0, 0, 0), *packed, *previous));
    EXPECT_FALSE(server->markVoxelUpdates(CIntBox(0, 0, 0, 1, 1, INT32_MAX), CIVector3(0, 0, 0), *edited, *previous));
    EXPECT_EQ(log.countStartingWith("markVoxelUpdates: "), 4);
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_EQ(at(5, 5, 5).getData1(), kAir);

    // A type without block module is logged once and has no flags.
    log.clear();
    EXPECT_TRUE(server->ostrel_setVoxelArray(box, CIVector3(9, 9, 9), *edited, *previous));
    ASSERT_TRUE(edit(box, [](Voxels& v) {
        v.getData(CIVector3(5, 5, 5)).setType(kStray);
        v.getData(CIVector3(6, 5, 5)).setType(kStray);
    }));
    EXPECT_EQ(log.countStartingWith("BlockType not found: 200"), 1);
    EXPECT_EQ(at(5, 5, 5).getData1(), kStray);
}

// ---- explosions at the centre of voxel (16, 16, 16)

struct ServerDetonationTest : ServerVoxelEditsTest {
    const CVector3 centre{4.125f, 4.125f, 4.125f};
    void fillAround(int radius, uint32_t type)
    {
        for (int z = 16 - radius; z <= 16 + radius; ++z)
            for (int x = 16 - radius; x <= 16 + radius; ++x)
                for (int y = 16 - radius; y <= 16 + radius; ++y)
                    at(x, y, z).setType(type);
    }
    // The voxels around the centre whose type is now air, by their
    // distance (the largest of the three) from it.
    std::vector<int> clearedByDistance(int radius)
    {
        std::vector<int> count(size_t(radius) + 1, 0);
        for (int z = 16 - radius; z <= 16 + radius; ++z)
            for (int x = 16 - radius; x <= 16 + radius; ++x)
                for (int y = 16 - radius; y <= 16 + radius; ++y)
                    if (at(x, y, z).getType() == kAir) {
                        const int d = std::max({std::abs(x - 16), std::abs(y - 16), std::abs(z - 16)});
                        ++count[size_t(d)];
                    }
        return count;
    }
};

TEST_F(ServerDetonationTest, ARadiusOfZeroWritesNothingAndBadArgumentsDoNothing)
{
    fillAround(3, kStone);
    server->ostrel_detonation(centre, 0.0f, 100.0f);
    ASSERT_EQ(net->voxelReads.size(), 1u);
    expectBox(net->voxelReads[0], CIntBox(15, 15, 15, 18, 18, 18));
    EXPECT_TRUE(net->voxelWrites.empty());
    for (float bad : {-1.0f, NAN, INFINITY}) {
        server->ostrel_detonation(centre, bad, 10.0f);
        server->ostrel_detonation(centre, 1.0f, bad);
    }
    server->ostrel_detonation(CVector3(NAN, 0, 0), 1.0f, 10.0f);
    EXPECT_EQ(net->voxelReads.size(), 1u);
    // A huge radius is capped before anything is made.
    server->ostrel_detonation(centre, 1e9f, 0.0f);
    ASSERT_EQ(net->voxelReads.size(), 2u);
    EXPECT_EQ(net->voxelReads[1].size(), CIVector3(67, 67, 67));
}

TEST_F(ServerDetonationTest, RaysSpendTheResistanceOfWhatTheyClearAndStopAtWhatTheyCannot)
{
    fillAround(6, kStone);
    at(16, 16, 16).setType(kAir);
    // 8 clears at most two stones (4 each) on a ray, which ends at exactly
    // 0; later rays pay 1 for each cleared voxel they cross, so nothing six
    // voxels out can fall (five crossed and a stone cost 9).
    server->ostrel_detonation(centre, 2.0f, 8.0f);
    std::vector<int> cleared = clearedByDistance(6);
    EXPECT_GT(cleared[1], 0);
    EXPECT_GT(cleared[2], 0);
    EXPECT_EQ(cleared[6], 0);
    EXPECT_LE(cleared[1] + cleared[2] + cleared[3] + cleared[4] + cleared[5], 2 * 64);
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    EXPECT_EQ(net->voxelWrites[0].mode, 5);

    // 4.5 clears one stone; a later ray through it pays 1 and cannot clear
    // the next.
    fillAround(6, kStone);
    at(16, 16, 16).setType(kAir);
    server->ostrel_detonation(centre, 2.0f, 4.5f);
    cleared = clearedByDistance(6);
    EXPECT_GT(cleared[1], 0);
    EXPECT_EQ(cleared[2], 0);
}

TEST_F(ServerDetonationTest, WaterCostsFiveBedrockStaysAndTypesWithoutModuleStopTheRay)
{
    fillAround(4, kStone);
    at(16, 16, 16) = TOstrelData(kAir, 0, 15);
    server->ostrel_detonation(centre, 2.0f, 8.9f);
    EXPECT_EQ(clearedByDistance(4), (std::vector<int>{1, 0, 0, 0, 0})) << "8.9 - 5 is below 4";
    server->ostrel_detonation(centre, 2.0f, 9.0f);
    std::vector<int> cleared = clearedByDistance(4);
    EXPECT_GT(cleared[1], 0);
    EXPECT_EQ(cleared[2], 0);
    EXPECT_TRUE(at(16, 16, 16).getData1() & kWater) << "the write-back marks the water";

    for (uint32_t hard : {kBedrock, kCore, kStray}) {
        fillAround(4, hard);
        at(16, 16, 16).setType(kAir);
        server->ostrel_detonation(centre, 2.0f, 1e6f);
        EXPECT_EQ(clearedByDistance(4), (std::vector<int>{1, 0, 0, 0, 0})) << hard;
    }
}

TEST_F(ServerDetonationTest, ASeededGeneratorClearsTheSameVoxelsTwice)
{
    auto blast = [&] {
        fillAround(8, kGlass);
        qelSrand(99);
        server->ostrel_detonation(centre, 1.5f, 5.0f);
        std::vector<uint32_t> types;
        for (int z = 8; z <= 24; ++z)
            for (int x = 8; x <= 24; ++x)
                for (int y = 8; y <= 24; ++y)
                    types.push_back(at(x, y, z).getType());
        return types;
    };
    const std::vector<uint32_t> first = blast();
    EXPECT_EQ(blast(), first);
    EXPECT_GT(std::count(first.begin(), first.end(), kAir), 10);
}

} // namespace

// ---- the explosion module over the same world

struct VoxelExplosionTest : ServerDetonationTest {
    VoxelExplosionTest()
    {
        registerClass(u"Shot", u"", nullptr, nullptr, [&](GameEntity* cls) {
            explosion = new VoxelExplosionModul(cls);
            cls->registerModul(explosion);
        });
    }
    // A shot in the world (held by the test too), with a world object at
    // the place when one is given.
    EntityInstance* shot(const CVector3* place)
    {
        held.emplace_back(spawn(u"Shot", place ? *place : CVector3(0, 0, 0)));
        if (place)
            held.back()->setEntity(new entitytest::RecordingNetEntity(*place));
        return held.back().get();
    }
    // A registered class of the DamageAble group with hurtable rules, and
    // one of its entities at the place with full health.
    FirstPersonGameRules* livingClass(const char16_t* name)
    {
        FirstPersonGameRules* rules = nullptr;
        registerClass(name, u"", server->getClassGroup(Server::groupDamageAble), nullptr, [&](GameEntity* cls) {
            rules = new FirstPersonGameRules(cls);
            rules->setHurtAble(true);
            cls->setGameRules(rules);
        });
        return rules;
    }
    EntityInstance* living(const char16_t* name, const CVector3& place)
    {
        EntityInstance* e = spawn(name, place);
        e->getEntityClass()->notifyAll(e, 1, nullptr);
        return e;
    }
    VoxelExplosionModul* explosion = nullptr;
    std::vector<qel_refptr<EntityInstance>> held;
};

TEST_F(VoxelExplosionTest, WithoutSourcesItBlastsRadiusOneWithPowerFourAtTheEntity)
{
    fillAround(6, kStone);
    at(16, 16, 16).setType(kAir);
    EntityInstance* e = shot(&centre);
    Event_VoxelExplosionModul_explosion event;
    event.callDirect(e, e, explosion);
    // The work box of radius 1: four voxels and one around the centre voxel.
    ASSERT_EQ(net->voxelReads.size(), 1u);
    expectBox(net->voxelReads[0], CIntBox(11, 11, 11, 22, 22, 22));
    const std::vector<int> cleared = clearedByDistance(6);
    EXPECT_GT(cleared[1], 0);
    EXPECT_EQ(cleared[2], 0) << "a power of 4 clears one stone of resistance 4";
    EXPECT_EQ(e->getEntityState(), esWorld);
}

TEST_F(VoxelExplosionTest, ThePositionIsLocalToTheWorldObjectElseInTheWorld)
{
    const CVector3 below(centre.x, centre.y - 2.0f, centre.z);
    gametest::FixedValue<CVector3> up(CVector3(0, 2, 0));
    gametest::FixedValue<CVector3> atCentre(centre);
    explosion->setPositionSource(&up);
    shot(&below);
    explosion->explosion(held.back().get());
    explosion->setPositionSource(&atCentre);
    explosion->explosion(shot(nullptr));
    ASSERT_EQ(net->voxelReads.size(), 2u);
    expectBox(net->voxelReads[0], CIntBox(11, 11, 11, 22, 22, 22));
    expectBox(net->voxelReads[1], CIntBox(11, 11, 11, 22, 22, 22));
    explosion->setPositionSource(nullptr);
}

TEST_F(VoxelExplosionTest, ARadiusOfZeroLeavesTheVoxelsAndTheShotCanLeaveTheWorld)
{
    fillAround(3, kStone);
    gametest::FixedValue<float> zero(0.0f), notANumber(NAN);
    gametest::FixedValue<bool> remove(true);
    explosion->setRadiusSource(&zero);
    explosion->setRemoveEntitySource(&remove);
    EntityInstance* e = shot(&centre);
    explosion->explosion(e);
    EXPECT_TRUE(net->voxelReads.empty());
    EXPECT_TRUE(net->voxelWrites.empty());
    EXPECT_EQ(e->getEntityState(), esNone);
    // A radius that is no number reaches the blast, which refuses it.
    explosion->setRadiusSource(&notANumber);
    explosion->explosion(shot(&centre));
    EXPECT_TRUE(net->voxelReads.empty());
    EXPECT_EQ(clearedByDistance(3), (std::vector<int>{0, 0, 0, 0}));
    explosion->setRadiusSource(nullptr);
    explosion->setRemoveEntitySource(nullptr);
}

TEST_F(VoxelExplosionTest, TheAttackersRulesHurtWhatIsWithinTheDamageRadius)
{
    fillAround(3, kStone);
    FirstPersonGameRules* wolves = livingClass(u"Wolf");
    FirstPersonGameRules* hunters = livingClass(u"Hunter");
    EntityInstance* near = living(u"Wolf", CVector3(centre.x + 1, centre.y, centre.z));
    EntityInstance* far = living(u"Wolf", CVector3(centre.x + 3, centre.y, centre.z));
    EntityInstance* hunter = living(u"Hunter", centre);
    gametest::FiringLog log;
    log.watch(wolves->getHurtEventSource(), wolves, "hurt");

    // Without sources nobody is hurt.
    EntityInstance* e = shot(&centre);
    explosion->explosion(e);
    EXPECT_TRUE(log.firings.empty());
    EXPECT_FLOAT_EQ(wolves->getHealth(near), 100.0f);

    gametest::FixedValue<float> zero(0.0f), ten(10.0f), two(2.0f);
    gametest::FixedValue<Entity*> byHunter(hunter);
    explosion->setRadiusSource(&zero);
    explosion->setDamageSource(&ten);
    explosion->setDamageRadiusSource(&two);
    explosion->setAttackerSource(&byHunter);
    net->voxelReads.clear();
    explosion->explosion(e);
    EXPECT_TRUE(net->voxelReads.empty()) << "the voxels stay";
    ASSERT_EQ(log.firings.size(), 1u) << "only the wolf within 2";
    EXPECT_EQ(log.firings[0].entity, near);
    EXPECT_EQ(log.firings[0].p1, hunter) << "the attacker is the cause";
    EXPECT_FLOAT_EQ(wolves->getHealth(near), 95.0f) << "half the damage at half the radius";
    EXPECT_FLOAT_EQ(wolves->getHealth(far), 100.0f);
    EXPECT_FLOAT_EQ(hunters->getHealth(hunter), 100.0f) << "the attacker is not hurt";
    explosion->setRadiusSource(nullptr);
    explosion->setDamageSource(nullptr);
    explosion->setDamageRadiusSource(nullptr);
    explosion->setAttackerSource(nullptr);
}
