// Goal records: an owner value, and for entity goals the entity whose
// inventory is tested, an item class and the required count. Plain records;
// nothing in the game makes them yet.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityClass;

class CBaseGoalObject : public ReferenceQelOB {
public:
    explicit CBaseGoalObject(intptr_t owner) : m_owner(owner) {}
    intptr_t getOwner() const { return m_owner; }
    // The goal's text; empty.
    CQelString getGoalText() const { return CQelString(); }

private:
    intptr_t m_owner;
};

class CEntityGoalObject : public CBaseGoalObject {
public:
    CEntityGoalObject(Entity* entity, EntityClass* itemClass, int count);
    ~CEntityGoalObject() override;
    EntityClass* getEntityClass() const { return m_class; }
    int getCount() const { return m_count; }
    // The entity's inventory holds at least count items of the class,
    // those out for use not counted; false without an inventory.
    bool isReached();

private:
    qel_refptr<Entity> m_entity;
    EntityClass* m_class; // not held
    int m_count;
};

class CNaturalBlockGoal : public CEntityGoalObject {
public:
    using CEntityGoalObject::CEntityGoalObject;
};

class CPlantBlockGoal : public CEntityGoalObject {
public:
    using CEntityGoalObject::CEntityGoalObject;
};

} // namespace QelGame
