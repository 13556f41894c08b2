// The base of the steering behaviours. A behaviour belongs to an entity
// class and computes, for each entity of the class and on each of its
// ticks, one steering acceleration (world units per second per second; the
// pursuit filter yields a point instead), which it keeps in the entity's
// "<name>Acceleration" item and offers as its "Result". Appliers turn it
// into motion; a combiner sums several.
//
// Whether a behaviour runs for an entity: while goal-AI movement leaves
// drive it (any are registered), exactly when the entity's
// "<name>GoalControl" count is not 0; otherwise by its "Active" input (on
// without one). An inactive behaviour answers (0, 0, 0) and its think
// writes (0, 0, 0). GoalControl is set to 0 after a load, since the goal
// instances that counted it are not restored.
//
// The think of a behaviour needs the entity's access object (the AI
// controller in the class's "ai" slot). An entity without one, a result
// that is not finite (a zero time to target, a zero distance) and every
// other case the formulas cannot answer give (0, 0, 0) for that tick: no
// NaN or infinity reaches the item, the movement or a save.
#pragma once

#include <vector>

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CAIControllerClass;

class BaseAIMovementModul : public EntityModulContainer, public IValue<CVector3> {
public:
    static constexpr int classNumber = 3289574;

    explicit BaseAIMovementModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BaseAIMovementModul"); }
    // Parent "EntityModulContainer": "Result", "Active", "Flat".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Nothing here; every behaviour has its own. Children are not thought.
    void think(EntityInterface* entity, double seconds) override;
    CQelString getCategory() override { return CQelString(u"none"); }
    // The children's items, then "<name>GoalControl" and "<name>Acceleration".
    void doRegister(CNodeDescription* stateDescription) override;
    // GoalControl becomes 0, then the children's afterLoad.
    void afterLoad(EntityInterface* entity) override;
    bool needThink() override { return true; }

    // The entity's Acceleration while active, else (0, 0, 0).
    CVector3 getValue(Entity* entity) override;

    bool isActiveFor(Entity* entity);

    // ---- goal control
    int getGoalControl(Entity* entity);
    void setGoalControl(Entity* entity, int value);
    // The goal leaves that drive the behaviour (not held; each appends
    // itself once, in its own registration).
    void addGoalController(EntityModul* leaf);
    int getGoalControllerCount() const { return static_cast<int>(m_goalControllers.size()); }
    EntityModul* getGoalController(int index) const;

    // ---- the stored acceleration
    CVector3 getAcceleration(Entity* entity);
    // A vector that is not finite is stored as (0, 0, 0).
    void setAcceleration(Entity* entity, const CVector3& acceleration);

    bool getFlat() const { return m_flat; }
    void setFlat(bool flat) { m_flat = flat; }

    ORB_MODUL_INPUT(bool, Active, true)

protected:
    // The frame of a behaviour's think: the activity test (failing: the
    // Acceleration becomes (0, 0, 0)), then the entity's access object
    // (none: the Acceleration becomes (0, 0, 0)). Null when think ends.
    CAIControllerClass* beginThink(EntityInterface* entity);

private:
    bool m_flat = true;
    std::vector<EntityModul*> m_goalControllers;
    CDefaultItem<int>* m_goalControlItem = nullptr;        // owned by the state description
    CDefaultItem<CVector3>* m_accelerationItem = nullptr; // owned by the state description
};

// The access object of the entity's AI controller (the class's "ai" slot);
// null without one.
CAIControllerClass* steeringAccessOf(Entity* entity);

// Whether every component is a finite number.
bool isFiniteVector(const CVector3& v);

// The water test of the entity's server's net system; without one: dry.
bool steeringPointInWater(Entity* entity, const CVector3& point);

} // namespace QelGame
