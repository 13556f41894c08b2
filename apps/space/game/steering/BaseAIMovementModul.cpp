/*
 * Keeps the per-entity state of a steering behaviour and decides whether its result counts.
 * Registration creates two items, a goal count and an acceleration, which the getters and setters
 * read and write for the entity passed in. The list of goal controllers belongs to the module
 * instead, so one registered leaf switches the activity rule for all entities that use it. A
 * derived think is expected to start with beginThink and to store its result through
 * setAcceleration.
 */
#include "steering/BaseAIMovementModul.h"

#include <cmath>

#include "ai/AIBody.h"
#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "property/ItemAccess.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

CAIControllerClass* steeringAccessOf(Entity* entity) { return aiBodyOf(entity); }

bool isFiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void BaseAIMovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The cast selects the IValue base, whose getValue supplies the Result.
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<CVector3>(static_cast<IValue<CVector3>*>(this)));
    describeInput(op, u"Active", &m_Active, boolToString(true));
    op->addProperty(u"Flat", new CUniversalVarAccessTemplate<bool>(&m_flat), boolToString(true));
}

void BaseAIMovementModul::think(EntityInterface* /*entity*/, double /*seconds*/) {}

void BaseAIMovementModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_goalControlItem, getName() + u"GoalControl", 0);
    property_detail::addDefaultItem(stateDescription, m_accelerationItem, getName() + u"Acceleration",
                                    CVector3(0, 0, 0));
}

void BaseAIMovementModul::afterLoad(EntityInterface* entity)
{
    // Reset before the children run, so a count that a child sets in its own afterLoad is not
    // wiped.
    setGoalControl(entity, 0);
    EntityModulContainer::afterLoad(entity);
}

bool BaseAIMovementModul::isActiveFor(Entity* entity)
{
    // With a controller registered, the Active input is not consulted: a count of 0 means inactive
    // even when Active is true.
    if (!m_goalControllers.empty())
        return getGoalControl(entity) != 0;
    return getActiveValue(entity);
}

CVector3 BaseAIMovementModul::getValue(Entity* entity)
{
    // Activity is tested on reading too, so a value stored before the behaviour went inactive is
    // not handed out while waiting for the next think.
    return isActiveFor(entity) ? getAcceleration(entity) : CVector3(0, 0, 0);
}

int BaseAIMovementModul::getGoalControl(Entity* entity)
{
    return property_detail::readItem(entity, m_goalControlItem, 0);
}

void BaseAIMovementModul::setGoalControl(Entity* entity, int value)
{
    property_detail::writeItem(entity, m_goalControlItem, value);
}

void BaseAIMovementModul::addGoalController(EntityModul* leaf)
{
    if (!leaf)
        return;
    // Registering the same leaf again changes nothing, which keeps the count and the indices free
    // of duplicates.
    for (EntityModul* known : m_goalControllers)
        if (known == leaf)
            return;
    m_goalControllers.push_back(leaf);
}

EntityModul* BaseAIMovementModul::getGoalController(int index) const
{
    // The sign is checked before the cast, since -1 would turn into a huge size_t. An index out of
    // range gives null.
    return index >= 0 && index < getGoalControllerCount() ? m_goalControllers[static_cast<size_t>(index)] : nullptr;
}

CVector3 BaseAIMovementModul::getAcceleration(Entity* entity)
{
    return property_detail::readItem(entity, m_accelerationItem, CVector3(0, 0, 0));
}

void BaseAIMovementModul::setAcceleration(Entity* entity, const CVector3& acceleration)
{
    // One bad component discards the whole vector: (1, NaN, 2) is stored as (0, 0, 0).
    property_detail::writeItem(entity, m_accelerationItem,
                               isFiniteVector(acceleration) ? acceleration : CVector3(0, 0, 0));
}

CAIControllerClass* BaseAIMovementModul::beginThink(EntityInterface* entity)
{
    // The access object is looked up only for an active behaviour, and both failures end in the
    // same reset. On success the old acceleration stays in place until the caller stores a new
    // one.
    CAIControllerClass* access = isActiveFor(entity) ? steeringAccessOf(entity) : nullptr;
    if (!access)
        setAcceleration(entity, CVector3(0, 0, 0));
    return access;
}

} // namespace QelGame
