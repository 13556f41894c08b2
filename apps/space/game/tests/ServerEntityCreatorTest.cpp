// The map editor's fixed classes as the server's class building leaves
// them: each row built once, compiled, precached, kept and registered under
// its name and class name; water, the info points placed from a map; and
// the editor declaration text of all classes with a class name, written
// only when asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "mapclass/ServerEntityCreator.h"
#include "model/StaticModel.h"
#include "movement/NoneMovementModul.h"
#include "movement/WaterMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/MapWorld.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct EditorClassTest : ::testing::Test {
    EntityFactory* factory() const { return world.server->getEntityFactory(); }
    ServerEntityCreator* creator() const { return world.server->getEntityCreator(); }

    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

struct Row {
    ServerEntityCreator::Row row;
    const char16_t* name;
    const char16_t* className;
};

const Row kRows[] = {
    {ServerEntityCreator::rowHingeJoint, u"HingeJoint", u"HingeJoint"},
    {ServerEntityCreator::rowSliderJoint, u"SliderJoint", u"SliderJoint"},
    {ServerEntityCreator::rowBallJoint, u"BallJoint", u"BallJoint"},
    {ServerEntityCreator::rowUprightJoint, u"UprightJoint", u"UprightJoint"},
    {ServerEntityCreator::rowPathPoint, u"PathPoint", u"PathPoint"},
    {ServerEntityCreator::rowRotationDoor, u"RotationDoor", u"RotationDoor"},
    {ServerEntityCreator::rowPathMover, u"PathMover", u"PathMover"},
    {ServerEntityCreator::rowWater, u"Water", u"Water"},
    {ServerEntityCreator::rowIntermission, u"Intermission", u"Intermission"},
    {ServerEntityCreator::rowButtonRotation, u"ButtonRotation", u"RotationButton"},
    {ServerEntityCreator::rowBoolProperty, u"BoolProperty", u"BoolProperty"},
    {ServerEntityCreator::rowIntProperty, u"IntProperty", u"IntProperty"},
    {ServerEntityCreator::rowRelayProperty, u"RelayProperty", u"RelayProperty"},
    {ServerEntityCreator::rowCaseRelay, u"CaseRelay", u"CaseRelay"},
    {ServerEntityCreator::rowSwapRelay, u"SwapRelay", u"SwapRelay"},
    {ServerEntityCreator::rowPointInfo, u"PointInfo", u"PointInfo"},
};

// The names of the class declarations in the text, in order.
std::vector<std::string> declaredClasses(const CQelString& text)
{
    std::vector<std::string> names;
    const std::string utf8 = toUtf8(text);
    for (size_t at = utf8.find("class "); at != std::string::npos; at = utf8.find("class ", at + 1)) {
        if (at != 0 && utf8[at - 1] != '\n')
            continue;
        const size_t end = utf8.find('\n', at);
        names.push_back(utf8.substr(at + 6, end - at - 6));
    }
    return names;
}

TEST_F(EditorClassTest, EveryRowIsBuiltOnceCompiledPrecachedKeptAndRegisteredUnderItsNames)
{
    ASSERT_NE(creator(), nullptr);
    ASSERT_EQ(std::size(kRows), size_t(ServerEntityCreator::rowCount));
    for (const Row& row : kRows) {
        SCOPED_TRACE(toUtf8(CQelString(row.name, false)));
        EntityClass* cls = creator()->getEntityClass(row.row);
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->isCompiled());
        EXPECT_TRUE(cls->isPrecached());
        EXPECT_EQ(cls->getEntityName(), CQelString(row.name, false));
        EXPECT_EQ(factory()->findEntityClass(CQelString(row.name, false)), cls);
        EXPECT_EQ(factory()->findEntityClassByClassName(CQelString(row.className, false)), cls);
    }
    EXPECT_EQ(creator()->getEntityClass(-1), nullptr);
    EXPECT_EQ(creator()->getEntityClass(ServerEntityCreator::rowCount), nullptr);

    // The rotating button is known by name and by class name, not the
    // reverse; maps place it by its class name.
    EXPECT_TRUE(factory()->isEntity(u"ButtonRotation"));
    EXPECT_TRUE(factory()->hasClassName(u"RotationButton"));
    EXPECT_FALSE(factory()->isEntity(u"RotationButton"));
    EXPECT_FALSE(factory()->hasClassName(u"ButtonRotation"));
    EntityInstance* button = world.place(u"RotationButton", {{u"name", u"rb"}});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getEntityClass(), creator()->getEntityClass(ServerEntityCreator::rowButtonRotation));

    // No registration is shadowed: the server's own classes, the sixteen
    // rows, the sixteen monsters and the map world's three helpers, each
    // once.
    EXPECT_EQ(factory()->getDescriptionCount(), world.server->getBuiltInClassCount() +
                                                    ServerEntityCreator::rowCount + Server::kMonsterClassCount + 3);
}

TEST_F(EditorClassTest, WaterIsASolidEntityOfTheMapGroupsGeometryThatMovesAsWater)
{
    auto* water = asGameEntity(creator()->getEntityClass(ServerEntityCreator::rowWater));
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->getClassDescription(), world.server->getClassGroup(Server::groupSolidEntity));
    EXPECT_NE(dynamic_cast<StaticModel*>(water->getModel()), nullptr);
    EXPECT_NE(dynamic_cast<WaterMovementModul*>(water->getMovement()), nullptr);
    EXPECT_TRUE(water->getSerialize());

    EntityInstance* pool = world.place(u"Water", {{u"name", u"pool"}});
    ASSERT_NE(pool, nullptr);
    entitytest::RecordingNetEntity* net = world.netOf(pool);
    ASSERT_NE(net, nullptr); // it has a world object
    EXPECT_EQ(net->staticModel, world.groups.back().get());
    EXPECT_EQ(net->waterMoveTypes, std::vector<float>{1.0f});
}

TEST_F(EditorClassTest, InfoPointsAreUnsavedStandStillAndOnlyPointInfoIsFoundByItsName)
{
    for (ServerEntityCreator::Row row : {ServerEntityCreator::rowIntermission, ServerEntityCreator::rowPointInfo}) {
        auto* cls = asGameEntity(creator()->getEntityClass(row));
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getClassDescription(), world.server->getClassGroup(Server::groupInfo));
        EXPECT_FALSE(cls->getSerialize());
        EXPECT_NE(dynamic_cast<NoneMovementModul*>(cls->getMovement()), nullptr);
    }
    EntityInstance* point = world.place(u"PointInfo", {{u"name", u"spot"}});
    EntityInstance* intermission = world.place(u"Intermission", {{u"name", u"pause"}});
    ASSERT_NE(point, nullptr);
    ASSERT_NE(intermission, nullptr);
    EXPECT_EQ(point->getEntity(), nullptr); // no world object
    EXPECT_EQ(world.server->getEntityByName(u"spot"), point);
    EXPECT_EQ(world.server->getEntityByName(u"pause"), nullptr);
    // A remote event the point does not know reaches it and does nothing.
    world.send(u"spot.activate");
    EXPECT_EQ(world.server->getEntityByName(u"spot"), point);
}

TEST_F(EditorClassTest, TheDeclarationTextListsEveryClassWithAClassNameInRegistrationOrder)
{
    const std::vector<std::string> expected{
        // The default frog, the three solid classes (the player between
        // them and the rest is registered without class name), the
        // ammunition, the map logic classes and the clip.
        "Frosch", "Door", "Button", "Rotator", "Ammo9mm", "CounterClass", "SoundSource", "TriggerAuto",
        "WallToggle", "Illusionary", "PushAble", "Wall", "And", "Relay", "Shake", "Hurt", "Once", "Multiple",
        "BreakAbleEntity", "BreakAble", "Teleport", "Invisible", "AMMO9MMCLIP",
        // The backpack, the health pack (the book is not registered), the
        // items with the bucket after the sausage.
        "Item_BackPack", "HealthClip", "Item_Arrow", "Item_Bolt", "Item_Nail", "Item_Glue", "Item_Linen", "Item_Ink",
        "Item_Paper", "Item_Mortar", "Item_Vine", "Item_Pitch", "Item_RawMeat", "Item_Meat", "Item_Apple",
        "Item_Bread", "Item_Cheese", "Item_Medipack", "Item_Health_Portion", "Item_Health_Portion1",
        "Item_Health_Portion2", "Item_Waterbottle", "Item_Wacholder", "Item_Sausage", "Item_Bucket", "Item_Plate",
        "Item_Plate2", "Item_Plate3", "Item_Plate4", "Item_BeakerWood", "Item_BowlWood1", "Item_BowlWood2",
        "Item_BowlWood3", "Item_BowlWood4", "Item_Board1", "Item_Beer_Stein",
        // The hand tools and weapons, the bolt.
        "Item_Stick", "Item_Sword", "Item_SwordOld", "Item_Knife", "Item_Knife2", "Item_LongSword", "Item_Torch",
        "Item_FlashLight", "Item_Latern", "Item_Lighter", "Item_PickaxeOld", "Item_ShovelOld", "Item_AxeOld",
        "Item_PickaxeNew", "Item_ShovelNew", "Item_AxeNew", "Item_VelmorthsAxe", "Item_Pistole", "CrossBowFlyingBolt",
        // The creator's rows.
        "HingeJoint", "SliderJoint", "BallJoint", "UprightJoint", "PathPoint", "RotationDoor", "PathMover",
        "Water", "Intermission", "RotationButton", "BoolProperty", "IntProperty", "RelayProperty", "CaseRelay",
        "SwapRelay", "PointInfo",
        // The monster list, the fish, the pistol class.
        "Frog", "RedFrog", "BlueFrog", "Wolf", "Wombat", "Rat", "Newt", "RedNewt", "SnowNewt", "StrongerNewt",
        "SmallSpider", "SmallSpider2", "Spider", "SnowSpider", "StoneSpider", "GuardRoboter", "BasicFish", "PISTOLE",
        // The shipped building patterns, then the start point.
        "Pattern_Hut", "Pattern_Tower", "Pattern_Cellar", "Pattern_Ruin", "IPSTART",
        // The map world's helpers, registered after the server was built.
        "Probe", "Caller", "Walker"};
    const CQelString& text = world.server->getEditorDeclarationText();
    EXPECT_EQ(toUtf8(text).rfind("//Editordeklaration\n\n", 0), 0u);
    EXPECT_EQ(declaredClasses(text), expected);

    // Within a class, the lines follow the order its modules registered.
    const std::string utf8 = toUtf8(text);
    EXPECT_NE(utf8.find("class SwapRelay\n{\npublic:\nstring name;\nevent switchon;\nevent switchoff;\n"
                        "bool starton=true;\nbool sendstartevent=true;\n};\n"),
              std::string::npos);
    EXPECT_NE(utf8.find("class PointInfo\n{\npublic:\nstring name;\n};\n"), std::string::npos);
}

// Each start of a server with its classes replaces the file of the last one
// with the text of the classes it built (the test's own classes, registered
// later, are not in it).
TEST(EditorDeclarationFile, AServerWithItsClassesWritesTheTextAtItsStart)
{
    testsupport::QuietLog quiet;
    testsupport::TempFolder temp;
    testsupport::EnvironmentScope data("XDG_DATA_HOME", temp.file("share").c_str());
    const std::filesystem::path file = temp.file("share/orbendal/game.h");
    std::filesystem::create_directories(file.parent_path());
    testsupport::writeFile(file, "//Editordeklaration\n\nclass Stale\n{\npublic:\n};\n");
    gametest::MapWorld world;
    const std::string text = toUtf8(world.server->getEditorDeclarationText());
    const std::string written = testsupport::readFile(file);
    EXPECT_NE(written.find("class SwapRelay\n"), std::string::npos);
    EXPECT_TRUE(written.ends_with("class IPSTART\n{\npublic:\nstring name;\nbool FindGround=false;\n};\n"));
    EXPECT_EQ(text.substr(0, written.size()), written);
    EXPECT_EQ(written.find("class Stale"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "game.h"); // no temporary file left
}

} // namespace
