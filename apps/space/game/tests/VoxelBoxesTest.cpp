// The server's voxel boxes, block entities and touched voxels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "containers/MultiLevelHashTable.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "server/VoxelBoxes.h"
#include "support/GameFixture.h"
#include "support/RecordingRules.h"
#include "support/UpdateRulesFixture.h"
#include "voxel/types/UpdateRules.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// A voxel mesh module that counts the electronic state requests.
class AskedMesh : public VoxelMeshModul {
public:
    explicit AskedMesh(EntityClass* owner) : VoxelMeshModul(owner) {}
    // Only notes the entity and does not call the base class, so a test can tell how often and for
    // whom the state was requested.
    void updateElectronic_State(Entity* entity) override { asked.push_back(entity); }
    std::vector<Entity*> asked;
};

// Counts entries, not entities: each of the six levels has an own and a cover table, and one box
// may leave entries in several of them. A sum of 0 therefore shows that nothing is left behind,
// which the number of filed elements alone would not.
int tableEntries(const VoxelBoxes& boxes)
{
    int n = 0;
    for (int l = 0; l < 6; ++l)
        n += boxes.getTable()->getLevel(l).own.getEntryCount() + boxes.getTable()->getLevel(l).cover.getEntryCount();
    return n;
}

// Offers two classes that differ in one point: one has recording game rules, the other has none.
// The rules are set before the class is compiled.
struct VoxelBoxesTest : ::testing::Test, gametest::GameFixture {
    VoxelBoxesTest()
    {
        burning = makeGameClass(u"Burning");
        rules = new gametest::RecordingRules(burning);
        burning->setGameRules(rules);
        burning->compile();
        ruleless = makeGameClass(u"Ruleless");
        ruleless->compile();
    }
    // The entities are released while the boxes and the server they were made with still exist.
    ~VoxelBoxesTest() override { instances.clear(); }
    EntityInstance* make(EntityClass* cls)
    {
        // The vector holds the reference and callers get a plain pointer. It stays valid when the
        // vector grows, because only the references move and not the entities.
        instances.emplace_back(new EntityInstance(server.get(), cls));
        return instances.back().get();
    }

    VoxelBoxes boxes;
    GameEntity* burning;
    GameEntity* ruleless;
    gametest::RecordingRules* rules;
    std::vector<qel_refptr<EntityInstance>> instances;
};

TEST_F(VoxelBoxesTest, BoxesWithoutVoxelsOrWithTooManyCellsAreRefusedAndLogged)
{
    Entity* e = make(burning);
    // Boxes exclude their maximum, so equal corners enclose no voxel. 1024 voxels a side in 32768
    // cells means 32 cells a side, each 32 voxels wide; at 1025 one axis needs 33, giving 33 * 32
    // * 32 = 33792 cells. From INT_MIN to INT_MAX the width no longer fits an int, so the cell
    // count must be worked out in a wider type or it could wrap to a small number.
    struct Case {
        CIntBox box;
        bool filed;
        const char* line;
    } cases[] = {
        {CIntBox(0, 0, 0, 0, 1, 1), false, "without a voxel"},
        {CIntBox(0, 5, 0, 1, 4, 1), false, "without a voxel"},
        {CIntBox(3, 3, 3, 3, 3, 3), false, "without a voxel"},
        {CIntBox(0, 0, 0, 1024, 1024, 1024), true, nullptr}, // exactly the cap
        {CIntBox(0, 0, 0, 1025, 1024, 1024), false, "more than 32768 cells"},
        {CIntBox(INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX), false, "more than 32768 cells"},
        {CIntBox(INT_MIN, 0, 0, INT_MAX, 1, 1), false, "more than 32768 cells"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of exactly one line is not spoiled by the
        // cases before it.
        testsupport::LogCapture log;
        EXPECT_EQ(boxes.addToVoxelStructure(e, c.box), c.filed) << c.box.m_max.x;
        EXPECT_EQ(boxes.isFiled(e), c.filed);
        if (c.line) {
            EXPECT_EQ(log.countContaining(c.line), 1) << c.line;
            EXPECT_TRUE(log.contains("Burning"));
            EXPECT_EQ(tableEntries(boxes), 0);
        }
        // Empties the table for the next case, whose check for zero entries would otherwise see
        // this one's. For a refused box it is a removal of something not filed.
        boxes.removeFromVoxelStructure(e);
    }
    EXPECT_FALSE(boxes.addToVoxelStructure(nullptr, CIntBox(0, 0, 0, 1, 1, 1)));
    EXPECT_EQ(tableEntries(boxes), 0);
}

TEST_F(VoxelBoxesTest, FilingAFiledEntityAgainReplacesItsBox)
{
    Entity* e = make(burning);
    ASSERT_TRUE(boxes.addToVoxelStructure(e, CIntBox(0, 0, 0, 20, 2, 2)));
    EXPECT_EQ(boxes.searchInVoxelStructure(CIVector3(10, 1, 1)), e);
    ASSERT_TRUE(boxes.addToVoxelStructure(e, CIntBox(-5, -5, -5, -4, -4, -4)));
    // The first box covered x = 10 and the second holds only the voxel (-5, -5, -5), so a hit here
    // would mean the old filing still answers.
    EXPECT_EQ(boxes.searchInVoxelStructure(CIVector3(10, 1, 1)), nullptr);
    EXPECT_EQ(boxes.searchInVoxelStructure(CIVector3(-5, -5, -5)), e);
    EXPECT_EQ(boxes.getTable()->getElementCount(), 1);
    // A refused box keeps the filing there is.
    testsupport::QuietLog quiet;
    EXPECT_FALSE(boxes.addToVoxelStructure(e, CIntBox(0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(boxes.searchInVoxelStructure(CIVector3(-5, -5, -5)), e);
    // Removing takes every entry of it, the replaced ones included.
    boxes.removeFromVoxelStructure(e);
    EXPECT_EQ(boxes.searchInVoxelStructure(CIVector3(-5, -5, -5)), nullptr);
    EXPECT_EQ(tableEntries(boxes), 0);
    boxes.removeFromVoxelStructure(e); // not filed: nothing happens
}

TEST_F(VoxelBoxesTest, BlockEntitiesKeepTheFirstAndAskTheVoxelMeshModule)
{
    auto* mesh = new AskedMesh(burning);
    burning->setVoxelMeshModul(mesh);
    Entity* first = make(burning);
    Entity* second = make(ruleless);
    const CIVector3 node(3, -4, 5);
    boxes.setBlockEntity(node, first);
    boxes.setBlockEntity(node, second);
    boxes.setBlockEntity(CIVector3(3, -4, 6), second);
    EXPECT_EQ(boxes.getBlockEntityCount(), 2);
    EXPECT_EQ(boxes.getBlockEntity(node), first);
    // Three entities were set and one lookup was made, and the module was asked once. So the
    // request comes from the lookup, not from setting the entity.
    EXPECT_EQ(mesh->asked, std::vector<Entity*>{first});
    // An entity without voxel mesh module is answered all the same.
    EXPECT_EQ(boxes.getBlockEntity(CIVector3(3, -4, 6)), second);
    // Differs from the first node only in the sign of y, so positions must be told apart by sign
    // as well.
    EXPECT_EQ(boxes.getBlockEntity(CIVector3(3, 4, 5)), nullptr);
    // Removal goes by position alone.
    boxes.removeBlockEntities(node, second);
    // The removal named the second entity although the first was stored there, and the node is
    // empty all the same.
    EXPECT_EQ(boxes.getBlockEntity(node), nullptr);
    EXPECT_EQ(boxes.getBlockEntityCount(), 1);
    // Lookups that find nothing ask no module, so the number has not moved.
    EXPECT_EQ(mesh->asked.size(), 1u);

    // An entity that goes takes its entries and its filing with it.
    boxes.setBlockEntity(CIVector3(0, 0, 0), first);
    boxes.setBlockEntity(CIVector3(9, 0, 0), second);
    ASSERT_TRUE(boxes.addToVoxelStructure(second, CIntBox(0, 0, 0, 2, 2, 2)));
    // At this point three nodes are set: (3, -4, 6) and (9, 0, 0) for the second entity and (0, 0,
    // 0) for the first. Forgetting the second must clear both of its nodes, leaving a count of 1,
    // and also drop its box.
    boxes.forgetEntity(second);
    EXPECT_EQ(boxes.getBlockEntity(CIVector3(0, 0, 0)), first);
    EXPECT_EQ(boxes.getBlockEntityCount(), 1);
    EXPECT_FALSE(boxes.isFiled(second));
}

TEST_F(VoxelBoxesTest, TouchedVoxelsBurnTheOneEntityThereThroughItsRules)
{
    EntityInstance* door = make(burning);
    EntityInstance* crate = make(burning);
    EntityInstance* statue = make(ruleless);
    ASSERT_TRUE(boxes.addToVoxelStructure(door, CIntBox(0, 0, 0, 2, 4, 1)));
    ASSERT_TRUE(boxes.addToVoxelStructure(crate, CIntBox(1, 3, 0, 3, 5, 1))); // shares (1, 3, 0) with the door
    ASSERT_TRUE(boxes.addToVoxelStructure(statue, CIntBox(10, 0, 0, 11, 1, 1)));

    // Each position once, in x, y, z order.
    for (const CIVector3& v : {CIVector3(2, 4, 0), CIVector3(0, 1, 0), CIVector3(1, 3, 0), CIVector3(0, 1, 0),
                               CIVector3(10, 0, 0), CIVector3(50, 50, 50), CIVector3(0, 0, 0)})
        boxes.addVoxelTouch(v);
    // Copied out before the hurting step, because that step empties the set.
    std::vector<CIVector3> order(boxes.getTouchedVoxels().begin(), boxes.getTouchedVoxels().end());
    EXPECT_EQ(order, (std::vector<CIVector3>{CIVector3(0, 0, 0), CIVector3(0, 1, 0), CIVector3(1, 3, 0),
                                             CIVector3(2, 4, 0), CIVector3(10, 0, 0), CIVector3(50, 50, 50)}));

    boxes.hurtTouchedEntities();
    EXPECT_TRUE(boxes.getTouchedVoxels().empty());
    // The door at (0, 0, 0) and (0, 1, 0), the crate at (2, 4, 0); nobody at
    // the shared voxel; the statue has no rules; nothing at (50, 50, 50).
    ASSERT_EQ(rules->noSource.size(), 3u);
    // The order of the hurts follows the sorted positions and not the order of touching, where (2,
    // 4, 0) came first.
    const EntityInterface* hurt[] = {door, door, crate};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rules->noSource[i].entity, hurt[i]) << i;
        EXPECT_FLOAT_EQ(rules->noSource[i].amount, 5.0f);
        EXPECT_EQ(rules->noSource[i].type, 8);
    }
    EXPECT_TRUE(rules->hurts.empty());

    // The single step, and a second tick with nothing touched.
    boxes.hurtEntityAtVoxel(CIVector3(1, 0, 0));
    // The direct call before this needs no touched voxel and adds the fourth hurt. This step finds
    // an empty set and must add none, or the count would be higher.
    boxes.hurtTouchedEntities();
    ASSERT_EQ(rules->noSource.size(), 4u);
    EXPECT_EQ(rules->noSource[3].entity, door);
}

// The voxel world's fire rule reports the blocks of a placed object to the
// boxes; the tick's step then burns the object.
struct FireOnPlacedObjects : scenetest::UpdateRulesFixture, gametest::GameFixture {
    void SetUp() override
    {
        UpdateRulesFixture::SetUp();
        // Chances of 1 and 0 take the luck out of the fire rule, so one run gives the same reports
        // each time. The base SetUp has to come first, as the block records are changed on top of
        // it.
        info(kWood).fireGrowChance = 1.0f;
        info(kWood).fireExtinguishChance = 0.0f;
        define(kPlaceholder, [](COstrelInfo& r) { r.notifyOnFire = true; });
        chests = makeGameClass(u"Chest");
        rules = new gametest::RecordingRules(chests);
        chests->setGameRules(rules);
        chests->compile();
    }
    VoxelBoxes boxes;
    GameEntity* chests = nullptr;
    gametest::RecordingRules* rules = nullptr;
};

TEST_F(FireOnPlacedObjects, TheFireRulesReportBurnsTheObjectOncePerVoxel)
{
    qel_refptr<EntityInstance> chest(new EntityInstance(server.get(), chests));
    // With air everywhere else, the burning block and the two placeholders are the only blocks the
    // rule can act on.
    fill(kAir);
    const CIVector3 p(5, 5, 5);
    put(p, burning(5));
    put(CIVector3(6, 5, 5), block(kPlaceholder));
    put(CIVector3(6, 6, 5), block(kPlaceholder));
    ASSERT_TRUE(boxes.addToVoxelStructure(chest.get(), CIntBox(6, 5, 5, 7, 7, 6)));
    // From here on the fire rule's reports reach the boxes. They are only collected there until
    // hurtTouchedEntities is called.
    listener = &boxes;
    qel_refptr<COstrelBurnableInfo> fire(new COstrelBurnableInfo(controller.get()));
    run(fire.get(), p);
    run(fire.get(), p); // reported again before the tick: still once each
    std::vector<CIVector3> touched(boxes.getTouchedVoxels().begin(), boxes.getTouchedVoxels().end());
    // The second placeholder touches the burning block only along an edge, so the rule reports
    // diagonal neighbours too. Both runs reported the same positions, and the set keeps each one
    // once.
    EXPECT_EQ(touched, (std::vector<CIVector3>{CIVector3(6, 5, 5), CIVector3(6, 6, 5)}));
    EXPECT_EQ(at(CIVector3(6, 5, 5)), block(kPlaceholder)) << "the object's blocks are not set on fire";

    boxes.hurtTouchedEntities();
    // One chest fills both voxels and is hurt once for each of them, 10 in total.
    ASSERT_EQ(rules->noSource.size(), 2u);
    for (const gametest::RecordingRules::Hurt& h : rules->noSource) {
        EXPECT_EQ(h.entity, chest.get());
        EXPECT_FLOAT_EQ(h.amount, 5.0f);
        EXPECT_EQ(h.type, 8);
    }
    // The boxes belong to the fixture and outlive this local chest, so its filing is taken out
    // before the reference goes.
    boxes.removeFromVoxelStructure(chest.get());
}

} // namespace
