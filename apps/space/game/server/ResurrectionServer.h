// The entities that died and wait for what comes after: a player or
// creature of type rtResurrect comes back at the start point once its delay
// has run out; one of type rtRemoveIfNoPlayerNear leaves the world once its
// delay has run out and no player is within 16 units of it (a later tick
// then forgets it). Each tick handles at most one due element, the first
// in the order of registration. Elements hold their entities uncounted: an
// entity that goes is forgotten through removeEntity.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityInstance;
class Server;

class ResurrectionElement : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"ResurrectionElement"); }
    double registered = 0;
    double due = 0;
    EntityInstance* entity = nullptr; // not held; null once taken out of the world
    EntityInstance* source = nullptr; // not held
    // The two as entities, compared when an entity goes (a going entity is
    // no longer an instance).
    Entity* entityKey = nullptr;
    Entity* sourceKey = nullptr;
    int32_t damageType = 0;
    int32_t resurrectionType = 0;
};

class ResurrectionServer : public ReferenceADR {
public:
    enum Type : int32_t { rtResurrect = 0, rtRemoveIfNoPlayerNear = 1 };
    // A player this near keeps a rtRemoveIfNoPlayerNear entity in the world.
    static constexpr float kSeenDistance = 16.0f;

    explicit ResurrectionServer(Server* server) : m_server(server) {}
    CQelString getClassName() override { return CQelString(u"ResurrectionServer"); }

    // Registers a death at the current game time; due after the delay. The
    // amount of damage is not kept. Null entities are not registered.
    void addEntity(EntityInstance* entity, EntityInstance* source, float damage, int damageType,
                   int resurrectionType, double delay);
    // Forgets every element of the entity; the others keep their order
    // (and forget it as their source).
    void removeEntity(Entity* entity);
    // Acts on the first due element (see above); dt is not used.
    void think(double dt);

    int getElementCount() const { return static_cast<int>(m_elements.size()); }
    // Null outside 0 .. count - 1.
    ResurrectionElement* getElement(int index) const;

private:
    void forget(ResurrectionElement* element);

    std::vector<qel_refptr<ResurrectionElement>> m_elements;
    Server* m_server; // the owner
};

} // namespace QelGame
