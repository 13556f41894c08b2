// The game server's player commands and the voxel memory files that copy a
// marked box of the voxel world (with the placed objects in it) to a file
// and back.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/Log.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "io/FileSystem.h"
#include "marker/LandscapeMarker.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "server/EntityFactory.h"
#include "server/MarkedBox.h"
#include "server/Server.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/LocalVoxelMemory.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

// The commands move a player this far below the top of the world before it
// drops.
constexpr float kBelowWorldTop = 4.0f;

// The translated message, the command's text appended, to the player.
void tellPlayer(Entity* player, const char16_t* message, const CQelString& text)
{
    // Only the message goes through the translation; the text is appended afterwards as it stands,
    // so class, file and ability names reach the player unchanged.
    player->sendMessageString(0, 0, CLanguageSystem::getInstance()->translate(CQelString(message, false)) + text);
}

// The voxel memory commands walk the marked box in blocks of at most 4
// voxels in x, 16 in y and 4 in z.
const CIVector3 kMemoryBlock(4, 16, 4);

// Gives null for a null entity, for one whose class is not a game entity and for a class without a
// voxel mesh, so callers need just one check.
VoxelMeshModul* voxelMeshOf(Entity* entity)
{
    GameEntity* cls = entity ? asGameEntity(entity->getGameEntity()) : nullptr;
    return cls ? cls->getVoxelMeshModul() : nullptr;
}

bool isObjectVoxel(COstrelController* controller, const TOstrelData& cell)
{
    // The block type sits in the low 16 bits of the first data word: 0x00030012 gives type 0x12,
    // that is 18. The upper bits play no part here, and type 0 never counts as an object.
    const uint32_t type = cell.getData1() & 0xFFFFu;
    if (!controller || type == 0)
        return false;
    const COstrelInfo* info = controller->getBlockInfo(int32_t(type));
    return info && info->objectVoxel;
}

// Whether the path stays inside the folder once every link is followed (the
// part of the path that does not exist yet is taken as written).
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    std::error_code error;
    // Both paths are resolved the same way before they are compared, so ".." parts and links count
    // by where they really lead. If either cannot be resolved, the answer is no.
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    // Compares whole path components, not characters: "/data/voxelmemory2/a" is outside
    // "/data/voxelmemory", although the text begins the same.
    auto r = root.begin(), t = target.begin();
    for (; r != root.end(); ++r, ++t)
        if (t == target.end() || *r != *t)
            return false;
    // Something must be left after the folder's own components, so the folder itself does not
    // count as a path inside it.
    return t != target.end();
}

} // namespace

// ---- the commands

void Server::executePlayerCommand(NetPlayer* player, int command, const CQelString& text, const CVector3& vector,
                                  int value)
{
    // A net player without an entity is ignored. The pointers fetched next may each be null, and
    // every command below checks those it uses, so a command whose module is absent does nothing.
    EntityInstance* p = getPlayerByNet(player);
    if (!p)
        return;
    GameEntity* g = asGameEntity(p->getGameEntity());
    auto* rules = g ? dynamic_cast<FirstPersonGameRules*>(g->getGameRules()) : nullptr;
    InventoryModul* inventory = g ? g->getInventory() : nullptr;
    COstrelController* voxels = getNetSystem() ? getNetSystem()->getVoxelController() : nullptr;
    // The codes that end by dropping the player from below the world's top.
    auto dropFrom = [&](CVector3 position) {
        // Only the height is replaced; x and z stay. With a world top at 64 the player is put at
        // 60. The voxel controller is used unchecked here, so callers must test it first.
        position.y = voxels->getWorldBox().m_max.y - kBelowWorldTop;
        p->ei_setPosition(position);
        findStartPoint(p, true, 1.2f, 1.2f, true, position, true);
    };
    switch (command) {
    case cmdTeleport:
        p->ei_setPosition(vector);
        findStartPoint(p, true, 1.2f, 1.2f, true, vector, true);
        break;
    case cmdAddItem: {
        EntityClass* cls = getEntityClassByName(text);
        // The player is told only of an unknown class; a missing inventory passes silently. The
        // count is held between 0 and kMaxGivenItems, so a value of -3 becomes 0.
        if (!cls)
            tellPlayer(p, u"EntityClass not found: ", text);
        else if (inventory)
            inventory->addItems(p, cls, std::clamp(value, 0, kMaxGivenItems), false);
        break;
    }
    case cmdToSurface:
        if (voxels)
            dropFrom(p->ei_getPosition());
        break;
    case cmdAllWeapons: {
        // The pistol class and its rounds, then the swords, the stick, the
        // knives and the torch of the hand tool rows.
        const std::pair<EntityClass*, int> weapons[] = {
            {getPistolClass(), 1},
            {getAmmoClass(), 500},
            {getBuiltInClass(builtInSword), 1},
            {getBuiltInClass(builtInStick), 1},
            {getBuiltInClass(builtInSwordOld), 1},
            {getBuiltInClass(builtInKnife), 1},
            {getBuiltInClass(builtInKnife2), 1},
            {getBuiltInClass(builtInLongSword), 1},
            {getBuiltInClass(builtInTorch), 1},
        };
        // The table holds whatever the lookups gave, and a class that came back null is skipped
        // without stopping the rest.
        if (inventory)
            for (const auto& [cls, count] : weapons)
                if (cls)
                    inventory->addItems(p, cls, count, false);
        break;
    }
    case cmdAddAbility:
        // No rules or no ability set ends the command without a message; "not found" is sent only
        // when a set exists and lacks the name. The value is passed on unclamped.
        if (GameAbilities* abilities = rules ? rules->getAbilities() : nullptr) {
            if (abilities->hasAbility(p, text))
                abilities->addIntToAbility(p, text, value);
            else
                tellPlayer(p, u"Ability not found: ", text);
        }
        break;
    case cmdSuicide:
        // The death goes through the damage path of the rules, with an amount of 100000, so a
        // player class without first-person rules is left untouched.
        if (rules)
            rules->hurt(p, nullptr, 100000.0f, 0);
        break;
    case cmdPrintPosition:
        if (EntityInstance* first = getPlayer(0)) {
            // The player reads the three numbers; the log keeps the line
            // of camera-path code (a path is made by pasting such lines).
            const CVector3 at = first->ei_getPosition();
            const CQelString line = CQelString(u"nurbsgenerator.addPosition(setVector(") + at.x + CQelString(u"f, ") +
                                    at.y + CQelString(u"f, ") + at.z + CQelString(u"f), 0.0);");
            tellPlayer(p, u"Your position: ",
                       fromFloatReadable(at.x, 1) + CQelString(u", ") + fromFloatReadable(at.y, 1) +
                           CQelString(u", ") + fromFloatReadable(at.z, 1));
            qelLogLine(line);
        }
        break;
    case cmdNewDay:
        // The x component carries hours, which become seconds: 6.5 gives 6.5 * 60 * 60 = 23400.
        // The product is formed in double.
        advanceDayTimeTo(double(vector.x) * 60.0 * 60.0);
        break;
    case cmdLoadVoxels: {
        CIntBox box;
        // Without a marked box the load is never tried and the player hears nothing. A failed load
        // gives one message whatever the reason; for some refusals the log holds the detail.
        if (getVoxelOriginTargetBox(box) && !loadVoxelMemory(text, box))
            tellPlayer(p, u"Could not load file: ", text);
        break;
    }
    case cmdSaveVoxels: {
        CIntBox box;
        if (getVoxelOriginTargetBox(box) && !saveVoxelMemory(text, box))
            tellPlayer(p, u"Could not save file: ", text);
        break;
    }
    case cmdBuildPattern:
        // The result can be dropped because buildPattern itself tells the player of an unknown
        // class.
        buildPattern(text, p);
        break;
    case cmdToTargetMarker: {
        auto* marker = g ? dynamic_cast<LandscapeMarker*>(g->getEntityModulByName(CQelString(u"playertargetmarker")))
                         : nullptr;
        // An inactive marker leaves the player in place. From an active one only x and z matter,
        // since dropFrom sets its own height.
        if (marker && voxels && marker->isActive(p))
            dropFrom(marker->getPosition(p));
        break;
    }
    default:
        break;
    }
}

bool Server::buildPattern(const CQelString& className, Entity* player)
{
    // The name is checked before the marked box, so a mistyped class is reported even when no box
    // is marked.
    if (!m_entityFactory->findEntityClass(className)) {
        if (player)
            tellPlayer(player, u"EntityClass not found: ", className);
        return false;
    }
    CIntBox box;
    if (!getVoxelOriginTargetBox(box))
        return false;
    // A voxel is a quarter of a world unit wide, so the box's lowest corner at voxel (10, 4, -8)
    // becomes (2.5, 1.0, -2.0).
    const CVector3 at(float(box.m_min.x) * 0.25f, float(box.m_min.y) * 0.25f, float(box.m_min.z) * 0.25f);
    Entity* made = m_entityFactory->createEntity(className, at, NetRotation());
    if (!made)
        return false;
    // The entity gets the state esNone as soon as it has been created, the same state the load
    // code gives to objects it discards.
    made->setEntityState(esNone);
    return true;
}

// ---- voxel memory files

CQelString Server::getVoxelMemoryFolder()
{
    return sysGetGameFolders().data + CQelString(u"/voxelmemory");
}

// Turns a name given by a player into a file path. The output is emptied first and filled only
// after every check has passed, so a refused name never leaves a usable path behind.
bool Server::voxelMemoryPath(const CQelString& name, CQelString& path)
{
    const CQelString folder = getVoxelMemoryFolder();
    path = CQelString();
    CQelString candidate;
    // With an empty data folder the result would be "/voxelmemory" at the root of the file system,
    // so that case is refused before a path is used.
    if (sysGetGameFolders().data.isEmpty() || !CLocalVoxelMemory::structurePath(folder, name, candidate))
        return false;
    if (!staysInside(std::filesystem::path(toUtf8(folder)), std::filesystem::path(toUtf8(candidate))))
        return false;
    path = candidate;
    return true;
}

namespace {

// The marked box is copied only when it is not empty and not too large.
bool copyableBox(const CIntBox& box, const char* operation)
{
    const CIVector3 size = box.size();
    // The volume is multiplied in 64 bits, because large sides overflow 32: 2000 * 1000 * 2000 is
    // 4000000000, above the int limit of 2147483647. The positive-size tests come first, so two
    // negative sides cannot pass as a positive volume.
    const bool fits = size.x > 0 && size.y > 0 && size.z > 0 && size.y <= CLocalVoxelMemory::kMaxHeight &&
                      int64_t(size.x) * size.y * size.z <= Server::kMaxVoxelMemoryVolume;
    if (!fits)
        qelLogLine(std::string(operation) + ": the box is empty or too large; nothing done");
    return fits;
}

} // namespace

// Copies the box in two parts: plain voxels block by block, and placed objects as class name,
// position and orientation. Nothing is written to disk until both are gathered in memory.
bool Server::saveVoxelMemory(const CQelString& fileName, const CIntBox& box)
{
    CQelString path;
    if (!voxelMemoryPath(fileName, path)) {
        qelLogLine(u"saveVoxelMemory: refused file name: " + fileName);
        return false;
    }
    NetSystem* net = getNetSystem();
    if (!net || !copyableBox(box, "saveVoxelMemory"))
        return false;
    COstrelController* controller = net->getVoxelController();
    qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
    if (!memory->setSize(box.size()))
        return false;
    memory->setPosition(box);
    // One object usually covers many voxels and may reach into several blocks; the set keeps it to
    // a single entry in the file.
    std::set<Entity*> objects;
    forEachBlock(box, kMemoryBlock, [&](const CIntBox& block) {
        qel_refptr<Voxels> cells = blockArray(block);
        net->getVoxelArray(block, CIVector3(0, 0, 0), *cells);
        // The upper bounds are exclusive: a block from 0 to 4 in x covers the voxels 0 to 3.
        for (int z = block.m_min.z; z < block.m_max.z; ++z)
            for (int x = block.m_min.x; x < block.m_max.x; ++x)
                for (int y = block.m_min.y; y < block.m_max.y; ++y) {
                    const CIVector3 voxel(x, y, z);
                    if (!isObjectVoxel(controller, cells->getData(voxel)))
                        continue;
                    // An object's voxels are blanked in the array that goes to the file, whether
                    // or not the object is found, since loading writes them again from the
                    // object's mesh. This has to happen before storeBox takes the cells.
                    cells->setData(voxel, TOstrelData());
                    if (Entity* object = ostrel_searchInVoxelStructure(voxel))
                        objects.insert(object);
                }
        memory->storeBox(block, *cells);
    });
    // The set is ordered by pointer, so the order of objects in the file can differ from one run
    // to the next. An object with just one voxel in the box is stored as a whole.
    for (Entity* object : objects) {
        VoxelMeshModul* mesh = voxelMeshOf(object);
        if (!mesh)
            continue;
        memory->addMesh(object->getGameEntity()->getEntityName(), mesh->getEntityPosition(object),
                        mesh->getEntityOrientation(object));
    }
    // create_directories also returns false when the folder already exists, so only false together
    // with an error counts as failure.
    if (std::error_code error; !std::filesystem::create_directories(
            std::filesystem::path(toUtf8(path)).parent_path(), error) && error) {
        qelLogLine(u"saveVoxelMemory: could not make the folder of " + path);
        return false;
    }
    return memory->writeToFile(path);
}

// Everything that can refuse the load is tested before the first change to the world: the name,
// the box, the file and its size.
bool Server::loadVoxelMemory(const CQelString& fileName, const CIntBox& box)
{
    CQelString path;
    if (!voxelMemoryPath(fileName, path)) {
        qelLogLine(u"loadVoxelMemory: refused file name: " + fileName);
        return false;
    }
    NetSystem* net = getNetSystem();
    if (!net || !copyableBox(box, "loadVoxelMemory"))
        return false;
    qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
    if (!memory->readFromFile(path))
        return false;
    const CIVector3 stored = memory->getSize(), room = box.size();
    // The stored box may be smaller than the marked one but not larger on any axis: a file of 8 by
    // 8 by 8 is refused for a box of 8 by 4 by 8.
    if (stored.x > room.x || stored.y > room.y || stored.z > room.z) {
        qelLogLine(u"loadVoxelMemory: the file's box does not fit into the marked box: " + fileName);
        return false;
    }
    memory->setPosition(box);
    // The objects standing in a block are discarded before its voxels are replaced. A locked block
    // keeps its voxels, and the walk goes on with the next.
    forEachBlock(box, kMemoryBlock, [&](const CIntBox& block) {
        for (int z = block.m_min.z; z < block.m_max.z; ++z)
            for (int x = block.m_min.x; x < block.m_max.x; ++x)
                for (int y = block.m_min.y; y < block.m_max.y; ++y)
                    if (Entity* standing = ostrel_searchInVoxelStructure(CIVector3(x, y, z)))
                        standing->setEntityState(esNone);
        qel_refptr<Voxels> cells = blockArray(block);
        memory->loadBox(block, *cells);
        if (!net->isLocked(block))
            net->setVoxelArray(block.m_min, CIVector3(0, 0, 0), *cells, 5);
    });
    // Objects come only after all blocks: the test for a free place must see the loaded voxels,
    // and a later block would overwrite the voxels an object had written.
    for (int i = 0; i < memory->getMeshCount(); ++i) {
        CLocalVoxelMesh* object = memory->getMesh(i);
        const CQelString name = object->getEntityClassName();
        // An object whose class is no longer known is left out, and the rest of the file still
        // loads.
        if (!m_entityFactory->findEntityClass(name))
            continue;
        const CIVector3 voxel = object->getPosition();
        const int orientation = object->getOrientation();
        // The default rotation is provisional; the stored orientation is applied by
        // setEntityPlacement, which needs the entity to exist.
        Entity* made = m_entityFactory->createEntity(
            name, CVector3(float(voxel.x) * 0.25f, float(voxel.y) * 0.25f, float(voxel.z) * 0.25f), NetRotation());
        if (!made)
            continue;
        VoxelMeshModul* mesh = voxelMeshOf(made);
        if (!mesh) {
            made->setEntityState(esNone);
            continue;
        }
        mesh->setEntityPlacement(made, voxel, orientation);
        // An object writes its voxels only where its place is free; otherwise the new entity is
        // discarded, so none stays behind without voxels.
        if (mesh->isPlaceFree(made, voxel, orientation, nullptr))
            mesh->writeVoxels(made);
        else
            made->setEntityState(esNone);
    }
    // Objects left out on the way do not count as failure, so true means the file was read and
    // applied, not that each object was placed.
    return true;
}

} // namespace QelGame
