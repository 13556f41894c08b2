// The part of the game server that the entity framework runs on: the game
// clock, the event queue and the sense queue, the sense manager with its two
// indexes and the trigger classes by name, the entity codes, the module
// name table, the world, think and player lists, the net-entity map, the
// entity classes by name, the movement-restore queue and the destroying
// flag. It needs no content, so entities and modules can run on it alone;
// the game's server derives from it and adds the rest.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "server/EntityPositionIndex.h"
#include "text/QelString.h"

namespace QelGame {

class AutomatedTestInterface;
class EffectManager;
class EventDeliver;
class GameClassDescription;
class EntityModulManager;
class NetSystem;
class PublicPropertyRegistry;

} // namespace QelGame

class VolumeStructure;
class CXMLBitmapController;

namespace QelGraph {
class SenseManager;
class TriggerClass;
struct TriggerClassValues;
} // namespace QelGraph

namespace QelGame {

class ServerCore : public CQelOB {
public:
    explicit ServerCore(NetSystem* netSystem = nullptr);
    // Sets the destroying flag first; the sense queue is emptied without
    // delivering, then the sense manager goes (taking apart what is still
    // connected) and the pending events are discarded; the entities and
    // classes still alive no longer reach the server.
    ~ServerCore() override;
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // The process-wide server, null when none lives.
    static ServerCore* getInstance();
    // A number no other server of the process had: what was made on a
    // server recognises it even when a later one lands at its address.
    uint64_t getSessionSerial() const { return m_sessionSerial; }

    double getGameTime() const { return m_gameTime; }
    void setGameTime(double time) { m_gameTime = time; }
    EventDeliver* getEventDeliver() const { return m_eventDeliver.get(); }
    EventDeliver* getSenseDeliver() const { return m_senseDeliver.get(); }
    // Null only while the server is destroyed.
    QelGraph::SenseManager* getSenseManager() const { return m_senseManager.get(); }
    // The two standard trigger classes ("AudioEvent", "HumanEvent").
    QelGraph::TriggerClass* getAudioTriggerClass() const { return m_audioTriggerClass; }
    QelGraph::TriggerClass* getHumanTriggerClass() const { return m_humanTriggerClass; }
    // Trigger classes by name; a name taken keeps its class, null is
    // refused.
    bool registerTriggerClass(const CQelString& name, QelGraph::TriggerClass* triggerClass);
    // The class filed under the name; else one made from the game's trigger
    // class file of that name (findTriggerClassFile), under the class its
    // Parent names (none when Parent is empty, names rootName or names a
    // class being made further up), and filed. Null for an empty name and
    // a name without file.
    QelGraph::TriggerClass* getTriggerClass(const CQelString& name, const CQelString& rootName);
    QelGraph::TriggerClass* getTriggerClassByName(const CQelString& name) { return getTriggerClass(name, name); }
    // The stored form of the trigger class of that name: the name of its
    // parent and its values; false when the game has none. By default from
    // the trigger class files of the store's game description.
    virtual bool findTriggerClassFile(const CQelString& name, CQelString* parent,
                                      QelGraph::TriggerClassValues* values);
    EntityCodeManager* getEntityCodeManager() { return &m_codes; }
    EntityModulManager* getEntityModulManager() const { return m_modulManager.get(); }
    NetSystem* getNetSystem() const { return m_netSystem; }
    // The net system's time of day (seconds since midnight); 12 without one.
    double getDayTime() const;
    // The one effect manager; it goes first when the server goes.
    EffectManager* getEffectManager() const { return m_effectManager.get(); }
    void setNetSystem(NetSystem* netSystem) { m_netSystem = netSystem; }
    bool isDestroying() const { return m_destroying; }
    // The game's automated test interface; null without one. Not held:
    // whoever installs it keeps it alive while it is installed. Key modules
    // made for this server's classes hand themselves to it.
    AutomatedTestInterface* getAutomatedTestInterface() const { return m_testInterface; }
    void setAutomatedTestInterface(AutomatedTestInterface* testInterface) { m_testInterface = testInterface; }

    // Advances the clock, then delivers the due elements of the event queue
    // and of the sense queue, then thinks the entities of the think list.
    virtual void think(double seconds);
    // The two parts of think: the clock advances and both queues deliver
    // what is due; then every entity of the think list thinks, in list
    // order (one that joins meanwhile thinks in the same tick).
    void advanceAndDeliver(double seconds);
    void thinkEntities(double seconds);

    // World list (players also join the player list). A removal trusts the
    // stored index: an index whose slot holds another entity is a reported
    // fault and changes nothing. removeWorldEntity only unlists (the
    // entity's destructor); takeWorldEntity unlists and hands the caller the
    // list's reference when the server holds its world entities (null
    // otherwise), so the entity lives until the caller lets go.
    void addWorldEntity(Entity* entity);
    void removeWorldEntity(Entity* entity);
    qel_refptr<Entity> takeWorldEntity(Entity* entity);
    bool holdsReferences() const { return m_holdsReferences; }
    int getWorldCount() const { return static_cast<int>(m_world.size()); }
    Entity* getWorldEntity(int index) const { return m_world[static_cast<size_t>(index)]; }
    int getPlayerCount() const { return static_cast<int>(m_players.size()); }
    Entity* getPlayerEntity(int index) const { return m_players[static_cast<size_t>(index)]; }
    // Hands the enumerator every world entity other than the excluded one
    // that lies strictly within the radius of the position and whose class
    // description has the group as itself or an ancestor (any entity
    // without a group), in world-list order, until it answers false. With
    // visibleOnly a ray from the position must reach the entity: a hit more
    // than 1/16 before it hides it. The list may change meanwhile: the walk
    // reads its length again after every step.
    virtual void enumEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                                      GameClassDescription* group, EntityEnumerator* enumerator);
    // The same, appending every match to the list.
    void appendEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                                GameClassDescription* group, std::vector<Entity*>* list);
    // Counts every change of the world list (an entity added, removed or
    // moved to another slot).
    uint64_t getWorldVersion() const { return m_worldVersion; }

    // Think list.
    void addThinkEntity(Entity* entity);
    void removeThinkEntity(Entity* entity);
    int getThinkCount() const { return static_cast<int>(m_thinkers.size()); }
    Entity* getThinkEntity(int index) const { return m_thinkers[static_cast<size_t>(index)]; }

    // World objects to their entities; null does nothing.
    void registerNetEntity(NetEntity* net, Entity* entity);
    void unregisterNetEntity(NetEntity* net, Entity* entity);
    Entity* getEntityByNet(NetEntity* net) const;

    // Entity classes: every class enters the list; a name the first class
    // took stays with it. A server that holds references keeps each class
    // alive until untrackEntityClass or releaseClassReferences.
    void addEntityClassObject(EntityClass* entityClass);
    void removeEntityClassObject(EntityClass* entityClass);
    // Takes the first entry of the class out, keeping the order of the
    // others, and lets go of the list's reference; an unlisted class changes
    // nothing.
    void untrackEntityClass(EntityClass* entityClass);
    int getEntityClassCount() const { return static_cast<int>(m_classes.size()); }
    EntityClass* getEntityClass(int index) const { return m_classes[static_cast<size_t>(index)]; }
    EntityClass* getEntityClassByName(const CQelString& name) const;
    // False when the name is taken by another class (the map is unchanged).
    bool enterEntityClassName(const CQelString& name, EntityClass* entityClass);
    // Only the entry that points at the class goes.
    void removeEntityClassName(const CQelString& name, EntityClass* entityClass);
    bool hasEntityClassName(const CQelString& name) const { return m_classNames.count(name) != 0; }
    // The class name map (wide-character order of the names).
    const std::map<CQelString, EntityClass*>& getEntityClassNames() const { return m_classNames; }
    // The classes built for the server from the game's stored classes,
    // registered under a group name (empty for the game's own) and held
    // until the server goes; the class is named already. The game's entity
    // factory takes them over.
    virtual void addEntityClass(EntityClass* entityClass, const CQelString& group);
    int getRegisteredClassCount() const { return static_cast<int>(m_registered.size()); }
    EntityClass* getRegisteredClass(int index) const { return m_registered[static_cast<size_t>(index)].first.get(); }
    const CQelString& getRegisteredGroup(int index) const { return m_registered[static_cast<size_t>(index)].second; }

    // The entity-name book: names that map entities answer to (several
    // entities may share one). A name stays only while an entity holds it.
    // Adding and removing are logged with the entity's class name.
    void addEntityName(const CQelString& name, Entity* entity);
    void removeEntityName(const CQelString& name, Entity* entity);
    // The first entity of the name's set; null for an unknown name.
    Entity* findEntityByName(const CQelString& name) const;
    int getEntityNameCount() const { return static_cast<int>(m_entityNames.size()); }
    // The entities of the name (ordered by address); null for an unknown name.
    const std::set<Entity*>* findEntityNameSet(const CQelString& name) const;
    // Every name the entity holds goes (an entity leaving the server).
    void removeEntityNames(Entity* entity);

    // The public property names by id ("state", "intstate", ...).
    PublicPropertyRegistry* getPublicPropertyRegistry() const { return m_publicProperties.get(); }

    // Movement states restored while loading, applied again once the batch
    // is read. Entities are kept by code: one that went meanwhile is skipped.
    void queueMovementRestore(Entity* entity, const NetPositionData& data);
    void applyMovementRestores();
    void clearMovementRestores() { m_movementRestores.clear(); }
    int getMovementRestoreCount() const { return static_cast<int>(m_movementRestores.size()); }

    // Hooks for what the game adds: the resurrection server and the sound
    // system.
    virtual void removeEntity(Entity* /*entity*/) {}
    virtual void playSound(const CQelString& /*name*/, const CVector3& /*position*/) {}
    virtual void playEntitySound(Entity* /*entity*/, int /*a*/, int /*b*/, int /*c*/, float /*value*/) {}
    virtual void playEntitySoundSimple(Entity* /*entity*/, int /*a*/, int /*b*/, float /*value*/) {}
    // The entity whose voxel box holds the voxel; null when none (the
    // game's server keeps the voxel boxes).
    virtual Entity* ostrel_searchInVoxelStructure(const CIVector3& /*voxel*/) { return nullptr; }

    // A new entity of the class of that name, made by the store's class
    // factory: created, put into the world, placed and turned, then set up
    // (aftercreate). The server holds it until it goes. Null, and a log
    // line, for a name no class has or a class the factory makes nothing
    // of.
    virtual Entity* createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation);
    int getCreatedEntityCount() const { return static_cast<int>(m_created.size()); }
    // Moves placed to a free spot just outside one of the four sides of the
    // anchor's box (up to 20 random tries, the anchor's own body ignored);
    // to position when none is free.
    virtual void findPlaceBesideEntity(Entity* anchor, const CVector3& position, Entity* placed);
    // The item icons: the layered bitmaps of the icon images, in the order
    // they were loaded. Never null.
    CXMLBitmapController* getIconAtlas() const { return m_iconAtlas.get(); }
protected:
    // Replaces the icon atlas, releasing the previous one; null is refused.
    void setIconAtlas(CXMLBitmapController* atlas);
    // For the game's server: the world list and the class list hold one
    // counted reference per entry from now on (call before any entity or
    // class is made).
    void holdReferences() { m_holdsReferences = true; }
    // The start of a destructor that takes entities apart before this one
    // runs.
    void beginDestroying() { m_destroying = true; }
    // The process-wide server becomes null when it is this one.
    void leaveInstance();
    // Lets go of the class list's references; classes that someone else
    // holds stay listed (not held) and are told when the server goes.
    void releaseClassReferences();

private:
    // The sphere search over the world list from the slot on, every
    // position read at its step (the walk enumEntitiesInSphere specifies).
    void walkSphere(size_t from, Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                    GameClassDescription* group, EntityEnumerator* enumerator);
    // The sphere test passed: the group and visibility tests, then the
    // enumerator; false when the walk ends.
    bool offerInSphere(Entity* candidate, Entity* excluded, bool visibleOnly, const CVector3& position,
                       CVector3 direction, float distance, GameClassDescription* group,
                       EntityEnumerator* enumerator);
    // The position index, made again when the world list changed or
    // something moved since it was made; null while positions are in motion.
    const EntityPositionIndex* currentPositionIndex();

    static ServerCore* s_instance;
    uint64_t m_worldVersion = 0;
    EntityPositionIndex m_positionIndex;
    uint64_t m_indexWorldVersion = ~uint64_t(0);
    uint64_t m_indexMovedCount = 0;
    std::vector<int> m_sphereFound;
    bool m_holdsReferences = false;
    double m_gameTime = 0;
    uint64_t m_sessionSerial = 0;
    bool m_destroying = false;
    EntityCodeManager m_codes;
    qel_refptr<EntityModulManager> m_modulManager;
    std::unique_ptr<EventDeliver> m_eventDeliver;
    std::unique_ptr<EventDeliver> m_senseDeliver;
    qel_refptr<VolumeStructure> m_receiverIndex;
    qel_refptr<VolumeStructure> m_triggerIndex;
    std::unique_ptr<QelGraph::SenseManager> m_senseManager;
    QelGraph::TriggerClass* m_audioTriggerClass = nullptr;
    QelGraph::TriggerClass* m_humanTriggerClass = nullptr;
    std::map<CQelString, qel_refptr<QelGraph::TriggerClass>> m_triggerClasses;
    std::vector<CQelString> m_triggerClassesMade;
    std::unique_ptr<EffectManager> m_effectManager;
    std::vector<Entity*> m_world;
    std::vector<Entity*> m_players;
    std::vector<Entity*> m_thinkers;
    std::map<NetEntity*, Entity*> m_netEntities;
    std::vector<EntityClass*> m_classes;
    std::map<CQelString, EntityClass*> m_classNames;
    // Released after the classes were told that the server goes.
    std::vector<std::pair<qel_refptr<EntityClass>, CQelString>> m_registered;
    std::vector<std::pair<SCode, NetPositionData>> m_movementRestores;
    NetSystem* m_netSystem;
    AutomatedTestInterface* m_testInterface = nullptr;
    std::unique_ptr<PublicPropertyRegistry> m_publicProperties;
    std::map<CQelString, std::set<Entity*>> m_entityNames; // not held
    std::vector<qel_refptr<Entity>> m_created;
    qel_refptr<CXMLBitmapController> m_iconAtlas;
};

} // namespace QelGame
