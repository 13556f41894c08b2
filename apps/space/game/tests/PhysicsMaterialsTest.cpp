// The server's twenty physics materials, the name table of
// "logic/materialstoids.xml" (the game folder's, a hand-made one and one of
// an independent writer), the "!" suffixes of material names, the render
// materials' physics materials and the public property ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/RefPtr.h"
#include "io/FolderMountScope.h"
#include "objects/PhysicObject.h"
#include "property/PublicPropertyRegistry.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/types/MaterialTypes.h"

using namespace QelGame;

namespace {

// A game folder holding only a name table written by an independent script
// (byte-order mark, CRLF, comments, its own attribute order), mounted
// before the server is built.
struct ForeignNameTable {
    // The body runs after the members are built, so the folder is already mounted when the script
    // writes the table into it. What matters is that the file is there before the server is built.
    ForeignNameTable()
    {
        std::filesystem::create_directories(folder.file("logic"));
        const testsupport::ProgramRun run = testsupport::runProcess(
            {"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/material_files.py",
             "names", folder.file("logic/materialstoids.xml")});
        // The outcome is only stored here, because gtest's fatal assertions cannot be used in a
        // constructor; the test asserts it before it looks anything up.
        written = run.exited && run.exitStatus == 0;
    }
    // Must stay declared above the mount: the mount's initializer reads this folder's path, and in
    // reverse order of destruction the mount goes before the folder does.
    testsupport::TempFolder folder;
    bool written = false;
    testsupport::FolderMountScope mount{folder.path()};
};

struct GameFolder {
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};

struct PhysicsMaterialsTest : ::testing::Test, gametest::GameFixture {};
// Base classes are built from left to right, so the table's base has to stand before GameFixture;
// swapped, the fixture would be built with no table mounted. Teardown runs the other way round,
// fixture first.
struct ForeignNameTableTest : ::testing::Test, ForeignNameTable, gametest::GameFixture {};
struct GameNameTableTest : ::testing::Test, GameFolder, gametest::GameFixture {};

// A render material of the client mirror, by its name.
struct NamedMaterial : NetMaterial {
    explicit NamedMaterial(const char16_t* n) : name(n) {}
    CQelString getName() override { return name; }
    // Keeps a counted reference, so a test can read back afterwards what the server assigned,
    // including a null that clears it.
    void setPhysicsMaterial(CQelPHMaterial* material) override { physics = material; }
    CQelPHMaterial* getPhysicsMaterial() const { return physics.get(); }
    CQelString name;
    qel_refptr<CQelPHMaterial> physics;
};

// Turns "no material" into -1, so one expected number covers both outcomes and a mismatch prints
// ids instead of pointers. No material answers to -1 itself, as the id test checks.
int idOf(CQelPHMaterial* material)
{
    return material ? material->getMaterial() : -1;
}

TEST_F(PhysicsMaterialsTest, TheTwentyMaterialsHaveTheirIdsAndCoefficients)
{
    struct Row {
        int id;
        float fourth;
    };
    const Row rows[] = {{1, 2.0f},  {8, 0.5f},  {7, 0.5f},  {11, 1.0f}, {2, 1.8f},  {6, 0.25f}, {5, 1.2f},
                        {12, 0.5f}, {9, 0.6f},  {3, 1.0f},  {4, 1.0f},  {17, 0.2f}, {18, 0.2f}, {19, 0.2f},
                        {13, 0.8f}, {14, 0.5f}, {15, 0.5f}, {16, 0.5f}, {10, 0.5f}, {20, 2.0f}};
    for (const Row& row : rows) {
        CQelPHMaterial* m = gameServer()->getPhysicsMaterialByID(row.id);
        // Fatal, since the lines below dereference the pointer; a missing id ends the whole test,
        // not just its row.
        ASSERT_NE(m, nullptr) << row.id;
        EXPECT_EQ(m->getMaterial(), row.id);
        EXPECT_FLOAT_EQ(m->getFourthCoefficient(), row.fourth) << row.id;
        EXPECT_FLOAT_EQ(m->getStaticFriction(), 0.5f);
        EXPECT_FLOAT_EQ(m->getDynamicFriction(), 0.5f);
        EXPECT_FLOAT_EQ(m->getRestitution(), 0.2f);
    }
    // The casts give the list a single element type; enumerators mixed with plain ints would not
    // deduce.
    for (int id : {int(QEL_MAT_DEFAULT), int(QEL_MAT_AIR), -1, 22})
        EXPECT_EQ(gameServer()->getPhysicsMaterialByID(id), nullptr) << id;
}

// The kind is searched with its "!" in front, and only the first place found is looked at. In
// "a!stone!stone" that is index 1, ending at 7 of 13 characters, so the name has no kind although
// it ends in one. The same rule keeps "!leafforest" from counting as leaf: "!leaf" ends at 5 of
// 11. Case matters too, as "!Stone" shows.
TEST_F(PhysicsMaterialsTest, ASuffixCountsOnlyWhenItsFirstOccurrenceEndsTheName)
{
    struct Case {
        const char16_t* name;
        int id;
    };
    const Case cases[] = {
        {u"x!iron", QEL_MAT_IRON},       {u"!ironx", -1},
        {u"iron", -1},                   {u"a!stone!stone", -1},
        {u"!stone", QEL_MAT_STONE},      {u"!dirt", -1},
        {u"!woodnatural", QEL_MAT_WOODNATURAL}, {u"plank!wood", QEL_MAT_WOOD},
        {u"!leafforest", QEL_MAT_LEAFFOREST}, {u"!leaf", QEL_MAT_LEAF},
        {u"!water", QEL_MAT_WATERUNDER}, {u"!concrete", QEL_MAT_CONCRETE},
        {u"!grass", QEL_MAT_GRASS},      {u"!glass", QEL_MAT_GLASS},
        {u"!snow", QEL_MAT_SNOW},        {u"!ice", QEL_MAT_ICE},
        {u"!sand", QEL_MAT_SAND},        {u"!monster", QEL_MAT_MONSTER},
        {u"!lava", QEL_MAT_LAVA},        {u"!electronic", QEL_MAT_ELECTRONIC},
        {u"", -1},                       {u"!", -1},
        {u"!Stone", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idOf(gameServer()->getPhysicsMaterialByType(c.name)), c.id) << toUtf8(CQelString(c.name));
    // The kind is passed without its "!". "ston" fails because "!ston" ends at 9 of the name's 10
    // characters, and a bare "stone" fails for want of the "!".
    EXPECT_TRUE(hasMaterialTypeSuffix(u"rock!stone", u"stone"));
    EXPECT_FALSE(hasMaterialTypeSuffix(u"rock!stone", u"ston"));
    EXPECT_FALSE(hasMaterialTypeSuffix(u"stone", u"stone"));
}

TEST_F(PhysicsMaterialsTest, WithoutANameTableRenderMaterialsGoByTheirSuffix)
{
    // With no table mounted a plain name finds nothing; the same name resolves to stone in the
    // game folder's test.
    EXPECT_EQ(gameServer()->getPhysicsMaterial(u"rock"), nullptr);
    NamedMaterial plate(u"plate!iron");
    gameServer()->assignPhysicsMaterial(&plate);
    EXPECT_EQ(idOf(plate.getPhysicsMaterial()), QEL_MAT_IRON);
    // A name without a kind clears it; an empty name is left alone.
    plate.name = u"plate";
    gameServer()->assignPhysicsMaterial(&plate);
    EXPECT_EQ(plate.getPhysicsMaterial(), nullptr);
    NamedMaterial unnamed(u"");
    // Starts from wood so that "left alone" can be told from "cleared"; from null both would look
    // the same.
    unnamed.setPhysicsMaterial(gameServer()->getPhysicsMaterialByID(QEL_MAT_WOOD));
    gameServer()->assignPhysicsMaterial(&unnamed);
    EXPECT_EQ(idOf(unnamed.getPhysicsMaterial()), QEL_MAT_WOOD);
    // Null must be accepted; the check is simply that the call returns.
    gameServer()->assignPhysicsMaterial(nullptr);
}

TEST_F(ForeignNameTableTest, AFileEntryBeatsTheSuffixTheFirstEntryStaysAndWorldAnswersAlike)
{
    // Checked first, so a failed script or mount is not mistaken for a wrong lookup. The names and
    // kinds expected below depend on what the script writes and have to change together with it.
    ASSERT_TRUE(written && mount.mounted());
    Server* s = gameServer();
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"shinyPlate")), QEL_MAT_IRON);
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"shinyPlateWorld")), QEL_MAT_IRON);
    EXPECT_EQ(s->getPhysicsMaterial(u"skipped"), nullptr) << "another tag";
    EXPECT_EQ(s->getPhysicsMaterial(u"noKind"), nullptr) << "a kind without its '!'";
    EXPECT_EQ(s->getPhysicsMaterial(u""), nullptr);
    EXPECT_EQ(s->getPhysicsMaterial(u"World"), nullptr) << "an empty name adds nothing";
    // The suffix alone would give stone, so wood can only come from the table.
    NamedMaterial crate(u"crate!stone");
    s->assignPhysicsMaterial(&crate);
    EXPECT_EQ(idOf(crate.getPhysicsMaterial()), QEL_MAT_WOOD) << "the file's entry, not the suffix";
    // Here "!stone" ends at 11 of 16 characters, so the suffix rule would give nothing and clear
    // the material; wood shows that the "World" form is found in the table as well.
    crate.name = u"crate!stoneWorld";
    s->assignPhysicsMaterial(&crate);
    EXPECT_EQ(idOf(crate.getPhysicsMaterial()), QEL_MAT_WOOD);
}

// None of these names has a "!", so each answer must come from the table in the game folder;
// editing those entries there can break this test.
TEST_F(GameNameTableTest, TheGameFoldersTableNamesEverySurfaceKind)
{
    Server* s = gameServer();
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"rock")), QEL_MAT_STONE);
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"metalWorld")), QEL_MAT_IRON);
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"waterplane")), QEL_MAT_WATERUNDER);
    EXPECT_EQ(idOf(s->getPhysicsMaterial(u"circuit")), QEL_MAT_ELECTRONIC);
}

TEST_F(PhysicsMaterialsTest, PublicPropertyTwoIsThePenModeAndKeepsItsEntry)
{
    PublicPropertyRegistry* registry = gameServer()->getPublicPropertyRegistry();
    ASSERT_NE(registry, nullptr);
    const char* names[] = {"state",
                           "intstate",
                           "ozepenmode",
                           "concrete_materialid",
                           "tiles_materialid",
                           "brick_materialid",
                           "planks_materialid",
                           "metalfloor_materialid",
                           "granite_materialid",
                           "brickround_materialid",
                           "brickstone_materialid",
                           "cobblestone_materialid",
                           "clay_materialid",
                           "claywall_materialid",
                           "glass_materialid"};
    // The index is the property id, so the order of the names matters, and the bound has to grow
    // with the list.
    for (int id = 0; id < 15; ++id)
        EXPECT_EQ(toUtf8(registry->getPublicPropertyName(id)), names[id]) << id;
    const int count = registry->getCount();
    // A second entry under a taken id is still added, so the count rises by one, but the lookup by
    // id keeps answering with the earlier name.
    registry->registerPublicProperty(2, u"later");
    EXPECT_EQ(registry->getCount(), count + 1);
    EXPECT_EQ(toUtf8(registry->getPublicPropertyName(2)), "ozepenmode");
}

} // namespace
