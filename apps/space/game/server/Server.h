// The game server of a running game: the one implementation of NetServer.
// It builds on the server core of the entity framework (game time, queues,
// senses, codes, the world, think and player lists, the class list and the
// entity-name book) and adds the entity factory, the players by network
// player, the block tables, the start items, the inhibitors, the mod
// servers and the session's operations. Its world and class lists hold a
// counted reference per entry, so an entity lives while it is in the world
// and a class while the server lives.
//
// Construction runs in a fixed order (the global server is this one before
// anything else is built). Its content step builds the effect classes, the
// item icons, the default frog, the map classes with the editor creator's
// sixteen classes, the sixteen monster classes and the spawn rules; the physics materials and the material properties are
// seams that build nothing yet. The items controller (the recipes the
// crafting grids are matched against) is made first and lives as long as
// the server. The resurrection
// server and the monster spawn system live as long as the server and tick
// at the end of every think, the spawn system first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "server/NetServer.h"
#include "server/OstrelAnalyse.h"
#include "server/ServerCore.h"
#include "plant/PlantLifeCycle.h"
#include "server/VoxelBoxes.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/world/EntityControl.h"

class CBinBitmap;
class CLeaf2NodeInfo;
class COstrelEntity;
class COstrelGameEntity;
class COstrelTreeEntity;
class CSmallPlantInfo;
class COstrelItemsController;
class CQelPHMaterial;
struct TOstrelGlobalMaterialInfo;

namespace Orbendal {
class CModServer;
}

namespace QelGame {

class BaseMovementModul;
class CAdditionalVoxelMaterial;
class CAttackEffect;
class CBaseEntityDescription;
class CVoxelToolDescription;
class CVoxelShapeDescription;
class InventoryEntityController;
class ReadForeignPropertyInt_VoxelTool;
class CDefaultMonster;
class EffectOnceRay;
class CAutomaticMonsterSpawnSystem;
class CMaterialIDCache;
class EnvironmentEffectCaller;
class EntityFactory;
class EntityInstance;
class EntityInstanceStringProperty;
class ResurrectionServer;
class ServerEntityCreator;
class EntityModul;
class EventDistributorModul;
class EventSource;
class GameBoolProperty;
class GameEntity;
class InhibitorModul;
class ItemModul;
class ItemVisible;
class PathEntity;
class SolidMovementModul;
template <class T>
class IValue;
class VoxelBlock;
class Voxel_TempMemory;
struct TOstrelRecipeInfo;
struct TOstrelBlockInfo;
class CVoxelBlockDescription;
class CVoxelMeshDescription;

// A material the mods and the content define: type 0 a terrain material,
// 1 a grass material; the global material it belongs to, its unique name,
// its file names, its priority (-1: none) and its physics material.
struct TOstrelMaterialInfo {
    int32_t type = 0;
    int32_t globalMaterial = 0;
    CQelString uniqueMaterialName;
    CQelString xmlName;
    CQelString xmlGrassName;
    int32_t priority = -1;
    qel_refptr<CQelPHMaterial> material;
};

class Server : public ServerCore, public NetServer, public COstrelUpdateServer {
public:
    // As many as the voxel world controller's block-type tables hold.
    static constexpr int kBlockTypeCount = 1024;
    // The built-in block types lie below it; blocks that mods make take the
    // free types from it to kBlockTypeCount - 1 (the "allblock" cache).
    static constexpr int kFirstModBlockType = 256;
    static constexpr int kHelpTextCount = 12;
    // The help texts (getHelpText), in the order registerManualPages fills
    // them: the texts of the pages of "manual/", each tool page followed by
    // the tool help; the equip-item entry is the key "m_help_equipitem".
    enum HelpText {
        helpCollectedItems,
        helpOpenInventory,
        helpPlaceObject,
        helpTool,
        helpEarthTool,
        helpUniversalTool,
        helpUniversalToolSecond,
        helpPlantTool,
        helpStoneTool,
        helpStartGame,
        helpEquipItemKey,
        helpCraftItem,
    };
    // The icon atlas the item icons are taken from, and its layout.
    static constexpr const char16_t* kItemAtlasImage = u"hud/ozeitems1.png";
    static constexpr const char16_t* kItemAtlasLayout = u"hud/ozeitems1.xml";
    static constexpr int kClassGroupCount = 9;
    static constexpr int kFirstGenerationID = 10000;
    // The impulses, in the order the tick counts them down.
    enum Impulses { impulseOneSecond, impulseHalfSecond, impulseTwoSeconds, impulseCount };

    // The class groups in member order.
    enum ClassGroup {
        groupFrosch,
        groupDamageAble,
        groupMonster,
        groupPlayer,
        groupSolidEntity,
        groupItems,
        groupGarbage,
        groupInfo,
        groupEffect,
    };

    // What the constructor builds: the game factory's server builds the
    // classes; fixtures build a server without them.
    enum class Content { none, classes };

    Server(NetSystem* entitySystem, NetServerSystem* serverSystem, Content content = Content::none);
    // Mod servers hear beforeDestroy; the sense queue is emptied without
    // delivering; every world entity is taken out of the world (those
    // nothing else holds end here) while every manager still exists; the
    // factory and the class list let go of their classes; the global
    // server becomes null (when it is this one); the mod servers hear
    // afterDestroy; then the server core's managers go.
    ~Server() override;

    CQelString getClassName() override { return CQelString(u"Server"); }

    // ---- the session's operations
    void loadVoxelContent() override;
    void loadMaterialIDs(const CQelString& worldName) override;
    void saveMaterialIDs(const CQelString& worldName) override;
    // False (logged) when no world's ids were loaded or the path is not
    // beside a world in the user's folders.
    bool materialIDFile(const CQelString& worldName, CQelString& path, std::string& text) override;
    void think(double seconds) override;
    // The children "Player" (player 0) and "Entities" (one "Entity" record,
    // see writeEntity, per saved world entity that is no player); loading
    // first takes the saved entities out of the world.
    void saveEntities(CXNode& node) override;
    void loadEntities(CXNode& node) override;
    void placePlayerAtStart() override;
    void printClassesAndAbilities() override;
    // Every world entity runs its init step (the list's length is read
    // again before each); then the movement states queued while loading
    // reach the world objects of the entities that still exist; the queue
    // is emptied.
    void afterLoad() override;
    // Wakes the bodies in the box (its centre, no velocity, its size, the
    // wake mask).
    void wakeUpEntities(const CBox& box) override;
    Entity* createEntityFromNetGroup(CQelOB* netGroup) override;
    bool isServerRunning(int) override { return true; }
    void insertPlayer(NetPlayer* player, bool dropToGround) override;
    // The name goes into the player's StringGameAbility "gameabilities_name"
    // (a class without it logs that the name is not kept), then the flags
    // are set.
    void setPlayerNameAndMode(NetPlayer* player, const CQelString& name, bool creative) override;
    // The mod servers hear of it (with the player's entity, when filed);
    // the player leaves the player map and its entity the world.
    void disconnectPlayer(NetPlayer* player) override;
    bool hasEntityClass(const CQelString& className) override;
    void setPlayerBool(NetPlayer* player, int id, bool value) override;
    bool getPlayerBool(NetPlayer* player, int id) override;
    void setPlayerInt(NetPlayer*, int, int) override {}
    int getPlayerInt(NetPlayer*, int) override { return 0; }
    void setPlayerString(NetPlayer*, int, const CQelString&) override {}
    CQelString getPlayerString(NetPlayer*, int) override { return CQelString(); }
    void setPlayerFloat(NetPlayer* player, int id, float value) override;
    float getPlayerFloat(NetPlayer* player, int id) override;
    void setPlayerVector(NetPlayer*, int, const CVector3&) override {}
    // 22 (the console's PARAM_PRINTCURRENTPOSITION): the player's position;
    // (0, 0, 0) for other numbers and without a player entity.
    CVector3 getPlayerVector(NetPlayer* player, int id) override;
    void executePlayerCommand(NetPlayer* player, int command, const CQelString& text, const CVector3& vector,
                              int value) override;
    // Looks the player up; nothing further.
    void setPlayerValueBool(NetPlayer* player, int id, bool value) override;
    bool getPlayerValueBool(NetPlayer*, int) override { return false; }
    void setPlayerValueInt(NetPlayer*, int, int) override {}
    int getPlayerValueInt(NetPlayer*, int) override { return 0; }
    void setPlayerValueString(NetPlayer*, int, const CQelString&) override {}
    CQelString getPlayerValueString(NetPlayer*, int) override { return CQelString(); }
    void setPlayerValueFloat(NetPlayer*, int, float) override {}
    float getPlayerValueFloat(NetPlayer*, int) override { return 0.0f; }
    void setPlayerValueVector(NetPlayer*, int, const CVector3&) override {}
    CVector3 getPlayerValueVector(NetPlayer*, int) override { return CVector3(0, 0, 0); }
    void reservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    // Hands the keys to the player's key module; with the key log on, each
    // mask is logged first ("player keys " and the mask in hexadecimal), so
    // that runs that must repeat can be compared frame by frame.
    void sendPlayerKeys(NetPlayer* player, uint64_t keys) override;
    void setKeyLog(bool on) { m_keyLog = on; }
    void assignPhysicsMaterial(NetMaterial* material) override;
    // The defaults (fog colour (0.7, 0.7, 1), near 64 s and far 256 s with
    // s the voxel world's range setting, at least 1; without a voxel world
    // 256 and 1024), then the class's own fog, looping sound and particle
    // controllers; an index outside 0 .. 16 gets only the defaults.
    void createEnvironmentEffects(int environment, EnvironmentDescription* description) override;
    // Weights for grassland, bunker, dungeon, mountain, forest, desert,
    // ice dungeon, tundra, beach and (with a player under water)
    // underwater from the sample's shares of terrain materials, then all 17
    // normalised. The weights are made 17 long; the other classes keep what
    // they held.
    void classifyEnvironment(NetPlayer* player, const TOstrelEnvironmentBlock& sample,
                             std::vector<float>& weights) override;
    Entity* createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation,
                         CQelOB* netGroup) override;
    Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation) override;
    // Player 0's record and the child "Qel_World_Data" (day time, day, game
    // type). Both loads read player 0 through readPlayerRecord.
    void savePlayer(CXNode& node) override;
    void loadPlayer(CXNode& node) override;
    // The entries of player 0's inventory that are kept aside because their
    // classes are not there (a mod of the world that is not installed), as
    // (stored class name, count) in stored order; empty without a player or
    // a complex inventory.
    std::vector<std::pair<CQelString, int>> playerKeptAside() const;
    // Entities without a world object, of no map group, not players and of
    // serialised classes whose world box meets the box (minimum inclusive,
    // maximum exclusive on the query's side), appended in list order.
    void findEntitiesTouchingBox(const CBox& box, std::vector<Entity*>& out) override;
    void saveEntity(Entity* entity, CXNode& node) override;
    Entity* loadEntity(CXNode& node) override;
    void removeEntityFromWorld(Entity* entity) override;
    CBox getEntityBox(Entity* entity) override;
    CVector3 getEntityPosition(Entity* entity) override;
    // Entities of no map group, not players and of serialised classes whose
    // position lies in the box (minimum inclusive, maximum exclusive).
    void findEntitiesInBox(const CBox& box, std::vector<Entity*>& out) override;
    // Null is ignored. The mod server is listed (with a reference) and
    // initialised; it gets the content hooks it missed once, however often
    // it is added.
    void addModServer(Orbendal::CModServer* modServer) override;
    // The block entity filed at the voxel (see VoxelBoxes).
    Entity* getBlockEntity(const CIVector3& voxel) override;

    // ---- entities by voxel box, block entities and touched voxels, kept
    // by the voxel boxes (VoxelBoxes.h); the voxel world's fire rule
    // reports to them while the game has a voxel world.
    bool ostrel_addToVoxelStructure(Entity* entity, const CIntBox& box)
    {
        return m_voxelBoxes.addToVoxelStructure(entity, box);
    }
    void ostrel_removeFromVoxelStructure(Entity* entity) { m_voxelBoxes.removeFromVoxelStructure(entity); }
    Entity* ostrel_searchInVoxelStructure(const CIVector3& voxel) override
    {
        return m_voxelBoxes.searchInVoxelStructure(voxel);
    }
    void hurtEntityAtVoxel(const CIVector3& voxel) { m_voxelBoxes.hurtEntityAtVoxel(voxel); }
    void addVoxelTouch(const CIVector3& voxel) { m_voxelBoxes.addVoxelTouch(voxel); }
    void setBlockEntity(const CIVector3& voxel, Entity* entity) { m_voxelBoxes.setBlockEntity(voxel, entity); }
    void removeBlockEntities(const CIVector3& voxel, Entity* entity)
    {
        m_voxelBoxes.removeBlockEntities(voxel, entity);
    }
    VoxelBoxes& getVoxelBoxes() { return m_voxelBoxes; }
    // Reads the area's voxels through the net system and analyses them into
    // the record; false (logged) for an area the record refuses.
    bool analyseVoxelArea(const CIntBox& area, COstrelAnalyseData* record);
    // The voxel march over the voxel world's position-to-voxel conversion;
    // without a voxel world nothing is traced (logged).
    void traceVoxels(const CVector3& start, const CVector3& direction, float length,
                     const Array3DYContainer<TOstrelData>& voxels, const VoxelTraceCallback& callback);
    // An entity that goes leaves the voxel boxes, the block entities and
    // the resurrection server.
    void removeEntity(Entity* entity) override;

    // ---- voxel edits (ServerVoxelEdits.cpp)
    // The most voxels an explosion reaches from its centre voxel.
    static constexpr int kMaxDetonationVoxels = 32;
    // Puts an edited box of voxels into the world: marks the voxels whose
    // block type's update rule is due (update mark, bit 16: a changed type
    // with update-on-change; neighbours in the column one voxel below to one
    // above the box by their open/covered above and below rules) and those
    // within one voxel of water (water mark, bit 17), writes the result with
    // one setVoxelArray of mode 5 (the box grown by one when a mark fell
    // outside it) and wakes the bodies around the box. The edited array must
    // cover exactly the box and the previous one the box grown by one, both
    // expanded; otherwise nothing is written (false, logged). An edit that
    // changed nothing does nothing. The vector is not used.
    bool markVoxelUpdates(const CIntBox& box, const CIVector3& unused, Array3DYContainer<TOstrelData>& edited,
                          const Array3DYContainer<TOstrelData>& previous);
    // The mods' form: markVoxelUpdates with the same arguments.
    bool ostrel_setVoxelArray(const CIntBox& box, const CIVector3& unused, Array3DYContainer<TOstrelData>& edited,
                              const Array3DYContainer<TOstrelData>& previous)
    {
        return markVoxelUpdates(box, unused, edited, previous);
    }
    // The voxel explosion: 64 random rays from the position of steps of
    // 0.125 up to the radius (world units), each with the strength. A
    // radius or strength that is negative or no number does nothing; the
    // blast reaches at most kMaxDetonationVoxels voxels from its centre.
    void ostrel_detonation(const CVector3& position, float radius, float strength);

    // ---- player commands and voxel memory files (ServerCommands.cpp)
    // The player commands: 3 teleport, 4 give item, 5 to the surface, 7
    // the weapon set, 10 ability points, 17 suicide, 22 print the position,
    // 30 set the time, 31 load and 32 save the marked box, 33 to the target
    // marker; other codes do nothing here.
    enum PlayerCommand {
        cmdTeleport = 3,
        cmdAddItem = 4,
        cmdToSurface = 5,
        cmdAllWeapons = 7,
        cmdAddAbility = 10,
        cmdSuicide = 17,
        cmdPrintPosition = 22,
        cmdNewDay = 30,
        cmdLoadVoxels = 31,
        cmdSaveVoxels = 32,
        cmdToTargetMarker = 33,
        cmdBuildPattern = 34,
    };
    // The most items one give-item command makes.
    static constexpr int kMaxGivenItems = 10000;
    // The largest marked box the voxel memory commands copy, in voxels.
    static constexpr int64_t kMaxVoxelMemoryVolume = int64_t(1) << 24;
    // The folder of the voxel memory files, below the user data folder.
    static CQelString getVoxelMemoryFolder();
    // The file of a voxel memory name: a relative name inside the folder
    // (no "..", no absolute path, no link leading out of it); false for
    // any other.
    static bool voxelMemoryPath(const CQelString& name, CQelString& path);
    // The voxels of the box and the placed objects in it (each once, by
    // class name, voxel position and orientation; their voxels left out)
    // into the file, replacing it safely; false (logged) when the name is
    // refused or the file cannot be written.
    bool saveVoxelMemory(const CQelString& fileName, const CIntBox& box);
    // The file's voxels into the box (relative to its minimum; locked
    // blocks keep theirs) after every entity standing alone in one of its
    // voxels has left the world, then the file's objects at their saved
    // positions (unknown classes skipped, objects without room removed).
    // False, with nothing changed, for a refused name, a file that cannot
    // be read or whose box does not fit into the box.
    bool loadVoxelMemory(const CQelString& fileName, const CIntBox& box);

    // ---- save games (ServerSave.cpp)
    // Placed entities are not brought back this close to the player start
    // unless their class's game rules allow it.
    static constexpr float kSafeZoneRadius = 128.0f;
    // How far a place is from the player start for the safe zone: from the
    // start's column below it (where the player falls to the ground), in
    // three dimensions above the start.
    static float distanceToPlayerStart(const CVector3& position, const CVector3& start);
    // One entity record: its map group's code (when it has one,
    // "__netgroup__"), its class's entity name ("entityclass"), then the
    // entity as an archived object.
    void writeEntity(CXNode& node, Entity* entity);
    // Reads a record into the entity, or into a new entity of the record's
    // class when entity is null; answers the entity, or null when the
    // record was refused (logged) or left no entity behind. A class that
    // is not registered is logged for its first record only: the blocks'
    // parked entities are tried again at every restore of their area.
    EntityInstance* readEntity(CXNode& node, EntityInstance* entity);
    // A placed-entity record as the generated world writes it.
    static void writePlacedEntity(CXNode& node, const CQelString& name, const CVector3& position,
                                  const NetRotation& rotation, const CIVector3& voxel, int direction,
                                  int placeMode);

    // ---- the server's own operations
    // Appends a start item (class, count).
    void addOnGameStart(EntityClass* entityClass, int count);
    int getStartItemCount() const { return static_cast<int>(m_startItems.size()); }
    std::pair<EntityClass*, int> getStartItem(int index) const;
    void giveStartItems(EntityInstance* player);
    // Hands the generation object to the voxel world controller; once the
    // controller's population is frozen (the landscape is being made) the
    // object is refused with a log line.
    void ostrel_addEntity(COstrelEntity* object);
    // 10000 first, one more each call.
    int ostrel_getGenerationID() { return m_generationID++; }
    // The material id of the unique name in the world's "allmat" cache
    // (from 1024; a new name takes the smallest free id). -1 before
    // loadMaterialIDs, and with a log line for a name that would need an id
    // outside the controller's material table.
    virtual int getMaterialID(const CQelString& name);
    // The same in the "allblock" cache: block type ids of blocks made at run
    // time.
    int getGlobalMaterialID(const CQelString& name);
    // The world's two global caches (null before loadMaterialIDs).
    CMaterialIDCache* getMaterialIDs() const { return m_materialIDs.get(); }
    CMaterialIDCache* getBlockIDs() const { return m_blockIDs.get(); }
    // The file of a world's material ids: the base path + ".mat.xml".
    static CQelString materialIDPath(const CQelString& worldName);
    void reservedMaterialOperation(int32_t, int32_t) {}
    // The controller's new global material; -1 without voxel world.
    int ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* info);
    // Defines the material at the voxel world controller by its type and
    // answers its material id (nothing is defined for an id below 0 or
    // without voxel world).
    int ostrel_createMaterial(const TOstrelMaterialInfo* info);
    void giveAllBlocks(EntityInstance* player);
    bool getGodMode();
    void setGodMode(bool on);
    bool getFlyMode();
    void setFlyMode(bool on);
    bool getNoTarget();
    void setNoTarget(bool on);

    // ---- players
    // The collision mask of the ground search under a start point.
    static constexpr int kStartPointMask = 4117;
    // Places the entity on the first "IPSTART" of the world (its position
    // and turn) or, with usePosition, at the position; without a start
    // point at (3, 2, 0). With loadArea the voxel world around the place is
    // loaded first; with dropToGround it stands on the ground below the
    // place (a player's eyes 1.5 above it), found by halving the height
    // range within 0.25.
    void findStartPoint(Entity* entity, bool dropToGround, float width = 1.2f, float depth = 1.2f,
                        bool usePosition = false, const CVector3& position = CVector3(0, 0, 0),
                        bool loadArea = false);
    // The voxels between the "Voxel_Origin" and the "Voxel_Target" object
    // (x and z without the markers' own columns); false, told to player 0,
    // when there is not exactly one of each.
    bool getVoxelOriginTargetBox(CIntBox& box);
    // An entity of the named pattern class at the origin marker; entering
    // the world runs its root generator, then it leaves the world. False
    // (and a message to the player) for an unknown class.
    bool buildPattern(const CQelString& className, Entity* player);
    // Appends a class a player can hold (held); answers it.
    EntityClass* addUserEntityClasses(EntityClass* entityClass);
    int getUserEntityClassCount() const { return static_cast<int>(m_userEntityClasses.size()); }
    // Null outside 0 .. count - 1.
    EntityClass* getUserEntityClass(int index) const
    {
        return index >= 0 && index < getUserEntityClassCount() ? m_userEntityClasses[static_cast<size_t>(index)].get()
                                                               : nullptr;
    }
    bool isEntityClassEnabled(const CQelString& /*className*/) const { return true; }
    // The help page a new player is sent.
    const CQelString& getStartGamePage() const { return m_startGamePage; }

    // ---- the tick and the clocks
    // True in exactly the ticks in which their countdowns (1, 0.5 and 2
    // seconds of game time) ran out.
    bool isOneSecondImpulse() const { return m_impulses[impulseOneSecond].flag; }
    bool isHalfSecondImpulse() const { return m_impulses[impulseHalfSecond].flag; }
    bool isTwoSecondImpulse() const { return m_impulses[impulseTwoSeconds].flag; }
    // The countdown of impulse 0 (one second), 1 (half a second) or 2 (two
    // seconds); 0 for another number.
    double getImpulseCountdown(int which) const
    {
        return which >= 0 && which < impulseCount ? m_impulses[which].countdown : 0.0;
    }
    // 6:00 to 20:00 of the sky clock, both included, is day.
    bool isDay() const;
    bool isNight() const { return !isDay(); }
    // Moves the sky clock forward to the time of day; a time not later than
    // the current one is reached on the next day (see the free function).
    void advanceDayTimeTo(double timeOfDay);
    // The ambient environment around the players (with a voxel world):
    // every 2 seconds the samples within 96 units are taken and classified
    // again; every tick each class's ambient effects are drawn for every
    // sample where the class weighs at least 0.05.
    virtual void updateEnvironment(double seconds);
    // The ambient effects of the class (forest: bird calls and animals);
    // null for a class without any or outside 0 .. 16.
    EnvironmentEffectCaller* getEnvironmentCaller(int environment) const;
    // One tick's ambient effects over the samples and their weights (the
    // tick's draws, in order: for each sample, class and effect one draw
    // against seconds x rate x weight, then three for the place).
    void drawAmbientEffects(const std::vector<TOstrelEnvironmentBlock>& samples,
                            const std::vector<std::vector<float>>& weights, double seconds);
    const std::vector<TOstrelEnvironmentBlock>& getEnvironmentSamples() const { return m_environmentSamples; }
    const std::vector<std::vector<float>>& getEnvironmentWeights() const { return m_environmentWeights; }
    double getEnvironmentCountdown() const { return m_environmentCountdown; }

    // ---- registries
    // The world list, by the names other code uses.
    int getEntityCount() const { return getWorldCount(); }
    // Null outside 0 .. count - 1.
    Entity* getEntity(int index) const;
    int getPlayersCount() const { return getPlayerCount(); }
    // Null outside 0 .. count - 1.
    EntityInstance* getPlayer(int index) const;
    int getTrackedClassCount() const { return getEntityClassCount(); }
    // Null outside 0 .. count - 1.
    EntityClass* getTrackedClass(int index) const;
    // Takes the entity out of the world (its state becomes esNone).
    static void setEntityStateNone(Entity* entity);

    // Network players to their entities; null and a filed player are
    // refused (the first pair stays).
    void registerNetPlayer(NetPlayer* player, EntityInstance* entity);
    void unregisterNetPlayer(NetPlayer* player);
    EntityInstance* getPlayerByNet(NetPlayer* player) const;
    // The first filed network player; null when none.
    NetPlayer* getFirstNetPlayer() const;

    // The block tables by block type (0 .. 255). A type outside them or an
    // empty slot logs "BlockType not found: <type>" and answers null.
    EntityClass* getBlockEntityClass(int blockType) const;
    VoxelBlock* getVoxelBlock(int blockType) const;
    // Filled by the block registration; a type outside the table is
    // logged and ignored.
    void setBlockEntityClass(int blockType, EntityClass* entityClass);
    void setVoxelBlock(int blockType, VoxelBlock* block);
    // The physics material of the name; null for a name not filed. The
    // name table of "logic/materialstoids.xml" is filed here, each name
    // also with "World" appended.
    CQelPHMaterial* getPhysicsMaterial(const CQelString& name) const;
    // The physics material of the name's "!<kind>" suffix (see
    // hasMaterialTypeSuffix), kinds tried in a fixed order; null when none
    // ends the name.
    CQelPHMaterial* getPhysicsMaterialByType(const CQelString& name) const;
    // One of the twenty physics materials by its id (QEL_MAT_STONE ..
    // QEL_MAT_CONCRETE); null for any other id.
    CQelPHMaterial* getPhysicsMaterialByID(int id) const;
    // Files a physics material under the name (a name filed again takes
    // the new one).
    void addPhysicsMaterial(const CQelString& name, CQelPHMaterial* material);
    // The damage of dug voxels; each think expires what is too old.
    Voxel_TempMemory* getVoxelTempMemory() const { return m_voxelTempMemory.get(); }
    // Block types to pen values: a type filed keeps its first value.
    void addBlockPenValue(int blockType, int penValue);
    // The pen value of the type; -1 when it has none.
    int findBlockPenValue(int blockType) const;

    // The item name of the class of that entity name: its item module's
    // name, the name itself for a class without item module, "NOTFOUND"
    // for no class.
    CQelString getItemNameOfClass(const CQelString& name) const;

    // ---- item icons and the wiki export (ServerIcons.cpp, ServerWiki.cpp)
    // The icon of the item class drawn into a new 32-bit RGBA bitmap of its
    // primary rectangle's size (mode 2 adds the secondary icon in the
    // middle 60 percent) and saved as a PNG file at the path; null (no
    // file) for a class without item module or a rectangle whose width or
    // height is not within 1..4096. A file that cannot be written is logged
    // and the bitmap is still answered.
    qel_refptr<CBinBitmap> renderItemIcon(EntityClass* entityClass, const CQelString& path);
    // renderItemIcon into the folder under getItemIconFileName.
    qel_refptr<CBinBitmap> renderItemIconOfClass(EntityClass* entityClass, const CQelString& folder);
    // Writes the content as wiki text into the folder (made when missing):
    // the page file "wikiinfo.txt", the seven overview tables, one icon per
    // item class and one picture per recipe. Text is UTF-8 with line feeds;
    // every file is replaced through a temporary file. The labels of the
    // recipe pictures are written in the font of that name. False (each
    // failure logged) when a file could not be written.
    bool exportWiki(const CQelString& folder, const CQelString& labelFont = CQelString(u"!Arial"));
    // "EntityClasses:", a line of 33 dashes, the class names in name order
    // each followed by ", " (ten a line), an empty line, the dashes.
    void printEntityClasses() const;
    // The text printEntityClasses writes, one element a line.
    std::vector<CQelString> entityClassesText() const;
    // "Abilities:", a line of 33 dashes, two lines per ability of the
    // player class's set in name order (its public name and ":"; its name
    // with the kind, price and grades), an empty line, the dashes. Without
    // a player class with first-person rules and abilities only the frame
    // (and one log line saying so).
    void printAbilities() const;

    // Inhibitors by entity; a filed entity keeps its first module.
    void registerInhibitor(Entity* entity, InhibitorModul* modul);
    void unregisterInhibitor(Entity* entity);
    int getInhibitorCount() const { return static_cast<int>(m_inhibitors.size()); }
    // The reach of the entity's inhibitor module (24 without a module).
    virtual float getInhibitorRadius(Entity* entity, InhibitorModul* modul) const;
    // -1 when the key has no link; a filed key keeps its first value.
    int findIntLink(int key) const;
    void addIntLink(int key, int value);

    void setAuxValue(int value) { m_auxValue = value; }
    int getAuxValue() const { return m_auxValue; }
    static const char* yesNoText(bool value) { return value ? "Yes" : "No"; }

    // ---- queries over the world list, in list order
    // The first entity strictly within the radius (of the group, with one).
    Entity* getEntityInSphere(Entity* excluded, const CVector3& position, float radius,
                              GameClassDescription* group);
    // Every match of enumEntitiesInSphere, appended in enumeration order.
    void getEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                             GameClassDescription* group, std::vector<Entity*>* list);
    // The first entity whose box meets the box (faces that touch meet).
    Entity* getEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group);
    // Appends the first match, if any.
    void getFirstEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                             std::vector<Entity*>* list);
    // Appends at most one entity: the first match.
    void getEntitiesInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                          std::vector<Entity*>* list);
    // The entities of the remote-event name, in the name's order.
    void getEntitiesByName(const CQelString& name, std::vector<Entity*>* list) const;
    void appendEntitiesByName(const CQelString& name, std::vector<Entity*>* list) const;
    Entity* getEntityByName(const CQelString& name) const { return findEntityByName(name); }
    // 1e10 without players.
    float getMinPlayerDistance(const CVector3& position) const;
    // 0 within 32 of a player or within an inhibitor's reach; else the
    // smallest distance beyond them (1e10 with neither).
    float getInhibitorDistance(const CVector3& position) const;
    EntityInstance* findEntityOfClass(EntityClass* entityClass) const;
    void getEntitiesOfClass(EntityClass* entityClass, std::vector<Entity*>* list) const;
    // Uniformly among them; null when none.
    EntityInstance* getRandomEntityOfClass(EntityClass* entityClass) const;
    // Takes every world entity out of the world (with onlySerialised only
    // those of serialised classes that are no players), collected first.
    void removeEntities(bool onlySerialised);

    // ---- the entity factory and the book of entity names
    EntityFactory* getEntityFactory() const { return m_entityFactory.get(); }
    // A new unregistered, uncompiled game entity class of the group
    // "Info": not saved, with a movement module of an entity that does not
    // move, needing no world object.
    EntityClass* createInfoEntity(const CQelString& name);
    // The shipped building patterns ("Pattern_Hut", ...): invisible "Info"
    // classes built from their stored form and known to the entity factory;
    // the classes of a game are built with them after the map classes.
    void createPatternClasses();
    // The classes the game folder builds also join the factory, by name.
    void addEntityClass(EntityClass* entityClass, const CQelString& group) override;
    CQelString& getEditorDeclarationText() { return m_editorDeclarations; }
    // Writes the editor declaration text as "game.h" into the user data
    // folder (the class building's last step does, at every start of a
    // server with its classes); false, logged, when it cannot.
    bool writeEditorDeclarationFile() const;

    // ---- the map classes (mapclass/): each builder makes one class, named
    // as its map entities name it, neither compiled nor registered.
    // The activation chain of buttons under the class name; hands back its
    // "dis" distributor and its "touchActivates_property" property.
    GameEntity* createButtonBase(const CQelString& name, EventDistributorModul** dis,
                                 GameBoolProperty** touchActivates);
    GameEntity* createButtonClass();
    GameEntity* createRotationButtonClass(const CQelString& name);
    GameEntity* createRotatorClass();
    GameEntity* createWallClass();
    GameEntity* createIllusionaryClass();
    GameEntity* createInvisibleClass();
    GameEntity* createWallToggleClass();
    GameEntity* createHurtClass();
    GameEntity* createOnceClass();
    GameEntity* createMultipleClass();
    GameEntity* createTeleportClass();
    // The return chain of a moving part: the trigger moves it to its
    // destination (or toggles it while the stay time is negative), arriving
    // there it moves back after the stay time (a "StayTime" property of 10
    // when none is given).
    void addSolidMovementReturn(GameEntity* cls, SolidMovementModul* movement, EventSource* trigger,
                                IValue<float>* stayTime);
    // The movement-target properties; answers the source and destination
    // positions.
    std::pair<IValue<CVector3>*, IValue<CVector3>*> addMoveTargetProperties(GameEntity* cls);
    GameEntity* createStartPointClass();
    GameEntity* createTriggerAutoClass();
    GameEntity* createCounterClass();
    GameEntity* createRelayClass();
    GameEntity* createAndClass();
    GameEntity* createBoolPropertyClass(const CQelString& name);
    GameEntity* createIntPropertyClass(const CQelString& name);
    GameEntity* createRelayPropertyClass(const CQelString& name);
    GameEntity* createCaseRelayClass(const CQelString& name);
    GameEntity* createSwapRelayClass(const CQelString& name);
    GameEntity* createDoorClass();
    GameEntity* createBreakAbleClass();
    // The debris of a breakable, chosen by the material value; needs the
    // debris class (createBreakAbleEntityClass) built first.
    void addBreakableDebris(GameEntity* cls, IValue<int>* material);
    // Kept by the server with its "modeltype" module.
    GameEntity* createBreakAbleEntityClass();
    GameEntity* createPushAbleClass();
    // Kept by the server's path point module: build it before path movers.
    GameEntity* createPathPointClass(const CQelString& name);
    GameEntity* createPathMoverClass(const CQelString& name);
    GameEntity* createRotationDoorClass(const CQelString& name);
    GameEntity* createSoundSourceClass();
    GameEntity* createShakeClass();
    // Compiles and precaches the class, keeps it and registers it with the
    // entity factory under its entity name, as name and as class name;
    // answers it.
    EntityClass* addBuiltInClass(EntityClass* cls);
    // The factory records the server's own class building made (the
    // monster list and the editor creator register theirs themselves).
    int getBuiltInClassCount() const { return m_builtInRegistrations; }
    // What the builders keep: null before their builder ran.
    GameBoolProperty* getStartPointFindGround() const { return m_startPointFindGround; }
    EntityClass* getBreakAbleEntityClass() const { return m_breakAbleEntityClass; }
    EntityInstanceStringProperty* getBreakAbleModelType() const { return m_breakAbleModelType; }
    PathEntity* getPathPointModul() const { return m_pathPointModul; }
    // The creator of the map editor's fixed classes (the joints, the path
    // classes, water, the info points, the property and case/swap relays,
    // the rotating button); made by the class building of a server with
    // its classes, null otherwise.
    ServerEntityCreator* getEntityCreator() const { return m_entityCreator.get(); }

    // ---- the player (player/)
    // The class "Player" of the group "Player", built in code, neither
    // compiled nor registered; the item slot indices and the block-type pen
    // values are written when it is whole. A build that throws leaves them
    // as they were and releases what it made.
    GameEntity* createPlayerClass();

    // ---- the default monster and the attack effects (monster/)
    // A new monster class of the group "Frosch" built from the description,
    // neither compiled nor registered; its controller keeps the
    // description. Null (logged) for no description.
    GameEntity* createDefaultMonster(CDefaultMonster* description);
    // The modules of the attack effect, registered with the effect class in
    // build order; its receiver joins the named effects and is answered.
    // The description is read, not kept. Null (logged) for none.
    EffectOnceRay* createAttackEffectModules(GameEntity* effectClass, CAttackEffect* effect);
    // The named effects (name, receiver), in the order they were built.
    void addNamedEffect(const CQelString& name, EffectOnceRay* receiver);
    int getNamedEffectCount() const { return static_cast<int>(m_namedEffects.size()); }
    // Empty and null outside 0 .. count - 1.
    CQelString getNamedEffectName(int index) const;
    EffectOnceRay* getNamedEffectReceiver(int index) const;

    // ---- the built-in monsters (monster/MonsterClasses.cpp)
    // The monster-class slots, in the order the monster list builds and
    // registers them.
    enum MonsterSlot : int {
        monsterFrog, monsterRedFrog, monsterBlueFrog, monsterWolf, monsterWombat, monsterRat, monsterNewt,
        monsterRedNewt, monsterSnowNewt, monsterStrongerNewt, monsterSmallSpider, monsterSmallSpider2,
        monsterSpider, monsterSnowSpider, monsterStoneSpider, monsterGuardRoboter,
        kMonsterClassCount
    };
    // A new description of the slot's monster (one reference for the
    // caller); null, logged, outside the slots.
    CDefaultMonster* describeBuiltInMonster(int slot);
    // The slot's editor class name ("Frog" .. "GuardRoboter"); empty
    // outside the slots.
    static CQelString getBuiltInMonsterEditorName(int slot);
    // The slot's monster class from a new description, neither compiled
    // nor registered; null outside the slots.
    GameEntity* createBuiltInMonster(int slot);
    // The sixteen monster builders, one a slot.
    GameEntity* createFrogMonster();
    GameEntity* createRedFrogMonster();
    GameEntity* createBlueFrogMonster();
    GameEntity* createWolfMonster();
    GameEntity* createWombatMonster();
    GameEntity* createRatMonster();
    GameEntity* createNewtMonster();
    GameEntity* createRedNewtMonster();
    GameEntity* createSnowNewtMonster();
    GameEntity* createStrongerNewtMonster();
    GameEntity* createSmallSpiderMonster();
    GameEntity* createSmallSpider2Monster();
    GameEntity* createSpiderMonster();
    GameEntity* createSnowSpiderMonster();
    GameEntity* createStoneSpiderMonster();
    GameEntity* createGuardRoboterMonster();
    // The monster list: each slot in order is built, kept (a class already
    // there is let go first), compiled, precached and registered under its
    // entity name with its editor class name.
    void createMonsterClasses();
    // The class kept in the slot; null before the list ran and outside
    // the slots.
    GameEntity* getMonsterClass(int slot) const;
    // The default frog "Frosch": the older tree without description and
    // controller that attacks every enemy it senses with "frog_attack".
    // Neither compiled nor registered.
    GameEntity* createDefaultFrogClass();
    GameEntity* getDefaultFrogClass() const { return m_defaultFrogClass.get(); }
    // The built-in fish (monster/FishClass.cpp): a harmless swimmer that
    // wanders from point to point in the water at kBasicFishSpeed, breathes
    // in water and runs out of air outside it. The population's "Fish"
    // entry places it.
    static constexpr const char16_t* kBasicFishClassName = u"Monster_BasicFish";
    static constexpr float kBasicFishSpeed = 1.5f;
    static constexpr CBox kBasicFishBox{-0.15f, -0.15f, -0.35f, 0.15f, 0.15f, 0.35f};
    // Neither compiled nor registered.
    GameEntity* createBasicFishClass();
    // Built, kept, compiled, precached and registered as
    // kBasicFishClassName (editor class "BasicFish").
    void createBasicFish();
    GameEntity* getBasicFishClass() const { return m_basicFishClass.get(); }

    // ---- item classes (itemclass/): classes of the group "Items" with an
    // item model, a rigid-body movement and an item module. A class name
    // that is empty or names a class already is refused (logged, null) and
    // nothing is made.
    // The item module of the class from the description, in its slot: its
    // texts, icons (from the icon atlas), cost, weight, gravity level,
    // priority 1 and the primary slot group. Null (and nothing made) for a
    // description that is no item or none at all.
    ItemModul* createItemModul(GameEntity* entity, CBaseEntityDescription* description);
    // The same; with hudSlots the item shows "PISTOLEAMMO" and "DIRTCROSS"
    // in its user's slots "AMMO" and "CROSS" while it is in use.
    ItemModul* createItemModul(GameEntity* entity, CBaseEntityDescription* description, bool hudSlots);
    // A plain inventory item (inventory mode 4), on the user list, neither
    // compiled nor registered. A health other than 0 makes it food: its
    // description gets "Health: +<whole health><br>", it is used up on use
    // and heals its user by the health (a negative health hurts). A health
    // that is no finite number is refused (logged, null). The last argument
    // is not read.
    GameEntity* createSimpleInventoryItem(const CQelString& name, const CQelString& itemName,
                                          const CQelString& itemDescription, const CQelString& icon,
                                          int gravityLevel, const CQelString& model, float weight, float cost,
                                          float health, ReferenceADR* ignored);
    // A book: not usable, its text the book text; not on the user list,
    // neither compiled nor registered. The last argument is not read.
    GameEntity* createBookItem(const CQelString& name, const CQelString& itemName,
                               const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                               const CQelString& model, float weight, float cost, const CQelString& bookText,
                               ReferenceADR* ignored);
    // createBookItem, then compiled and precached.
    GameEntity* finishedBookItem(const CQelString& name, const CQelString& itemName,
                                 const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                 const CQelString& model, float weight, float cost, const CQelString& bookText,
                                 ReferenceADR* ignored);
    // The item module of a hand tool or block shape, in the owner's slot:
    // the description's texts and icons, usable, groupable, priority 1, the
    // slot group (-1: the primary one; another than the primary one is
    // equipped, not used), the HUD slots and use and un-use times of 0.3 s.
    // Null (logged) without a description.
    ItemModul* createToolItemModul(GameEntity* owner, const CQelString& iconName, int gravityLevel,
                                   CBaseEntityDescription* description, int slotGroup);
    // A recipe item from the mod's record: its item texts and icons, the
    // visibility rules of recipes (no trade, the recipe's station, inventory
    // mode 1) before the record's own, a description listing the
    // ingredients and the result, the recipe (a row of the ingredients,
    // also added to the items controller); compiled, precached and on the
    // user list, not registered with the factory. Ingredients without a
    // name or with a count below 1 are dropped (logged). Refused (logged,
    // null, nothing made): a result count below 1, no ingredient left, more
    // than a recipe holds, a result or ingredient that names no class or
    // one without item module (names beginning with "!" are stations, not
    // classes). A total ingredient weight below the result's is logged.
    virtual GameEntity* ostrel_createRecipe(const TOstrelRecipeInfo& info);
    // The recipe item "<result>_Recipe" (createRecipeItem).
    virtual GameEntity* createRecipeClass(const CQelString& resultName, int resultCount, const CQelString& tool,
                                          bool onlySingleCraft, int listPosition,
                                          const CReferenceGrowList<ItemVisible>* itemVisibleList,
                                          int experiencePoints, const CQelString& ingredient1, int count1,
                                          const CQelString& ingredient2, int count2, const CQelString& ingredient3,
                                          int count3, const CQelString& ingredient4, int count4,
                                          const CQelString& ingredient5, int count5, const CQelString& ingredient6,
                                          int count6, const CQelString& ingredient7, int count7,
                                          const CQelString& ingredient8, int count8);
    // A recipe item of that name making the result, shown as the result's
    // name and " Recipe" with the icons "RecipeOld" and the result's
    // (icon mode 2): the first ingredient always, the others when their
    // count is above 0 (ostrel_createRecipe).
    virtual GameEntity* createRecipeItem(const CQelString& name, const CQelString& resultName, int resultCount,
                                         const CQelString& tool, bool onlySingleCraft, int listPosition,
                                         const CReferenceGrowList<ItemVisible>* itemVisibleList,
                                         int experiencePoints, const CQelString& ingredient1, int count1,
                                         const CQelString& ingredient2, int count2, const CQelString& ingredient3,
                                         int count3, const CQelString& ingredient4, int count4,
                                         const CQelString& ingredient5, int count5, const CQelString& ingredient6,
                                         int count6, const CQelString& ingredient7, int count7,
                                         const CQelString& ingredient8, int count8);

    // ---- tools, weapons and inventory entities (itemclass/). Each answers
    // a new class of the group "Items", neither compiled nor registered, or
    // null (logged, nothing made) for a refused call: a class name empty or
    // taken, a needed server class that is not there, a number that is no
    // finite number.
    // The voxel modules of a tool class being built: the controller "iec"
    // of the tool's own class, the pen state "penstate" (the holder's public
    // property 2, 0 .. 8, through "inparent"), commands 1 and 4 (up) and 3
    // (down) once per press at most every 0.3 s, the "voxelmodul" (ray 4.0,
    // the power source, pen state, a constant strength and the tool kind;
    // "FIRE1" on the user's model on a hit; the paint box let go on
    // un-use), inventory mode 3, and the command source activating it. The
    // help text and kind (by tool kind: 0 earth 6, 1 universal 3, 3 plant 5,
    // 4 stone 7, 10 second universal 4, others the general page 8), the
    // controller and the pen state are answered. False (logged, nothing
    // made) without class, item module or command source, or for a strength
    // that is no finite number.
    bool setupVoxelTool(GameEntity* cls, ItemModul* item, EventSource* commandSource, float strength, int kind,
                        CQelString& helpText, int& helpKind, InventoryEntityController*& controller,
                        ReadForeignPropertyInt_VoxelTool*& penState, IValue<float>* powerSource);
    // A basic voxel tool from its description: the pistol's world model,
    // the tool item module with "PISTOLEAMMO" and "DIRTCROSS", command 0
    // every 0.3 s, the voxel modules with power 50, the help module
    // "helpplaceobject" and the HUD (crosshair and weapon label). Not on the
    // user list.
    GameEntity* createVoxelToolClass(CVoxelToolDescription* description);
    // A hand tool or weapon of the tool type (0 sword, 1 stick, 2 torch, 3
    // flash light, 4 lantern, 5 bow, 6 crossbow, 7 pistol, 8 lighter, 10 ..
    // 15 voxel hand tools of kinds 1, 0, 2, 3, 4 and 10; 9 itself is kind
    // 1; other types keep the bullet effect), on the user list. A negative
    // ray count is refused, one above LineAktivatorModul::maxRayCount cut
    // to it (logged); the bow casts its ray count as the crossbow does.
    GameEntity* createSimpleHandTool(const CQelString& name, const CQelString& itemName,
                                     const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                     const CQelString& worldModel, const CQelString& firstPersonModel,
                                     const CVector3& hangInPosition, const CVector3& hangInRotation,
                                     const CVector3& hangInScale, const CQelString& attackAnimation, float weight,
                                     float cost, float baseDamage, int rayCount, float senderRadius,
                                     float rayLength, const CVector3& ignoredVector, int toolType,
                                     ReferenceADR* ignoredReference);
    // "Ammo9mm": no model, no movement, groupable, not usable.
    GameEntity* createAmmo9mmClass();
    // "PISTOLE": a magazine of 16 of the ammunition class, command 0 firing
    // every 0.3 s, command 2 reloading once per press (0.5 s), the reload
    // 0.25 s after its gate. Needs the ammunition class member.
    GameEntity* createPistolClass();
    // A projectile: a line movement of the speed and modes hurting what its
    // ray hits by the damage (type 0) and leaving the world on a hit or
    // after its lifetime (kProjectileLifetime).
    GameEntity* createSimpleBullet(const CQelString& name, const CQelString& itemName,
                                   const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                   const CQelString& model, float weight, float cost, float damage, float speed,
                                   int moveMode, int rotateMode, ReferenceADR* ignoredReference);
    // Seconds a projectile that hits nothing flies.
    static constexpr float kProjectileLifetime = 10.0f;
    // An item carrying an inventory that hands its contents (all, or those
    // of the entity class) to the user who picks it up; new entities start
    // with startCount items of the entity class (0 .. kMaxStartCount).
    GameEntity* createInventoryEntity(const CQelString& name, const CQelString& model, const CQelString& itemName,
                                      const CQelString& itemDescription, EntityClass* entityClass, int startCount,
                                      ReferenceADR* ignoredReference);
    static constexpr int kMaxStartCount = 100000;
    // "AMMO9MMCLIP": 16 of the ammunition class, made its group class.
    GameEntity* createAmmoClipClass();
    // "HealthPackClip": heals its user by 10 on use and is used up.
    GameEntity* createHealthPackClass();
    // The classes other builders read; null until set.
    EntityClass* getAmmoClass() const { return m_ammoClass.get(); }
    void setAmmoClass(EntityClass* cls);
    EntityClass* getClipClass() const { return m_clipClass.get(); }
    void setClipClass(EntityClass* cls);
    EntityClass* getPistolClass() const { return m_pistolClass.get(); }
    void setPistolClass(EntityClass* cls);
    EntityClass* getArrowClass() const { return m_arrowClass.get(); }
    void setArrowClass(EntityClass* cls);
    EntityClass* getBoltClass() const { return m_boltClass.get(); }
    void setBoltClass(EntityClass* cls);

    // ---- the built-in class list (content/items/): what a server knows from
    // the moment it exists, built once by its constructor in a fixed order
    // (later builders read what earlier ones made): the class groups, the
    // default frog, the player, the map logic classes, the ammunition, the
    // voxel tools and the clip; the backpack, book, health pack, items and
    // food; the hand tools, weapons and the bolt, the editor creator, the
    // monsters and the pistol; the start point and the game description's
    // classes. Each class is kept in a slot of its own for the server's
    // life (the frog, ammunition, clip, pistol, arrow and bolt in their own
    // members).
    enum BuiltInSlot : int {
        builtInPlayer,
        builtInDoor,
        builtInButton,
        builtInRotator,
        builtInCounter,
        builtInSoundSource,
        builtInTriggerAuto,
        builtInWallToggle,
        builtInIllusionary,
        builtInPushAble,
        builtInWall,
        builtInAnd,
        builtInRelay,
        builtInShake,
        builtInHurt,
        builtInOnce,
        builtInMultiple,
        builtInBreakAbleEntity,
        builtInBreakAble,
        builtInTeleport,
        builtInInvisible,
        builtInBackPack,
        builtInBookTutorial,
        builtInHealthPack,
        // The 33 plain items in table order ("Item_Arrow" .. "Item_Beer_Stein").
        builtInFirstItem,
        builtInBucket = builtInFirstItem + 33,
        // The 18 hand tools in table order.
        builtInFirstHandTool,
        builtInStick = builtInFirstHandTool,
        builtInSword,
        builtInSwordOld,
        builtInKnife,
        builtInKnife2,
        builtInLongSword,
        builtInTorch,
        builtInFlashLight,
        builtInLatern,
        builtInLighter,
        builtInPickaxeOld,
        builtInShovelOld,
        builtInAxeOld,
        builtInPickaxeNew,
        builtInShovelNew,
        builtInAxeNew,
        builtInVelmorthsAxe,
        builtInPistoleItem,
        builtInCrossBowBolt,
        builtInStartPoint,
        kBuiltInSlotCount
    };
    static constexpr int kSimpleItemCount = 33;
    static constexpr int kHandToolCount = builtInCrossBowBolt - builtInFirstHandTool;
    static constexpr int kVoxelToolCount = 5;
    // The class kept in the slot; null before its builder ran, when the
    // builder refused, and outside the slots.
    EntityClass* getBuiltInClass(int slot) const;
    // The registration pattern in two steps: keeps the class in the slot
    // (letting go of what it held), compiles and precaches it; then
    // registers it with the entity factory under the name and editor class
    // name (an empty one gives no declaration and no look-up by class
    // name). Null is passed through untouched.
    EntityClass* finishBuiltInClass(int slot, EntityClass* cls);
    void registerBuiltInClass(EntityClass* cls, const CQelString& name, const CQelString& editorClassName);
    // The inventory items, food and books of the class list, from the
    // backpack to the beer stein.
    void createItemClasses();
    // The hand tools and weapons, the bolt, the person-named axe's box dig,
    // the untradeable old tools, the editor creator, the monsters and the
    // pistol class.
    void createHandToolClasses();
    // The five basic voxel tools, compiled, precached and on the user list
    // only (no slot, no factory record).
    void createBasicVoxelTools();
    // The start inventory and the built-in crafting recipes: six start items
    // and 127 recipe items, 124 of them on the start list with count 1.
    // Runs once per server (a second call is logged and does nothing).
    void createRecipes();
    bool hasRecipes() const { return m_recipesCreated; }

    // ---- the effect entity (mapclass/EffectClasses.cpp): one entity of the
    // class "EffectEntity" answers every named effect; built with the
    // classes only (null before, and on a server without content).
    GameEntity* getEffectClass() const { return m_effectClass; }
    EntityInstance* getEffectEntity() const { return m_effectEntity.get(); }
    EffectOnceRay* getMonsterStepReceiver() const { return m_monsterStepReceiver; }

    // ---- members other code reads
    int getGameType() const { return m_gameType; }
    void setGameType(int type) { m_gameType = type; }
    NetServerSystem* getServerSystem() const { return m_serverSystem; }
    const CQelString& getHelpText(int index) const;
    void setHelpText(int index, const CQelString& text);
    GameClassDescription* getClassGroup(ClassGroup group) const { return m_classGroups[group].get(); }
    void setClassGroup(ClassGroup group, GameClassDescription* description) { m_classGroups[group] = description; }
    int getPrimarySlotIndex() const { return m_primarySlot; }
    int getShapeSlotIndex() const { return m_shapeSlot; }
    void setItemSlotIndices(int primary, int shape)
    {
        m_primarySlot = primary;
        m_shapeSlot = shape;
    }
    int getModServerCount() const { return static_cast<int>(m_modServers.size()); }
    Orbendal::CModServer* getModServer(int index) const;
    // The recipes the crafting grids are matched against; never null.
    COstrelItemsController* getItemsController() const { return m_itemsController.get(); }

    // ---- resurrection and monster spawn
    // Null only while the server is destroyed.
    ResurrectionServer* getResurrectionServer() const;
    CAutomaticMonsterSpawnSystem* getSpawnSystem() const;
    CAutomaticMonsterSpawnSystem* ostrel_getAutomaticSpawnSystem() const { return getSpawnSystem(); }
    // Game type 1 gets one rule (the small spider's slot by night, on dry
    // ground); other game types start without rules (mods bring them).
    void createMonsterSpawnSystem();

    // ---- materials
    // (material name, material file) of every material of the additional
    // material caches (by block type, then by name), ordered by material
    // id; a name met again keeps its first file. Appended to out.
    void listMaterials(std::vector<std::pair<CQelString, CQelString>>& out);
    // Appends the material to the additional voxel materials, holding a
    // reference; answers it. Null is refused with a log line.
    CAdditionalVoxelMaterial* ostrel_addAdditionalVoxelMaterial(CAdditionalVoxelMaterial* material);
    int getAdditionalVoxelMaterialCount() const { return static_cast<int>(m_additionalMaterials.size()); }
    // Null outside 0 .. count - 1.
    CAdditionalVoxelMaterial* getAdditionalVoxelMaterial(int index) const;
    // The index of the material within its block type's cache (made on
    // first need, numbering from 0).
    int registerMaterial(int blockType, const CQelString& uniqueName, const CQelString& fileName,
                         const CIVector4& mapping, int globalRepeat);
    // The block type's cache of additional materials; null while it has
    // none.
    CMaterialIDCache* getAdditionalMaterialIDs(int blockType) const;

    // ---- block registration (content/blocks/BlockRegistration.cpp)
    // The item class of a block type, of the group "Items" under the name:
    // its sixteen modules (model, block module, movement, item module, help,
    // inventory controller "iec", pen state "penstate", holder "inparent",
    // voxel tool "voxelmodul" with its three effect senders, HUD manager
    // with "DIRTCROSS" and "PISTOLEAMMO" and its label, "shieldstring3").
    // Neither compiled nor registered; null (logged) without a description
    // or for a taken class name.
    GameEntity* createBlockItemClass(int blockType, int globalMaterial, int material, const CQelString& name,
                                     CVoxelBlockDescription* description, bool placeMode, int toolKind,
                                     bool defineBlockType, bool defineMaterial, const CQelString& materialName);
    // createBlockItemClass (defining the block type with the voxel world,
    // resp. leaving the type as the caller defined it), compiled, precached
    // and on the user list; answers the class (null when none was made).
    EntityClass* registerBlock(int blockType, int material, const CQelString& name, int globalMaterial,
                               CVoxelBlockDescription* description, bool defineMaterial,
                               const CQelString& materialName);
    EntityClass* registerBlockClass(int blockType, int material, const CQelString& name, int globalMaterial,
                                    CVoxelBlockDescription* description, bool defineMaterial,
                                    const CQelString& materialName);
    // A natural resource and its placeable twin "<name>User": the natural
    // block (not placeable, yielding one twin when collected, defining the
    // material) gives the experience; the twin yields itself and gives none,
    // and shows the icon "<icon>User" (the picked-up resource's own).
    // Logs "Experience Points(<name>): <points>".
    void registerResourceBlock(int blockType, int twinBlockType, int material, const CQelString& name,
                               int globalMaterial, CVoxelBlockDescription* description);
    // A mod's block: its block type from the world's "allblock" cache (free
    // types from kFirstModBlockType below kBlockTypeCount), a description
    // from the record. Answers the block type; -1 (logged) when the record
    // has no name, the material ids are not loaded, no block type is left or
    // no class could be made.
    virtual int ostrel_createBlock(const TOstrelBlockInfo& info);

    // ---- placeable voxel-mesh objects (content/objects/VoxelMeshEntity.cpp)
    // The class of a placeable object, of the group "DamageAble", filed on
    // the user list: the voxel-mesh module with copies of the orientations
    // (the voxel arrays shared), item model, rules, movement, "iec", the
    // item module, the modules of its Mode, the place tool "voxelmodul" and
    // the HUD. Neither compiled nor registered with the factory. Null
    // (logged) without a description, for a taken or empty name, for a
    // description that is no item, for a mode whose values need a kind of
    // description that this one is not, and for a sign without a model.
    GameEntity* createVoxelMeshEntity(CVoxelMeshDescription* description);
    // The same for mods.
    virtual GameEntity* ostrel_createVoxelMeshEntity(CVoxelMeshDescription* description);
    // The marker classes of construction sets, camp fires, chests, beds and
    // the player's target, handed to the net system with their atlas icons
    // ("hud/ozeitems1.png" (0, 0, 64, 64) and a log line for a missing one).
    void createSpecialDescriptions();

    // ---- the voxel content definition (content/VoxelContent.cpp)
    // Its steps, in order; the listener (tests) hears each step's number
    // as it begins.
    static constexpr int kContentStepCount = 28;
    void setContentStepListener(std::function<void(int step)> listener)
    {
        m_contentStepListener = std::move(listener);
    }
    bool isVoxelContentLoaded() const { return m_voxelContentLoaded; }

    // ---- the object catalogue (content/objects/ObjectCatalogue.cpp)
    // The 90 placeable objects in catalogue order, each compiled, precached
    // and registered with the factory (the construction set also as
    // "Voxel_Construction_Table", origin and target as built-in classes),
    // with their 60 recipes handed out at game start.
    void createVoxelMeshObjects();
    // The class of a catalogue object by its name without "Voxel_"
    // ("Boat", "Construction_Set"); null for the ladders, the electronic
    // parts, the part families and paintings, which only the factory keeps.
    EntityClass* getVoxelObjectClass(const CQelString& key) const;
    // A painting "Voxel_Painting_<suffix>" of width x height voxels with its
    // recipe.
    void createPainting(const CQelString& suffix, const CQelString& text, int32_t width, int32_t height, float cost,
                        const CQelString& model);
    // A family of construction parts in the sizes 1 m, 2 m and 0.5 m.
    void createConstructionPartSizes(const CQelString& identifier, const CQelString& displayName,
                                     const CQelString& modelPrefix, const CQelString& material, float weight,
                                     float costFactor);
    // The panel, edge, end and three-way part of one size.
    void createConstructionParts(const CQelString& identifier, const CQelString& displayName,
                                 const CQelString& modelPrefix, const CQelString& material, float weight,
                                 float costFactor, const CQelString& sizeSuffix, const CQelString& sizeText,
                                 int32_t cells, const CQelString& modelSize, int32_t amount);
    // The 17 block shapes, registered and one of each handed out at game
    // start (content/objects/ShapeClasses.cpp).
    void createShapeClasses();
    GameEntity* createShapeEntity(CVoxelShapeDescription* description);

    // ---- terrain texture layers (content/blocks/TerrainMaterials.cpp)
    // The seven global materials of the texture layers (their indices kept
    // below), the controller's liquid material between the fifth and the
    // sixth, the 53 built-in additional materials, the mods'
    // loadGlobalMaterials hook; then every additional material filed in the
    // material-id caches, their images loaded and the controller's
    // additional materials made. Needs the world's material ids; without a
    // voxel world only the additional materials are made and filed.
    void createTerrainMaterials();
    // The layers' global materials; -1 (logged) before createTerrainMaterials.
    enum TerrainLayer {
        layerTexture,     // solid, smooth normals
        layerTextureFlat, // solid, flat normals
        layerPlant,       // plants, all passes
        layerPlant2,      // plants
        layerLiquid,
        layerAlphaTest,
        layerTransparent,
        terrainLayerCount
    };
    int getTerrainLayerMaterial(TerrainLayer layer) const;
    int getTextureLayerMaterial() const { return getTerrainLayerMaterial(layerTexture); }
    int getTextureLayerFlatMaterial() const { return getTerrainLayerMaterial(layerTextureFlat); }
    int getPlantLayerMaterial() const { return getTerrainLayerMaterial(layerPlant); }
    int getPlantLayerMaterial2() const { return getTerrainLayerMaterial(layerPlant2); }
    int getLiquidLayerMaterial() const { return getTerrainLayerMaterial(layerLiquid); }
    int getAlphaTestLayerMaterial() const { return getTerrainLayerMaterial(layerAlphaTest); }
    int getTransparentLayerMaterial() const { return getTerrainLayerMaterial(layerTransparent); }
    // The 54 natural voxel materials (ground, plants, liquids) on the texture
    // layers, in their fixed numbers (content/blocks/NaturalMaterials.cpp);
    // run after createTerrainMaterials. Nothing without a voxel world.
    void defineNaturalMaterials();
    static int getNaturalMaterialCount();

    // ---- plants and the world population (ServerPopulation.cpp)
    // The 37 plant life cycles, in their fixed order, into the plant list
    // (emptied first); run first on every world load.
    void createPlantLifeCycles();
    int getPlantLifeCycleCount() const { return m_plantLifeCycles.getCount(); }
    // One more cycle at the end of the plant list (held).
    void addPlantLifeCycle(PlantLifeCycle* cycle) { m_plantLifeCycles.pushBack(cycle); }
    PlantLifeCycle* getPlantLifeCycle(int index) const
    {
        return index >= 0 && index < m_plantLifeCycles.getCount() ? m_plantLifeCycles.get(index) : nullptr;
    }
    // The population table: the built-in generation objects registered with
    // the voxel world controller (animals only whose class exists), the
    // distributions handed to every mod server once, then the controller's
    // distribution levels built. Nothing without a voxel world (logged).
    void populateWorld();
    // The distributions handed to the mods; all null before populateWorld.
    const SOstrelDistributionInfo& getDistributionInfo() const { return m_distributionInfo; }
    // The trees, each built on the first call and kept (borrowed: the
    // server holds the reference); shared by the population and the plant
    // life cycles.
    CPoisonDiskDistribution* getTreeDistribution();
    COstrelTreeEntity* getSimpleTree();
    COstrelTreeEntity* getPalmTree();
    COstrelTreeEntity* getSmallPalmTree();
    COstrelTreeEntity* getBuche();
    COstrelTreeEntity* getBucheBig();
    COstrelTreeEntity* getSavannaTree();
    COstrelTreeEntity* getEiche();
    COstrelTreeEntity* getBigRoots();
    COstrelTreeEntity* getEicheBig();
    COstrelTreeEntity* getFir();
    COstrelTreeEntity* getKaktus();
    // Mod API: new node types bound to the loaded world's controller (the
    // caller owns them); null without a voxel world.
    virtual CSmallPlantInfo* ostrel_createSmallPlantInfo();
    virtual CLeaf2NodeInfo* ostrel_createLeaf2Info();

private:
    bool m_keyLog = false;

private:
    // The pictures item icons are cut from (the icon atlas, say), each read
    // once through the mounted file system; null for a name that does not
    // load.
    CBinBitmap* iconPicture(const CQelString& name);
    std::map<CQelString, qel_refptr<CBinBitmap>> m_iconPictures;

private:
    // The content builders of the constructor, in their order.
    // The help texts: each page name translated, then read as a content
    // name through the mounted file system (ServerManual.cpp). A page that
    // is missing leaves its text empty (a tool text then holds the tool
    // help alone); one that cannot be read is logged.
    void registerManualPages();
    // readEntity without its guard: throws what a damaged value throws.
    EntityInstance* readEntityRecord(CXNode& node, EntityInstance* entity);
    // The unregistered class names readEntity has logged.
    std::set<CQelString> m_unknownClassesTold;
    // Player 0's record read into it in place; a record that leaves the
    // player anywhere but in the world puts it back there (logged for the
    // caller).
    void readPlayerRecord(CXNode& node, EntityInstance& player, const char* caller);
    void loadPhysicsMaterials();
    void registerMaterialProperties();
    // The class group "Effect"; with the classes also the effect class,
    // its entity and the effects' registration ("monsterstep" first).
    void createEffectClasses();
    // The modules of the effect class, in build order.
    void createEffectEntityModules(GameEntity* cls);
    void createAmbientSoundEffects(GameEntity* cls);
    void createVoxelToolEffects(GameEntity* cls);
    // The built-in attack effects of the rows first .. last (from 1).
    void createAttackEffects(GameEntity* cls, int first, int last);
    void registerEffects();
    // A new icon atlas in place of the server's, holding the atlas image
    // with its layout (ServerManual.cpp; a missing layout gives the image
    // without icons).
    void loadItemIcons();
    void createEntityClasses();
    // The map logic classes, the ammunition, the voxel tools and the clip
    // of the class list's first section (after the player was built).
    void createMapClasses();
    // The default frog built, kept, compiled, precached and registered.
    void createDefaultFrog();
    void createAmbientEffectCallers();
    // The content hooks the mod server has not had yet.
    void giveMissedContentHooks(Orbendal::CModServer* modServer);
    bool matchesGroup(Entity* entity, GameClassDescription* group) const;

    // A countdown of game time and the flag of the tick in which it ran
    // out.
    struct Impulse {
        double countdown = 0;
        bool flag = false;
    };
    // The built-in class registered under the name; null before its builder
    // ran.
    EntityClass* builtInClass(const char16_t* name) const;
    // The entity of the network player; null, logged for the operation,
    // when none is filed.
    EntityInstance* playerEntityFor(NetPlayer* player, const char* operation) const;
    // Player 0; null, logged for the operation, while there is none.
    EntityInstance* firstPlayer(const char* operation) const;
    bool playerFlag(const char* operation, int flag) const;
    void setPlayerFlag(const char* operation, int flag, bool on);
    void sendToFirstPlayer(const char16_t* text);
    bool findSingleMarker(const char16_t* className, const char16_t* none, const char16_t* several,
                          CIVector3& voxel);
    void tickImpulses(double seconds);

    Impulse m_impulses[impulseCount];
    CQelString m_startGamePage;

    // Which content hooks a mod server has had: 1 the class hook, 2 the
    // voxel content hooks too.
    std::map<Orbendal::CModServer*, int> m_contentHooks;
    bool m_voxelContentLoaded = false;
    bool m_voxelContentStarted = false;
    std::function<void(int)> m_contentStepListener;
    // The catalogue objects the server keeps, by name without "Voxel_".
    std::map<CQelString, qel_refptr<EntityClass>> m_voxelObjectClasses;
    // The additional materials filed before a late mod's hooks (step 27).
    void bindLateAdditionalMaterials(int firstNew);
    // Entities that go during the destructor leave it; it goes after them.
    VoxelBoxes m_voxelBoxes;

    std::map<NetPlayer*, EntityInstance*> m_playerMap; // not held
    int m_gameType = 0;
    std::unique_ptr<EntityFactory> m_entityFactory;
    std::unique_ptr<ServerEntityCreator> m_entityCreator;
    CQelString m_editorDeclarations;
    CQelString m_helpTexts[kHelpTextCount];
    qel_refptr<GameClassDescription> m_classGroups[kClassGroupCount];
    PathEntity* m_pathPointModul = nullptr; // not held
    GameBoolProperty* m_startPointFindGround = nullptr; // not held
    EntityClass* m_breakAbleEntityClass = nullptr; // the class list holds it
    EntityInstanceStringProperty* m_breakAbleModelType = nullptr; // not held
    std::vector<qel_refptr<EntityClass>> m_builtInClasses;
    qel_refptr<EntityClass> m_builtInSlots[kBuiltInSlotCount];
    int m_builtInRegistrations = 0;
    bool m_recipesCreated = false;
    Content m_content;
    std::vector<qel_refptr<EntityClass>> m_userEntityClasses;
    qel_refptr<ResurrectionServer> m_resurrectionServer;
    std::map<int32_t, qel_refptr<CMaterialIDCache>> m_additionalMaterialIDs;
    std::vector<qel_refptr<CAdditionalVoxelMaterial>> m_additionalMaterials;
    EntityClass* m_blockItemClasses[kBlockTypeCount] = {};
    VoxelBlock* m_voxelBlocks[kBlockTypeCount] = {};
    std::map<CQelString, qel_refptr<CQelPHMaterial>> m_physicsMaterials;
    // The twenty physics materials by id (index 0 and 21 stay null).
    qel_refptr<CQelPHMaterial> m_physicsMaterialsByID[22];
    // The texture layers' global materials, -1 until createTerrainMaterials.
    int32_t m_textureLayerMaterial = -1;
    int32_t m_textureLayerFlatMaterial = -1;
    int32_t m_plantLayerMaterial = -1;
    int32_t m_plantLayerMaterial2 = -1;
    int32_t m_liquidLayerMaterial = -1;
    int32_t m_alphaTestLayerMaterial = -1;
    int32_t m_transparentLayerMaterial = -1;
    // The mod servers that had loadGlobalMaterials from createTerrainMaterials.
    std::set<Orbendal::CModServer*> m_globalMaterialHooks;
    qel_refptr<CMaterialIDCache> m_materialIDs;
    qel_refptr<CMaterialIDCache> m_blockIDs;
    qel_refptr<Voxel_TempMemory> m_voxelTempMemory;
    int m_primarySlot = -1;
    int m_shapeSlot = -1;
    std::map<Entity*, InhibitorModul*> m_inhibitors; // not held
    qel_refptr<COstrelItemsController> m_itemsController;
    int m_generationID = kFirstGenerationID;
    std::map<int, int> m_intLinks;
    qel_refptr<CAutomaticMonsterSpawnSystem> m_spawnSystem;
    qel_refptr<GameEntity> m_monsterClasses[kMonsterClassCount];
    qel_refptr<GameEntity> m_defaultFrogClass;
    qel_refptr<GameEntity> m_basicFishClass;
    NetServerSystem* m_serverSystem;
    std::vector<std::pair<EntityClass*, int>> m_startItems; // not held
    std::map<int, int> m_blockPenValues;
    int m_auxValue = 0;
    std::vector<qel_refptr<Orbendal::CModServer>> m_modServers;
    qel_refptr<EnvironmentEffectCaller> m_environmentCallers[17];
    std::vector<TOstrelEnvironmentBlock> m_environmentSamples;
    std::vector<std::vector<float>> m_environmentWeights;
    double m_environmentCountdown = 0;
    std::vector<std::pair<CQelString, EffectOnceRay*>> m_namedEffects; // receivers: modules of the effect class
    GameEntity* m_effectClass = nullptr; // the class list holds it
    qel_refptr<EntityInstance> m_effectEntity;
    EffectOnceRay* m_monsterStepReceiver = nullptr; // a module of the effect class
    qel_refptr<EntityClass> m_ammoClass;
    qel_refptr<EntityClass> m_clipClass;
    qel_refptr<EntityClass> m_pistolClass;
    qel_refptr<EntityClass> m_arrowClass;
    qel_refptr<EntityClass> m_boltClass;
    // Plants and the world population.
    void giveGenerateEntities(Orbendal::CModServer* mod);
    CReferenceList<PlantLifeCycle> m_plantLifeCycles;
    qel_refptr<CPoisonDiskDistribution> m_treeDistribution;
    qel_refptr<COstrelTreeEntity> m_trees[11];
    // The distributions of the last population (held), and the mod servers
    // that had them.
    qel_refptr<CPoisonDiskDistribution> m_populationDistributions[7];
    SOstrelDistributionInfo m_distributionInfo;
    bool m_populated = false;
    std::set<Orbendal::CModServer*> m_generateHooks;
};

// The running game server; null when none lives (or the running server is
// a bare server core).
Server* getGlobalServer();

// The one clock jump of the game (sleeping, the time command): moves the
// sky clock of the server's net system to the time of day, which is taken
// modulo a day (86400 seconds) into [0, 86400); a time not later than the
// current time of day is reached on the next day (the day count goes one
// on). A time that is no finite number, a null server and a server without
// net system change nothing (logged).
void advanceDayTimeTo(ServerCore* server, double timeOfDay);

// True when the first "!" + kind in the name ends exactly at its end.
bool hasMaterialTypeSuffix(const CQelString& name, const CQelString& kind);

// Names the class an animal entry spawns; true when the server's factory
// knows the class, otherwise the failure is reported (the process goes on)
// and the caller leaves the entry out.
bool setEntityClassInGameEntity(Server* server, COstrelGameEntity* entry, const CQelString& entityClass);

} // namespace QelGame
