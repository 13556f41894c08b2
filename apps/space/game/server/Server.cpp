/*
 * Runs the server side of a game: the constructor makes the helper systems and the built-in
 * content, think moves everything on by one tick, and the destructor takes it all apart in a fixed
 * order. Classes are built in sequence because later builders read earlier classes; each is
 * compiled and precached, then filed by name in the entity factory. The material id caches belong
 * to one world and have to be loaded before ids are asked for. The rest looks up entities,
 * players, classes and materials in the server's registries, where a failed look-up usually gives
 * null or -1.
 */
#include "server/Server.h"
#include "pattern/PatternClasses.h"
#include "pattern/PatternCollection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ModHooks.h"
#include "core/Log.h"
#include "entity/DeclarationFile.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventDeliver.h"
#include "item/ItemModul.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "io/XmlDocument.h"
#include "item/ItemsController.h"
#include "key/AutomatedTestInterface.h"
#include "mapclass/ServerEntityCreator.h"
#include "math/Numeric.h"
#include "movement/NoneMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/AutomaticMonsterSpawn.h"
#include "server/EntityFactory.h"
#include "server/Environment.h"
#include "server/MaterialIDCache.h"
#include "server/NetInterfaces.h"
#include "server/ResurrectionServer.h"
#include "software/BinBitmap.h"
#include "gamedir/GameInstance.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/InhibitorModul.h"
#include "voxeltool/VoxelTempMemory.h"
#include "objects/PhysicObject.h"
#include "io/FileStream.h"
#include "voxel/world/WorldInfo.h"

namespace QelGame {

namespace {
float distanceBetween(const CVector3& a, const CVector3& b)
{
    return (a - b).length();
}

// Stops at the first entity it is told of.
class FirstEntity : public EntityEnumerator {
public:
    bool onEntity(Entity* entity) override
    {
        found = entity;
        return false;
    }
    // Stays null when the enumeration reports nothing.
    Entity* found = nullptr;
};

void logNoVoxelWorld(const char* operation)
{
    qelLogLine(std::string(operation) + ": the game has no voxel world; nothing done");
}
} // namespace

// Null when there is no server core or when the global one is of another class, so callers have to
// test the result.
Server* getGlobalServer()
{
    return dynamic_cast<Server*>(ServerCore::getInstance());
}

Server::Server(NetSystem* entitySystem, NetServerSystem* serverSystem, Content content)
    : ServerCore(entitySystem), m_content(content), m_serverSystem(serverSystem)
{
    // The server core made the managers, the sense manager with the two
    // trigger classes ("HumanEvent", "AudioEvent") and became the global
    // server before this constructor runs.
    holdReferences();
    // A game may have no voxel controller. If there is one, it gets plain pointers to this server
    // and to its box record, which the destructor has to take back.
    if (COstrelController* controller = entitySystem ? entitySystem->getVoxelController() : nullptr) {
        controller->setUpdateServer(this);
        controller->setBurnListener(&m_voxelBoxes);
    }
    // These systems have to exist before the content step: registering a class goes through the
    // entity factory, and the last content call may add to the spawn system.
    m_entityFactory = std::make_unique<EntityFactory>(this);
    m_itemsController = new COstrelItemsController();
    m_voxelTempMemory = new Voxel_TempMemory(this);
    m_resurrectionServer = new ResurrectionServer(this);
    m_spawnSystem = new CAutomaticMonsterSpawnSystem(this);
    m_editorDeclarations = CQelString(u"//Editordeklaration\n\n");
    m_startGamePage = CLanguageSystem::getInstance()->translate(u"manual/startgame.html");
    // The content step.
    registerManualPages();
    loadPhysicsMaterials();
    registerMaterialProperties();
    createEffectClasses();
    loadItemIcons();
    createEntityClasses();
    createAmbientEffectCallers();
    // Comes after createEntityClasses because it reads the small spider's monster class.
    createMonsterSpawnSystem();
}

Server::~Server()
{
    beginDestroying();
    // The next game reads its own sub-model files.
    CPattern_Instanced::clearSubModelCache();
    // Entities ending below must not reach a resurrection server.
    m_resurrectionServer = nullptr;
    // The mods are told twice: here, while entities and classes still exist, and again at the very
    // end, when the server has let go of them.
    for (const auto& mod : m_modServers)
        mod->beforeDestroy(nullptr);
    // Nothing is sensed on the way out: the queue is dropped undelivered.
    if (EventDeliver* senses = getSenseDeliver())
        senses->clear();
    // The players' network objects are the session's, which lets them go
    // after the server; a player entity that outlives the server (a mod
    // holds it) must not reach its one then. Let go of them once the
    // entities have left.
    std::vector<qel_refptr<EntityInstance>> players;
    for (int i = 0; i < getPlayerCount(); ++i)
        if (auto* player = dynamic_cast<EntityInstance*>(getPlayerEntity(i)))
            players.emplace_back(player);
    {
        // The entities are gathered with counted references first. Setting the state takes them
        // out of the world list, which would shift the indices of a loop running over that list.
        std::vector<qel_refptr<Entity>> leaving;
        leaving.reserve(static_cast<size_t>(getWorldCount()));
        for (int i = 0; i < getWorldCount(); ++i)
            leaving.emplace_back(getWorldEntity(i));
        for (const auto& entity : leaving)
            entity->setEntityState(esNone);
        // Listed without being in the world state (a broken bookkeeping):
        // unlisted all the same, so no reference outlives the server.
        for (int count = getWorldCount(); count > 0; count = getWorldCount()) {
            // Takes the last entity of the list in each round. A round that leaves the count
            // unchanged ends the loop, so an entry that does not go away cannot keep the
            // destructor running forever.
            qel_refptr<Entity> held = takeWorldEntity(getWorldEntity(count - 1));
            if (getWorldCount() == count)
                break;
        }
    }
    for (const auto& player : players)
        player->setPlayer(nullptr);
    // Lets go of the players while the classes released further down still exist.
    players.clear();
    m_effectEntity = nullptr;
    // The factory goes before the classes that were filed in it.
    m_entityFactory.reset();
    m_entityCreator.reset();
    m_userEntityClasses.clear();
    m_builtInClasses.clear();
    for (auto& slot : m_builtInSlots)
        slot = nullptr;
    for (auto& monster : m_monsterClasses)
        monster = nullptr;
    m_defaultFrogClass = nullptr;
    m_basicFishClass = nullptr;
    m_ammoClass = nullptr;
    m_clipClass = nullptr;
    m_pistolClass = nullptr;
    m_arrowClass = nullptr;
    m_boltClass = nullptr;
    releaseClassReferences();
    NetSystem* system = getNetSystem();
    if (COstrelController* controller = system ? system->getVoxelController() : nullptr) {
        // Cleared only while it still points at this server. If another server has entered itself
        // in the meantime, its entry has to stay.
        if (controller->getUpdateServer() == this)
            controller->setUpdateServer(nullptr);
        if (controller->getBurnListener() == &m_voxelBoxes)
            controller->setBurnListener(nullptr);
    }
    leaveInstance();
    for (const auto& mod : m_modServers)
        mod->afterDestroy(nullptr);
}

// ---- the content step: builders that build nothing yet (the effect
// classes are built in mapclass/EffectClasses.cpp)

namespace {

// The game's physics materials in the order they are made: id and the
// fourth coefficient (all have friction 0.5, 0.5 and restitution 0.2).
struct PhysicsMaterialRow {
    int id;
    float fourth;
};
// A row's id is also the index at which loadPhysicsMaterials stores the material, so the id of a
// new row has to lie inside m_physicsMaterialsByID.
constexpr PhysicsMaterialRow kPhysicsMaterials[] = {
    {QEL_MAT_STONE, 2.0f},          {QEL_MAT_DIRT, 0.5f},       {QEL_MAT_GRASS, 0.5f},
    {QEL_MAT_GLASS, 1.0f},          {QEL_MAT_IRON, 1.8f},       {QEL_MAT_SNOW, 0.25f},
    {QEL_MAT_ICE, 1.2f},            {QEL_MAT_SAND, 0.5f},       {QEL_MAT_MONSTER, 0.6f},
    {QEL_MAT_WOOD, 1.0f},           {QEL_MAT_WOODNATURAL, 1.0f}, {QEL_MAT_WATERLOWERHALF, 0.2f},
    {QEL_MAT_WATERUPPERHALF, 0.2f}, {QEL_MAT_WATERUNDER, 0.2f}, {QEL_MAT_LAVA, 0.8f},
    {QEL_MAT_LEAF, 0.5f},           {QEL_MAT_LEAFFOREST, 0.5f}, {QEL_MAT_FLOWER, 0.5f},
    {QEL_MAT_ELECTRONIC, 0.5f},     {QEL_MAT_CONCRETE, 2.0f},
};

// The surface kinds a name may end in ("!stone"), in the order they are
// tried, with the material each stands for. Except for "water" (the
// under-water surface) each is the collision modules' material name in
// lower case without its "QEL_MAT_".
struct PhysicsKind {
    // Written without the exclamation mark, which hasMaterialTypeSuffix puts in front.
    const char16_t* name;
    int id;
};
// The kind has to reach to the end of the name, so "!woodnatural" does not match the "wood" row,
// nor "!leafforest" the "leaf" row, although the shorter kinds are tried first.
constexpr PhysicsKind kPhysicsKinds[] = {
    {u"stone", QEL_MAT_STONE},       {u"concrete", QEL_MAT_CONCRETE}, {u"grass", QEL_MAT_GRASS},
    {u"glass", QEL_MAT_GLASS},       {u"iron", QEL_MAT_IRON},         {u"snow", QEL_MAT_SNOW},
    {u"ice", QEL_MAT_ICE},           {u"sand", QEL_MAT_SAND},         {u"monster", QEL_MAT_MONSTER},
    {u"wood", QEL_MAT_WOOD},         {u"woodnatural", QEL_MAT_WOODNATURAL}, {u"water", QEL_MAT_WATERUNDER},
    {u"leaf", QEL_MAT_LEAF},         {u"leafforest", QEL_MAT_LEAFFOREST}, {u"lava", QEL_MAT_LAVA},
    {u"electronic", QEL_MAT_ELECTRONIC},
};

} // namespace

// True when the name ends in the mark and the kind. For "wall!stone" and "stone" the mark is at
// index 4, and 4 + 5 + 1 gives the length 10; for "wall!stones" the length is 11 and the test
// fails.
bool hasMaterialTypeSuffix(const CQelString& name, const CQelString& kind)
{
    const int p = name.indexOf(CQelString(u"!") + kind);
    return p >= 0 && p + kind.length() + 1 == name.length();
}

// Makes the fixed materials first, then maps the names from the content file onto them. The id
// table has to be filled before the file is read, because getPhysicsMaterialByType finds its
// result there.
void Server::loadPhysicsMaterials()
{
    for (const PhysicsMaterialRow& row : kPhysicsMaterials)
        m_physicsMaterialsByID[row.id] = new CQelPHMaterial(0.5f, 0.5f, 0.2f, row.fourth, row.id);
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    if (loadContentDocument(u"logic/materialstoids.xml", *document) != XDOC_OK)
        return; // assigned by their suffix alone
    CXNode* materials = document->getRoot() ? document->getRoot()->getNodeByName(u"materials") : nullptr;
    if (!materials)
        return;
    const int count = materials->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* child = materials->getChild(i);
        if (!child || child->getName() != CQelString(u"generalmat"))
            continue;
        const CQelString kind = child->getPropString(u"generalmaterial", CQelString());
        const CQelString name = child->getPropString(u"material", CQelString());
        // The kind in the file has to carry its mark, as in "!stone". One that matches no row
        // gives null, and the entry is passed over.
        CQelPHMaterial* material = getPhysicsMaterialByType(kind);
        if (!material || name.isEmpty())
            continue;
        // The first entry of a name stays.
        m_physicsMaterials.emplace(name, material);
        // A material named "brick" is thus found as "brickWorld" too.
        m_physicsMaterials.emplace(name + CQelString(u"World"), material);
    }
}
// The server core files the public properties.
void Server::registerMaterialProperties() {}

// The class list's four sections in their fixed order: the groups, the
// frog, the player, the map logic classes, the ammunition, the voxel tools
// and the clip; the items and food (content/items/BuiltInItems.cpp); the
// hand tools, weapons, creator, monsters and pistol (BuiltInHandTools.cpp);
// the start point, the game description's classes and the mods' hook.
// Builders read what earlier rows made: the player fixes the primary slot
// group before the first item, "Ammo9mm" comes before the clip, the pistol
// and the hand tools, "Item_Arrow" and "Item_Bolt" before the hand tools.
void Server::createEntityClasses()
{
    m_editorDeclarations = CQelString(u"//Editordeklaration\n\n");
    // A group that names itself as its parent becomes a root. Any other parent has to be made
    // before its children: Monster reads DamageAble, and Player reads Monster.
    auto group = [this](ClassGroup slot, const char16_t* name, ClassGroup parent) {
        m_classGroups[slot] = new GameClassDescription(CQelString(name, false), parent == slot ? nullptr
                                                                                             : getClassGroup(parent));
    };
    // Any other content kind gets the class groups alone: the frog and the player are skipped, and
    // the method returns before the door.
    const bool classes = m_content == Content::classes;
    group(groupFrosch, u"Frosch", groupFrosch);
    group(groupItems, u"Items", groupItems);
    group(groupGarbage, u"Garbage", groupGarbage);
    group(groupInfo, u"Info", groupInfo);
    if (classes)
        createDefaultFrog();
    group(groupDamageAble, u"DamageAble", groupDamageAble);
    group(groupMonster, u"Monster", groupDamageAble);
    group(groupPlayer, u"Player", groupMonster);
    // Built now, registered after the three solid classes below.
    EntityClass* player = classes ? finishBuiltInClass(builtInPlayer, createPlayerClass()) : nullptr;
    group(groupSolidEntity, u"SolidEntity", groupSolidEntity);
    if (!classes)
        return;
    // A builder may give null: finishBuiltInClass passes it on and registerBuiltInClass ignores
    // it, so just that one class is absent and the start goes on.
    EntityClass* door = finishBuiltInClass(builtInDoor, createDoorClass());
    EntityClass* button = finishBuiltInClass(builtInButton, createButtonClass());
    EntityClass* rotator = finishBuiltInClass(builtInRotator, createRotatorClass());
    registerBuiltInClass(door, CQelString(u"Door"), CQelString(u"Door"));
    registerBuiltInClass(button, CQelString(u"Button"), CQelString(u"Button"));
    registerBuiltInClass(rotator, CQelString(u"Rotator"), CQelString(u"Rotator"));
    // Found by name only: no declaration, no look-up by class name.
    registerBuiltInClass(player, CQelString(u"Player"), CQelString());
    createMapClasses();

    createItemClasses();

    createHandToolClasses();
    // The shipped building patterns, which the game description would
    // otherwise name as well.
    createPatternClasses();

    EntityClass* start = finishBuiltInClass(builtInStartPoint, createStartPointClass());
    registerBuiltInClass(start, CQelString(u"IPSTART"), CQelString(u"IPSTART"));
    // The cast gives null when there is no game instance or one of another type; the game
    // description's classes are then left out.
    if (auto* game = dynamic_cast<GameInstance*>(EntityGeneralStore::getInstance()->getGameInstance()))
        game->registerEntityClasses(this);
    // The mods' class hook: mod servers attached later get it when they
    // are added (giveMissedContentHooks).
    for (size_t i = 0; i < m_modServers.size(); ++i)
        giveMissedContentHooks(m_modServers[i].get());
    // The listing of every class registered so far, written anew at each
    // start (for a developer; nothing in the game reads it). A failure is
    // logged and the start goes on.
    writeEditorDeclarationFile();
}

// Does for the frog what finishBuiltInClass does for the slot classes, because the frog is held by
// a member of its own instead of a slot. Without a class from the builder, nothing is registered.
void Server::createDefaultFrog()
{
    m_defaultFrogClass = createDefaultFrogClass();
    if (!m_defaultFrogClass)
        return;
    m_defaultFrogClass->compile();
    m_defaultFrogClass->precache();
    registerBuiltInClass(m_defaultFrogClass.get(), CQelString(u"Frosch"), CQelString(u"Frosch"));
}

namespace {
// Section 1's rows after the player: slot, name (also the editor class
// name) and builder.
struct MapClassRow {
    // Index into m_builtInSlots, which keeps the class alive and serves getBuiltInClass.
    int slot;
    const char16_t* name;
    // Called on this server by createMapClasses; the class returned passes to the slot.
    GameEntity* (Server::*build)();
};
// Built and registered from top to bottom, so a class that another builder reads needs the earlier
// row.
constexpr MapClassRow kMapClassRows[] = {
    {Server::builtInCounter, u"CounterClass", &Server::createCounterClass},
    {Server::builtInSoundSource, u"SoundSource", &Server::createSoundSourceClass},
    {Server::builtInTriggerAuto, u"TriggerAuto", &Server::createTriggerAutoClass},
    {Server::builtInWallToggle, u"WallToggle", &Server::createWallToggleClass},
    {Server::builtInIllusionary, u"Illusionary", &Server::createIllusionaryClass},
    {Server::builtInPushAble, u"PushAble", &Server::createPushAbleClass},
    {Server::builtInWall, u"Wall", &Server::createWallClass},
    {Server::builtInAnd, u"And", &Server::createAndClass},
    {Server::builtInRelay, u"Relay", &Server::createRelayClass},
    {Server::builtInShake, u"Shake", &Server::createShakeClass},
    {Server::builtInHurt, u"Hurt", &Server::createHurtClass},
    {Server::builtInOnce, u"Once", &Server::createOnceClass},
    {Server::builtInMultiple, u"Multiple", &Server::createMultipleClass},
    // The debris class before the breakable that scatters it.
    {Server::builtInBreakAbleEntity, u"BreakAbleEntity", &Server::createBreakAbleEntityClass},
    {Server::builtInBreakAble, u"BreakAble", &Server::createBreakAbleClass},
    {Server::builtInTeleport, u"Teleport", &Server::createTeleportClass},
    {Server::builtInInvisible, u"Invisible", &Server::createInvisibleClass},
};
} // namespace

void Server::createMapClasses()
{
    // The ammunition class is the first one made below and so marks a server that has been through
    // this step. A second call would otherwise replace classes in their slots.
    if (m_ammoClass) {
        qelLogLine("createMapClasses: the server has its map classes already; nothing built");
        return;
    }
    // The ammunition first: the clip, the pistol and the hand tools read it.
    setAmmoClass(createAmmo9mmClass());
    if (m_ammoClass) {
        m_ammoClass->compile();
        m_ammoClass->precache();
        registerBuiltInClass(m_ammoClass.get(), CQelString(u"Ammo9mm"), CQelString(u"Ammo9mm"));
    }
    for (const MapClassRow& row : kMapClassRows) {
        const CQelString name(row.name, false);
        // From the inside out: the class is built, put in its slot, compiled and precached, and
        // only then filed under its name.
        registerBuiltInClass(finishBuiltInClass(row.slot, (this->*row.build)()), name, name);
    }
    createBasicVoxelTools();
    setClipClass(createAmmoClipClass());
    if (m_clipClass) {
        m_clipClass->compile();
        m_clipClass->precache();
        registerBuiltInClass(m_clipClass.get(), CQelString(u"AMMO9MMCLIP"), CQelString(u"AMMO9MMCLIP"));
    }
}

void Server::createPatternClasses()
{
    for (const CQelString& name : shippedPatternNames()) {
        EntityClass* cls = createInfoEntity(name);
        // The counted reference keeps the stored pattern alive while buildPatternModuls reads it
        // through the plain pointer.
        qel_refptr<GameEntityInstance> stored = storedShippedPattern(name);
        buildPatternModuls(cls, stored.get());
        addBuiltInClass(cls);
    }
}

// The way in for classes without a slot: m_builtInClasses holds them until the destructor, and the
// class's own entity name serves as both names. The name therefore has to be set before the call.
EntityClass* Server::addBuiltInClass(EntityClass* cls)
{
    if (!cls)
        return nullptr;
    cls->compile();
    cls->precache();
    m_builtInClasses.emplace_back(cls);
    registerBuiltInClass(cls, cls->getEntityName(), cls->getEntityName());
    return cls;
}

EntityClass* Server::getBuiltInClass(int slot) const
{
    return slot >= 0 && slot < kBuiltInSlotCount ? m_builtInSlots[slot].get() : nullptr;
}

// Takes over a newly built class, compiles and precaches it, and hands it back for registration.
// Registration is a separate step because the order can differ: the player is built before the
// solid classes but registered after them. Null passes through without touching the slot.
EntityClass* Server::finishBuiltInClass(int slot, EntityClass* cls)
{
    if (!cls)
        return nullptr;
    if (slot < 0 || slot >= kBuiltInSlotCount) {
        // Kept all the same, so that the class lives as long as the server.
        qelLogLine("finishBuiltInClass: slot " + std::to_string(slot) + " is no built-in slot");
        m_builtInClasses.emplace_back(cls);
    } else {
        m_builtInSlots[slot] = cls;
    }
    cls->compile();
    cls->precache();
    return cls;
}

void Server::registerBuiltInClass(EntityClass* cls, const CQelString& name, const CQelString& editorClassName)
{
    if (!cls)
        return;
    m_entityFactory->addEntityClass(name, editorClassName, cls);
    // Counts registrations, not classes: a class filed under two names counts twice.
    ++m_builtInRegistrations;
}

// ---- the session's operations

void Server::giveMissedContentHooks(Orbendal::CModServer* mod)
{
    // The entry is made as 0 for a mod not seen before. 1 means that the entity hook has run, 2
    // that the voxel content hooks have run as well. A mod added once the voxel content is loaded
    // goes from 0 to 2 in a single call.
    int& had = m_contentHooks[mod];
    if (had < 1) {
        // Noted before the hook is called, so a hook that leads back here does not run a second
        // time.
        had = 1;
        mod->loadNormalEntities(nullptr);
    }
    if (m_voxelContentLoaded && had < 2) {
        had = 2;
        // What the late mod adds missed the content's binding step: it is
        // filed and bound here.
        const int firstNew = getAdditionalVoxelMaterialCount();
        // This hook is recorded in a set of its own, apart from the step count, so a mod that is
        // already in the set is not asked for its global materials again.
        if (!m_globalMaterialHooks.count(mod)) {
            m_globalMaterialHooks.insert(mod);
            mod->loadGlobalMaterials(nullptr);
        }
        mod->loadOzeEntities(nullptr);
        // Starts at the count taken before the hooks: if 12 materials were filed by then, the ones
        // this mod adds begin at index 12.
        bindLateAdditionalMaterials(firstNew);
        // The population's record, once it exists (populateWorld hands it
        // to the mods known then).
        giveGenerateEntities(mod);
    }
}

// ---- the world's material ids

namespace {

// The first id given to the cache of named materials; loadMaterialIDs pairs it with the size of
// the material table as the upper limit.
constexpr int32_t kFirstMaterialID = 1024;
static_assert(Server::kBlockTypeCount == COstrelTables::kBlockTypeCount, "the block tables match the controller's");

// What the world's file may hold: material ids index the controller's
// material table, block ids its block-type tables and the per-block-type
// indices its additional-material slots.
constexpr CMaterialIDCache::ReadLimits kMaterialLimits{COstrelTables::kMaterialCount, 1};
constexpr CMaterialIDCache::ReadLimits kBlockLimits{COstrelTables::kBlockTypeCount, 1, Server::kFirstModBlockType};
constexpr CMaterialIDCache::ReadLimits kSlotLimits{256, COstrelTables::kBlockTypeCount};

// The two caches of the world get a create limit here. The caches per block type are made
// elsewhere and without one.
qel_refptr<CMaterialIDCache> newGlobalCache(int32_t firstID, int32_t createLimit)
{
    qel_refptr<CMaterialIDCache> cache(new CMaterialIDCache(firstID));
    cache->setCreateLimit(createLimit);
    return cache;
}

} // namespace

CQelString Server::materialIDPath(const CQelString& worldName) { return worldMaterialIDPath(worldName); }

// Starts with new caches, so no id of a world loaded before stays, and then fills them from the
// world's file if there is one. After this call getMaterialID and getGlobalMaterialID can hand out
// ids, even when the file is missing or unreadable.
void Server::loadMaterialIDs(const CQelString& worldName)
{
    m_materialIDs = newGlobalCache(kFirstMaterialID, COstrelTables::kMaterialCount);
    // Blocks made at run time take the block types the built-in ones leave
    // free, inside the block tables.
    m_blockIDs = newGlobalCache(kFirstModBlockType, kBlockTypeCount);
    m_additionalMaterialIDs.clear();
    const CQelString path = materialIDPath(worldName);
    if (worldName.isEmpty() || !sysFileExists(path))
        return; // a new world: the caches start empty
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    const int code = document->loadFromFile(path);
    CXNode* root = code == XDOC_OK ? document->getRoot() : nullptr;
    if (!root) {
        qelLogLine("The material ids of the world could not be read from " + toUtf8(path) + " (" +
                   std::to_string(code) + "); the world starts with empty caches");
        return;
    }
    // A damaged part of the file is reported and read on without it, so
    // the content that follows files its names in caches that are whole.
    if (CXNode* all = root->getNodeByName(u"allmat")) {
        m_materialIDs->loadFromNode(all, kMaterialLimits);
        // Set after the reading, so that a type found in the file does not stay on the cache of
        // the whole world.
        m_materialIDs->setType(0);
    }
    if (CXNode* all = root->getNodeByName(u"allblock")) {
        m_blockIDs->loadFromNode(all, kBlockLimits);
        m_blockIDs->setType(0);
    }
    const int count = root->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* child = root->getChild(i);
        if (!child || child->getName() != CQelString(u"additionalmaterial"))
            continue;
        qel_refptr<CMaterialIDCache> cache(new CMaterialIDCache(kFirstMaterialID));
        cache->loadFromNode(child, kSlotLimits);
        // A cache with a negative type names no block type it could be filed under, so it is
        // dropped.
        if (cache->getType() < 0)
            continue;
        // A block type read before keeps its cache.
        m_additionalMaterialIDs.emplace(cache->getType(), cache);
    }
}

void Server::saveMaterialIDs(const CQelString& worldName)
{
    CQelString path;
    std::string text;
    // Also false when the document gives no text. Nothing is written then, so an existing file is
    // not replaced by an empty one.
    if (!materialIDFile(worldName, path, text))
        return;
    if (!writeFileReplacing(path, text.data(), int64_t(text.size())))
        qelLogLine("The material ids could not be saved to " + toUtf8(path) + "; the previous file stays as it was");
}

// Puts together the path and the text without writing anything; saveMaterialIDs does the writing.
// The path is set before the checks, so both out values count only when the result is true.
bool Server::materialIDFile(const CQelString& worldName, CQelString& path, std::string& text)
{
    if (!m_materialIDs || !m_blockIDs) {
        qelLogLine(std::string("The material ids were not saved: no world's material ids were loaded"));
        return false;
    }
    path = materialIDPath(worldName);
    // Beside the world, which lives in the user's folders: a relative name
    // would land wherever the process runs, and the game folder holds only
    // the game's own files.
    const CQelString gameFolder = sysGetProgramFolder();
    // The added slash limits the test to the folder itself: with the game folder "/opt/game", a
    // path below "/opt/game/" is refused, while one below "/opt/game2/" passes.
    if (worldName.isEmpty() || !worldName.startsWith(CQelString(u"/")) ||
        (!gameFolder.isEmpty() && path.startsWith(gameFolder + CQelString(u"/")))) {
        qelLogLine("The material ids were not saved: " + toUtf8(path) +
                   " is not a path beside a world in the user's folders");
        return false;
    }
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    CXNode* root = document->getRoot();
    m_materialIDs->saveToNode(root->addNode(u"allmat"));
    m_blockIDs->saveToNode(root->addNode(u"allblock"));
    for (const auto& [blockType, cache] : m_additionalMaterialIDs)
        cache->saveToNode(root->addNode(u"additionalmaterial"));
    text = document->saveToText();
    return !text.empty();
}

// One tick, in an order the parts depend on. The impulse flags are set before the entities think,
// so entities see the flags of this same tick. Expiry, monster spawn and resurrections follow the
// entities, and the mods come last and find the result of all of it.
void Server::think(double seconds)
{
    advanceAndDeliver(seconds);
    m_voxelBoxes.hurtTouchedEntities();
    tickImpulses(seconds);
    thinkEntities(seconds);
    NetSystem* system = getNetSystem();
    if (system && system->getVoxelController())
        updateEnvironment(seconds);
    if (AutomatedTestInterface* test = getAutomatedTestInterface())
        test->think(seconds);
    m_voxelTempMemory->expire(seconds);
    m_spawnSystem->think(seconds);
    m_resurrectionServer->think(seconds);
    // Going by index and reading the size anew in each round keeps the loop valid when a mod adds
    // another mod server while it thinks.
    for (size_t i = 0; i < m_modServers.size(); ++i)
        m_modServers[i]->think(seconds, nullptr);
}

void Server::tickImpulses(double seconds)
{
    // Seconds between two flags, in the order of the impulse indices.
    static constexpr double periods[impulseCount] = {1.0, 0.5, 2.0};
    for (int i = 0; i < impulseCount; ++i) {
        Impulse& impulse = m_impulses[i];
        // The overshoot is carried into the next period. With period 1.0 and frames of 0.4
        // seconds, a countdown of 1.0 goes to 0.6, 0.2 and -0.2; the flag is then set for this
        // tick and the countdown goes on from 0.8. A countdown of exactly 0 does not set it yet.
        impulse.countdown -= seconds;
        // One period only: after a long frame the flag comes again next tick.
        impulse.flag = impulse.countdown < 0;
        if (impulse.flag)
            impulse.countdown += periods[i];
    }
}

// Counted in seconds of an 86400 second day, so day lasts from 6:00 to 20:00, both ends included.
bool Server::isDay() const
{
    const double time = getDayTime();
    return time >= 21600 && time <= 72000;
}

void Server::advanceDayTimeTo(double timeOfDay)
{
    QelGame::advanceDayTimeTo(this, timeOfDay);
}

// The clock only moves forward: a time of day that is not later than the present one means the
// next day. At 80000, a call with 85000 keeps the day, while one with 3600 sets the clock to 3600
// and adds a day. Asking for the present time also adds a day.
void advanceDayTimeTo(ServerCore* server, double timeOfDay)
{
    constexpr double kDay = 86400.0;
    NetSystem* system = server ? server->getNetSystem() : nullptr;
    if (!system || !std::isfinite(timeOfDay)) {
        qelLogLine("advanceDayTimeTo: no clock to move or no time of day; the clock stays");
        return;
    }
    // Brings any finite value into one day: 90000 becomes 3600, and -3600 stays negative here and
    // becomes 82800 with the addition below.
    double time = std::fmod(timeOfDay, kDay);
    if (time < 0)
        time += kDay;
    // -1e-20 + 86400 rounds to 86400 itself.
    if (time >= kDay)
        time = 0;
    // Time and day are read before the clock is set, because the comparison below needs the old
    // time.
    const double now = system->getDayTime();
    const int day = system->getCurrentDay();
    system->setDayTime(time);
    // A day count read from a save may stand at the largest int already.
    if (time <= now && day < std::numeric_limits<int>::max())
        system->setCurrentDay(day + 1);
}

void Server::printClassesAndAbilities()
{
    printEntityClasses();
    printAbilities();
}

void Server::afterLoad()
{
    // Every entity of the world is initialised before the first kept movement is applied.
    for (int i = 0; i < getWorldCount(); ++i)
        getWorldEntity(i)->init();
    // Entities are kept by code: one that went before now is passed over.
    applyMovementRestores();
}

void Server::wakeUpEntities(const CBox& box)
{
    NetSystem* system = getNetSystem();
    if (!system)
        return;
    // The net system takes a centre and a full extent instead of two corners: a side from 2 to 6
    // gives centre 4 and extent 4.
    const CVector3 centre((box.m_min.x + box.m_max.x) * 0.5f, (box.m_min.y + box.m_max.y) * 0.5f,
                          (box.m_min.z + box.m_max.z) * 0.5f);
    system->wakeUp(centre, CVector3(0, 0, 0), box.m_max - box.m_min, VOXEL_WORLDCHECK);
}

// The group itself supplies the class name, the position and the rotation, and is passed on to the
// factory. Null without a net system or a group.
Entity* Server::createEntityFromNetGroup(CQelOB* netGroup)
{
    NetSystem* system = getNetSystem();
    if (!system || !netGroup)
        return nullptr;
    return m_entityFactory->createEntityByClassName(system->getNetGroupClassName(netGroup),
                                                    system->getNetGroupPosition(netGroup),
                                                    system->getNetGroupRotation(netGroup), netGroup);
}


// The mods are told first, while the player is still registered and its entity is still in the
// world. A player without an entity is reported to them with null and then just unregistered.
void Server::disconnectPlayer(NetPlayer* player)
{
    EntityInstance* entity = getPlayerByNet(player);
    for (size_t i = 0; i < m_modServers.size(); ++i)
        m_modServers[i]->disconnectPlayer(player, entity, nullptr);
    unregisterNetPlayer(player);
    if (entity)
        entity->setEntityState(esNone);
}

bool Server::hasEntityClass(const CQelString& className)
{
    return m_entityFactory->hasClassName(className);
}


void Server::assignPhysicsMaterial(NetMaterial* material)
{
    if (!material)
        return;
    const CQelString name = material->getName();
    if (name.isEmpty())
        return;
    // A material filed under its full name wins; the "!kind" at the end of the name is read only
    // if there is none. When both fail, the net material is given null.
    CQelPHMaterial* physics = getPhysicsMaterial(name);
    material->setPhysicsMaterial(physics ? physics : getPhysicsMaterialByType(name));
}

Entity* Server::createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation,
                             CQelOB* netGroup)
{
    return m_entityFactory->createEntityByClassName(className, position, rotation, netGroup);
}

Entity* Server::createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation)
{
    return m_entityFactory->createEntity(name, position, rotation);
}

namespace {
// Map-group entities, players and entities of classes that are not saved
// are never found by the box collections.
bool isCollectable(Entity* entity)
{
    if (entity->getNetGroup() || entity->ei_getPlayer())
        return false;
    EntityClass* cls = entity->getEntityClass();
    // An entity without a class counts as not saved and is left out.
    return cls && cls->getSerialize();
}
} // namespace

// Compares the whole transformed box of each entity, where findEntitiesInBox looks at the position
// alone. Matches are appended, so what the list held before stays in it.
void Server::findEntitiesTouchingBox(const CBox& box, std::vector<Entity*>& out)
{
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        if (!isCollectable(entity) || entity->getEntity())
            continue;
        // The edges are not treated alike. For a box from 0 to 16, an entity reaching from -2 to 0
        // counts as touching, while one from 16 to 18 does not.
        const CBox e = getEntityBox(entity);
        if (box.m_min.x <= e.m_max.x && e.m_min.x < box.m_max.x && box.m_min.y <= e.m_max.y &&
            e.m_min.y < box.m_max.y && box.m_min.z <= e.m_max.z && e.m_min.z < box.m_max.z)
            out.push_back(entity);
    }
}

void Server::removeEntityFromWorld(Entity* entity)
{
    if (entity)
        entity->setEntityState(esNone);
}

CBox Server::getEntityBox(Entity* entity)
{
    return entity->ei_getTransformedBox();
}

CVector3 Server::getEntityPosition(Entity* entity)
{
    return entity->ei_getPosition();
}

// The lower faces belong to the box and the upper ones do not. An entity at x = 16 is outside a
// box from 0 to 16 but inside its neighbour from 16 to 32, so a row of adjoining boxes reports it
// once.
void Server::findEntitiesInBox(const CBox& box, std::vector<Entity*>& out)
{
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        // The class editor's preview entities are never collected.
        if (!isCollectable(entity) || entity->isQueryExcluded())
            continue;
        const CVector3 p = getEntityPosition(entity);
        if (box.m_min.x <= p.x && p.x < box.m_max.x && box.m_min.y <= p.y && p.y < box.m_max.y &&
            box.m_min.z <= p.z && p.z < box.m_max.z)
            out.push_back(entity);
    }
}

// The mod is in the list before its init runs, so a look-up made from there already finds it. The
// content hooks that it came too late for follow after init.
void Server::addModServer(Orbendal::CModServer* modServer)
{
    if (!modServer)
        return;
    m_modServers.emplace_back(modServer);
    modServer->init(nullptr);
    giveMissedContentHooks(modServer);
}

// Clears what the server's helpers remember of an entity that goes: its voxel boxes and the deaths
// it is part of. These helpers keep plain pointers, so the call has to come while the pointer
// still identifies the entity.
void Server::removeEntity(Entity* entity)
{
    m_voxelBoxes.forgetEntity(entity);
    // Null once the destructor has released it, while entities are still leaving the world.
    if (m_resurrectionServer)
        m_resurrectionServer->removeEntity(entity);
}

Entity* Server::getBlockEntity(const CIVector3& voxel)
{
    return m_voxelBoxes.getBlockEntity(voxel);
}

bool Server::analyseVoxelArea(const CIntBox& area, COstrelAnalyseData* record)
{
    return QelGame::analyseVoxelArea(getNetSystem(), area, record);
}

void Server::traceVoxels(const CVector3& start, const CVector3& direction, float length,
                         const Array3DYContainer<TOstrelData>& voxels, const VoxelTraceCallback& callback)
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        logNoVoxelWorld("traceVoxels");
        return;
    }
    QelGame::traceVoxels(*controller, start, direction, length, voxels, callback);
}

// ---- the server's own operations

void Server::addOnGameStart(EntityClass* entityClass, int count)
{
    m_startItems.emplace_back(entityClass, count);
}

std::pair<EntityClass*, int> Server::getStartItem(int index) const
{
    // An index outside the list gives a null class with count 0 instead of an error.
    if (index < 0 || index >= getStartItemCount())
        return {nullptr, 0};
    return m_startItems[static_cast<size_t>(index)];
}

void Server::ostrel_addEntity(COstrelEntity* object)
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        logNoVoxelWorld("ostrel_addEntity");
        return;
    }
    if (!object)
        return;
    // The landscape's jobs read the population from its freeze on: an
    // object filed later would never be placed.
    if (controller->isPopulationFrozen()) {
        qelLogLine("ostrel_addEntity: " + toUtf8(object->getName()) +
                   " refused: the world population is frozen (objects are added while the world's objects load)");
        return;
    }
    controller->addEntity(object);
}

// Asking for an unknown name files it: the name gets a new id, which the next save writes to the
// world's file. Before loadMaterialIDs the result is -1 and nothing is filed.
int Server::getMaterialID(const CQelString& name)
{
    if (!m_materialIDs) {
        qelLogLine("getMaterialID(" + toUtf8(name) + ") before the world's material ids were loaded");
        return -1;
    }
    return m_materialIDs->getOrCreateID(name, CQelString(), 0, 0, 0, 0, 0);
}

// Works like getMaterialID but on the block cache, whose ids are block types from
// kFirstModBlockType up.
int Server::getGlobalMaterialID(const CQelString& name)
{
    if (!m_blockIDs) {
        qelLogLine("getGlobalMaterialID(" + toUtf8(name) + ") before the world's material ids were loaded");
        return -1;
    }
    return m_blockIDs->getOrCreateID(name, CQelString(), 0, 0, 0, 0, 0);
}

int Server::ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* info)
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        logNoVoxelWorld("ostrel_createGlobalMaterial");
        return -1;
    }
    return info ? controller->createGlobalMaterial(*info) : -1;
}

int Server::ostrel_createMaterial(const TOstrelMaterialInfo* info)
{
    if (!info)
        return -1;
    // Fetched before the controller is looked for, so the name is filed and its id returned even
    // in a game without a voxel world.
    const int id = getMaterialID(info->uniqueMaterialName);
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller) {
        logNoVoxelWorld("ostrel_createMaterial");
        return id;
    }
    if (id < 0) {
        qelLogLine("ostrel_createMaterial: " + toUtf8(info->uniqueMaterialName) +
                   " has no material id; nothing defined");
        return id;
    }
    // Type 0 defines a plain material and type 1 a grass material; with any other type nothing is
    // defined, yet the id is still returned. A priority of -1 means that none was given, and the
    // grass branch does not read it.
    if (info->type == 0) {
        controller->defineMaterial(info->globalMaterial, id, info->xmlName, nullptr, info->material.get());
        if (info->priority != -1)
            controller->setMaterialPriority(id, info->priority);
    } else if (info->type == 1) {
        controller->defineGrassMaterial(info->globalMaterial, id, info->xmlName, info->xmlGrassName, nullptr,
                                        info->material.get());
    }
    return id;
}


// ---- resurrection and monster spawn

ResurrectionServer* Server::getResurrectionServer() const
{
    return m_resurrectionServer.get();
}

CAutomaticMonsterSpawnSystem* Server::getSpawnSystem() const
{
    return m_spawnSystem.get();
}

void Server::createMonsterSpawnSystem()
{
    // With any other game type nothing is added to the spawn system here.
    if (m_gameType != 1)
        return;
    qel_refptr<CAutomaticMonsterSpawn> spider(new CAutomaticMonsterSpawn());
    spider->setEntityClass(getMonsterClass(monsterSmallSpider));
    spider->setDayCondition(CAutomaticMonsterSpawn::byNightOutOfLight);
    spider->setPlaceMode(CAutomaticMonsterSpawn::placeDryGround);
    m_spawnSystem->addEntityClasses(spider.get());
}

// ---- materials

void Server::listMaterials(std::vector<std::pair<CQelString, CQelString>>& out)
{
    // Sorts the materials by id and joins repeats: a name used under several block types has one
    // material id, so emplace keeps the entry met first. Because getMaterialID creates ids,
    // listing can file names that had none.
    std::map<int, CMaterialIDCacheEntry*> byID;
    for (const auto& [blockType, cache] : m_additionalMaterialIDs)
        for (const auto& [name, entry] : cache->getEntries())
            byID.emplace(getMaterialID(name), entry.get());
    for (const auto& [id, entry] : byID)
        out.emplace_back(entry->m_uniquename, entry->m_filename);
}

// Appends, so the index of a material already added does not change; giveMissedContentHooks relies
// on this to find the materials of a late mod. The material is handed back, so a caller can create
// and add it in one expression.
CAdditionalVoxelMaterial* Server::ostrel_addAdditionalVoxelMaterial(CAdditionalVoxelMaterial* material)
{
    if (!material) {
        qelLogLine(std::string("ostrel_addAdditionalVoxelMaterial: no material; nothing added"));
        return nullptr;
    }
    m_additionalMaterials.emplace_back(material);
    return material;
}

CAdditionalVoxelMaterial* Server::getAdditionalVoxelMaterial(int index) const
{
    return index >= 0 && index < getAdditionalVoxelMaterialCount()
               ? m_additionalMaterials[static_cast<size_t>(index)].get()
               : nullptr;
}

// Slot ids count within one block type, so the same id can stand for different materials under two
// types. Registering a name again under the same type returns the id it already has.
int Server::registerMaterial(int blockType, const CQelString& uniqueName, const CQelString& fileName,
                             const CIVector4& mapping, int globalRepeat)
{
    // For a new block type this adds an empty entry, which is filled through the same reference
    // below.
    qel_refptr<CMaterialIDCache>& cache = m_additionalMaterialIDs[blockType];
    if (!cache) {
        cache = new CMaterialIDCache(0);
        // loadMaterialIDs files a cache under the type it carries, so a new cache has to know its
        // block type to be found again after a save.
        cache->setType(blockType);
    }
    return cache->getOrCreateID(uniqueName, fileName, mapping.x, mapping.y, mapping.z, mapping.w, globalRepeat);
}

// Looks without creating, unlike registerMaterial: a block type without registered materials gives
// null and gets no empty entry.
CMaterialIDCache* Server::getAdditionalMaterialIDs(int blockType) const
{
    auto it = m_additionalMaterialIDs.find(blockType);
    return it == m_additionalMaterialIDs.end() ? nullptr : it->second.get();
}

// ---- registries

Entity* Server::getEntity(int index) const
{
    return index >= 0 && index < getWorldCount() ? getWorldEntity(index) : nullptr;
}

// Null for an index outside the list and also for a player entity that is no EntityInstance, so a
// valid index alone does not promise a result.
EntityInstance* Server::getPlayer(int index) const
{
    return index >= 0 && index < getPlayerCount() ? dynamic_cast<EntityInstance*>(getPlayerEntity(index))
                                                   : nullptr;
}

EntityClass* Server::getTrackedClass(int index) const
{
    return index >= 0 && index < getEntityClassCount() ? getEntityClass(index) : nullptr;
}

void Server::setEntityStateNone(Entity* entity)
{
    if (entity)
        entity->setEntityState(esNone);
}

// The first entity of a network player stays: registering the player again with another entity
// changes nothing until unregisterNetPlayer has run.
void Server::registerNetPlayer(NetPlayer* player, EntityInstance* entity)
{
    if (player)
        m_playerMap.emplace(player, entity);
}

void Server::unregisterNetPlayer(NetPlayer* player)
{
    if (player)
        m_playerMap.erase(player);
}

EntityInstance* Server::getPlayerByNet(NetPlayer* player) const
{
    auto it = m_playerMap.find(player);
    return it == m_playerMap.end() ? nullptr : it->second;
}

// The first in the map's own order, which says nothing about who joined first.
NetPlayer* Server::getFirstNetPlayer() const
{
    return m_playerMap.empty() ? nullptr : m_playerMap.begin()->first;
}

namespace {
// An empty entry is logged just like a block type outside the table, since both end in null. The
// array is taken by reference with its full length, so a table of another size does not compile.
template <class T>
T* blockEntry(T* const (&table)[Server::kBlockTypeCount], int blockType)
{
    T* entry = blockType >= 0 && blockType < Server::kBlockTypeCount ? table[blockType] : nullptr;
    if (!entry)
        qelLogLine("BlockType not found: " + std::to_string(blockType));
    return entry;
}

// A null entry is accepted and clears the slot; a block type outside the table is logged and
// changes nothing.
template <class T>
void setBlockEntry(T* (&table)[Server::kBlockTypeCount], int blockType, T* entry)
{
    if (blockType < 0 || blockType >= Server::kBlockTypeCount) {
        qelLogLine("BlockType outside the block tables: " + std::to_string(blockType));
        return;
    }
    table[blockType] = entry;
}
} // namespace

EntityClass* Server::getBlockEntityClass(int blockType) const
{
    return blockEntry(m_blockItemClasses, blockType);
}

VoxelBlock* Server::getVoxelBlock(int blockType) const
{
    return blockEntry(m_voxelBlocks, blockType);
}

void Server::setBlockEntityClass(int blockType, EntityClass* entityClass)
{
    setBlockEntry(m_blockItemClasses, blockType, entityClass);
}

void Server::setVoxelBlock(int blockType, VoxelBlock* block)
{
    setBlockEntry(m_voxelBlocks, blockType, block);
}

CQelPHMaterial* Server::getPhysicsMaterial(const CQelString& name) const
{
    auto it = m_physicsMaterials.find(name);
    return it == m_physicsMaterials.end() ? nullptr : it->second.get();
}

// For "floor!ice" the rows are tried until "ice" fits, and its id leads to the material. A name
// without a known kind at its end gives null.
CQelPHMaterial* Server::getPhysicsMaterialByType(const CQelString& name) const
{
    for (const PhysicsKind& kind : kPhysicsKinds)
        if (hasMaterialTypeSuffix(name, kind.name))
            return getPhysicsMaterialByID(kind.id);
    return nullptr;
}

CQelPHMaterial* Server::getPhysicsMaterialByID(int id) const
{
    // Taken from the member array itself, so the bound follows when the array changes size.
    constexpr int count = static_cast<int>(sizeof(m_physicsMaterialsByID) / sizeof(m_physicsMaterialsByID[0]));
    return id >= 0 && id < count ? m_physicsMaterialsByID[id].get() : nullptr;
}

// Replaces an earlier entry of the same name, whereas loadPhysicsMaterials keeps the first one.
void Server::addPhysicsMaterial(const CQelString& name, CQelPHMaterial* material)
{
    m_physicsMaterials[name] = material;
}

// The first value of a block type stays and a later call for it has no effect. Types without a
// value read as -1 in findBlockPenValue.
void Server::addBlockPenValue(int blockType, int penValue)
{
    m_blockPenValues.emplace(blockType, penValue);
}

int Server::findBlockPenValue(int blockType) const
{
    auto it = m_blockPenValues.find(blockType);
    return it == m_blockPenValues.end() ? -1 : it->second;
}

// An unknown class gives "NOTFOUND". A class that is no GameEntity, or has no item module, gives
// back the name asked for, and an item class gives its item's name.
CQelString Server::getItemNameOfClass(const CQelString& name) const
{
    auto* cls = dynamic_cast<GameEntity*>(getEntityClassByName(name));
    if (!cls)
        return getEntityClassByName(name) ? name : CQelString(u"NOTFOUND");
    ItemModul* item = cls->getItemModul();
    return item ? item->getItemName() : name;
}

std::vector<CQelString> Server::entityClassesText() const
{
    static const CQelString dashes(u"---------------------------------");
    std::vector<CQelString> lines{CQelString(u"EntityClasses:"), dashes};
    CQelString line;
    int onLine = 0;
    for (const auto& [name, cls] : getEntityClassNames()) {
        line.append(name);
        line.append(u", ");
        // Ten names fill a line, so 23 classes give two full lines and one with three names. The
        // rest is pushed after the loop even if it is empty, as with 20 classes.
        if (++onLine == 10) {
            lines.push_back(line);
            line = CQelString();
            onLine = 0;
        }
    }
    lines.push_back(line);
    lines.push_back(dashes);
    return lines;
}

void Server::printEntityClasses() const
{
    for (const CQelString& line : entityClassesText())
        qelLogLine(line);
}

// The first module of an entity stays. The module may be null, in which case getInhibitorRadius
// falls back to the default radius.
void Server::registerInhibitor(Entity* entity, InhibitorModul* modul)
{
    if (entity)
        m_inhibitors.emplace(entity, modul);
}

// Has to run before the entity is gone, because getInhibitorDistance asks each registered entity
// for its position.
void Server::unregisterInhibitor(Entity* entity)
{
    m_inhibitors.erase(entity);
}

float Server::getInhibitorRadius(Entity* entity, InhibitorModul* modul) const
{
    return modul ? modul->getRadius(entity) : InhibitorModul::defaultRadius;
}

// Since -1 means that the key is unknown, a link stored with the value -1 cannot be told from a
// missing one.
int Server::findIntLink(int key) const
{
    auto it = m_intLinks.find(key);
    return it == m_intLinks.end() ? -1 : it->second;
}

// A key keeps its first value; adding it again is ignored.
void Server::addIntLink(int key, int value)
{
    m_intLinks.emplace(key, value);
}

// ---- queries

bool Server::matchesGroup(Entity* entity, GameClassDescription* group) const
{
    // No group means no filter, so even an entity without a class passes.
    if (!group)
        return true;
    auto* instance = dynamic_cast<EntityInterface*>(entity);
    EntityClass* cls = instance ? instance->getEntityClass() : nullptr;
    GameClassDescription* description = cls ? cls->getClassDescription() : nullptr;
    // With a group given, an entity that has no class, or whose class has no description, does not
    // match.
    return description && description->hasParent(group);
}

// Gives the first entity that the enumeration reports, or null; FirstEntity stops it there, so the
// rest of the sphere is not looked at.
Entity* Server::getEntityInSphere(Entity* excluded, const CVector3& position, float radius,
                                  GameClassDescription* group)
{
    FirstEntity first;
    enumEntitiesInSphere(excluded, false, position, radius, group, &first);
    return first.found;
}

void Server::getEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                                 GameClassDescription* group, std::vector<Entity*>* list)
{
    if (!list)
        return;
    // Collected in a list of its own, so the search works on an empty list whatever the caller's
    // list holds; the result is then appended to it.
    std::vector<Entity*> found;
    appendEntitiesInSphere(excluded, visibleOnly, position, radius, group, &found);
    list->insert(list->end(), found.begin(), found.end());
}

Entity* Server::getEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group)
{
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        // The first match in the order of the world list is returned, which need not be the one
        // nearest to the box's centre.
        if (entity != excluded && boxesOverlap(entity->getPositionBoundingBox(), box) && matchesGroup(entity, group))
            return entity;
    }
    return nullptr;
}

void Server::getFirstEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                                 std::vector<Entity*>* list)
{
    if (!list)
        return;
    if (Entity* entity = getEntityInBox(excluded, box, group))
        list->push_back(entity);
}

void Server::getEntitiesInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                              std::vector<Entity*>* list)
{
    getFirstEntityInBox(excluded, box, group, list);
}

void Server::getEntitiesByName(const CQelString& name, std::vector<Entity*>* list) const
{
    appendEntitiesByName(name, list);
}

void Server::appendEntitiesByName(const CQelString& name, std::vector<Entity*>* list) const
{
    const std::set<Entity*>* named = findEntityNameSet(name);
    // The set is ordered by pointer value, so the order of the appended entities can differ from
    // one run to the next. A name nobody has leaves the list as it was.
    if (named && list)
        list->insert(list->end(), named->begin(), named->end());
}

// Without players the result is 1e10 and not an error, so a caller that compares it with a range
// gets "far away". ResurrectionServer::think asks for the player count first for that reason.
float Server::getMinPlayerDistance(const CVector3& position) const
{
    float nearest = 1e10f;
    for (int i = 0; i < getPlayerCount(); ++i)
        nearest = std::min(nearest, distanceBetween(position, getPlayerEntity(i)->getPosition()));
    return nearest;
}

// Tells how far the position lies outside the nearest zone around a player or an inhibitor, with 0
// for inside. A player's zone reaches 32 units: at 40 units from the nearest player the result is
// at most 8, at 20 units it is 0. Without players and inhibitors it stays 1e10.
float Server::getInhibitorDistance(const CVector3& position) const
{
    float nearest = 1e10f;
    if (getPlayerCount() > 0) {
        nearest = getMinPlayerDistance(position) - 32.0f;
        if (nearest < 0)
            return 0;
    }
    for (const auto& [entity, modul] : m_inhibitors) {
        // Measured to the edge of the zone, not to the entity: 30 units away from an inhibitor
        // with radius 12 gives 18.
        const float beyond = distanceBetween(position, entity->getPosition()) - getInhibitorRadius(entity, modul);
        if (beyond < 0)
            return 0;
        nearest = std::min(nearest, beyond);
    }
    return nearest;
}

EntityInstance* Server::findEntityOfClass(EntityClass* entityClass) const
{
    for (int i = 0; i < getWorldCount(); ++i) {
        auto* instance = dynamic_cast<EntityInstance*>(getWorldEntity(i));
        // Compares the class object itself; class groups and their parents play no part, unlike in
        // matchesGroup.
        if (instance && instance->getEntityClass() == entityClass)
            return instance;
    }
    return nullptr;
}

void Server::getEntitiesOfClass(EntityClass* entityClass, std::vector<Entity*>* list) const
{
    if (!list)
        return;
    for (int i = 0; i < getWorldCount(); ++i) {
        auto* instance = dynamic_cast<EntityInstance*>(getWorldEntity(i));
        if (instance && instance->getEntityClass() == entityClass)
            list->push_back(instance);
    }
}

EntityInstance* Server::getRandomEntityOfClass(EntityClass* entityClass) const
{
    std::vector<Entity*> found;
    getEntitiesOfClass(entityClass, &found);
    if (found.empty())
        return nullptr;
    // The list is not empty here, so randomInt gets at least 1. The cast holds because
    // getEntitiesOfClass adds nothing but EntityInstance objects.
    return static_cast<EntityInstance*>(found[static_cast<size_t>(randomInt(static_cast<int>(found.size())))]);
}

void Server::removeEntities(bool onlySerialised)
{
    // Leaving the world changes the list being scanned, so the entities are gathered first. The
    // counted references keep each one alive until its turn, even if an earlier one drops the last
    // other reference to it.
    std::vector<qel_refptr<Entity>> leaving;
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        EntityClass* cls = entity->getEntityClass();
        // With onlySerialised set, players stay in the world, and so do entities without a class
        // or with a class that is not saved.
        if (!onlySerialised || (entity->getPlayerIndex() == -1 && cls && cls->getSerialize()))
            leaving.emplace_back(entity);
    }
    for (const auto& entity : leaving)
        entity->setEntityState(esNone);
}

// ---- entity factory

EntityClass* Server::createInfoEntity(const CQelString& name)
{
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupInfo));
    cls->setSerialize(false);
    cls->setEntityName(name);
    cls->setMovement(new NoneMovementModul(cls));
    cls->setNeedEntity(false);
    return cls;
}

// Files the class twice, with the server core under its group and with the factory under its
// entity name, so the name has to be set before the call.
void Server::addEntityClass(EntityClass* entityClass, const CQelString& group)
{
    ServerCore::addEntityClass(entityClass, group);
    if (entityClass)
        m_entityFactory->addEntityClass(entityClass->getEntityName(), entityClass);
}

bool Server::writeEditorDeclarationFile() const
{
    return writeDeclarationFile(m_editorDeclarations, sysGetGameFolders().data);
}

// ---- members

const CQelString& Server::getHelpText(int index) const
{
    // The method returns a reference, so an index outside the range needs a string that outlives
    // the call.
    static const CQelString none;
    return index >= 0 && index < kHelpTextCount ? m_helpTexts[index] : none;
}

void Server::setHelpText(int index, const CQelString& text)
{
    if (index >= 0 && index < kHelpTextCount)
        m_helpTexts[index] = text;
}

Orbendal::CModServer* Server::getModServer(int index) const
{
    return index >= 0 && index < getModServerCount() ? m_modServers[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace QelGame
