// The player commands on the server (items, abilities, damage, the printed
// position, the clock, moving the player) and the voxel memory files of the
// marked box: objects saved once by class and place, loading into the box
// with locked blocks kept, refused names, and a file written by an
// independent script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/ListInventory.h"
#include "support/PlayerAbilities.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "support/VoxelMemoryWorld.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/LocalVoxelMemory.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// The messages sent to this player, oldest first, as UTF-8 so they compare with plain literals.
std::vector<std::string> textsOf(const entitytest::RecordingNetPlayer* player)
{
    std::vector<std::string> texts;
    for (const auto& m : player->messages)
        texts.push_back(toUtf8(m.text));
    return texts;
}

struct ServerCommandsTest : ::testing::Test, gametest::ServerWorld {
    ServerCommandsTest()
    {
        // The modules need the class as their owner, so they are made inside the callback, and the
        // pointers are kept for the tests to look into.
        registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* cls) {
            inventory = new gametest::ListInventory(cls);
            cls->setInventory(inventory);
            abilities = std::make_unique<gametest::PlayerAbilities>(cls);
        });
        registerClass(u"Bare");
        // The weapon set reads the server's pistol and ammunition members;
        // a class under the pistol's old name is not one of them.
        auto item = [](GameEntity* cls) { cls->setItemModul(new ItemModul(cls)); };
        server->setAmmoClass(registerClass(u"Ammo9mm", u"", nullptr, nullptr, item));
        // The pistol is set on the server by pointer, under a name that differs from the decoy
        // registered next only in its case. A lookup by name would pick the wrong one.
        server->setPistolClass(registerClass(u"PISTOLE", u"", nullptr, nullptr, item));
        registerClass(u"Pistole", u"", nullptr, nullptr, item);
        player = netPlayer();
        entity = spawnPlayer(u"Player", player, CVector3(1.5f, 2.25f, -3.0f));
        // A counted reference beside the raw pointer, so the entity stays valid in the test even
        // if the server lets it go, as it might after the suicide command.
        held = entity;
        // Commands find their entity through this link; a net player without it gets no reaction
        // at all.
        server->registerNetPlayer(player, entity);
    }
    void command(int code, const CQelString& text = CQelString(), const CVector3& vector = CVector3(0, 0, 0),
                 int value = 0)
    {
        server->executePlayerCommand(player, code, text, vector, value);
    }
    // Looking up an entity that carries nothing creates an empty entry, so the result is 0 and not
    // an error.
    size_t carried() { return inventory->stored[entity].size(); }

    gametest::ListInventory* inventory = nullptr;
    std::unique_ptr<gametest::PlayerAbilities> abilities;
    entitytest::RecordingNetPlayer* player = nullptr;
    EntityInstance* entity = nullptr;
    qel_refptr<EntityInstance> held;
};

TEST_F(ServerCommandsTest, ItemsAndAbilitiesAreAddedAndUnknownNamesAreToldToThePlayer)
{
    // A negative count must add nothing; it may neither wrap round to a huge number nor take items
    // away.
    command(Server::cmdAddItem, u"Ammo9mm", CVector3(0, 0, 0), -5);
    EXPECT_EQ(carried(), 0u);
    command(Server::cmdAddItem, u"Ammo9mm", CVector3(0, 0, 0), 3);
    EXPECT_EQ(carried(), 3u);
    command(Server::cmdAddItem, u"Nothing", CVector3(0, 0, 0), 3);
    // The weapon set gives what of it is registered.
    command(Server::cmdAllWeapons);
    // The 3 from before plus 501 from the set: one pistol, at index 3 right after the earlier
    // items, and 500 more.
    EXPECT_EQ(carried(), 504u);
    EXPECT_EQ(dynamic_cast<EntityInstance*>(inventory->stored[entity][3].get())->getEntityClass(), server->getPistolClass());

    command(Server::cmdAddAbility, u"gameabilities_strength", CVector3(0, 0, 0), 5);
    // The value is added to what the ability already has, not put in its place: 5 gives 15.
    EXPECT_EQ(abilities->set->getAbilityAsInt(entity, u"gameabilities_strength"), 15);
    command(Server::cmdAddAbility, u"gameabilities_flying", CVector3(0, 0, 0), 5);
    const std::vector<std::string> texts = textsOf(player);
    // front() is the unknown class and back() the unknown ability, so two messages are needed.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "EntityClass not found: Nothing");
    EXPECT_EQ(texts.back(), "Ability not found: gameabilities_flying");

    command(Server::cmdSuicide);
    EXPECT_LE(abilities->rules->getHealth(entity), 0.0f);
}

TEST_F(ServerCommandsTest, CommandsNeedAPlayerEntityAndDoNothingWithoutItsModules)
{
    entitytest::RecordingNetPlayer* stranger = netPlayer();
    // The class name is unknown as well, but without an entity the command ends before the lookup,
    // so not even the message for it is sent.
    server->executePlayerCommand(stranger, Server::cmdAddItem, u"Nothing", CVector3(0, 0, 0), 1);
    EXPECT_TRUE(stranger->messages.empty());

    entitytest::RecordingNetPlayer* bare = netPlayer();
    EntityInstance* plain = spawnPlayer(u"Bare", bare, CVector3(0, 0, 0));
    server->registerNetPlayer(bare, plain);
    // This entity has neither an inventory nor abilities, so the item and ability commands find
    // nothing to work on. The bare numbers at the end must pass just as quietly.
    for (int code : std::initializer_list<int>{Server::cmdAddItem, Server::cmdAllWeapons, Server::cmdAddAbility, Server::cmdSuicide,
                     Server::cmdToSurface, Server::cmdToTargetMarker, 6, 0, 99})
        server->executePlayerCommand(bare, code, u"Ammo9mm", CVector3(0, 0, 0), 1);
    EXPECT_TRUE(bare->messages.empty());
    EXPECT_EQ(plain->ei_getPosition(), CVector3(0, 0, 0));
}

TEST_F(ServerCommandsTest, ThePositionGoesToThePlayerAsNumbersAndToTheLogAsPathCodeAndTheClockMovesToTheHour)
{
    testsupport::LogCapture log;
    command(Server::cmdPrintPosition);
    // The message is shortened for reading, so 2.25 becomes 2.2; the log line keeps six decimals
    // because it is meant to be pasted as code.
    EXPECT_EQ(textsOf(player), std::vector<std::string>{"Your position: 1.5, 2.2, -3"});
    EXPECT_TRUE(log.contains("nurbsgenerator.addPosition(setVector(1.500000f, 2.250000f, -3.000000f), 0.0);"));

    // The clock counts seconds: 36000 is ten o'clock. The hour comes in the vector's x, and 8 *
    // 3600 = 28800, so the clock may also move back.
    net->dayTime = 36000.0;
    command(Server::cmdNewDay, CQelString(), CVector3(8, 0, 0));
    EXPECT_DOUBLE_EQ(net->dayTime, 28800.0);
}

TEST_F(ServerCommandsTest, TeleportAndSurfaceDropThePlayerFromTheirPlace)
{
    command(Server::cmdTeleport, CQelString(), CVector3(20, 40, 30));
    // Only x and z are compared. The height is left out because the player is dropped from there.
    EXPECT_EQ(entity->ei_getPosition().x, 20.0f);
    EXPECT_EQ(entity->ei_getPosition().z, 30.0f);
    ASSERT_FALSE(net->voxelAreas.empty());

    // Without a voxel world the surface is unknown: the player stays.
    const CVector3 before = entity->ei_getPosition();
    command(Server::cmdToSurface);
    EXPECT_EQ(entity->ei_getPosition(), before);
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> world(new COstrelController(nullptr, nullptr, nullptr, cell));
    // The net gets a plain pointer while the test owns the world. It is set back to null below,
    // before the world can go.
    net->voxels = world.get();
    // Teleporting has already loaded areas, so the surface command has to add to this number.
    const size_t loads = net->voxelAreas.size();
    command(Server::cmdToSurface);
    net->voxels = nullptr;
    EXPECT_EQ(entity->ei_getPosition().x, 20.0f);
    ASSERT_GT(net->voxelAreas.size(), loads);
    // The area around 4 below the world's top is loaded for the drop.
    EXPECT_NEAR(net->voxelAreas.back().box.m_min.y + 1.5f, world->getWorldBox().m_max.y - 4.0f, 0.01f);
}

// ---- voxel memory files

struct VoxelMemoryCommandsTest : gametest::VoxelMemoryWorld {};

TEST_F(VoxelMemoryCommandsTest, ASavedBoxHoldsItsObjectsOnceAndNoneOfTheirVoxels)
{
    // A floor of 8 by 8 voxels, one high; the 64 counted at the end are these.
    fill(CIntBox(2, 0, 2, 10, 1, 10), 3);
    place(chest, CIVector3(4, 1, 5), 2);
    ASSERT_EQ(countType(box, VoxelMeshModul::placeholderType), 2);
    ASSERT_TRUE(gameServer()->saveVoxelMemory(u"town\\house", box));

    qel_refptr<CLocalVoxelMemory> saved(new CLocalVoxelMemory());
    ASSERT_TRUE(saved->readFromFile(fromUtf8(fileOf("town/house").string())));
    EXPECT_EQ(saved->getSize(), CIVector3(8, 6, 8));
    ASSERT_EQ(saved->getMeshCount(), 1);
    EXPECT_EQ(toUtf8(saved->getMesh(0)->getEntityClassName()), "Chest");
    // The file keeps the place in the world. Counted from the box's corner at 2, 0, 2 it would be
    // 2, 1, 3.
    EXPECT_EQ(saved->getMesh(0)->getPosition(), CIVector3(4, 1, 5));
    EXPECT_EQ(saved->getMesh(0)->getOrientation(), 2);
    qel_refptr<Array3DYContainer<TOstrelData>> back(new Array3DYContainer<TOstrelData>());
    // Origin and size make the container cover the box in world coordinates, so the loop can read
    // with the same x, y and z as the world.
    back->m_origin = box.m_min;
    back->m_array.setSize(box.size());
    // The memory has to be placed over the box first, since loadBox() is asked for world
    // coordinates.
    saved->setPosition(box);
    saved->loadBox(box, *back);
    int stone = 0, placeholder = 0;
    for (int z = 2; z < 10; ++z)
        for (int x = 2; x < 10; ++x)
            for (int y = 0; y < 6; ++y) {
                stone += back->getData(CIVector3(x, y, z)).getType() == 3;
                placeholder += back->getData(CIVector3(x, y, z)).getType() == VoxelMeshModul::placeholderType;
            }
    EXPECT_EQ(stone, 64);
    // The chest filled two voxels in the world but is stored as an object, so the file has no
    // trace of them among its voxels.
    EXPECT_EQ(placeholder, 0);
}

TEST_F(VoxelMemoryCommandsTest, LoadingClearsStandingEntitiesKeepsLockedBlocksAndCreatesTheObjects)
{
    fill(CIntBox(2, 0, 2, 10, 1, 10), 3);
    EntityInstance* saved = place(chest, CIVector3(7, 1, 7), 1);
    ASSERT_TRUE(gameServer()->saveVoxelMemory(u"house", box));
    // Takes the original chest out of the world, so that a chest found there after loading can
    // only come from the file.
    saved->setEntityState(esNone);
    fill(box, 0);
    // Held by a counted reference, because loading ends this entity and its state is read
    // afterwards.
    qel_refptr<EntityInstance> standing(place(stray, CIVector3(8, 3, 8)));
    ASSERT_EQ(standing->getEntityState(), esWorld);
    // The block of x 2..5, z 2..5 is locked.
    net->locked = [](const CIntBox& b) { return b.m_min.x == 2 && b.m_min.z == 2; };

    ASSERT_TRUE(gameServer()->loadVoxelMemory(u"house", box));
    EXPECT_NE(standing->getEntityState(), esWorld);
    // The floor was cleared before loading. The locked block keeps that 0, while the voxel at 6,
    // 0, 6 outside it gets the stone back.
    EXPECT_EQ(cell(2, 0, 2).getType(), 0u);
    EXPECT_EQ(cell(6, 0, 6).getType(), 3u);
    // The object comes back at its saved place and turn, with its voxels.
    EntityInstance* made = nullptr;
    // Looks for an instance of the chest's class that is in the world. The state check passes over
    // the original, which left it above but may still be listed.
    for (int i = 0; i < gameServer()->getEntityCount(); ++i)
        if (Entity* e = gameServer()->getEntity(i);
            e->getGameEntity() == meshOwner(chest) && e->getEntityState() == esWorld)
            made = static_cast<EntityInstance*>(e);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(chest->getEntityPosition(made), CIVector3(7, 1, 7));
    EXPECT_EQ(chest->getEntityOrientation(made), 1);
    EXPECT_EQ(countType(box, VoxelMeshModul::placeholderType), 2);
}

TEST_F(VoxelMemoryCommandsTest, NamesStayInTheFolderAndBadFilesChangeNothing)
{
    std::filesystem::create_directories(fileOf(""));
    const std::filesystem::path outside = std::filesystem::path(temp.path()) / "outside";
    std::filesystem::create_directories(outside);
    // A link inside the folder that leads out of it: names through it contain no dots, so the
    // check has to follow the real path.
    std::filesystem::create_symlink(outside, fileOf("link"));
    std::ofstream(fileOf("junk"), std::ios::binary) << "not a voxel memory";
    fill(CIntBox(2, 0, 2, 10, 1, 10), 3);
    // Saved from 12 by 2 by 12 voxels, wider than the box it is loaded into below, so it is a
    // valid file that is refused for its size.
    ASSERT_TRUE(gameServer()->saveVoxelMemory(u"big", CIntBox(0, 0, 0, 12, 2, 12)));
    ASSERT_TRUE(gameServer()->saveVoxelMemory(u"good", box));
    // A file with good content behind the link. If link/good is refused, it is because of where it
    // lies and not because it cannot be read.
    std::filesystem::copy_file(fileOf("good"), outside / "good");
    testsupport::LogCapture log;
    // Counted after the setup, so the comparison at the end shows that no refused name or file
    // wrote a single voxel.
    const size_t writes = net->voxelWrites.size();
    for (const char16_t* name : {u"../escape", u"/tmp/abs", u"link/good", u"link/inside", u"", u"missing", u"junk", u"big"})
        EXPECT_FALSE(gameServer()->loadVoxelMemory(name, box)) << toUtf8(CQelString(name, false));
    for (const char16_t* name : {u"../escape", u"link/inside"})
        EXPECT_FALSE(gameServer()->saveVoxelMemory(name, box));
    EXPECT_FALSE(std::filesystem::exists(outside / "inside"));
    // The place that ../escape would lead to, one level above the memory folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.file("share")) / "orbendal" / "escape"));
    // A box too large is not copied.
    EXPECT_FALSE(gameServer()->saveVoxelMemory(u"huge", CIntBox(0, 0, 0, 1 << 12, 1 << 12, 2)));
    EXPECT_EQ(net->voxelWrites.size(), writes);
    EXPECT_EQ(countType(CIntBox(2, 0, 2, 10, 1, 10), 3), 64);
}

TEST_F(VoxelMemoryCommandsTest, TheMarkedBoxCommandsReportAFileThatCannotBeLoaded)
{
    entitytest::RecordingNetPlayer* np = markBox(CIVector3(1, 0, 1), CIVector3(10, 6, 10));
    fill(CIntBox(2, 0, 2, 10, 1, 10), 3);

    gameServer()->executePlayerCommand(np, Server::cmdSaveVoxels, u"marked", CVector3(0, 0, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(fileOf("marked")));
    // Clears the floor, so the stone found after the load command can only come from the file.
    fill(CIntBox(2, 0, 2, 10, 1, 10), 0);
    gameServer()->executePlayerCommand(np, Server::cmdLoadVoxels, u"marked", CVector3(0, 0, 0), 0);
    EXPECT_EQ(cell(9, 0, 9).getType(), 3u);
    gameServer()->executePlayerCommand(np, Server::cmdLoadVoxels, u"../marked", CVector3(0, 0, 0), 0);
    gameServer()->executePlayerCommand(np, Server::cmdSaveVoxels, u"../marked", CVector3(0, 0, 0), 0);
    // The whole list is compared: the two commands that worked sent nothing, and the refused ones
    // name the file as the player typed it.
    EXPECT_EQ(textsOf(np),
              (std::vector<std::string>{"Could not load file: ../marked", "Could not save file: ../marked"}));
}

TEST_F(VoxelMemoryCommandsTest, AFileWrittenByAnIndependentScriptLoadsIntoTheBox)
{
    std::filesystem::create_directories(fileOf(""));
    // Needs Python at this path and the source tree for the script. The format is thus checked
    // against a second writer and not only against the server's own.
    const testsupport::ProgramRun run = testsupport::runProcess(
        {"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/structure_file.py",
         fileOf("tower").string(), "tower"},
        testsupport::RunOptions());
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    ASSERT_TRUE(gameServer()->loadVoxelMemory(u"tower", CIntBox(4, 0, 4, 8, 10, 6)));
    for (int y = 0; y < 10; ++y) {
        // Two columns of different height and type, 5 voxels of type 3 and 8 of type 4, with empty
        // cells above them. A mix-up of the axes or of the order of the runs would show here.
        EXPECT_EQ(cell(4, y, 4).getType(), y < 5 ? 3u : 0u) << y;
        EXPECT_EQ(cell(5, y, 4).getType(), y < 8 ? 4u : 0u) << y;
    }
    // The two extra values of a voxel have to come through the file as well as its type.
    EXPECT_EQ(cell(5, 0, 4).getData2(), 2u);
    EXPECT_EQ(cell(5, 0, 4).getData3(), 7u);
}

} // namespace
