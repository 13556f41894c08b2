// Save games of the game server: the player node with the world clock, the
// entities node, entity and placed-entity records, map groups, the safe
// zone around the player start and the movement states queued on load.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "rules/FirstPersonGameRules.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// Every element of an XML file with its attribute names in file order, as
// Python's own parser reads them, one element a line, indented by depth.
const char* const kStructureScript = R"(
import sys, xml.etree.ElementTree as ET
def show(e, depth):
    print('  ' * depth + e.tag + ': ' + ' '.join(e.attrib.keys()))
    for c in e:
        show(c, depth + 1)
show(ET.parse(sys.argv[1]).getroot(), 0)
)";

// Attribute names of one entity record in the order they are written. The structure test compares
// whole lines, so a new, renamed or moved property of the record changes this list too. It serves
// the player's node, the copy under "serverdata" and the crate alike.
const char* const kEntityKeys = "entityclass qelreserved_typecode qelreserved_objectcode code entitystate "
                                "hasentity deleteme gametime modifyflags";

// Base classes are built before the members, so the temp folder exists when the three environment
// scopes take their paths from it. The constructor body then registers the two classes that nearly
// all tests here spawn.
struct ServerSaveTest : testsupport::TempFolderTest, gametest::ServerWorld {
    ServerSaveTest()
        : home("HOME", dir.c_str()), dataHome("XDG_DATA_HOME", (dir / "share").c_str()),
          configHome("XDG_CONFIG_HOME", (dir / "config").c_str())
    {
        registerClass(u"Player");
        registerClass(u"Crate");
    }
    // The server goes before the voxel world it may reach.
    ~ServerSaveTest() override
    {
        server.reset();
        // Members are destroyed before the base classes, so the voxel world would go while the net
        // from the base still pointed at it. Clearing the bare pointer here prevents that, and
        // resetting the server first means nothing of it runs in between.
        net->voxels = nullptr;
    }

    // The clock test expects the player back at exactly (1, 2, 3) after a load, so a change of
    // this position has to be made there as well.
    EntityInstance* addPlayer() { return spawnPlayer(u"Player", netPlayer(), CVector3(1, 2, 3)); }

    // The XML text of a fresh document whose root the call fills.
    template <class Fill>
    std::string xmlOf(Fill fill)
    {
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        fill(*document->getRoot());
        return document->saveToText();
    }
    // A document parsed from the text (the test keeps it).
    CXNode& parse(const std::string& text)
    {
        // The member holds one document at a time: the next call lets go of the previous one, and
        // node references taken from it are then no longer usable. Tests that need several
        // variants therefore finish with one before they parse the next.
        parsed = new CXMLDocument();
        // A fatal ASSERT works only in functions returning void, so a failed parse is reported
        // here and the caller goes on with whatever root the document has.
        EXPECT_EQ(parsed->loadFromText(text), 0) << text;
        return *parsed->getRoot();
    }

    // Matches by the name of the entity class and keeps the server's own order. The pointers are
    // borrowed from the world and hold no entity alive.
    std::vector<Entity*> worldOf(const char16_t* name) const
    {
        std::vector<Entity*> found;
        for (int i = 0; i < server->getWorldCount(); ++i) {
            Entity* entity = server->getWorldEntity(i);
            if (entity->getEntityClass()->getEntityName() == CQelString(name, false))
                found.push_back(entity);
        }
        return found;
    }

    // A voxel world whose player start is at the position.
    void startAt(const CVector3& start)
    {
        const int32_t cell[2] = {128, 128};
        voxels = new COstrelController(nullptr, nullptr, nullptr, cell);
        voxels->setPlayerStart(start);
        // The net gets a bare pointer and the fixture keeps the counted one, so the controller
        // lives until the fixture goes or calls startAt again.
        net->voxels = voxels.get();
    }

    testsupport::EnvironmentScope home, dataHome, configHome;
    qel_refptr<CXMLDocument> parsed;
    qel_refptr<COstrelController> voxels;
};

// Reading the file with a parser that shares no code with the document class shows mistakes that
// its writer and reader could make alike. The script prints names only, which leaves the values to
// the checks at the end.
TEST_F(ServerSaveTest, AnIndependentParserSeesThePlayerAndEntitiesNodesWithTheirKeys)
{
    addPlayer();
    spawn(u"Crate", CVector3(4, 0, 0));
    GameEntity* ghosts = registerClass(u"Ghost");
    // Entities of a class that is not serialized stay out of the save. The expected text below
    // therefore has a single Entity although two are spawned next to the player.
    ghosts->setSerialize(false);
    spawn(u"Ghost", CVector3(5, 0, 0));
    // The half is exactly representable in a float as well as in a double, so the later comparison
    // loses nothing when the time is read back as a float.
    net->dayTime = 30000.5;
    net->currentDay = 3;
    server->setGameType(2);

    qel_refptr<CXMLDocument> game(new CXMLDocument());
    game->getRoot()->setName(u"savegame");
    server->savePlayer(*game->getRoot()->addNode(u"playerdata"));
    server->saveEntities(*game->getRoot()->addNode(u"serverdata"));
    ASSERT_EQ(game->saveToFile(path("save.xml")), 0);

    const testsupport::ProgramRun run =
        testsupport::runProcess({"/usr/bin/python3", "-c", kStructureScript, (dir / "save.xml").string()});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    const std::string entity = std::string(kEntityKeys);
    // The data of the movement module, written by the entity.
    const std::string movement = "default_movementposition default_movementrotation default_movementrotation2";
    // Two spaces stand for one level of depth. The player appears twice: savePlayer puts the
    // record on the given node itself, with the world clock as its first child, while saveEntities
    // puts it into a child "Player" beside the list "Entities". An element without attributes
    // still ends in a colon and a space.
    const std::string expected = "savegame: \n"
                                 "  playerdata: " + entity + "\n"
                                 "    Qel_World_Data: DayTime CurrentDay GameType\n"
                                 "    propertynode: " + movement + "\n"
                                 "    inventarParent: qelreserved_isreference qelreserved_objectcode\n"
                                 "    events: qelreserved_count\n"
                                 "  serverdata: \n"
                                 "    Player: " + entity + "\n"
                                 "      propertynode: " + movement + "\n"
                                 "      inventarParent: qelreserved_isreference qelreserved_objectcode\n"
                                 "      events: qelreserved_count\n"
                                 "    Entities: \n"
                                 "      Entity: " + entity + "\n"
                                 "        propertynode: " + movement + "\n"
                                 "        inventarParent: qelreserved_isreference qelreserved_objectcode\n"
                                 "        events: qelreserved_count\n";
    EXPECT_EQ(run.output, expected);

    // The values, read back through the document.
    CXNode* world = game->getRoot()->getNodeByName(u"playerdata")->getNodeByName(u"Qel_World_Data");
    EXPECT_FLOAT_EQ(world->getPropFloat(u"DayTime", 0), 30000.5f);
    EXPECT_EQ(world->getPropInt(u"CurrentDay", 0), 3);
    EXPECT_EQ(world->getPropInt(u"GameType", 0), 2);
    // Index 0 is the crate because the player has its own node outside the list and the ghost is
    // not written.
    CXNode* crate = game->getRoot()->getNodeByName(u"serverdata")->getNodeByName(u"Entities")->getChild(0);
    EXPECT_EQ(crate->getPropString(u"entityclass", u""), CQelString(u"Crate"));
}

// Follows one rotation through writePlacedEntity, the XML text and readEntity. The middle checks
// pin down the stored form, so that a change made to both writer and reader at once, which would
// break existing saves, still fails here.
TEST_F(ServerSaveTest, TheRotationRecordIsStoredAsTwoVectorsAndReadsBack)
{
    NetRotation rotation;
    rotation.flag = true;
    rotation.angles = CVector3(1, 2, 3);
    rotation.number = 0.5f;
    const std::string text = xmlOf([&](CXNode& node) {
        Server::writePlacedEntity(node, u"Crate", CVector3(300, 0, 0), rotation, CIVector3(7, 8, 9), -1, 1);
    });
    CXNode& node = parse(text);
    EXPECT_EQ(node.getPropVector(u"entityrotation", CVector3()), CVector3(1, 2, 3));
    // The second vector packs what the angles leave over: x is the number 0.5, y is the flag as 1,
    // and z stays 0.
    EXPECT_EQ(node.getPropVector(u"entityrotation2", CVector3()), CVector3(0.5f, 1, 0));
    // The voxel position is stored as one integer property for each axis, with the axis as a
    // suffix, so ".y" of (7, 8, 9) is 8.
    EXPECT_EQ(node.getPropInt(u"entityvoxelpos.y", 0), 8);
    EXPECT_TRUE(node.getPropBool(u"__special_createentity", false));

    EntityInstance* made = server->readEntity(node, nullptr);
    ASSERT_NE(made, nullptr);
    const NetRotation back = made->ei_getRotation();
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.angles, CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(back.number, 0.5f);
    EXPECT_EQ(made->ei_getPosition(), CVector3(300, 0, 0)) << "place mode 1 keeps the saved position";
}

// The direction in a placed record picks an orientation of the class's voxel mesh module. The
// Chest has a single one, so direction 0 is found and direction 3 is not; in the second case the
// entity is still made, but it is not built in.
TEST_F(ServerSaveTest, APlacedVoxelMeshRecordIsBuiltInByItsModuleAtItsVoxel)
{
    VoxelMeshModul* mesh = nullptr;
    // The callback sets up the class during registration and hands the module out through the
    // captured pointer, which the checks below use to ask about the entities made.
    registerClass(u"Chest", u"", nullptr, nullptr, [&](GameEntity* cls) {
        mesh = new VoxelMeshModul(cls);
        auto* standing = new VoxelMeshBoxOrientation();
        // The box runs from (0, 0, 0) to (2, 1, 1) with the upper end excluded, so it fills two
        // voxels along x. Placed at (7, 8, 9) it covers (7, 8, 9) and (8, 8, 9).
        standing->addBox(new VoxelMeshBox(CIntBox(0, 0, 0, 2, 1, 1)));
        mesh->addOrientation(standing);
        cls->setVoxelMeshModul(mesh);
    });
    testsupport::LogCapture log;
    for (const int direction : {0, 3}) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        const std::string text = xmlOf([&](CXNode& node) {
            Server::writePlacedEntity(node, u"Chest", CVector3(300, 20, 7), NetRotation(), CIVector3(7, 8, 9),
                                      direction, 1);
        });
        EntityInstance* made = server->readEntity(parse(text), nullptr);
        ASSERT_NE(made, nullptr);
        if (direction == 0) {
            EXPECT_TRUE(mesh->isEntityInstanced(made));
            EXPECT_EQ(mesh->getEntityPosition(made), CIVector3(7, 8, 9));
            // Asks for the second voxel of the box, which shows that the whole box was entered and
            // not just the voxel named in the record.
            EXPECT_EQ(server->ostrel_searchInVoxelStructure(CIVector3(8, 8, 9)), made);
            // The position now comes from the voxel and not from the saved (300, 20, 7): with a
            // voxel edge of 0.25, 7 gives 1.75, 8 gives 2.0 and 9 gives 2.25.
            EXPECT_EQ(made->ei_getPosition(), CVector3(1.75f, 2.0f, 2.25f));
        } else {
            EXPECT_FALSE(mesh->isEntityInstanced(made)) << "no orientation 3";
            EXPECT_TRUE(log.contains("has no voxel placement 3"));
        }
    }
}

TEST_F(ServerSaveTest, APlacedRecordOfPlaceModeZeroLandsOnTheGroundUnderItsPosition)
{
    // Solid below height 5; the record was saved 15 above it.
    net->freeBox = [](const CBox& box) { return box.m_min.y >= 5; };
    // The same record is read with both modes: 0 searches the ground below the saved position, 1
    // takes the position as it is. The distance across must not change in either.
    for (const int placeMode : {0, 1}) {
        SCOPED_TRACE("place mode " + std::to_string(placeMode));
        const std::string text = xmlOf([&](CXNode& node) {
            Server::writePlacedEntity(node, u"Crate", CVector3(300, 20, 7), NetRotation(), CIVector3(), -1,
                                      placeMode);
        });
        EntityInstance* made = server->readEntity(parse(text), nullptr);
        ASSERT_NE(made, nullptr);
        const CVector3 at = made->ei_getPosition();
        EXPECT_EQ(at.x, 300);
        EXPECT_EQ(at.z, 7);
        // The box is relative to the entity's position, so adding its lower edge gives the height
        // of the entity's bottom. The tolerance of 0.3 allows for the step in which the ground is
        // found.
        if (placeMode == 0)
            EXPECT_NEAR(at.y + made->ei_getBox().m_min.y, 5, 0.3f) << "the bottom of its box stands on the ground";
        else
            EXPECT_EQ(at.y, 20);
    }
}

// A class whose rules forbid the safe zone is refused inside it, while one whose rules allow it,
// or one without rules, comes back anywhere. The table walks along the edge of the zone on both
// sides.
TEST_F(ServerSaveTest, PlacedRecordsNearThePlayerStartComeBackOnlyWhenTheirRulesAllowIt)
{
    startAt(CVector3(10, 20, 30));
    GameEntity* plain = registerClass(u"Plain"); // no game rules
    GameEntity* wolves = registerClass(u"Wolf");
    auto* wolfRules = new FirstPersonGameRules(wolves);
    wolfRules->setAllowInSafeZone(false);
    wolves->setGameRules(wolfRules);
    GameEntity* sheep = registerClass(u"Sheep");
    auto* sheepRules = new FirstPersonGameRules(sheep);
    sheepRules->setAllowInSafeZone(true);
    sheep->setGameRules(sheepRules);
    (void)plain;

    struct Case {
        const char16_t* name;
        CVector3 offset;
        bool created;
    };
    // The zone ends at distance 128, with 128 itself outside: a wolf 128 straight above the start
    // is made, one at 127.9 is not. At (10, -140, 0) the full distance is about 140, but across it
    // is 10, so it is refused. Likewise (90, -400, 90) is about 127.3 across and refused, and
    // (100, -140, 90) is about 134.5 across and made.
    const Case cases[] = {
        {u"Wolf", CVector3(100, 0, 0), false},  {u"Wolf", CVector3(0, 100, 0), false},
        {u"Wolf", CVector3(0, 0, -127.9f), false}, {u"Wolf", CVector3(130, 0, 0), true},
        {u"Wolf", CVector3(0, 128, 0), true},
        // The stored start lies high above the ground the player falls to:
        // below it only the distance across counts.
        {u"Wolf", CVector3(10, -140, 0), false}, {u"Wolf", CVector3(90, -400, 90), false},
        {u"Wolf", CVector3(100, -140, 90), true}, {u"Sheep", CVector3(100, 0, 0), true},
        {u"Sheep", CVector3(0, 0, 0), true},    {u"Plain", CVector3(100, 0, 0), true},
    };
    for (const Case& c : cases) {
        // The start is repeated here and must equal the one given to startAt, or the offsets no
        // longer measure the distance to the zone's centre.
        const CVector3 at = CVector3(10, 20, 30) + c.offset;
        const std::string text = xmlOf([&](CXNode& node) {
            Server::writePlacedEntity(node, CQelString(c.name, false), at, NetRotation(), CIVector3(), -1, 1);
        });
        // Entities of earlier cases stay in the world, so the count is compared with its value
        // just before the read. It also shows that a refused record leaves no half-made entity
        // behind.
        const int before = server->getWorldCount();
        EntityInstance* made = server->readEntity(parse(text), nullptr);
        const std::string what = toUtf8(CQelString(c.name, false)) + " at offset " + std::to_string(c.offset.x) +
                                 "," + std::to_string(c.offset.y) + "," + std::to_string(c.offset.z);
        EXPECT_EQ(made != nullptr, c.created) << what;
        EXPECT_EQ(server->getWorldCount(), before + (c.created ? 1 : 0)) << what;
        if (made) {
            EXPECT_EQ(made->ei_getPosition(), at) << what;
        }
    }
}

TEST_F(ServerSaveTest, LoadingTheEntitiesNodeReplacesSavedEntitiesAndKeepsUnsavedOnes)
{
    EntityInstance* player = addPlayer();
    EntityInstance* crate = spawn(u"Crate", CVector3(4, 0, 0));
    spawn(u"Crate", CVector3(6, 0, 0));
    GameEntity* ghosts = registerClass(u"Ghost");
    ghosts->setSerialize(false);
    Entity* ghost = spawn(u"Ghost", CVector3(5, 0, 0));
    // Loading replaces the saved entities, so the old crate pointer may not be used afterwards.
    // The entity code survives the save and is the way to find the new instance.
    const SCode crateCode = crate->getEntityCode();
    const std::string text = xmlOf([&](CXNode& node) { server->saveEntities(node); });

    testsupport::LogCapture log;
    server->loadEntities(parse(text));
    server->loadEntities(parse(text)); // twice: nothing doubles
    EXPECT_EQ(log.countContaining("Double Entity!"), 0);
    ASSERT_EQ(worldOf(u"Crate").size(), 2u);
    Entity* again = server->getEntityCodeManager()->findEntity(crateCode);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ei_getPosition(), CVector3(4, 0, 0));
    EXPECT_EQ(again->getEntityState(), esWorld);
    // Comparing the pointers shows that the ghost is the very same object: the load neither
    // removed it nor made another.
    EXPECT_EQ(worldOf(u"Ghost"), std::vector<Entity*>{ghost});
    EXPECT_EQ(server->getPlayer(0), player) << "player 0 is read in place";
    EXPECT_EQ(player->getEntityState(), esWorld);
}

TEST_F(ServerSaveTest, BadEntityRecordsAreSkippedWithTheirLines)
{
    addPlayer();
    EntityInstance* crate = spawn(u"Crate", CVector3(4, 0, 0));
    // The crate stays in the world during the whole test, so its unedited record carries a code
    // that is already taken.
    const std::string record = xmlOf([&](CXNode& node) { server->writeEntity(node, crate); });
    // A class the server knows by name that the entity factory never made.
    qel_refptr<GameEntity> unregistered(new GameEntity(server.get(), u"Stray"));
    unregistered->compile();
    ASSERT_NE(server->getEntityClassByName(u"Stray"), nullptr);

    // Starts from a fresh copy of the good record on each call and changes that alone, so a case
    // differs from a readable record just by its own edit.
    auto edited = [&](auto change) {
        qel_refptr<CXMLDocument> copy(new CXMLDocument());
        EXPECT_EQ(copy->loadFromText(record), 0);
        change(*copy->getRoot());
        return copy->saveToText();
    };
    const uint8_t tail[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        std::string text;
        const char* line; // null: skipped without a line of its own
    };
    // The check after the loop reads entry 3, the one with "Nobody", again, so new cases belong
    // behind it. An unknown class is logged once for each name, which is why "Nobody", "Stray" and
    // the empty name occur one time each.
    const Case cases[] = {
        {record, "Double Entity!----------"},
        {edited([](CXNode& n) { n.removeProperty(u"code"); }), "NullCode!---------"},
        {edited([](CXNode& n) { n.setPropCode(u"code", SCode()); }), "NullCode!---------"},
        {edited([](CXNode& n) { n.setPropString(u"entityclass", u"Nobody"); }),
         "no entity class registered as \"Nobody\""},
        {edited([](CXNode& n) { n.setPropString(u"entityclass", u"Stray"); }),
         "no entity class registered as \"Stray\""},
        {edited([](CXNode& n) { n.removeProperty(u"entityclass"); }), "no entity class registered as \"\""},
        {edited([](CXNode& n) { n.setPropCode(u"__netgroup__", SCode()); }), nullptr},
        {edited([&](CXNode& n) { n.setPropCode(u"__netgroup__", SCode(5, 1, 1, tail)); }), nullptr},
        // Values that do not convert: refused, and what the XML layer threw
        // is freed (the leak checker sees it otherwise).
        {edited([](CXNode& n) { n.setPropString(u"code", u"short"); }), "a damaged record was skipped"},
        {edited([](CXNode& n) { n.setPropString(u"__special_createentity", u"maybe"); }),
         "a damaged record was skipped"},
        {edited([&](CXNode& n) {
             // The recorded code belongs to the living crate and would be refused as a double. A
             // free code lets the read get as far as the state that does not convert.
             n.setPropCode(u"code", SCode(7, 1, 1, tail));
             n.setPropString(u"entitystate", u"x");
         }),
         "the record of Crate is damaged"},
    };
    for (const Case& c : cases) {
        const int before = server->getWorldCount();
        // A new capture for each case keeps a line logged by an earlier record from satisfying
        // this one.
        testsupport::LogCapture log;
        EXPECT_EQ(server->readEntity(parse(c.text), nullptr), nullptr) << c.text;
        EXPECT_EQ(server->getWorldCount(), before) << c.text;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.text;
        }
    }
    // Parked records are tried again at every restore of their area: an
    // unknown class is told once, its records refused all the same.
    testsupport::LogCapture again;
    EXPECT_EQ(server->readEntity(parse(cases[3].text), nullptr), nullptr);
    EXPECT_EQ(again.countContaining("no entity class registered"), 0);
}

// The record keeps the code of the map group, and the load looks for a group with that code among
// those of the net. Found, the new door is tied to it; not found, the record is skipped.
TEST_F(ServerSaveTest, AnEntityOfAMapGroupIsTiedToTheSameGroupWhenLoaded)
{
    registerClass(u"Door", u"func_door");
    auto group = std::make_unique<entitytest::RecordingNetGroup>();
    group->className = u"func_door";
    group->position = CVector3(8, 1, 2);
    const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    group->code = SCode(77, 1, 2, tail);
    // The net's list holds a bare pointer; the test owns the group and has to keep it until the
    // last read is done.
    net->netGroups.push_back(group.get());
    Entity* door = server->createEntityFromNetGroup(group.get());
    ASSERT_NE(door, nullptr);
    const std::string text = xmlOf([&](CXNode& node) { server->writeEntity(node, door); });
    EXPECT_EQ(parse(text).getPropCode(u"__netgroup__", SCode()), group->code);

    // Takes the door out of the world first, because a record whose code is still in use is
    // refused as a double.
    door->setEntityState(esNone);
    EntityInstance* back = server->readEntity(parse(text), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getNetGroup(), group.get());
    EXPECT_EQ(back->ei_getPosition(), CVector3(8, 1, 2));

    net->netGroups.clear(); // the map no longer has the group: skipped
    back->setEntityState(esNone);
    EXPECT_EQ(server->readEntity(parse(text), nullptr), nullptr);
}

TEST_F(ServerSaveTest, ThePlayerNodeSetsTheClockAndReadsPlayerZeroInPlace)
{
    EntityInstance* player = addPlayer();
    net->dayTime = 40000;
    net->currentDay = 5;
    server->setGameType(1);
    const std::string saved = xmlOf([&](CXNode& node) { server->savePlayer(node); });
    // Everything the save holds is now set to something else, so a load that left a value alone
    // would be noticed.
    net->dayTime = 100;
    net->currentDay = 0;
    server->setGameType(0);
    player->ei_setPosition(CVector3(50, 50, 50));

    testsupport::LogCapture log;
    server->loadPlayer(parse(saved));
    EXPECT_EQ(log.countContaining("Double Entity!"), 0) << "its own code is no double";
    EXPECT_DOUBLE_EQ(net->dayTime, 40000);
    EXPECT_EQ(net->currentDay, 5);
    EXPECT_EQ(server->getGameType(), 1);
    EXPECT_EQ(server->getPlayer(0), player);
    EXPECT_EQ(player->getEntityState(), esWorld);
    EXPECT_EQ(player->ei_getPosition(), CVector3(1, 2, 3));
    // One load tells the player's client its new position exactly once.
    EXPECT_EQ(players.back()->positionUpdates, 1);

    // Without the world data the clock stays; without "DayTime" it is noon.
    CXNode& bare = parse(saved);
    // The entity record sits on the node itself, so it can still be read without this child. The
    // expected time and game type are those left by the load before.
    bare.deleteNode(u"Qel_World_Data");
    server->loadPlayer(bare);
    EXPECT_DOUBLE_EQ(net->dayTime, 40000);
    EXPECT_EQ(server->getGameType(), 1);
    CXNode& noTime = parse(saved);
    noTime.getNodeByName(u"Qel_World_Data")->removeProperty(u"DayTime");
    server->loadPlayer(noTime);
    // Noon is 12 * 3600 = 43200 seconds. The missing time does not stop the rest of the world data
    // from being read, and the day is still 5.
    EXPECT_DOUBLE_EQ(net->dayTime, 12 * 3600);
    EXPECT_EQ(net->currentDay, 5);

    // A record whose code does not convert leaves the player in the world.
    CXNode& damaged = parse(saved);
    damaged.setPropString(u"code", u"short");
    server->loadPlayer(damaged);
    EXPECT_EQ(player->getEntityState(), esWorld);
}

TEST_F(ServerSaveTest, APlayerRecordOfAnItemStateLeavesPlayerZeroInTheWorld)
{
    // A damaged or edited save may give the player a state of an item (or
    // none): both readers of its record keep it in play.
    EntityInstance* player = addPlayer();
    const std::string entities = xmlOf([&](CXNode& node) { server->saveEntities(node); });
    const std::string saved = xmlOf([&](CXNode& node) { server->savePlayer(node); });
    // The states run over everything that would take an entity out of the world. Both readers are
    // tried with each, since loadEntities finds the player in a child node and loadPlayer on the
    // node it is given.
    for (int state : {esNone, esInventory, esUseAble, esEquiped, esUsed}) {
        SCOPED_TRACE(state);
        testsupport::LogCapture log;
        CXNode& list = parse(entities);
        list.getNodeByName(u"Player")->setPropInt(u"entitystate", state);
        server->loadEntities(list);
        EXPECT_EQ(server->getPlayer(0), player);
        EXPECT_EQ(player->getEntityState(), esWorld);
        // The capture is new for each state, so a count of exactly 1 shows that the correction is
        // reported once and not repeated from the previous round.
        EXPECT_EQ(log.countContaining("loadEntities: the player's record left it out of the world"), 1);

        CXNode& own = parse(saved);
        own.setPropInt(u"entitystate", state);
        server->loadPlayer(own);
        EXPECT_EQ(server->getPlayer(0), player);
        EXPECT_EQ(player->getEntityState(), esWorld);
        EXPECT_EQ(log.countContaining("loadPlayer: the player's record left it out of the world"), 1);
    }
}

TEST_F(ServerSaveTest, WithoutPlayersThePlayerOperationsDoNothingAndLog)
{
    spawn(u"Crate", CVector3(4, 0, 0));
    // A save with a player has to come from a second world, as this one has none. The lambda
    // returns just the text, and the other world is gone before the checks begin.
    const std::string withPlayer = [&] {
        gametest::ServerWorld other;
        other.registerClass(u"Player");
        other.spawnPlayer(u"Player", other.netPlayer(), CVector3(0, 0, 0));
        return xmlOf([&](CXNode& node) { other.server->savePlayer(node); });
    }();
    // The other server went; this one is the global server again.
    testsupport::LogCapture log;
    net->dayTime = 500;
    server->loadPlayer(parse(withPlayer));
    // The clock is left alone too: without a player 0 nothing of the node is applied, not even its
    // world data.
    EXPECT_DOUBLE_EQ(net->dayTime, 500);
    EXPECT_TRUE(log.contains("loadPlayer: there is no player 0"));
    const std::string saved = xmlOf([&](CXNode& node) { server->savePlayer(node); });
    EXPECT_TRUE(log.contains("savePlayer: there is no player 0"));
    // The missing player leaves the node empty, without the world data. The entities node below
    // behaves differently: it lacks "Player" but still gets its list.
    EXPECT_EQ(parse(saved).getChildCount(), 0);
    const std::string entities = xmlOf([&](CXNode& node) { server->saveEntities(node); });
    EXPECT_TRUE(log.contains("saveEntities: there is no player 0"));
    EXPECT_EQ(parse(entities).getNodeByName(u"Player"), nullptr);
    EXPECT_NE(parse(entities).getNodeByName(u"Entities"), nullptr);
}

// A queued state may outlive its entity, because other records can remove it before afterLoad
// runs. The queue has to drain in both cases without touching the entity that went.
TEST_F(ServerSaveTest, MovementStatesNeverReachAnEntityThatWentBeforeAfterLoad)
{
    Entity* staying = spawn(u"Crate", CVector3(1, 0, 0));
    Entity* going = spawn(u"Crate", CVector3(2, 0, 0));
    NetPositionData data;
    data.position = CVector3(9, 9, 9);
    server->queueMovementRestore(staying, data);
    server->queueMovementRestore(going, data);
    going->setEntityState(esNone); // nothing else holds it: it is gone
    server->afterLoad();
    EXPECT_EQ(server->getMovementRestoreCount(), 0);

    // States queued while a record is read are the reader's own.
    const std::string text = xmlOf([&](CXNode& node) { server->writeEntity(node, staying); });
    server->queueMovementRestore(staying, data);
    // Frees the code so that the record can be read. The state queued just before belongs to the
    // entity now removed and must not be left in the queue after the read.
    staying->setEntityState(esNone);
    ASSERT_NE(server->readEntity(parse(text), nullptr), nullptr);
    EXPECT_EQ(server->getMovementRestoreCount(), 0);
}

} // namespace

namespace {

// One game of the player with a bag, the classes it has made known, and the
// player file as the game writes and reads it (a binary document's bytes).
struct BagGame {
    gametest::ServerWorld world;
    ComplexInventoryModul* bag = nullptr;
    EntityInstance* player = nullptr;

    // The given names decide which mods are present in this game. Leaving one out makes stored
    // items of that class unknown on load. The player's class comes last and creates the bag in
    // its callback.
    explicit BagGame(std::initializer_list<const char16_t*> classes)
    {
        for (const char16_t* name : classes)
            world.registerClass(name);
        world.registerClass(u"Player", u"", nullptr, nullptr, [&](GameEntity* cls) {
            bag = new ComplexInventoryModul(cls);
            cls->setInventory(bag);
        });
        world.server->insertPlayer(world.netPlayer(), false);
        player = world.server->getPlayer(0);
    }
    // The server goes first, while the other parts of the world are still there for it to reach.
    ~BagGame() { world.server.reset(); }
    int count(const char16_t* name)
    {
        EntityClass* cls = world.server->getEntityClassByName(CQelString(name, false));
        // A class not registered in this game counts as 0. The last argument includes items out
        // for use: five gems in the bag and one in use give 6.
        return cls ? int(bag->getItemCount(player, cls, true)) : 0;
    }
    CInventoryData* data() { return bag->getInventoryData(player); }
    std::string save()
    {
        qel_refptr<CXQelDocument> document(new CXQelDocument());
        world.server->savePlayer(*document->getRoot());
        qel_refptr<CMemoryStream> bytes(new CMemoryStream());
        EXPECT_EQ(document->saveToStream(bytes.get()), 0);
        // Copies the bytes with their length, since the stream ends with this call and a binary
        // file may contain zero bytes.
        return std::string(reinterpret_cast<const char*>(bytes->getData()), size_t(bytes->getLength()));
    }
    void load(const std::string& file)
    {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream(const_cast<char*>(file.data()), int(file.size()), false));
        qel_refptr<CXQelDocument> document(new CXQelDocument());
        // A failed ASSERT leaves just this function, so the calling test goes on with the player
        // unloaded and fails at its own checks.
        ASSERT_EQ(document->loadFromStream(bytes.get()), 0);
        world.server->loadPlayer(*document->getRoot());
    }
};

// The stored inventory entries (nodes holding an "entity" of the class) of
// a player file, each as XML text without the archive's object codes.
// The XML text with each element's attributes in name order: a document
// kind may keep a node's values in another order than it was given them.
std::string sortedAttributes(const std::string& text)
{
    // Matches an opening or empty element: its name, its attributes with one space before each,
    // and its end. Closing tags and the XML declaration do not match, because a letter or
    // underscore must follow the bracket, and pass through unchanged.
    const std::regex element("<([A-Za-z_][A-Za-z0-9_]*)((?: [A-Za-z_][A-Za-z0-9_]*=\"[^\"]*\")*)( ?/?>)");
    const std::regex attribute(" [A-Za-z_][A-Za-z0-9_]*=\"[^\"]*\"");
    std::string out;
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it) {
        out.append(at, (*it)[0].first);
        std::vector<std::string> values;
        // The iterator below keeps positions inside this string, so it needs a named copy that
        // lives through the loop and cannot work on a temporary.
        const std::string all = (*it)[2];
        for (std::sregex_iterator a(all.begin(), all.end(), attribute); a != end; ++a)
            values.push_back(a->str());
        // Sorts whole pairs of name and value, leading space included: b="2" a="1" becomes a="1"
        // b="2". Texts that differ just in attribute order come out equal.
        std::sort(values.begin(), values.end());
        out += "<" + (*it)[1].str();
        for (const std::string& v : values)
            out += v;
        out += (*it)[3].str();
        at = (*it)[0].second;
    }
    // Text after the last element's match, such as the closing tags, still has to be copied;
    // without any match this is the whole input.
    out.append(at, text.cend());
    return out;
}

// Visits the nodes depth first in file order, so the results of two files can be compared directly
// as lists. Object codes are cut out because they number objects within one file and may differ
// between two saves of equal content; the attributes are then sorted for the same reason.
std::vector<std::string> storedEntries(const std::string& file, const char16_t* name)
{
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(const_cast<char*>(file.data()), int(file.size()), false));
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    EXPECT_EQ(document->loadFromStream(bytes.get()), 0);
    std::vector<std::string> found;
    // A lambda cannot call itself by name through auto, so the walk is a std::function that
    // captures itself by reference.
    const std::function<void(CXNode&)> walk = [&](CXNode& node) {
        CXNode* entity = node.getNodeByName(u"entity");
        if (entity && entity->getPropString(u"entityclass", CQelString()) == CQelString(name, false)) {
            qel_refptr<CXMLDocument> text(new CXMLDocument());
            node.copyContentTo(*text->getRoot());
            found.push_back(sortedAttributes(
                std::regex_replace(text->saveToText(), std::regex(" qelreserved_objectcode=\"[^\"]*\""), "")));
        }
        for (int i = 0; i < node.getChildCount(); ++i)
            walk(*node.getChild(i));
    };
    walk(*document->getRoot());
    return found;
}

} // namespace

// A world opened once without the mod that made some of the player's items:
// their entries (in the bag's lists and out for use) are kept aside as they
// were stored, nothing counts them, the save without the mod writes them
// back unchanged, and the next game with the mod has them again.
TEST(ServerSaveKeptAside, InventoryEntriesOfAClassThatIsNotThereAreKeptAsStoredAndComeBackWithIt)
{
    // The save passes through three games: one with both classes, one without Gem and one with
    // both again. The first two end inside their own blocks, so nothing but the bytes of the file
    // carries over to the next.
    std::string withMod;
    {
        BagGame game({u"Stone", u"Gem"});
        ASSERT_NE(game.player, nullptr);
        game.bag->addItems(game.player, game.world.server->getEntityClassByName(u"Gem"), 5);
        game.bag->addItems(game.player, game.world.server->getEntityClassByName(u"Stone"), 7);
        // An item out for use lies in a list of its own and not among the bag's lists, so it has
        // to be put there directly to cover that path as well.
        qel_refptr<CInventoryDataItem> use(new CInventoryDataItem(game.world.spawn(u"Gem", CVector3(0, 0, 0)), 1));
        game.data()->getUseItems()->addItemList(use.get());
        ASSERT_EQ(game.count(u"Gem"), 6) << "five in the bag, one out for use";
        withMod = game.save();
    }
    const std::vector<std::string> stored = storedEntries(withMod, u"Gem");
    ASSERT_EQ(stored.size(), 6u) << "an entry for each of the bag's gems (not group-able) and the one out for use";

    std::string without;
    {
        BagGame game({u"Stone"});
        testsupport::LogCapture log;
        game.load(withMod);
        EXPECT_EQ(game.count(u"Stone"), 7) << "the other items stay";
        EXPECT_EQ(game.data()->getListCount(), 1) << "nothing shows the kept entries";
        EXPECT_EQ(game.data()->getUseItems()->getItemListCount(), 0);
        // Each entry is kept and reported on its own, not summed by class: five from the bag and
        // one from use give six pairs of ("Gem", 1).
        const std::vector<std::pair<CQelString, int>> kept(6, {CQelString(u"Gem"), 1});
        EXPECT_EQ(game.data()->getKeptAside(), kept);
        EXPECT_EQ(game.world.server->playerKeptAside(), game.data()->getKeptAside());
        EXPECT_EQ(log.countContaining("an entry of class \"Gem\", which is not there, is kept aside as it was stored"),
                  6);
        EXPECT_EQ(log.countContaining("dropped"), 0) << ::testing::PrintToString(log.lines);
        // Changes the bag before saving, so the kept entries are written next to live content that
        // is no longer what was loaded. The 7 stones become 8, which the last game checks.
        game.bag->addItems(game.player, game.world.server->getEntityClassByName(u"Stone"), 1);
        without = game.save();
    }
    // Compares the complete text of all six entries and their order, so a lost property or a
    // reshuffled list would fail even if the count were right.
    EXPECT_EQ(storedEntries(without, u"Gem"), stored) << "written back as they were stored";

    BagGame game({u"Stone", u"Gem"});
    testsupport::LogCapture log;
    game.load(without);
    EXPECT_EQ(game.count(u"Gem"), 6);
    EXPECT_EQ(game.count(u"Stone"), 8);
    // Stops the test if the list is empty, because the next check takes its first item. The gem
    // must return to the use list and not merely add to the bag's count.
    ASSERT_EQ(game.data()->getUseItems()->getItemListCount(), 1);
    EXPECT_EQ(game.data()->getUseItems()->getItemList(0)->getEntity()->getEntityClass()->getEntityName(),
              CQelString(u"Gem"));
    // Once the class is there again the entries turn back into items and leave the kept list;
    // staying in both would write them twice at the next save.
    EXPECT_TRUE(game.data()->getKeptAside().empty());
    EXPECT_EQ(log.countContaining("kept aside"), 0);
    EXPECT_EQ(log.countContaining("Link nicht gefunden"), 0);
}
