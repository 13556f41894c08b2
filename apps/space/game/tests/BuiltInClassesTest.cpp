// The class list a server builds when it is made: its order and names, the
// player without class name, the voxel tools on the user list only, the
// items, food and tools with the values of their rows, the editor
// declaration text as header source, and construction over the game folder
// and over an empty one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "action/SwordController.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "effect/LineSenderModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "event/FrameworkEvents.h"
#include "gamedir/GameInstance.h"
#include "io/FileSystem.h"
#include "io/ObjectFile.h"
#include "pattern/PatternClasses.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "inventory/InventoryEntityController.h"
#include "io/FolderMountScope.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "logic/EventCaseModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/ItemClassWorld.h"
#include "support/RecordingNet.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "modul/Value.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/VoxelModul.h"

using namespace QelGame;

namespace {

std::string text(const CQelString& s) { return toUtf8(s); }

// A server with its classes over the game folder.
struct BuiltInClassesTest : ::testing::Test {
    BuiltInClassesTest() { GameClassFactory::install(); }
    EntityFactory* factory() const { return server->getEntityFactory(); }
    GameEntity* byName(const char16_t* name) const { return asGameEntity(factory()->findEntityClass(name)); }
    // Entity name and class name are separate keys: a class may answer to one and not the other,
    // or have a different text for each. A miss comes back as null, which several tests expect.
    GameEntity* byClassName(const char16_t* name) const
    {
        return asGameEntity(factory()->findEntityClassByClassName(name));
    }
    // Null also when the named modul is of another type, so comparing the result with null serves
    // as a type check.
    template <class M>
    static M* modul(EntityClass* cls, const char16_t* name)
    {
        return dynamic_cast<M*>(cls->getEntityModulByName(CQelString(name, false)));
    }

    // The user data folder, where the server's start writes "game.h".
    testsupport::TempFolder home;
    // Members are built in the order they stand: home must exist before its path is put into the
    // environment, and both before the server starts and writes there.
    testsupport::EnvironmentScope data{"XDG_DATA_HOME", home.file("share").c_str()};
    gametest::ItemGameFolder folder;
    // The server is handed a bare pointer to the net, so the holder stands before it. Destruction
    // runs backwards: the server goes first, while net, folder and environment are still there.
    gametest::NetHolder net;
    std::unique_ptr<Server> server =
        std::make_unique<Server>(net.net.get(), nullptr, Server::Content::classes);
};

// The class names of the declaration text, in order.
std::vector<std::string> declaredClasses(const std::string& text)
{
    std::vector<std::string> names;
    // The first search has no leading newline and stops on the "c"; the later ones stop on the
    // newline before "class ", so that only line starts count.
    for (size_t at = text.find("class "); at != std::string::npos; at = text.find("\nclass ", at + 1)) {
        // Skips to the name: 6 characters for "class ", 7 when the match includes the newline.
        // "\nclass Door" at position p has its "D" at p + 7.
        const size_t start = text[at] == '\n' ? at + 7 : at + 6;
        names.push_back(text.substr(start, text.find('\n', start) - start));
    }
    return names;
}

TEST_F(BuiltInClassesTest, ThePlayerIsFoundByNameOnlyAndTheDeclarationsBeginWithTheFrogAndTheSolidClasses)
{
    GameEntity* player = byName(u"Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player, server->getBuiltInClass(Server::builtInPlayer));
    EXPECT_EQ(byClassName(u"Player"), nullptr);
    EXPECT_TRUE(player->isCompiled());
    EXPECT_EQ(player->getClassDescription(), server->getClassGroup(Server::groupPlayer));

    const std::string declarations = text(server->getEditorDeclarationText());
    // Searching backwards from position 0 can match only at the very start, so the result 0 means
    // "starts with".
    EXPECT_EQ(declarations.rfind("//Editordeklaration\n\nclass Frosch\n", 0), 0u);
    const std::vector<std::string> names = declaredClasses(declarations);
    // Stops the test before begin() + 6 below could run past the end.
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"Frosch", "Door", "Button", "Rotator", "Ammo9mm", "CounterClass"}));
    // The set serves the absence checks and, at the end, the duplicate check: a class declared
    // twice would make it smaller than the list.
    const std::set<std::string> declared(names.begin(), names.end());
    EXPECT_FALSE(declared.count("Player"));
    for (const char* name : {"Item_Plant_Tool", "Item_Water_Tool", "Item_Universal_Tool", "Item_Earth_Tool",
                             "Item_Stone_Tool", "Book_Tutorial", "HealthPackClip"})
        EXPECT_FALSE(declared.count(name)) << name;
    EXPECT_NE(declarations.find("class Wall\n{\npublic:\nstring name;\n};\n"), std::string::npos);
    EXPECT_EQ(names.size(), declared.size()) << "every class is declared once";

    // The groups: "Monster" has the player's group as its only child,
    // "DamageAble" the monsters'; the frog's group is a root.
    GameClassDescription* damageAble = server->getClassGroup(Server::groupDamageAble);
    GameClassDescription* monster = server->getClassGroup(Server::groupMonster);
    // The count is asserted first, so that a missing child ends the test before getChild(0) is
    // used.
    ASSERT_EQ(monster->getChildCount(), 1);
    EXPECT_EQ(monster->getChild(0), server->getClassGroup(Server::groupPlayer));
    ASSERT_EQ(damageAble->getChildCount(), 1);
    EXPECT_EQ(damageAble->getChild(0), monster);
    EXPECT_EQ(server->getClassGroup(Server::groupFrosch)->getParentDescription(), nullptr);
    // The button moves with its fixed movement.
    EXPECT_NE(byName(u"Button")->getMovement(), nullptr);
    EXPECT_EQ(server->getModServerCount(), 0);
}

TEST_F(BuiltInClassesTest, TheFiveVoxelToolsFollowOneAnotherOnTheUserListAndAreNotInTheFactory)
{
    // The rows stand in the order expected on the user list; the loop below compares row i with
    // list position first + i, so a new row must keep that order.
    const struct {
        const char16_t* name;
        int iconMode;
        int kind;
    } tools[] = {{u"Item_Plant_Tool", 4, 3},
                 {u"Item_Water_Tool", 4, 10},
                 {u"Item_Universal_Tool", 0, 1},
                 {u"Item_Earth_Tool", 4, 0},
                 {u"Item_Stone_Tool", 4, 4}};
    // Stays -1 if the plant tool is not on the list, and the assertion then stops the test before
    // it is used as an index.
    int first = -1;
    for (int i = 0; i < server->getUserEntityClassCount(); ++i)
        if (server->getUserEntityClass(i) == server->getEntityClassByName(u"Item_Plant_Tool"))
            first = i;
    ASSERT_GE(first, 0);
    for (int i = 0; i < Server::kVoxelToolCount; ++i) {
        SCOPED_TRACE(text(CQelString(tools[i].name, false)));
        // The server's own lookup by name finds the tools although both factory lookups below
        // return null, so the two are not interchangeable.
        auto* cls = asGameEntity(server->getEntityClassByName(tools[i].name));
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(server->getUserEntityClass(first + i), cls);
        EXPECT_EQ(factory()->findEntityClass(tools[i].name), nullptr);
        EXPECT_EQ(factory()->findEntityClassByClassName(tools[i].name), nullptr);
        EXPECT_TRUE(cls->isCompiled());
        EXPECT_TRUE(cls->isPrecached());
        EXPECT_EQ(cls->getItemModul()->getItem_Icon_Mode(), tools[i].iconMode);
        auto* voxel = modul<VoxelModul>(cls, u"voxelmodul");
        ASSERT_NE(voxel, nullptr);
        // Read without an entity: kind and strength belong to the class, and their sources have to
        // answer for null.
        EXPECT_EQ(voxel->getToolKindSource()->getValue(nullptr), tools[i].kind);
        EXPECT_FLOAT_EQ(voxel->getStrengthSource()->getValue(nullptr), 1.0f);
        EXPECT_FLOAT_EQ(cls->getItemModul()->getCost(), 2.0f);
    }
}

TEST_F(BuiltInClassesTest, ItemsAreFoundByClassNameTheHealthPackUnderItsOwnAndTheBookNotAtAll)
{
    // These items have the same text as entity name and class name, and both lookups must lead to
    // the same class object.
    for (const char16_t* name :
         {u"Item_Arrow", u"Item_Bolt", u"Item_Nail", u"Item_Glue", u"Item_Linen", u"Item_Ink", u"Item_Paper",
          u"Item_Mortar", u"Item_Vine", u"Item_Pitch", u"Item_RawMeat", u"Item_Meat", u"Item_Apple", u"Item_Bread",
          u"Item_Cheese", u"Item_Medipack", u"Item_Health_Portion", u"Item_Health_Portion1", u"Item_Health_Portion2",
          u"Item_Waterbottle", u"Item_Wacholder", u"Item_Sausage", u"Item_Plate", u"Item_Plate2", u"Item_Plate3",
          u"Item_Plate4", u"Item_BeakerWood", u"Item_BowlWood1", u"Item_BowlWood2", u"Item_BowlWood3",
          u"Item_BowlWood4", u"Item_Board1", u"Item_Beer_Stein", u"Item_Bucket", u"Item_BackPack"}) {
        SCOPED_TRACE(text(CQelString(name, false)));
        GameEntity* cls = byClassName(name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(byName(name), cls);
        EXPECT_EQ(cls->getClassDescription(), server->getClassGroup(Server::groupItems));
    }
    // The simple items fill kSimpleItemCount slots in a row from builtInFirstItem; the test of
    // giveAllBlocks walks the same range.
    for (int i = 0; i < Server::kSimpleItemCount; ++i)
        EXPECT_NE(server->getBuiltInClass(Server::builtInFirstItem + i), nullptr) << i;
    EXPECT_EQ(server->getArrowClass(), byName(u"Item_Arrow"));
    EXPECT_EQ(server->getBoltClass(), byName(u"Item_Bolt"));

    // Two different names for one class: "HealthPackClip" is the entity name, "HealthClip" the
    // class name, and neither lookup accepts the other's text.
    GameEntity* pack = byClassName(u"HealthClip");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(byName(u"HealthPackClip"), pack);
    EXPECT_EQ(byName(u"HealthClip"), nullptr);
    EXPECT_EQ(byClassName(u"HealthPackClip"), nullptr);

    // The book is reached through the server's lookup and its slot only; both factory lookups give
    // null, as for the voxel tools.
    EntityClass* book = server->getEntityClassByName(u"Book_Tutorial");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book, server->getBuiltInClass(Server::builtInBookTutorial));
    EXPECT_EQ(byName(u"Book_Tutorial"), nullptr);
    EXPECT_EQ(byClassName(u"Book_Tutorial"), nullptr);
    EXPECT_TRUE(book->isCompiled());
    EXPECT_TRUE(book->isPrecached());
    EXPECT_EQ(text(asGameEntity(book)->getItemModul()->getItemBookText()),
              "Welcome to Orbendal! <br><br><b>Play the game</b>");

    ItemModul* bread = byName(u"Item_Bread")->getItemModul();
    EXPECT_EQ(text(bread->getItemDescription()), "Health: +20<br>");
    EXPECT_TRUE(bread->getUseAble());
    // The counterpart to the bread: with no effect to tell, the description is empty and the item
    // cannot be used.
    ItemModul* nail = byName(u"Item_Nail")->getItemModul();
    EXPECT_TRUE(nail->getItemDescription().isEmpty());
    EXPECT_FALSE(nail->getUseAble());
    EXPECT_EQ(nail->getGravityModifierLevel()->getValue(nullptr), 3);
}

TEST_F(BuiltInClassesTest, HandToolsCarryTheRaysLightsAndAdditionsOfTheirRows)
{
    const struct {
        const char16_t* name;
        int rays;
        float length;
        bool sword;
        const char16_t* light; // the remote event on use, if any
    } rows[] = {
        {u"Item_Stick", 1, 2, false, nullptr},
        {u"Item_Sword", 1, 2, true, nullptr},
        {u"Item_SwordOld", 1, 2, true, nullptr},
        {u"Item_Knife", 1, 1.5f, false, nullptr},
        {u"Item_Knife2", 1, 1.5f, false, nullptr},
        {u"Item_LongSword", 4, 2, true, nullptr},
        {u"Item_Torch", 1, 1.5f, false, u"enableBodyLight"},
        {u"Item_FlashLight", 1, 1.5f, false, u"enableBodyFrontLight"},
        {u"Item_Latern", 1, 1.5f, false, u"enableBodyLight"},
        {u"Item_Lighter", 1, 1, false, nullptr},
        {u"Item_Pistole", 1, 128, false, nullptr},
    };
    // A row with a light changes two expectations at once: the fire command has no events, and one
    // remote event is sent on use and one on un-use.
    for (const auto& row : rows) {
        SCOPED_TRACE(text(CQelString(row.name, false)));
        GameEntity* cls = byClassName(row.name);
        ASSERT_NE(cls, nullptr);
        // The lights have this ray modul too, with their own length; what sets them apart is the
        // fire command, checked below.
        auto* ray = modul<LineSenderModul>(cls, u"useactivator2");
        ASSERT_NE(ray, nullptr);
        EXPECT_EQ(ray->getRayCountValue(nullptr), row.rays);
        EXPECT_FLOAT_EQ(ray->getRayLengthSource()->getValue(nullptr), row.length);
        // For rows without a sword this holds both when there is no such modul and when the
        // controller is of another type.
        EXPECT_EQ(modul<SwordController>(cls, u"controller") != nullptr, row.sword);
        ItemModul* item = cls->getItemModul();
        // A light never attacks: its fire command reaches nothing.
        EXPECT_EQ(item->getCommandSource(0)->getEventCount() == 0, row.light != nullptr);
        // The remote events to the user: on while in use, off again after.
        std::vector<std::string> remote;
        // The use source is walked before the un-use source, so the names are collected as on,
        // then off, the order that expected has. Events to other kinds of receiver are passed
        // over.
        for (EventSource* source : {item->getOnUseSource(), item->getOnUnUseSource()})
            for (int i = 0; i < source->getEventCount(); ++i)
                if (source->getEvent(i).kind == EventSource::tkRemoteReceiver) {
                    // The source lists creators, not finished events, so one is made just to read
                    // the name it would send; the reference frees it at the end of the round.
                    qel_refptr<Event> made(source->getEvent(i).creator->createEvent(nullptr));
                    auto* trigger = dynamic_cast<Event_RemoteEventReceiver_triggerEventSimple*>(made.get());
                    ASSERT_NE(trigger, nullptr);
                    remote.push_back(text(trigger->name));
                }
        std::vector<std::string> expected;
        if (row.light) {
            // The off name is derived from the on name by cutting the 6 letters of "enable":
            // "enableBodyLight" gives "BodyLight" and so "disableBodyLight". Without a light the
            // list stays empty, and one stray remote event fails the row.
            const std::string on = text(CQelString(row.light, false));
            expected = {on, "disable" + on.substr(6)};
        }
        EXPECT_EQ(remote, expected);
    }
    // The digging tools dig with their base damage; only the old ones are
    // hidden from trading.
    for (const char16_t* name : {u"Item_PickaxeOld", u"Item_ShovelOld", u"Item_AxeOld", u"Item_PickaxeNew",
                                 u"Item_ShovelNew", u"Item_AxeNew", u"Item_VelmorthsAxe"}) {
        SCOPED_TRACE(text(CQelString(name, false)));
        GameEntity* cls = byClassName(name);
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(modul<VoxelModul>(cls, u"voxelmodul"), nullptr);
        // The name's ending decides both expectations: "Item_AxeOld" must have one no-trade entry
        // and strength 10, "Item_AxeNew" none and strength 30.
        const bool old = text(CQelString(name, false)).ends_with("Old");
        // Counts the entries instead of looking for one, so a no-trade mark added twice fails as
        // well.
        int noTrade = 0;
        for (int i = 0; i < cls->getItemModul()->getItemVisibilityCount(); ++i)
            noTrade += dynamic_cast<ItemNoTrade*>(cls->getItemModul()->getItemVisibility(i)) != nullptr;
        EXPECT_EQ(noTrade, old ? 1 : 0);
        EXPECT_FLOAT_EQ(modul<VoxelModul>(cls, u"voxelmodul")->getStrengthSource()->getValue(nullptr),
                        old ? 10.0f : 30.0f);
    }
    // Only the person-named axe fells with the box.
    EXPECT_NE(dynamic_cast<CBoxVelmorthsShapeGenerator*>(
                  modul<VoxelModul>(byName(u"Item_VelmorthsAxe"), u"voxelmodul")->getShapeGenerator()),
              nullptr);
    // Null here means another generator or none; the check only rules out that the new axe shares
    // the special box.
    EXPECT_EQ(dynamic_cast<CBoxVelmorthsShapeGenerator*>(
                  modul<VoxelModul>(byName(u"Item_AxeNew"), u"voxelmodul")->getShapeGenerator()),
              nullptr);

    // The bolt, the pistol class apart from the hand pistol, the creator.
    EXPECT_NE(byClassName(u"CrossBowFlyingBolt"), nullptr);
    GameEntity* pistol = byClassName(u"PISTOLE");
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol, server->getPistolClass());
    EXPECT_NE(pistol, byName(u"Item_Pistole"));
    EXPECT_NE(server->getEntityCreator(), nullptr);
    // A new hand pistol holds a full magazine.
    qel_refptr<EntityInstance> gun(new EntityInstance(server.get(), byName(u"Item_Pistole")));
    // Both creation steps run by hand before the magazine is read; the count of 16 belongs to this
    // instance, which is why getValue takes the gun.
    gun->create();
    gun->aftercreate();
    auto* iec = modul<InventoryEntityController>(byName(u"Item_Pistole"), u"iec");
    ASSERT_NE(iec, nullptr);
    EXPECT_EQ(iec->getValue(gun.get()), 16);
    gun->setEntityState(esNone);
}

// Feeds the declarations to a real compiler. The words string, reference and event are no C++
// types, so small structs declare them first; the constructor from const char* lets text stand
// where a string is wanted.
TEST_F(BuiltInClassesTest, TheDeclarationTextIsValidUtf8HeaderSource)
{
    const std::string declarations = text(server->getEditorDeclarationText());
    EXPECT_TRUE(isValidUtf8(declarations));
    // Enumerations and text edits declare their defaults in the editor's
    // own syntax; every other line is C++.
    std::string source = "struct string { string(); string(const char*); };\nstruct reference {};\n"
                         "struct event {};\n";
    // Counts the lines withheld from the compiler; the limit at the end keeps the filter from
    // quietly swallowing the text it should check.
    int left = 0;
    for (size_t at = 0; at < declarations.size();) {
        const size_t end = declarations.find('\n', at);
        const std::string line = declarations.substr(at, end - at);
        // A last line without a newline ends the loop here; substr has already cut its overlong
        // length down to the end of the text.
        at = end == std::string::npos ? declarations.size() : end + 1;
        // A string line is withheld only if it has a "=": "string name;" goes to the compiler.
        const bool editorSyntax =
            line.starts_with("enum ") || (line.starts_with("string ") && line.find('=') != std::string::npos);
        left += editorSyntax;
        // A withheld line leaves an empty one behind, so the line count is kept: after the three
        // struct lines, line n of the source is line n - 3 of the declarations.
        source += (editorSyntax ? "" : line) + "\n";
    }
    testsupport::TempFolder temp;
    const std::string file = temp.file("game.h");
    testsupport::writeFile(file, source);
    // Only the syntax and types are checked and no output is written; "-x c++" sets the language
    // regardless of the file's suffix. A compiler that cannot be started is told apart from one
    // that rejects the text.
    const testsupport::ProgramRun run = testsupport::runProcess({"g++", "-fsyntax-only", "-x", "c++", file});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_LT(left, 20) << "most declarations are plain C++";
}

TEST(BuiltInClassesConstruction, OverTheGameFolderNoIconIsMissingAndOverAnEmptyFolderItRunsToTheEnd)
{
    GameClassFactory::install();
    {
        gametest::ItemGameFolder folder;
        gametest::NetHolder net;
        // Both captures stand before the server, because the messages of interest come while it is
        // being constructed.
        testsupport::LogCapture log;
        testsupport::MessageBoxCapture boxes;
        auto server = std::make_unique<Server>(net.net.get(), nullptr, Server::Content::classes);
        EXPECT_EQ(log.countContaining("Icon not found:"), 0);
        EXPECT_EQ(log.countContaining("could not be"), 0) << "no file the classes read is missing";
        EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts.front());
        EXPECT_NE(server->getEntityClassByName(u"IPSTART"), nullptr);
    }
    // The server and folder of the block above are gone by now. The empty mount stays for the rest
    // of the test, the two servers at the end included.
    testsupport::TempFolder empty;
    testsupport::FolderMountScope none(empty.path());
    // Three servers in a row, each with its whole class list.
    for (int round = 0; round < 3; ++round) {
        // The rounds expect identical numbers, so anything a former server left behind in shared
        // state would show as a different count in round 1 or 2.
        SCOPED_TRACE(round);
        gametest::NetHolder net;
        testsupport::LogCapture log;
        testsupport::MessageBoxCapture boxes;
        auto server = std::make_unique<Server>(net.net.get(), nullptr, Server::Content::classes);
        // The full number even without one file to read: a missing file must not cost a class.
        EXPECT_EQ(server->getBuiltInClassCount(), 86);
        EXPECT_NE(server->getEntityFactory()->findEntityClass(u"IPSTART"), nullptr);
        // Without blocks and objects most rows name no class: refused,
        // logged, and the start list is complete all the same.
        server->createRecipes();
        EXPECT_EQ(server->getStartItemCount(), 130);
        EXPECT_NE(server->getEntityClassByName(u"Item_Meat_Recipe"), nullptr);
        EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts.front());
    }
    // Two servers at once: the global server stays the later one until it
    // goes itself.
    gametest::NetHolder firstNet, secondNet;
    auto first = std::make_unique<Server>(firstNet.net.get(), nullptr, Server::Content::classes);
    auto second = std::make_unique<Server>(secondNet.net.get(), nullptr, Server::Content::classes);
    EXPECT_EQ(getGlobalServer(), second.get());
    // The older server goes first and must not clear a global that points to the other one; only
    // the second reset leaves it null.
    first.reset();
    EXPECT_EQ(getGlobalServer(), second.get());
    second.reset();
    EXPECT_EQ(getGlobalServer(), nullptr);
}

TEST(BuiltInClassesConstruction, TheGameDescriptionsClassesJoinByNameAndATakenNameKeepsTheBuiltInClass)
{
    GameClassFactory::install();
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.file("game"));
    // One name that a built-in class already has and one that is free, both stored from the same
    // pattern, so the name alone decides which is built.
    for (const char16_t* name : {u"Door", u"Custom_Hut"}) {
        qel_refptr<GameEntityInstance> stored = storedShippedPattern(CQelString(u"Pattern_Hut"));
        ASSERT_NE(stored, nullptr);
        stored->setName(CQelString(name, false));
        // Zero is the success result. File name and entity name are kept the same.
        ASSERT_EQ(saveObjectToXMLFile(fromUtf8(folder.file("game/" + text(CQelString(name, false)) + ".xmlentity")),
                                      stored.get()),
                  0);
    }
    CFileSystem files;
    files.addArchive(fromUtf8(folder.file("game") + "/"), CQelString(u"filesystem"));
    qel_refptr<GameInstance> description(new GameInstance());
    description->setFileSystem(&files);
    description->setSaveFolder(fromUtf8(folder.file("game")));
    // Scanning needs the file system and folder set above, and loading follows the scan.
    description->scan();
    description->load();
    // The store is global and is read while the server builds its classes. It is set back to null
    // right after, so that later tests do not build these entities too; no fatal assertion stands
    // in between, since it would leave the test with the description still set.
    EntityGeneralStore::getInstance()->setGameInstance(description.get());

    gametest::NetHolder net;
    testsupport::LogCapture log;
    testsupport::MessageBoxCapture boxes;
    auto server = std::make_unique<Server>(net.net.get(), nullptr, Server::Content::classes);
    EntityGeneralStore::getInstance()->setGameInstance(nullptr);
    EXPECT_EQ(server->getEntityFactory()->findEntityClass(u"Door"), server->getBuiltInClass(Server::builtInDoor));
    // Exactly one line for the clash, and it belongs in the log: no message box may speak of a
    // name that exists already.
    EXPECT_EQ(log.countContaining("'Door' of the game description is not built: the name is taken"), 1);
    EXPECT_FALSE(boxes.contains("already"));
    EntityClass* custom = server->getEntityFactory()->findEntityClass(u"Custom_Hut");
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->isCompiled());
    // A class from the game description joins under its entity name only and stays out of the
    // editor's declaration text.
    EXPECT_EQ(server->getEntityFactory()->findEntityClassByClassName(u"Custom_Hut"), nullptr);
    EXPECT_EQ(text(server->getEditorDeclarationText()).find("class Custom_Hut"), std::string::npos);
}

// ---- using the items: the items section built on the item builders' world

struct BuiltInItemUseTest : ::testing::Test, gametest::ItemClassWorld {
    BuiltInItemUseTest()
    {
        // The health pack needs the clip, the clip the ammunition.
        items()->setAmmoClass(items()->createAmmo9mmClass());
        items()->setClipClass(items()->createAmmoClipClass());
        items()->createItemClasses();
    }
    // Goes through the factory, so it cannot supply the book; the test below takes that from its
    // built-in slot.
    GameEntity* item(const char16_t* name) const
    {
        return asGameEntity(items()->getEntityFactory()->findEntityClass(CQelString(name, false)));
    }
    testsupport::MessageBoxCapture effectReports; // no effects without content (the bucket's)
};

TEST_F(BuiltInItemUseTest, PortionsHealUpToTheMaximumAndAreUsedUpWhileTheDrinkAndTheSausageHurt)
{
    GameEntity* portion = item(u"Item_Health_Portion2");
    ASSERT_NE(portion, nullptr);
    EntityInstance* e = giveToUser(portion);
    // False is no failure here: the same call has healed the user and used up the portion, as the
    // next two checks show.
    EXPECT_FALSE(useItem->tryUseItem(user(), e));
    EXPECT_FLOAT_EQ(health(), 100.0f) << "50 + 155 stops at the maximum";
    EXPECT_EQ(bag->getItemCount(user(), portion, false), 0);

    for (const char16_t* name : {u"Item_Wacholder", u"Item_Sausage"}) {
        SCOPED_TRACE(text(CQelString(name, false)));
        // Health and log are reset for each item, so one use is measured alone: a hurt of 3 takes
        // 50 to 47, with a single firing.
        rules->setHealth(user(), 50);
        hurts.firings.clear();
        useItem->tryUseItem(user(), giveToUser(item(name)));
        ASSERT_EQ(hurts.firings.size(), 1u);
        EXPECT_EQ(hurts.firings[0].numbers, (std::vector<double>{3, 0}));
        EXPECT_FLOAT_EQ(health(), 47.0f);
    }
}

TEST_F(BuiltInItemUseTest, AllBlocksTopsTheSimpleItemsUpTo128AndGiveNoBackpackBookOrHealthPack)
{
    EntityInstance* e = user();
    // A stock of 100 tells topping up from adding: the gift must bring the nails to 128 with 28
    // more, not to 228.
    bag->addItems(e, item(u"Item_Nail"), 100);
    items()->giveAllBlocks(e);
    for (int i = 0; i < Server::kSimpleItemCount; ++i) {
        EntityClass* cls = items()->getBuiltInClass(Server::builtInFirstItem + i);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(bag->getItemCount(e, cls, false), 128) << text(cls->getEntityName());
    }
    // The backpack has a class in the factory but lies outside the simple range walked above,
    // where each slot had to reach 128.
    EXPECT_EQ(bag->getItemCount(e, item(u"Item_BackPack"), false), 0);
    EXPECT_EQ(bag->getItemCount(e, item(u"HealthPackClip"), false), 0);
    EXPECT_EQ(bag->getItemCount(e, items()->getBuiltInClass(Server::builtInBookTutorial), false), 0);
}

} // namespace
