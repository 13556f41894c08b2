// A live entity: its class, its unique entity code, its state, its world
// object on the client side, the entity that holds it in an inventory, its
// think registration and its instance data (one data block laid out by the
// class's state description). Entity holds the base behaviour; every entity
// is of the EntityInterface kind, which hands the life cycle to its class.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "io/ClassRegistry.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/BaseEntity.h"
#include "server/EntityPositionIndex.h"
#include "server/NetInterfaces.h"

class CNode;

namespace QelGame {

class EntityClass;
class EntityModul;
class ServerCore;

enum TEntityState { esNone = 0, esWorld = 1, esInventory = 2, esUseAble = 3, esEquiped = 4, esUsed = 5 };

enum : int {
    QEL_MODIFYFLAGS_GOD_MODE = 1,
    QEL_MODIFYFLAGS_FLY = 2,
    QEL_MODIFYFLAGS_NOTARGET = 4,
    QEL_MODIFYFLAGS_BUILD_MODE = 8,
};

class Entity;
class EntityInterface;

// Carries the messages of an entity's world object back to the entity.
class EntityCallback : public NetEntityCallback {
public:
    explicit EntityCallback(Entity* entity) : m_entity(entity) {}
    void receiveMessage(Entity* sender, const CQelString& text, int classModulIndex, int value) override;
    void entityGone() { m_entity = nullptr; }

private:
    Entity* m_entity; // not held
};

// Told of each entity a query finds; false stops the query.
class EntityEnumerator : public CQelOB {
public:
    virtual bool onEntity(Entity* entity) = 0;
};

// Collects the found entities into a list the caller owns.
class EntityListGenerator : public EntityEnumerator {
public:
    explicit EntityListGenerator(std::vector<Entity*>* list) : m_list(list) {}
    bool onEntity(Entity* entity) override
    {
        m_list->push_back(entity);
        return true;
    }

private:
    std::vector<Entity*>* m_list;
};

class Entity : public BaseEntity {
protected:
    // Takes a new code and enters the code manager of the server (the
    // process-wide one when none is given; without any server no code map
    // is entered).
    explicit Entity(ServerCore* server);

public:
    // Drops the queued elements addressed to it, its resurrection entries,
    // its code, its place in the server's lists and its world object, and
    // releases its instance data.
    ~Entity() override;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The entity code: a lasting identity, so archives refer to entities by it.
    SCode getObjectCode() override;
    CQelString getClassName() override { return CQelString(u"Entity"); }

    // ---- virtual operations
    // This entity as the kind handed to module operations (an
    // EntityInterface answers itself), null for any other: what the hot
    // paths asked dynamic_cast for.
    virtual EntityInterface* asEntityInterface() { return nullptr; }
    // Replaces the world object; the old one is not destroyed.
    virtual void setEntity(NetEntity* net);
    virtual bool isDestroyed() { return m_destroyed; }
    virtual void setExtraObjectA(CQelOB* object) { m_extraA = object; }
    virtual CQelOB* getExtraObjectA() { return m_extraA; }
    virtual CQelOB* getExtraObjectB() { return m_extraB; }
    virtual void setExtraObjectB(CQelOB* object) { m_extraB = object; }
    virtual bool isGroupAble() { return false; }
    virtual bool queryGameEntity(Entity** /*entity*/, EntityClass** /*gameClass*/) { return false; }
    virtual bool queryInventory(Entity** /*entity*/, EntityModul** /*inventory*/) { return false; }
    // Entering esWorld joins the server's world list, leaving it leaves.
    virtual void setEntityState(int state);
    virtual int getEntityState() { return m_state; }
    using BaseEntity::think;
    virtual void think(double /*seconds*/) {}
    virtual void receiveEntityMessage(Entity* /*sender*/, const CQelString& /*text*/, int /*classModulIndex*/,
                                      int /*value*/)
    {
    }
    virtual void notifyAll(int /*code*/, CQelOB* /*argument*/) {}
    virtual void create() {}
    virtual void aftercreate() {}
    virtual void afterLoad() {}
    virtual void init() {}
    virtual bool isDead() { return false; }
    virtual void resurrect() {}
    using BaseEntity::receiveEvent;
    virtual void receiveEvent(Entity* /*sender*/, Event* /*event*/) {}
    // The world object's; (0, 0, 0) without one.
    virtual CVector3 getPosition();
    // The world object's; (-16, -16, -16)..(16, 16, 16) without one.
    virtual CBox getBoundingBox();
    // The largest absolute x or z of the box corners.
    virtual float getEntityRadius();
    virtual CBox getPositionBoundingBox();
    // The error box, then the text to the player (channel 0, kind 1).
    virtual void entityError(int code, const CQelString& text);
    // To the player of this entity or of the nearest holder that has one.
    virtual void sendMessageString(int channel, int kind, const CQelString& text);
    virtual EntityClass* getGameEntity() { return nullptr; }
    virtual Entity* getEntityBase() { return this; }
    virtual void ei_setPosition(const CVector3& position);
    virtual void ei_setRotation(const NetRotation& rotation);
    virtual CVector3 ei_getPosition() { return getPosition(); }
    // ei_getPosition, kept from one call to the next while no world object
    // may have moved (positionsMovedCount unchanged, no physics step open):
    // for readers that ask for the same entities many times a tick, such as
    // the flocking behaviours' neighbours. A write of any position between
    // two calls is seen by the second. Main thread only, as every think.
    CVector3 getKeptPosition()
    {
        const uint64_t now = positionsMovedCount();
        if (m_keptPositionAt == now + 1)
            return m_keptPosition;
        const CVector3 p = ei_getPosition();
        // Kept only when nothing moved while it was read.
        m_keptPositionAt = positionsInMotion() || positionsMovedCount() != now ? 0 : now + 1;
        m_keptPosition = p;
        return p;
    }
    // The local z axis in world coordinates; (0, 0, 1) without world object.
    virtual CVector3 getDirection();
    virtual NetRotation ei_getRotation();
    // The voxel cell holding ei_getPosition; (0, 0, 0) without a voxel world.
    virtual CIVector3 getVoxelPosition();
    // The map group the entity came from; the game's entities have one.
    virtual CQelOB* getNetGroup() { return nullptr; }
    virtual CBox ei_getBox() { return getBoundingBox(); }
    virtual CBox ei_getTransformedBox() { return getPositionBoundingBox(); }
    virtual NetEntity* ei_getEntity() { return getEntity(); }
    // The world object the entity acts through: its own, else that of the
    // nearest holder with one (inventory parents upward; a cycle or a chain
    // deeper than maxHolderDepth ends the walk); null when none has one.
    virtual NetEntity* ei_getUseEntity();
    virtual NetPlayer* ei_getPlayer() { return nullptr; }
    // Abilities through the game rules, which the game's entities have.
    virtual int getAbilityAsInt(const CQelString& /*ability*/) { return 0; }
    virtual CQelString getAbilityAsString(const CQelString& /*ability*/) { return CQelString(); }
    virtual void addIntToAbility(const CQelString& /*ability*/, int /*value*/) {}
    virtual bool rayTest(const CVector3& origin, const CVector3& target, int flags, float* distance,
                         CVector3* point, Entity** hit);
    virtual bool traceToEntity(const CVector3& origin, const CVector3& direction, float length, int flags,
                               float* distance, CVector3* point, Entity** hit);
    // The free distance straight down, the maximum when nothing is hit.
    virtual float distanceTo(const CVector3& origin, float maximum);
    virtual void playSound(int a, int b, int c, float value);
    virtual void playSoundSimple(int a, int b, float value);
    // The entity this one is placed in and its place number there (none
    // and 0 until set). The parent is kept by its entity code: a parent
    // that is gone answers null.
    virtual Entity* getSubParent();
    virtual int getSubId() { return m_subId; }

    // ---- plain operations
    ServerCore* getServer() const { return m_server; }
    EntityClass* getEntityClass() const { return m_class; }
    // Takes the class and lays out the instance data by its description.
    void setEntityClass(EntityClass* entityClass);
    void setEntity(EntityClass* entityClass) { setEntityClass(entityClass); }
    CNode* getNode() const { return m_node; }
    const SCode& getEntityCode() const { return m_code; }
    // Leaves the code map entry that points at this entity and enters the
    // new code (a code another entity holds keeps that entity; logged).
    void setEntityCode(const SCode& code);
    virtual NetEntity* getEntity() { return m_net.get(); }
    // A new world object at the position from the net system, installed.
    NetEntity* createNetEntity(const CVector3& position = CVector3(0, 0, 0));
    // The entity gives up its world object, which is then destroyed.
    void releaseNetEntity();
    bool isLoaded() const { return m_loading; }
    void setLoaded(bool loading) { m_loading = loading; }
    bool isInitialised() const { return m_initialised; }
    void setInitialised(bool initialised) { m_initialised = initialised; }
    bool isCreated() const { return m_created; }
    void setCreated(bool created) { m_created = created; }
    int getModifyFlags() const { return m_modifyFlags; }
    void setModifyFlags(int flags) { m_modifyFlags = flags; }
    Entity* getInventoryParent() const { return m_inventoryParent; }
    // A held entity may be placed where its holder is: a move.
    void setInventoryParent(Entity* parent)
    {
        notePositionsMoved();
        m_inventoryParent = parent;
    }
    // The outermost holder (this entity when nobody holds it); a cycle or a
    // chain deeper than maxHolderDepth ends the walk where it stands.
    Entity* getTopHolder();
    bool getDeleteMe() const { return m_deleteMe; }
    void setDeleteMe() { m_deleteMe = true; }
    bool isQueryExcluded() const { return m_queryExcluded; }
    void setQueryExcluded(bool excluded) { m_queryExcluded = excluded; }
    double getLoadTimeShift() const { return m_loadTimeShift; }
    void setLoadTimeShift(double shift) { m_loadTimeShift = shift; }
    void setSubParent(Entity* parent) { m_subParentCode = parent ? parent->getEntityCode() : SCode(); }
    void setSubId(int id) { m_subId = id; }
    CXNode* getReadNode() const { return m_readNode; }
    CWriteReadInterface* getReadInfo() const { return m_readInfo; }

    // Thinking: the entity is in the server's think list exactly while
    // thinking is enabled and the count is above 0.
    void addThink(const char* reason = nullptr);
    // Never below 0.
    void decThink(const char* reason = nullptr);
    void enableThink();
    void disableThink();
    bool isThinkEnabled() const { return m_thinkEnabled; }
    int getThinkCount() const { return m_thinkCount; }

    // Indexes in the server's lists, -1 outside them (kept by the server).
    int getWorldIndex() const { return m_worldIndex; }
    void setWorldIndex(int index) { m_worldIndex = index; }
    int getPlayerIndex() const { return m_playerIndex; }
    void setPlayerIndex(int index) { m_playerIndex = index; }
    int getThinkIndex() const { return m_thinkIndex; }
    void setThinkIndex(int index) { m_thinkIndex = index; }

    // ---- archive
    // "code", "entitystate", "hasentity", "deleteme", "gametime",
    // "modifyflags", "inventarParent", "entitynode", "events".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // While loading: the movement state of the stored node into the current
    // world object.
    void restoreEntityNode();
    // The movement state of an "entitynode" child into the world object, and
    // queued with the server to be applied again after the batch.
    void restoreMovement(CXNode* entityNode);

    // The server goes before the entity: it no longer reaches it.
    void serverGone();

    static constexpr int maxHolderDepth = 64;

protected:
    void setDestroyed() { m_destroyed = true; }
    // Triggers this entity emitted answer null for their entity from now on.
    void leaveSenses();

private:
    void readArchive(CXNode* node, CWriteReadInterface* info);

    bool m_created = false;
    bool m_initialised = false;
    bool m_loading = false;
    CXNode* m_readNode = nullptr;
    CWriteReadInterface* m_readInfo = nullptr;
    int32_t m_modifyFlags = 0;
    bool m_destroyed = false;
    CQelOB* m_extraA = nullptr;
    CQelOB* m_extraB = nullptr;
    ServerCore* m_server;
    qel_refptr<EntityCallback> m_callback;
    qel_refptr<NetEntity> m_net;
    int32_t m_state = esNone;
    bool m_queryExcluded = false;
    Entity* m_inventoryParent = nullptr;
    int32_t m_worldIndex = -1;
    int32_t m_playerIndex = -1;
    int32_t m_thinkIndex = -1;
    int32_t m_thinkCount = 0;
    bool m_thinkEnabled = false;
    double m_loadTimeShift = 0;
    SCode m_code;
    bool m_deleteMe = false;
    EntityClass* m_class = nullptr;
    CNode* m_node = nullptr;
    SCode m_subParentCode;
    int32_t m_subId = 0;
    // getKeptPosition's copy and the positionsMovedCount + 1 it was taken
    // at (0: none).
    CVector3 m_keptPosition;
    uint64_t m_keptPositionAt = 0;
};

// The entity kind handed to module operations: it hands its life cycle to
// its class.
class EntityInterface : public Entity {
public:
    explicit EntityInterface(ServerCore* server) : Entity(server) {}
    EntityInterface* asEntityInterface() override { return this; }
    // Thinking ends; a created entity runs its class's destroy.
    ~EntityInterface() override;

    // When the state changes: the class's entityStateChanged, then the
    // world list.
    void setEntityState(int state) override;
    void think(double seconds) override;
    void receiveEntityMessage(Entity* sender, const CQelString& text, int classModulIndex, int value) override;
    void notifyAll(int code, CQelOB* argument) override;
    // Thinking is enabled when the class needs think; the class's create.
    void create() override;
    void aftercreate() override;
    void afterLoad() override;
    void init() override;
    void resurrect() override;
    using Entity::receiveEvent;
    void receiveEvent(Entity* sender, Event* event) override;
};

// The entity as an EntityInterface, null for none or another kind (what a
// dynamic_cast answers, at the cost of one virtual call).
inline EntityInterface* interfaceOf(Entity* entity)
{
    return entity ? entity->asEntityInterface() : nullptr;
}

// Entity code -> entity, for everything that keeps entities by code.
class EntityCodeManager : public ReferenceQelOB {
public:
    // A code no entity holds.
    SCode newCode() const;
    // Enters the entity unless the code is taken (then logged, false).
    bool enter(const SCode& code, Entity* entity);
    // Removes the entry only when it points at the entity.
    void removeEntity(const SCode& code, Entity* entity);
    // Null when no entity has the code.
    Entity* findEntity(const SCode& code) const;
    int getCount() const { return static_cast<int>(m_entities.size()); }
    template <class F>
    void forEach(F f) const
    {
        for (const auto& entry : m_entities)
            f(entry.second);
    }

private:
    std::map<SCode, Entity*, CRTTIManager::CodeLess> m_entities;
};

} // namespace QelGame
