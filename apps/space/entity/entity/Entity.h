// A live entity: its class, its unique entity code, its state and its
// instance data (one data block laid out by the class's state description).
// EntityInterface is the kind of entity every module operation receives.
#pragma once

#include <map>

#include "io/ClassRegistry.h"
#include "math/Vector.h"
#include "modul/BaseEntity.h"

class CNode;

namespace QelGame {

class EntityClass;
class ServerCore;
class NetEntity;
class NetPlayer;

enum TEntityState { esNone = 0, esWorld = 1, esInventory = 2, esUseAble = 3, esEquiped = 4, esUsed = 5 };

class Entity : public BaseEntity {
protected:
    // Registers itself with the server's code manager under a new code.
    // Every entity is of an EntityInterface kind.
    explicit Entity(ServerCore* server);

public:
    // Drops the queued elements addressed to it, leaves the world and the
    // code manager, and releases its instance data.
    ~Entity() override;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    ServerCore* getServer() const { return m_server; }
    EntityClass* getEntityClass() const { return m_class; }
    // Takes the class and lays out the instance data by its description.
    void setEntity(EntityClass* entityClass);
    const SCode& getEntityCode() const { return m_code; }
    TEntityState getEntityState() const { return m_state; }
    // Entering the world runs the class's createEntity fan-out, leaving it
    // the destroyEntity one.
    void setEntityState(TEntityState state);
    Entity* getInventoryParent() const { return m_inventoryParent; }
    void setInventoryParent(Entity* parent) { m_inventoryParent = parent; }
    virtual NetEntity* getEntity() { return nullptr; }
    virtual NetPlayer* getNetPlayer() { return nullptr; }
    CNode* getNode() const { return m_node; }
    virtual CVector3 getPosition();

    // Passes the event to the entity class's event list.
    using BaseEntity::receiveEvent;
    void receiveEvent(Entity* sender, Event* event);

    // While the modules run afterLoad: the game time now minus the game time
    // stored with the entity.
    double getLoadTimeShift() const { return m_loadTimeShift; }
    void setLoadTimeShift(double shift) { m_loadTimeShift = shift; }

    bool isThinkEnabled() const { return m_enabled; }
    void setThinkEnabled(bool enabled) { m_enabled = enabled; }
    int getThinkCount() const { return m_thinkCount; }
    void countThink() { ++m_thinkCount; }
    // Index in the server's world list, -1 outside it.
    int getWorldIndex() const { return m_worldIndex; }
    void setWorldIndex(int index) { m_worldIndex = index; }

private:
    ServerCore* m_server;
    EntityClass* m_class = nullptr;
    SCode m_code;
    TEntityState m_state = esNone;
    Entity* m_inventoryParent = nullptr;
    CNode* m_node = nullptr;
    double m_loadTimeShift = 0;
    int32_t m_thinkCount = 0;
    int32_t m_worldIndex = -1;
    bool m_enabled = true;
};

// The entity kind handed to module operations.
class EntityInterface : public Entity {
public:
    explicit EntityInterface(ServerCore* server) : Entity(server) {}
    ~EntityInterface() override = default;
};

// Entity code -> entity, for everything that keeps entities by code.
class EntityCodeManager {
public:
    // Enters the entity under a fresh code and returns the code.
    SCode addEntity(Entity* entity);
    void removeEntity(const SCode& code, Entity* entity);
    // Null when no entity has the code.
    Entity* findEntity(const SCode& code) const;
    int getCount() const { return static_cast<int>(m_entities.size()); }

private:
    std::map<SCode, Entity*, CRTTIManager::CodeLess> m_entities;
};

} // namespace QelGame
