// The voxel tool's uses and previews over a world in memory: stone below
// y 4, air above; the tool in the holder's hand.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "effect/EffectRecords.h"
#include "effect/EffectSenderModul.h"
#include "entity/EntityInstance.h"
#include "math/Numeric.h"
#include "server/ServerCore.h"
#include "support/FiringLog.h"
#include "support/RecordingNet.h"
#include "support/VoxelToolWorld.h"
#include "voxel/world/BlockTables.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"
#include "voxeltool/VoxelTempMemory.h"

using namespace QelGame;

namespace {

struct VoxelModulTest : gametest::VoxelToolWorld {
    void SetUp() override
    {
        VoxelToolWorld::SetUp();
        fill(CIntBox(0, 0, 0, 32, 4, 32), kStone);
        stone = blockClass(kStone);
        // Every effect the tool sends reaches one receiver by its name.
        EntityClass* effects = makeGameClass(u"Effects");
        for (const char16_t* name : {u"voxel_hit", u"voxel_place", u"voxel_noplace"}) {
            auto* receiver = new EffectOnceRay(effects);
            receiver->setName(name);
            effects->registerModul(receiver);
            receivers.push_back(receiver);
        }
        effects->compile();
        effectEntity = makeEntity(effects);
        for (EffectOnceRay* r : receivers)
            server->getEffectManager()->registerHandler(r->getName(), u"DEFAULT", effectEntity, r);
        hitEffect = sender(u"voxel_hit");
        placeEffect = sender(u"voxel_place");
        tool->setHitEffect(hitEffect);
        tool->setHitEffectSecondary(hitEffect);
        tool->setPlaceEffect(placeEffect);
        tool->setPlaceEffectSecondary(placeEffect);
        tool->setNoPlaceEffect(sender(u"voxel_noplace"));
        for (EffectOnceRay* r : receivers)
            r->setMaterialId(effectEntity, -5);
    }
    EffectSenderModul* sender(const char16_t* name)
    {
        auto* s = new EffectSenderModul(toolClass);
        s->setName(CQelString(name) + u"sender");
        s->setEffectName(name);
        toolClass->registerModul(s);
        return s;
    }
    // The material id the named receiver last got; -5 when none came.
    int effectMaterial(int index) { return receivers[size_t(index)]->getMaterialId(effectEntity); }
    static constexpr int kHit = 0, kPlace = 1, kNoPlace = 2;

    void use(Entity* t, const CIVector3& voxel, const CVector3& normal = CVector3(0, 1, 0))
    {
        tool->useTool(static_cast<EntityInterface*>(t), hitOn(voxel, normal));
    }
    float healthAt(const CIVector3& voxel)
    {
        Voxel_BaseTemporary* record = gameServer()->getVoxelTempMemory()->find(voxel);
        return record ? record->getHealth() : 1.0f;
    }

    VoxelBlock* stone = nullptr;
    std::vector<EffectOnceRay*> receivers;
    entitytest::TestEntity* effectEntity = nullptr;
    EffectSenderModul* hitEffect = nullptr;
    EffectSenderModul* placeEffect = nullptr;
    gametest::FixedValue<float> strength{1.0f};
};

// ---------------------------------------------------------------- digging

TEST_F(VoxelModulTest, ADigSpreadsTheStrengthOverTheBrushVolume)
{
    tool->setDigStrengthSource(&strength);
    struct Case {
        int pen;
        int airCells; // cleared at the top of the brush before the dig
        float health;
    };
    // One voxel: V/64 below 0.1 counts as 0.1, so it takes 10 s; a full
    // 4 x 4 x 4 brush takes s per voxel; half a brush 2 s.
    const Case cases[] = {{0, 0, 0.90f}, {2, 0, 0.99f}, {2, 32, 0.98f}};
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        pen.value = c.pen;
        const CIVector3 at(4 + 8 * column++, 3, 4);
        if (c.airCells)
            fill(CIntBox(at.x, 2, 4, at.x + 4, 4, 8), 0);
        EntityInstance* t = heldTool();
        use(t, at.add(CIVector3(0, c.airCells ? -2 : 0, 0)));
        const CIVector3 probe = at.add(CIVector3(0, c.airCells ? -2 : 0, 0));
        EXPECT_NEAR(healthAt(probe), c.health, 1e-5f);
        EXPECT_EQ(cell(probe.x, probe.y, probe.z).getType(), kStone);
    }
    EXPECT_EQ(countOf(itemClassOf(kStone)), 0);
    EXPECT_TRUE(messages().empty());
}

// A full brush of mixed voxels: runs of plain blocks broken by each other, a
// block with a pick-up rule, one deleted on pick-up, the object placeholder
// and type 7, which stay, and a type without module, which is asked for
// (and logged) at each of its voxels. The dig gains what taking the voxels
// one by one gains.
TEST_F(VoxelModulTest, AMixedBrushGainsWhatItsVoxelsGainOneByOne)
{
    blockClass(kDirt);
    blockClass(kSand)->setDeleteOnPickUp(true);
    VoxelBlock* ore = blockClass(kOre);
    auto* extra = new VoxelBlock_PickUp();
    extra->setBlockType(kDirt);
    extra->setMinCount(2);
    extra->setMaxCount(2);
    ore->addPickUp(extra);
    constexpr uint32_t kNoModule = 77;
    const uint32_t pattern[] = {kStone,       kDirt, kStone,    kStone,    kOre,  kDirt,
                                kPlaceholder, 7,     kNoModule, kNoModule, kSand, kDirt};
    // The brush (4, 0, 4)-(8, 4, 8) around the hit voxel (5, 3, 5), dirt.
    const CIntBox brush(4, 0, 4, 8, 4, 8);
    std::map<int, int> gained, lost;
    float experience = 0;
    int noModule = 0, stay = 0, i = 0;
    for (int z = brush.m_min.z; z < brush.m_max.z; ++z)
        for (int x = brush.m_min.x; x < brush.m_max.x; ++x)
            for (int y = brush.m_min.y; y < brush.m_max.y; ++y) {
                const uint32_t type = pattern[i++ % std::size(pattern)];
                cell(x, y, z).setType(type);
                if (type == kNoModule)
                    ++noModule;
                else if (type == kPlaceholder || type == 7)
                    ++stay;
                else
                    tool->collectVoxel(cell(x, y, z), gameServer()->getVoxelBlock(int(type)), gained, 0, lost,
                                       experience);
            }
    ASSERT_TRUE(lost.empty());
    gametest::FiringLog firings;
    firings.watch(tool->getCollectedEvent(), tool, "collected");
    pen.value = 2;
    EntityInstance* t = heldTool();
    testsupport::LogCapture log;
    use(t, CIVector3(5, 3, 5));

    EXPECT_EQ(log.countContaining("BlockType not found: 77"), noModule);
    EXPECT_EQ(countType(brush, kPlaceholder) + countType(brush, 7), stay);
    EXPECT_EQ(countType(brush, 0), 64 - stay);
    // One gain (and one firing) per type, in type order.
    ASSERT_EQ(gained.size(), 3u);
    std::vector<std::string> expected, fired;
    for (const auto& [type, count] : gained) {
        EXPECT_EQ(countOf(itemClassOf(uint32_t(type))), count) << type;
        expected.push_back(toUtf8(itemClassOf(uint32_t(type))->getEntityName()) + " " + std::to_string(count));
    }
    for (const auto& f : firings.firings)
        fired.push_back(toUtf8(f.texts.at(0)) + " " + std::to_string(int(f.numbers.at(0))));
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(countOf(itemClassOf(kSand)), 0) << "deleted on pick-up";
}

// Voxels that break at their first hit leave no damage record; the stamps
// their records would have taken are used up all the same, so the next
// record gets the stamp it always got.
TEST_F(VoxelModulTest, VoxelsBrokenAtTheFirstHitLeaveNoRecordAndUseUpTheirStamps)
{
    pen.value = 2;
    EntityInstance* t = heldTool();
    Voxel_TempMemory* memory = gameServer()->getVoxelTempMemory();
    ASSERT_NE(memory, nullptr);
    const int32_t first = memory->getOrCreate(CIVector3(20, 3, 20))->getStampId();
    use(t, CIVector3(5, 3, 5));
    EXPECT_EQ(countType(CIntBox(4, 0, 4, 8, 4, 8), kStone), 0);
    EXPECT_EQ(countOf(itemClassOf(kStone)), 64);
    EXPECT_EQ(memory->getCount(), 1);
    EXPECT_EQ(memory->getOrCreate(CIVector3(21, 3, 20))->getStampId(), first + 65);
}

TEST_F(VoxelModulTest, AFactorOfOneHundredthLeavesHealthZeroAndTheNextUseDigs)
{
    // The default strength 10000 on a full brush of health 100: in single
    // precision 100 - 10000 x 0.01 is exactly 0, and 0 keeps the voxel.
    stone->getToolInfo()->setEntry(0, 0.01f);
    pen.value = 2;
    gametest::FiringLog log;
    log.watch(tool->getCollectedEvent(), tool, "collected");
    EntityInstance* t = heldTool();
    use(t, CIVector3(5, 3, 5));
    EXPECT_EQ(countType(CIntBox(4, 0, 4, 8, 4, 8), kStone), 64);
    EXPECT_EQ(healthAt(CIVector3(7, 0, 7)), 0.0f);
    EXPECT_EQ(countOf(itemClassOf(kStone)), 0);

    use(t, CIVector3(5, 3, 5));
    EXPECT_EQ(countType(CIntBox(4, 0, 4, 8, 4, 8), kStone), 0);
    EXPECT_EQ(countOf(itemClassOf(kStone)), 64);
    EXPECT_EQ(gameServer()->getVoxelTempMemory()->find(CIVector3(7, 0, 7)), nullptr);
    ASSERT_EQ(log.names(), std::vector<std::string>{"collected"});
    EXPECT_EQ(toUtf8(log.firings[0].texts.at(0)), "Block2");
    EXPECT_EQ(log.firings[0].numbers.at(0), 64);
    // The change went through the server's write-back (mode 5).
    ASSERT_FALSE(net->voxelWrites.empty());
    EXPECT_EQ(net->voxelWrites.back().mode, 5);
    // The hit effect carries the hit and the stone's material code.
    EXPECT_EQ(effectMaterial(kHit), controller->getMaterialInfo(controller->getBlockInfo(kStone)->material)->surfaceType);
    EXPECT_FLOAT_EQ(receivers[kHit]->getEVRadius(effectEntity), 0.25f);
    EXPECT_EQ(receivers[kHit]->getStart(effectEntity), CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(receivers[kHit]->getEVDistance(effectEntity), 2.0f);
}

TEST_F(VoxelModulTest, ToolKindsTakeAtOnceGatherWaterOrLeaveBlocks)
{
    blockClass(134);
    struct Case {
        int kind;
        std::vector<int> water; // amounts in the air cells of the brush
        int waterItems;
        int stoneItems;
        int stoneLeft; // of the four stone cells of the brush
    };
    const Case cases[] = {
        {10, {14}, 0, 0, 4},
        {10, {15}, 1, 0, 4},
        {10, {15, 15, 1}, 2, 0, 4},
        // Any other kind removes the water without gain.
        {0, {15, 15}, 0, 4, 0},
        // 9 and 11 take blocks at once, whatever their health.
        {9, {}, 0, 4, 0},
        {11, {}, 0, 4, 0},
        // A kind beyond the tool table has no effect on blocks.
        {12, {15}, 0, 0, 4},
        {-1, {}, 0, 0, 4},
    };
    stone->getToolInfo()->setEntry(0, 1.0f);
    pen.value = 1;
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        kind.value = c.kind;
        // A 2 x 2 x 2 brush: four stone cells below y 4, four air above.
        const int x = 2 * column++;
        fill(CIntBox(x, 2, 0, x + 2, 6, 2), 0);
        fill(CIntBox(x, 2, 0, x + 2, 3, 2), kStone);
        const int water0 = countOf(itemClassOf(134)), stone0 = countOf(itemClassOf(kStone));
        for (size_t i = 0; i < c.water.size(); ++i)
            cell(x + int(i % 2), 3, int(i / 2)).setWaterAmount(uint32_t(c.water[i]));
        EntityInstance* t = heldTool();
        // The brush (x, 2, 0)-(x + 2, 4, 2) around the hit voxel.
        use(t, CIVector3(x, 2, 0));
        EXPECT_EQ(countOf(itemClassOf(134)) - water0, c.waterItems);
        EXPECT_EQ(countOf(itemClassOf(kStone)) - stone0, c.stoneItems);
        EXPECT_EQ(countType(CIntBox(x, 2, 0, x + 2, 3, 2), kStone), c.stoneLeft);
        int waterLeft = 0;
        for (int i = 0; i < 4; ++i)
            waterLeft += int(cell(x + i % 2, 3, i / 2).getWaterAmount());
        // Kind 10 takes the water, every other kind clears it.
        EXPECT_EQ(waterLeft, 0);
    }
}

TEST_F(VoxelModulTest, TheKeepProbabilityOfTheCollectionLevelDecides)
{
    qelSrand(3);
    VoxelBlock* dirt = blockClass(kDirt);
    VoxelBlock* ore = blockClass(kOre);
    dirt->setExperience(2.5f);
    auto* keep = new VoxelBlock_Collection_Propability();
    keep->setProbability(1.0f);
    auto* never = new VoxelBlock_Collection_Propability();
    never->setProbability(0.0f);
    dirt->addCollectionProbability(keep);
    dirt->addCollectionProbability(never);
    auto* extra = new VoxelBlock_PickUp();
    extra->setBlockType(kOre);
    extra->setMinCount(2);
    extra->setMaxCount(2);
    dirt->addPickUp(extra);
    (void)ore;

    TOstrelData voxel;
    voxel.setType(kDirt);
    struct Case {
        int level;
        bool deleteOnPickUp;
        int gainedDirt, lostDirt, gainedOre, lostOre;
        float experience;
    };
    const Case cases[] = {
        {0, false, 1, 0, 2, 0, 2.5f},
        {1, false, 0, 1, 0, 2, 0.0f},
        // A level beyond the list takes its last entry; a negative one the
        // first.
        {7, false, 0, 1, 0, 2, 0.0f},
        {-3, false, 1, 0, 2, 0, 2.5f},
        // Deleted on pick-up: the voxel counts nowhere, its extras do.
        {0, true, 0, 0, 2, 0, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        dirt->setDeleteOnPickUp(c.deleteOnPickUp);
        std::map<int, int> gained, lost;
        float experience = 0;
        tool->collectVoxel(voxel, dirt, gained, c.level, lost, experience);
        EXPECT_EQ(gained[kDirt], c.gainedDirt);
        EXPECT_EQ(lost[kDirt], c.lostDirt);
        EXPECT_EQ(gained[kOre], c.gainedOre);
        EXPECT_EQ(lost[kOre], c.lostOre);
        EXPECT_FLOAT_EQ(experience, c.experience);
    }
}

TEST_F(VoxelModulTest, LostMaterialIsReportedAfterTheChange)
{
    auto* never = new VoxelBlock_Collection_Propability();
    never->setProbability(0.0f);
    stone->addCollectionProbability(never);
    gametest::FiringLog log;
    log.watch(tool->getLostEvent(), tool, "lost");
    EntityInstance* t = heldTool();
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(cell(4, 3, 4).getType(), 0u);
    EXPECT_EQ(countOf(itemClassOf(kStone)), 0);
    EXPECT_EQ(log.names(), std::vector<std::string>{"lost"});
    EXPECT_EQ(messages(), std::vector<std::string>{"You lost material due to low \nresource collection ability level."});
}

// ---------------------------------------------------------------- placing

TEST_F(VoxelModulTest, PlacingUsesOneItemPerNewVoxelAndTheToolGoesBackFirst)
{
    blockType.value = int(kStone);
    placeMode.value = true;
    pen.value = 1;
    // Exactly 8 items, the tool in the hand being one of them.
    EntityInstance* t = heldTool(toolClass);
    give(toolClass, 7);
    ASSERT_EQ(material->countInHolder(t), 8);
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 4, 4, 6, 6, 6), kStone), 8);
    EXPECT_EQ(countOf(toolClass), 0);
    EXPECT_EQ(useItem->getSlotEntity(holder(), 0), nullptr);
    EXPECT_NE(effectMaterial(kPlace), -5);
    // The free-box test used the placing mask, 0.01 inside the box.
    ASSERT_FALSE(net->boxTests.empty());
    EXPECT_EQ(net->boxTests.back().groupMask, 1036);
    EXPECT_NEAR(net->boxTests.back().box.m_min.x, 1.01f, 1e-5f);
    EXPECT_TRUE(messages().empty());
}

TEST_F(VoxelModulTest, WithoutPhysicalPlacementABodyInTheWayDoesNotStopTheTool)
{
    blockType.value = int(kStone);
    placeMode.value = true;
    pen.value = 1;
    physicalPlacement.value = false;
    net->freeBox = [](const CBox&) { return false; };
    EntityInstance* t = heldTool(toolClass);
    give(toolClass, 7);
    const size_t tests = net->boxTests.size();
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 4, 4, 6, 6, 6), kStone), 8);
    EXPECT_EQ(net->boxTests.size(), tests) << "no body is looked for";
    EXPECT_TRUE(messages().empty());
    // No source at all reads as off.
    tool->setPhysicalPlacementSource(nullptr);
    EXPECT_FALSE(tool->getPhysicalPlacementValue(t));
}

TEST_F(VoxelModulTest, PlacingRefusalsLeaveWorldAndInventoryAlone)
{
    blockType.value = int(kStone);
    placeMode.value = true;
    pen.value = 1;
    EntityInstance* t = heldTool(toolClass);
    give(toolClass, 6);
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 4, 4, 6, 6, 6), kStone), 0);
    EXPECT_EQ(countOf(toolClass), 7);
    EXPECT_NE(effectMaterial(kNoPlace), -5);
    EXPECT_EQ(effectMaterial(kPlace), -5);

    give(toolClass, 10);
    net->freeBox = [](const CBox&) { return false; };
    use(t, CIVector3(4, 3, 4));
    net->freeBox = nullptr;
    net->locked = [](const CIntBox& b) { return b == CIntBox(3, 3, 3, 7, 7, 7); };
    use(t, CIVector3(4, 3, 4));
    net->locked = nullptr;
    stone->setPlaceable(false);
    use(t, CIVector3(4, 3, 4));
    // A block type without a block module is refused the same way.
    blockType.value = 77;
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 4, 4, 6, 6, 6), kStone), 0);
    EXPECT_EQ(countOf(toolClass), 17);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "You have not enough material.",
                              "You or other objects are in my way. Can't build.",
                              "The engine has locked this area",
                              "This item can only be digged",
                              "This item can only be digged",
                          }));
}

TEST_F(VoxelModulTest, WaterIsPlacedAsFullWaterCellsThatCountAsMaterial)
{
    blockClass(134);
    blockType.value = 134;
    placeMode.value = true;
    EntityInstance* t = heldTool(toolClass);
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(cell(4, 4, 4).getType(), 0u);
    EXPECT_EQ(cell(4, 4, 4).getWaterAmount(), 15u);
    EXPECT_EQ(countOf(toolClass), 0);
}

TEST_F(VoxelModulTest, NoRoomForTheGainKeepsTheWorldButNotTheDamageOrTheEffect)
{
    // A tool nobody holds has no room for what it digs.
    VoxelBlock* dirt = blockClass(kDirt, 0.001f);
    (void)dirt;
    pen.value = 1;
    fill(CIntBox(4, 2, 4, 5, 4, 6), kDirt);
    entitytest::TestEntity* t = looseTool();
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 2, 4, 6, 4, 6), kStone), 4);
    EXPECT_EQ(countType(CIntBox(4, 2, 4, 6, 4, 6), kDirt), 4);
    // 80000 x 0.001 of the dirt's 100 went into its record.
    EXPECT_NEAR(healthAt(CIVector3(4, 2, 4)), 0.2f, 1e-5f);
    EXPECT_NE(effectMaterial(kHit), -5);
    EXPECT_EQ(messages(), std::vector<std::string>{"You do not enough place in your inventory."});
}

// ---------------------------------------------------------------- preview

TEST_F(VoxelModulTest, ThePreviewShowsTheBoxAndTheLowestHealthSilently)
{
    pen.value = 1;
    EntityInstance* t = heldTool();
    tool->setMode(t, 1);
    use(t, CIVector3(4, 3, 4));
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), 1.0f);
    auto* main = static_cast<entitytest::RecordingNetGraphicObject*>(tool->getPaintBox(t)->getMainMarker());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_NEAR(main->box.m_min.x, 0.99f, 1e-5f);
    EXPECT_NEAR(main->box.m_max.y, 1.01f, 1e-5f);

    gameServer()->getVoxelTempMemory()->getOrCreate(CIVector3(5, 2, 5))->setHealth(0.3f);
    use(t, CIVector3(4, 3, 4));
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), 0.3f);
    // Over no voxels the minimum of nothing is 1.
    use(t, CIVector3(4, 9, 4));
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), 1.0f);

    // A failed preview hides the marker and says nothing; the world and the
    // damage stay.
    tool->useTool(t, hitOn(CIVector3(4, 3, 4), CVector3(0, 1.2f, 0)));
    EXPECT_FALSE(main->visible);
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), -1.0f);
    placeMode.value = true;
    net->freeBox = [](const CBox&) { return false; };
    use(t, CIVector3(4, 3, 4));
    EXPECT_FALSE(main->visible);
    EXPECT_EQ(net->boxTests.back().groupMask, 1036);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 32, 4, 32), kStone), 32 * 4 * 32);
    EXPECT_FLOAT_EQ(healthAt(CIVector3(5, 2, 5)), 0.3f);
    EXPECT_EQ(effectMaterial(kHit), -5);
}

TEST_F(VoxelModulTest, AThinkPreviewsOnlyAToolInAnInventory)
{
    EntityInstance* t = heldTool();
    tool->setFoundHealth(t, 0.5f);
    // The ray hits nothing: a miss in the preview resets the health.
    tool->think(t, 0.1);
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), -1.0f);
    EXPECT_EQ(tool->getMode(t), 0);
    EXPECT_EQ(net->rays.size(), 1u);
    EXPECT_TRUE(net->rays[0].control.voxelMode);

    t->setEntityState(esWorld);
    tool->think(t, 0.1);
    EXPECT_EQ(net->rays.size(), 1u);
    // A miss outside the preview changes nothing.
    tool->setFoundHealth(t, 0.5f);
    tool->onHitWorld(t, CVector3(0, 0, 0), CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), 0.5f);
}

TEST_F(VoxelModulTest, DisablingThePaintBoxLetsItsMarkersGo)
{
    EntityInstance* t = heldTool();
    CPaintBox* box = tool->getPaintBox(t);
    ASSERT_NE(box, nullptr);
    auto* main = static_cast<entitytest::RecordingNetGraphicObject*>(box->getMainMarker());
    qel_refptr<entitytest::RecordingNetGraphicObject> keep(main);
    tool->setFoundHealth(t, 0.5f);
    qel_refptr<Event> event(new Event_VoxelModul_disablePaintBox());
    event->directCall(t, t, tool);
    EXPECT_FLOAT_EQ(tool->getFoundHealth(t), -1.0f);
    EXPECT_EQ(main->destroys, 1);
    EXPECT_NE(tool->getPaintBox(t), nullptr);
}

// A block generator of a 3 x 1 x 1 box on a grid of 3, 1, 1.
class BarGenerator : public CBlockShapeGenerator {
public:
    CIntBox getBox(int, int) override { return CIntBox(0, 0, 0, 3, 1, 1); }
    CIVector3 getGridStep(int, int) override { return CIVector3(3, 1, 1); }
};

TEST_F(VoxelModulTest, TheShapeItemInTheHoldersShapeSlotShapesTheBox)
{
    qel_refptr<BarGenerator> bar(new BarGenerator());
    GameEntity* shapeClass = makeGameClass(u"Bar");
    auto* shape = new ShapeModul(shapeClass);
    shape->setShapeGenerator(bar.get());
    shapeClass->setShapeModul(shape);
    shapeClass->compile();
    EntityInstance* shapeItem = createInstance(shapeClass);
    gameServer()->setItemSlotIndices(0, 1);
    EntityInstance* t = heldTool();
    useItem->setSlotEntity(holder(), 1, shapeItem);
    tool->setMode(t, 1);
    use(t, CIVector3(4, 3, 4));
    auto* main = static_cast<entitytest::RecordingNetGraphicObject*>(tool->getPaintBox(t)->getMainMarker());
    // The bar (3, 3, 4)-(6, 4, 5), 0.01 around.
    EXPECT_NEAR(main->box.m_min.x, 0.74f, 1e-5f);
    EXPECT_NEAR(main->box.m_max.x, 1.51f, 1e-5f);
    EXPECT_NEAR(main->box.m_max.z, 1.26f, 1e-5f);
}

// ---------------------------------------------------------------- objects

struct VoxelObjectToolTest : VoxelModulTest {
    void SetUp() override
    {
        VoxelModulTest::SetUp();
        chest = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 1, 1)});
        tool->setPlaceObject(chest);
        placeMode.value = true;
    }
    VoxelMeshModul* chest = nullptr;
};

TEST_F(VoxelObjectToolTest, AnObjectGoesOnTheLowestFreeHeight)
{
    // A slope: the first two heights above the hit face are taken.
    fill(CIntBox(4, 4, 4, 6, 6, 5), kStone);
    SVoxelTarget out;
    VoxelModul::Hit hit = hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0));
    Entity* t = looseTool();
    ASSERT_TRUE(tool->getObjectTargetBox(t, hit, out, true, true));
    EXPECT_EQ(out.box, CIntBox(4, 6, 4, 6, 7, 5));
    EXPECT_EQ(out.orientation, 0);

    // With the third raise of the search box locked only heights 0 to 2
    // are tried; unlocked, height 3 is free.
    fill(CIntBox(4, 6, 4, 6, 7, 5), kStone);
    net->locked = [](const CIntBox& b) { return b.m_min.y == 3 && b.m_max.y >= 8; };
    EXPECT_FALSE(tool->getObjectTargetBox(t, hit, out, true, true));
    EXPECT_EQ(messages(), std::vector<std::string>{"No free place. You or other objects are in my way. Can't build."});
    net->locked = nullptr;
    ASSERT_TRUE(tool->getObjectTargetBox(t, hit, out, true, true));
    EXPECT_EQ(out.box, CIntBox(4, 7, 4, 6, 8, 5));
}

TEST_F(VoxelObjectToolTest, OnlyTheRealUseAsksForFlatGroundAndAFloor)
{
    fill(CIntBox(5, 3, 4, 6, 4, 5), 0); // a hole under the chest's second cell
    SVoxelTarget out;
    VoxelModul::Hit hit = hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0));
    Entity* t = looseTool();
    EXPECT_TRUE(tool->getObjectTargetBox(t, hit, out, false, true));
    EXPECT_FALSE(tool->getObjectTargetBox(t, hit, out, true, true));
    hit = hitOn(CIVector3(4, 3, 4), CVector3(0, -1, 0));
    EXPECT_FALSE(tool->getObjectTargetBox(t, hit, out, true, true));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "You can only place this on flat ground.\nCraft for example planks and place them on "
                              "the ground.",
                              "You can only place this on the ground.",
                          }));
}

TEST_F(VoxelObjectToolTest, AnAutomaticallyOrientedObjectFacesTheRayButNotStraightDown)
{
    for (int i = 0; i < 3; ++i)
        chest->addOrientation(orientationOf({CIntBox(0, 0, 0, 1, 1, 2)}));
    chest->setOrientationType(1);
    Entity* t = looseTool();
    SVoxelTarget out;
    VoxelModul::Hit hit = hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0), CVector3(0, -1, 0));
    ASSERT_TRUE(tool->getObjectTargetBox(t, hit, out, false, true));
    EXPECT_EQ(out.orientation, 0);
    hit = hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0), CVector3(0, -1, 1));
    ASSERT_TRUE(tool->getObjectTargetBox(t, hit, out, false, true));
    EXPECT_EQ(out.orientation, 1);
    EXPECT_EQ(out.box, CIntBox(4, 4, 4, 5, 5, 6));
}

TEST_F(VoxelObjectToolTest, PlacingTakesAnItemAndBuildModeAddsOneFirst)
{
    meshOwner(chest)->compile();
    // The tool is the chest item itself.
    toolClass = meshOwner(chest);
    auto* objectTool = new VoxelModul(toolClass);
    objectTool->setName(u"voxelmodul");
    toolClass->registerModul(objectTool);
    auto* controller = new InventoryEntityController(toolClass);
    toolClass->registerModul(controller);
    objectTool->setMaterialController(controller);
    objectTool->setPlaceObject(chest);
    objectTool->setPlaceModeSource(&placeMode);
    objectTool->setPhysicalPlacementSource(&physicalPlacement);
    tool = objectTool;
    material = controller;
    EntityInstance* t = heldTool(toolClass);

    holder()->setModifyFlags(VoxelModul::buildModeFlag);
    use(t, CIVector3(4, 3, 4));
    EXPECT_EQ(countType(CIntBox(4, 4, 4, 6, 5, 5), kPlaceholder), 2);
    EXPECT_EQ(useItem->getSlotEntity(holder(), 0), t);
    EXPECT_EQ(countOf(toolClass), 1);

    // Outside build mode the tool in the hand is the last chest: it goes.
    holder()->setModifyFlags(0);
    use(t, CIVector3(10, 3, 10));
    EXPECT_EQ(countType(CIntBox(10, 4, 10, 12, 5, 11), kPlaceholder), 2);
    EXPECT_EQ(t->getEntityState(), esWorld);
    EXPECT_EQ(chest->getEntityPosition(t), CIVector3(10, 4, 10));
    EXPECT_EQ(countOf(toolClass), 0);

    // Without a voxel hit an object cannot be placed.
    EntityInstance* another = heldTool(toolClass);
    VoxelModul::Hit miss = hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0));
    miss.voxelOrientation = -1;
    tool->useTool(another, miss);
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot build on a object"});
}

TEST_F(VoxelObjectToolTest, CollectingAnObjectTakesItAndItsInventory)
{
    tool->setPlaceObject(nullptr);
    placeMode.value = false;
    EntityInstance* object = objectOf(chest);
    chest->placeEntity(object, CIVector3(6, 4, 6), 0);
    EntityInstance* t = heldTool();
    use(t, CIVector3(7, 4, 6), CVector3(1, 0, 0));
    EXPECT_EQ(countType(CIntBox(6, 4, 6, 8, 5, 7), kPlaceholder), 0);
    EXPECT_EQ(object->getInventoryParent(), holder());
    EXPECT_EQ(countOf(meshOwner(chest)), 1);

    // An entity hit whose object is not filed.
    EntityInstance* loose = objectOf(chest);
    chest->setEntityPlacement(loose, CIVector3(20, 4, 20), 0);
    VoxelModul::Hit hit = hitOn(CIVector3(0, 0, 0), CVector3(0, 1, 0));
    hit.voxelOrientation = -1;
    hit.hitEntity = loose;
    tool->useTool(t, hit);
    EXPECT_EQ(messages(), std::vector<std::string>{"Entity is not completely loaded"});
}

TEST_F(VoxelObjectToolTest, APlacementRuleGivesThePreviewItsBoxAndFlags)
{
    chest->setPlaceMode(new CPlaceGroundCeil(true, false, 0, 5));
    EntityInstance* t = heldTool();
    tool->setMode(t, 1);
    use(t, CIVector3(4, 3, 4));
    auto* main = static_cast<entitytest::RecordingNetGraphicObject*>(tool->getPaintBox(t)->getMainMarker());
    EXPECT_TRUE(main->visible);
    EXPECT_EQ(main->flags, int(CPlaceGroundCeil::turnBoxFlags(5, 0)));
    EXPECT_NEAR(main->box.m_min.y, 0.99f, 1e-5f);
    EXPECT_TRUE(messages().empty());
}

} // namespace
