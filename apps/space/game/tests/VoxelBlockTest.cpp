// The block module: its members and defaults, the tool table, copying a
// block description, registration with the voxel world and the server's
// per-type tables, the pick-up rules and the generation-info module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "objects/PhysicObject.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/types/MaterialTypes.h"
#include "voxeltool/ToolProfiles.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"

using QelGame::COstrelToolInfo;
using QelGame::CVoxelBlockDescription;
using QelGame::VoxelBlock;
using QelGame::VoxelBlock_PickUp;

namespace {

// The voxel world is hooked up by hand: the constructor makes a controller and points the
// fixture's net at it. The destructor body runs before the member releases its reference and
// before the base fixture is torn down, so the net has let go of the controller by then.
struct VoxelBlockTest : ::testing::Test, gametest::GameFixture {
    VoxelBlockTest()
    {
        const int32_t cell[2] = {128, 128};
        voxels = new COstrelController(nullptr, nullptr, nullptr, cell);
        net->voxels = voxels.get();
    }
    ~VoxelBlockTest() { net->voxels = nullptr; }
    // A block item class of the type with its module, not yet registered.
    VoxelBlock* blockClass(const char16_t* name, int type)
    {
        // The type number is appended to the name, so type 50 under "Block" gives the class
        // "Block50" and one test can make several classes from one name. Nothing is compiled here:
        // the caller sets the module's remaining fields first and then compiles the class, which
        // is the step that registers it.
        const CQelString className = CQelString(name, false) + fromUtf8(std::to_string(type));
        auto* cls = new QelGame::GameEntity(server.get(), className, nullptr);
        classes.emplace_back(cls);
        auto* block = new VoxelBlock(cls);
        block->setBlockType(type);
        block->setBlockTypeName(className);
        cls->setVoxelBlock(block);
        return block;
    }
    qel_refptr<COstrelController> voxels;
};

std::vector<int> modesOf(const COstrelToolInfo& info)
{
    std::vector<int> modes;
    // Stops at nine because setAll takes nine values. Entries 9 and 10 lie beyond its reach, so
    // the tests check them one by one.
    for (int k = 0; k < 9; ++k)
        modes.push_back(info.getEntry(k).m_mode);
    return modes;
}

std::vector<float> factorsOf(const COstrelToolInfo& info)
{
    std::vector<float> factors;
    for (int k = 0; k < 9; ++k)
        factors.push_back(info.getEntry(k).m_breakpropability);
    return factors;
}

} // namespace

TEST_F(VoxelBlockTest, AFreshModuleHasTheDefaultsAndElevenToolEntriesOfModeZero)
{
    // Built without an owning class, so what is read below comes from the constructor alone and
    // not from a description or a registration.
    VoxelBlock block(nullptr);
    EXPECT_EQ(block.getBlockType(), 37);
    EXPECT_FLOAT_EQ(block.getHealth(), 100.0f);
    EXPECT_FLOAT_EQ(block.getExplosionResistance(), 2.0f);
    EXPECT_TRUE(block.getPlaceable());
    EXPECT_TRUE(block.getRegisterMaterial());
    EXPECT_TRUE(block.getRegisterBlockType());
    EXPECT_EQ(block.getBlockKind(), 1);
    EXPECT_EQ(block.getMaterialMode(), 0);
    // The flags are joined in one condition, here and in the next check, so a failure tells that
    // one of them differs but not which.
    EXPECT_TRUE(block.getUserBlock() && block.getBlockSnow() && block.getShapeFlag() && block.getTotalFilled());
    EXPECT_FALSE(block.getPlaceSingle() || block.getBurnAble() || block.getObjectVoxel() ||
                 block.getDeleteOnPickUp() || block.getTriggerOnChange());
    EXPECT_EQ(block.getReplacementType(), 0);
    EXPECT_EQ(block.getPickUpCount(), 0);
    EXPECT_EQ(block.getCollectionProbabilityCount(), 0);
    ASSERT_NE(block.getToolInfo(), nullptr);
    // The size is asserted before the loop, since a loop over an empty table would pass without
    // checking a single entry.
    ASSERT_EQ(block.getToolInfo()->m_influenced.size(), 11u);
    for (const QelGame::SToolInfo& entry : block.getToolInfo()->m_influenced) {
        EXPECT_EQ(entry.m_mode, 0);
        EXPECT_EQ(entry.m_breakpropability, 0.0f);
    }
    EXPECT_EQ(block.getClassName(), CQelString(u"VoxelBlock"));
    block.setName(u"stone block");
    EXPECT_EQ(block.getName(), CQelString(u"stone block"));
}

TEST(OstrelToolInfoTest, SetAllTakesItsArgumentsInEntryOrderZeroOneFourTwoThree)
{
    COstrelToolInfo info;
    // The third argument belongs to entry 4 and the fourth and fifth to entries 2 and 3; from the
    // sixth on, argument and entry order agree again. The only 0 is the third argument, so the
    // single mode 0 must show up at index 4 and not at index 2.
    info.setAll(1, 0.1f, 0, 1, 1, 0.1f, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ(modesOf(info), (std::vector<int>{1, 1, 1, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(factorsOf(info), (std::vector<float>{1, 0.1f, 1, 1, 0, 0.1f, 0.1f, 0.1f, 0.1f}));
    // A negative value keeps the factor (mode 2); not-a-number is mode 1.
    info.setAll(-1, 0.1f, std::numeric_limits<float>::quiet_NaN(), 1, 1, 0.1f, 0.1f, 0.1f, 0.1f);
    // Entry 0 held 1 from the first call, so the factor read after passing -1 is that same 1; only
    // the mode tells the two calls apart.
    EXPECT_EQ(info.getEntry(0).m_mode, 2);
    EXPECT_FLOAT_EQ(info.getEntry(0).m_breakpropability, 1.0f);
    EXPECT_EQ(info.getEntry(4).m_mode, 1);
    // Not-a-number compares unequal even to itself, so this entry needs isnan and could not be
    // checked through a vector comparison like the one above.
    EXPECT_TRUE(std::isnan(info.getEntry(4).m_breakpropability));
    // Entries 9 and 10 stay; kinds outside the table read as no effect.
    EXPECT_EQ(info.getEntry(9).m_mode, 0);
    EXPECT_EQ(info.getEntry(10).m_mode, 0);
    EXPECT_EQ(info.getEntry(11).m_mode, 0);
    EXPECT_EQ(info.getEntry(-1).m_mode, 0);
    // Writing a kind just past the end must be ignored. The size check would catch a table that
    // grew to make room for it.
    info.setEntry(11, 1.0f);
    EXPECT_EQ(info.m_influenced.size(), 11u);
}

TEST(OstrelToolInfoTest, TheCataloguesProfilesLandInTheirToolKinds)
{
    // Profile 10, the stone bricks': setAll(0.1, 0.45, 1, 0.01, 0.1, 0, 0.05,
    // 0.4, 0.2), so kind 4 is 1 and kind 2 is 0.01.
    COstrelToolInfo stone;
    ASSERT_TRUE(applyToolProfile(stone, 10));
    EXPECT_EQ(factorsOf(stone), (std::vector<float>{0.1f, 0.45f, 0.01f, 0.1f, 1, 0, 0.05f, 0.4f, 0.2f}));
    // Kind 5 is the only one with factor 0 in this profile, and so the only one with mode 0.
    EXPECT_EQ(modesOf(stone), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 1}));
    // Rows as the catalogue prints them (kind 0 first), a few transcribed
    // here to check the table itself.
    struct Row {
        int profile;
        std::vector<float> kinds;
    };
    // Profile 4 is a valid profile made of zeros, so applying it still returns true. Profiles 14
    // and 23 hold factors above 1, such as 4 for kind 7 of profile 14, which would be lost if the
    // table limited factors to 1.
    const Row rows[] = {
        {1, {1, 1, 0.01f, 0.1f, 1, 0, 0.1f, 0.5f, 0}},
        {2, {1, 0.1f, 1, 1, 0, 0.1f, 0.1f, 0.1f, 0.1f}},
        {4, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {9, {0, 0.25f, 0.5f, 1, 0.2f, 0, 0.8f, 1, 1}},
        {14, {2, 0.7f, 1.2f, 0.1f, 0.1f, 0, 0.5f, 4, 1.5f}},
        {17, {0.1f, 0.1f, 0.1f, 0.1f, 1, 0, 0.05f, 0.025f, 0.1f}},
        {22, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {23, {1.5f, 0.4f, 0.8f, 0.3f, 0.2f, 0, 0.5f, 2, 0.8f}},
    };
    for (const Row& row : rows) {
        COstrelToolInfo info;
        ASSERT_TRUE(applyToolProfile(info, row.profile));
        // The floats are compared exactly, so a profile's numbers must reach the entries without
        // arithmetic that rounds them. The profile number is printed on failure because the rows
        // share this line.
        EXPECT_EQ(factorsOf(info), row.kinds) << row.profile;
        // The expected mode is derived from the factor: 0 gives mode 0, anything else in these
        // rows gives mode 1. Row 9 thus expects mode 0 for kinds 0 and 5 and mode 1 for the other
        // seven.
        for (int kind = 0; kind < 9; ++kind)
            EXPECT_EQ(info.getEntry(kind).m_mode, row.kinds[size_t(kind)] == 0 ? 0 : 1) << row.profile;
        EXPECT_EQ(info.getEntry(9).m_mode, 0);
        EXPECT_EQ(info.getEntry(10).m_mode, 0);
    }
    COstrelToolInfo untouched;
    // Profile numbers 0 and 24 are refused, while 23 in the rows above is accepted. A refused
    // number must also leave the table as it was, which the last check confirms.
    EXPECT_FALSE(applyToolProfile(untouched, 0));
    EXPECT_FALSE(applyToolProfile(untouched, 24));
    EXPECT_EQ(modesOf(untouched), std::vector<int>(9, 0));
}

TEST_F(VoxelBlockTest, ADescriptionIsCopiedIntoTheModuleAndTheBlockTypeRecord)
{
    // The material name is resolved by its "!" suffix.
    CQelPHMaterial* stone = gameServer()->getPhysicsMaterialByID(QEL_MAT_STONE);
    // Without this stop, a missing stone material would let the later comparison succeed with null
    // on both sides.
    ASSERT_NE(stone, nullptr);
    qel_refptr<CVoxelBlockDescription> description(new CVoxelBlockDescription());
    description->setBurnAble(true);
    description->setBlockSnow(false);
    description->setDeleteOnPickUp(true);
    description->setExperiencePoints(3.0f);
    description->setHealth(250.0f);
    // Several settings have another name on the module: this one is read back as the object voxel
    // flag, the user place flag as placeable, and register mode 0 as block kind 0.
    description->setElectronicContact(true);
    description->setUserPlaceAble(false);
    description->setRegisterMode(0);
    description->setMaterialName(u"!stone");
    description->setFireIncrease(16);
    description->setHeatDecrease(2);
    description->setSmeltingResult(60);
    description->setSmeltingChance(0.5f);
    description->setPickUpBlockType(60);
    VoxelBlock* block = blockClass(u"Ore", 40);
    // The call fills two places at once: the module's own members and the voxel world's record for
    // the module's type. The type therefore has to be set before it, which blockClass does. The
    // class is never compiled in this test, so the record values checked below come from this call
    // and not from registration.
    block->setFromDescription(description.get());
    EXPECT_TRUE(block->getBurnAble());
    EXPECT_FALSE(block->getBlockSnow());
    EXPECT_TRUE(block->getDeleteOnPickUp());
    EXPECT_FLOAT_EQ(block->getExperience(), 3.0f);
    // The test sets no resistance on the description. A fresh module has 2, so reading 4 shows
    // that the copy replaced the module's own default.
    EXPECT_FLOAT_EQ(block->getExplosionResistance(), 4.0f);
    EXPECT_FLOAT_EQ(block->getHealth(), 250.0f);
    EXPECT_TRUE(block->getObjectVoxel());
    EXPECT_FALSE(block->getPlaceable());
    EXPECT_EQ(block->getBlockKind(), 0);
    EXPECT_EQ(block->getPhysicsMaterial(), stone);
    // Compares pointers: the module refers to the description's tool table and does not get a copy
    // of it.
    EXPECT_EQ(block->getToolInfo(), description->getToolInfo());
    ASSERT_EQ(block->getPickUpCount(), 1);
    // The pick-up block type 60 alone becomes a complete rule: exactly one block of that type,
    // with probability 1 and no entity class.
    const VoxelBlock_PickUp* rule = block->getPickUp(0);
    EXPECT_EQ(rule->getBlockType(), 60);
    EXPECT_EQ(rule->getEntityClass(), nullptr);
    EXPECT_EQ(rule->getMinCount(), 1);
    EXPECT_EQ(rule->getMaxCount(), 1);
    EXPECT_FLOAT_EQ(rule->getProbability(), 1.0f);
    const COstrelInfo* record = voxels->getBlockInfo(40);
    EXPECT_TRUE(record->burnable);
    EXPECT_EQ(record->fireGrowth, 16);
    EXPECT_FLOAT_EQ(record->fireGrowChance, 0.5f);
    EXPECT_EQ(record->heatLoss, 2);
    EXPECT_EQ(record->smeltType, 60);
    EXPECT_TRUE(record->smelts);
    EXPECT_FLOAT_EQ(record->smeltChance, 0.5f);

    // Pick-up type 37 adds no rule and a smelt result of 37 clears the flag.
    qel_refptr<CVoxelBlockDescription> plain(new CVoxelBlockDescription());
    // This description keeps its defaults, so it covers the paths on which nothing is set,
    // including the missing material name that leaves the physics material null.
    VoxelBlock* other = blockClass(u"Plain", 41);
    other->setFromDescription(plain.get());
    EXPECT_EQ(other->getPickUpCount(), 0);
    EXPECT_FALSE(voxels->getBlockInfo(41)->smelts);
    EXPECT_EQ(other->getPhysicsMaterial(), nullptr);
}

TEST_F(VoxelBlockTest, TwoClassesOfOneDescriptionShareItsToolTable)
{
    qel_refptr<CVoxelBlockDescription> description(new CVoxelBlockDescription());
    VoxelBlock* a = blockClass(u"A", 42);
    VoxelBlock* b = blockClass(u"B", 43);
    a->setFromDescription(description.get());
    b->setFromDescription(description.get());
    // Changes the table through one class and reads it through the other. The third argument, 1,
    // goes to entry 4 and the fourth, 0.1, to entry 2, which are the two entries looked up in the
    // second class.
    a->getToolInfo()->setAll(0, 1, 1, 0.1f, 0, 0, 0.1f, 0.5f, 1);
    EXPECT_EQ(b->getToolInfo()->getEntry(4).m_mode, 1);
    EXPECT_FLOAT_EQ(b->getToolInfo()->getEntry(2).m_breakpropability, 0.1f);
}

TEST_F(VoxelBlockTest, RegistrationPicksTheMaterialFormAndBlockKindAndFillsTheServerTables)
{
    struct Case {
        int materialMode, blockKind, type;
        int recordKind; // the voxel world's kind of the registered type; -1 none
    };
    // The module's block kind and the record's kind are different numberings: kind 2 is stored as
    // 3. A negative expected kind skips that comparison, so the row with -2 still expects a
    // defined record. In the last row neither mode 7 nor kind 9 names a known form, so neither the
    // material nor the block record becomes defined.
    const std::vector<Case> cases = {
        {0, 0, 50, 0}, {1, 1, 51, 1}, {2, 2, 52, 3}, {0, 3, 53, -2}, {7, 9, 54, -1},
    };
    for (const Case& c : cases) {
        VoxelBlock* block = blockClass(u"Block", c.type);
        // Material index and type are the same number here, so the cases use separate records and
        // cannot hide each other's results.
        block->setMaterialIndex(c.type);
        block->setMaterialGroup(1);
        block->setTextureName(u"stone");
        block->setSecondTextureName(u"grass");
        block->setMaterialMode(c.materialMode);
        block->setBlockKind(c.blockKind);
        block->setTotalFilled(false);
        block->setObjectVoxel(true);
        // Compiling the class runs the registration, which reads the module as it stands at that
        // moment. The setters above would come too late after this line.
        block->getEntityClass()->compile();
        const COstrelMaterialInfo* material = voxels->getMaterialInfo(c.type);
        EXPECT_EQ(material->defined, c.materialMode <= 2) << c.type;
        EXPECT_EQ(material->topTexture, c.materialMode == 1 ? 1 : 0) << c.type;
        // The row with mode 7 defines no material and still reads 8, so 8 is also what an
        // undefined record holds.
        EXPECT_EQ(material->globalRepeat, c.materialMode == 2 ? 4 : 8) << c.type;
        const COstrelInfo* record = voxels->getBlockInfo(c.type);
        EXPECT_EQ(record->defined, c.blockKind <= 3) << c.type;
        if (c.recordKind >= 0) {
            EXPECT_EQ(record->blockKind, c.recordKind) << c.type;
        }
        // The record flags are written for every kind.
        EXPECT_FALSE(record->totalFilled) << c.type;
        EXPECT_TRUE(record->objectVoxel) << c.type;
        // The server's two per-type tables are filled even for the row whose material and block
        // kind are unknown.
        EXPECT_EQ(gameServer()->getVoxelBlock(c.type), block);
        EXPECT_EQ(gameServer()->getBlockEntityClass(c.type), block->getEntityClass());
    }
    // The placeholder of placed objects carries the object flag from the start.
    EXPECT_TRUE(voxels->getBlockInfo(9)->objectVoxel);
    EXPECT_FALSE(voxels->getBlockInfo(3)->objectVoxel);
}

TEST_F(VoxelBlockTest, RegistrationFlagsOffAndTypesOutsideTheTablesRegisterNothing)
{
    VoxelBlock* block = blockClass(u"Quiet", 60);
    block->setMaterialIndex(60);
    block->setRegisterMaterial(false);
    block->setRegisterBlockType(false);
    block->getEntityClass()->compile();
    EXPECT_FALSE(voxels->getMaterialInfo(60)->defined);
    EXPECT_FALSE(voxels->getBlockInfo(60)->defined);
    // The two flags hold back only the voxel world's records. The server still learns which module
    // belongs to type 60.
    EXPECT_EQ(gameServer()->getVoxelBlock(60), block);

    testsupport::LogCapture log;
    // The modules below get the opposite of this value, so a stray write to type 0 shows up
    // whichever way the flag stood before.
    const bool airWasFilled = voxels->getBlockInfo(0)->totalFilled;
    for (int type : {-1, 1024, 5000}) {
        VoxelBlock* outside = blockClass(u"Outside", type);
        outside->setObjectVoxel(true);
        outside->setTotalFilled(!airWasFilled);
        qel_refptr<CVoxelBlockDescription> description(new CVoxelBlockDescription());
        description->setBurnAble(true);
        // There are two ways to reach the record: copying a description, which would write the
        // burnable flag, and compiling, which would write the filled and object flags. Both run
        // for each type, so the bounds check is needed on both.
        outside->setFromDescription(description.get());
        outside->getEntityClass()->compile();
    }
    // Nothing landed in another type's record (the table answers type 0
    // for types outside it).
    EXPECT_FALSE(voxels->getBlockInfo(0)->objectVoxel);
    EXPECT_FALSE(voxels->getBlockInfo(0)->burnable);
    EXPECT_EQ(voxels->getBlockInfo(0)->totalFilled, airWasFilled);
    EXPECT_TRUE(log.contains("block type outside the block-type table"));
}

TEST(VoxelBlockListsTest, PickUpRulesAndCollectionProbabilitiesKeepTheirOrder)
{
    VoxelBlock block(nullptr);
    // The test keeps its own references, so the pointers remain valid for comparison after the
    // block has dropped them.
    qel_refptr<VoxelBlock_PickUp> a(new VoxelBlock_PickUp()), b(new VoxelBlock_PickUp()),
        stranger(new VoxelBlock_PickUp());
    block.addPickUp(a.get());
    block.insertPickUp(0, b.get());
    // Inserting at 0 moved the first rule from index 0 to 1. Deleting index 0 below moves it back,
    // and index 1 then lies past the end and answers null.
    EXPECT_EQ(block.indexOfPickUp(a.get()), 1);
    EXPECT_EQ(block.indexOfPickUp(stranger.get()), -1);
    block.removePickUp(stranger.get());
    EXPECT_EQ(block.getPickUpCount(), 2);
    block.deletePickUp(0);
    EXPECT_EQ(block.getPickUp(0), a.get());
    EXPECT_EQ(block.getPickUp(1), nullptr);
    block.clearPickUp();
    EXPECT_EQ(block.getPickUpCount(), 0);

    qel_refptr<QelGame::VoxelBlock_Collection_Propability> keep(new QelGame::VoxelBlock_Collection_Propability());
    EXPECT_FLOAT_EQ(keep->getProbability(), 0.75f);
    block.addCollectionProbability(keep.get());
    EXPECT_EQ(block.getCollectionProbability(0), keep.get());
    block.removeCollectionProbability(keep.get());
    EXPECT_EQ(block.getCollectionProbabilityCount(), 0);

    // Counts: minimum plus a random part; a maximum below the minimum gives
    // the minimum.
    VoxelBlock_PickUp rule;
    // With 2 to 4, the random number 0 adds nothing and gives 2, while 5 adds two and gives 4, so
    // the maximum itself can be reached. With the maximum at 1 the range is empty and even a large
    // random number adds nothing.
    rule.setMinCount(2);
    rule.setMaxCount(4);
    EXPECT_EQ(rule.countFor(0), 2);
    EXPECT_EQ(rule.countFor(5), 4);
    rule.setMaxCount(1);
    EXPECT_EQ(rule.countFor(12345), 2);
}

TEST_F(VoxelBlockTest, TheGenerateModuleHandsItsObjectToTheVoxelWorldOnRegistration)
{
    QelGame::GameEntity* cls = makeGameClass(u"Generator");
    auto* modul = new QelGame::VoxelGenerateModul(cls);
    qel_refptr<COstrelEntity> info(new COstrelEntity());
    modul->setGenerationInfo(info.get());
    // The module has to be registered with its class before the class is compiled, as compiling is
    // what hands the object over.
    cls->registerModul(modul);
    QelGame::GameEntity* empty = makeGameClass(u"Empty");
    empty->registerModul(new QelGame::VoxelGenerateModul(empty));
    cls->compile();
    empty->compile();
    // The module without an object hands over nothing.
    ASSERT_EQ(voxels->getEntitiesCount(), 1);
    EXPECT_EQ(voxels->getEntities(0), info.get());
    EXPECT_EQ(modul->getGenerationInfo(), info.get());
}
