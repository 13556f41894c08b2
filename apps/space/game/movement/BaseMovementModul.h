// The movement modules' base and the rigid-body movement. A movement module
// sits in the movement slot of a game entity class; the base places, turns
// and measures an entity through its world object, with fixed answers when
// there is none. Reading looks at the entity's own world object or, when it
// has none, at that of the entity holding it (followed upward); writing
// touches only the entity's own.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "server/NetInterfaces.h"

namespace QelGame {

template <class T>
class IValue;

class BaseMovementModul : public EntityModulContainer {
public:
    explicit BaseMovementModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"BaseMovementModul"); }
    virtual bool isPushable() { return false; }
    virtual void stopMovement(EntityInterface* /*entity*/) {}
    virtual void setPosition(EntityInterface* entity, const CVector3& position);
    // (0, 0, 0) without a world object.
    virtual CVector3 getPosition(EntityInterface* entity);
    virtual void setRotation(EntityInterface* entity, const NetRotation& rotation);
    virtual NetRotation getRotation(EntityInterface* entity);
    // The unit box centred at the origin without a world object.
    virtual CBox getBoundingBox(EntityInterface* entity);
    virtual void onCollision(EntityInterface* /*entity*/, Entity* /*other*/, const CVector3& /*position*/,
                             const CVector3& /*normal*/, float /*impulse*/)
    {
    }
    virtual void onHit(EntityInterface* /*entity*/, float /*impactVelocity*/) {}

    // The per-entity flag handed to the world object with the move type;
    // false without a source.
    bool getMoveFlag(Entity* entity);
    IValue<bool>* moveFlag = nullptr; // not owned; set by the class's builder

protected:
    // The entity's own world object, else its holders' (nearest first).
    static NetEntity* readingEntity(Entity* entity);
};

// Loose physical objects (dropped items): the world object moves as a rigid
// body from the entity's creation on.
class RigidBodyMovement : public BaseMovementModul {
public:
    static constexpr int classNumber = 856853;
    // The rigid-body move type of a world object.
    static constexpr int moveTypeRigidBody = 7;

    explicit RigidBodyMovement(EntityClass* owner) : BaseMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"RigidBodyMovement"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }
    // The children, the move type, then a loaded entity's stored movement.
    void createEntity(EntityInterface* entity) override;
    bool isPushable() override { return true; }
};

} // namespace QelGame
