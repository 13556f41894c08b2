// The part of the game server that the entity framework runs on: the game
// clock, the event queue and the sense queue, the entity codes, the module
// name table, the world list and the destroying flag. It needs no content,
// so entities and modules can run on it alone; the game's server derives
// from it and adds the rest.
#pragma once

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"

namespace QelGame {

class EventDeliver;
class EntityModulManager;
class NetSystem;

class ServerCore : public CQelOB {
public:
    explicit ServerCore(NetSystem* netSystem = nullptr);
    // Sets the destroying flag first; pending events are discarded.
    ~ServerCore() override;
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // The process-wide server, null when none lives.
    static ServerCore* getInstance();

    double getGameTime() const { return m_gameTime; }
    void setGameTime(double time) { m_gameTime = time; }
    EventDeliver* getEventDeliver() const { return m_eventDeliver.get(); }
    EventDeliver* getSenseDeliver() const { return m_senseDeliver.get(); }
    EntityCodeManager* getEntityCodeManager() { return &m_codes; }
    EntityModulManager* getEntityModulManager() const { return m_modulManager.get(); }
    NetSystem* getNetSystem() const { return m_netSystem; }
    bool isDestroying() const { return m_destroying; }

    // Advances the clock, then delivers the due elements of the event queue
    // and of the sense queue, then thinks the world's entities.
    virtual void think(double seconds);

    void addToWorld(Entity* entity);
    void removeFromWorld(Entity* entity);
    int getWorldCount() const { return static_cast<int>(m_world.size()); }
    Entity* getWorldEntity(int index) const { return m_world[static_cast<size_t>(index)]; }

    // Hooks for what the game adds.
    virtual void removeEntity(Entity* /*entity*/) {}
    virtual void playSound(const CQelString& /*name*/, const CVector3& /*position*/) {}

private:
    static ServerCore* s_instance;
    double m_gameTime = 0;
    bool m_destroying = false;
    EntityCodeManager m_codes;
    qel_refptr<EntityModulManager> m_modulManager;
    std::unique_ptr<EventDeliver> m_eventDeliver;
    std::unique_ptr<EventDeliver> m_senseDeliver;
    std::vector<Entity*> m_world;
    NetSystem* m_netSystem;
};

} // namespace QelGame
