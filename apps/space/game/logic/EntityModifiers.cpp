/*
 * Implements what a user entity can do to a target: drag, push, enter, craft, trade, open a
 * terminal or property window, use and pick up. Each modify_entity checks user, target, reach and
 * the modules of the target's class, answers a test at that point, and only then acts. The answer
 * says whether the modifier applies, and activators use it to choose among modifiers. Most actions
 * finish within the call; a drag goes on through think until release.
 */
#include "logic/EntityModifiers.h"

#include <cmath>

#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "event/EventRegistration.h"
#include "event/EventSource.h"
#include "hud/HUDInventory.h"
#include "inventory/InventoryModul.h"
#include "io/NodeItem.h"
#include "item/ItemModul.h"
#include "logic/PickUpModifierEvents.h"
#include "movement/BaseMovementModul.h"
#include "movement/MovementModul.h"
#include "movement/SpecialMovementControl.h"
#include "property/ItemAccess.h"
#include "rules/FirstPersonGameRules.h"
#include "server/NetInterfaces.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_PickUpModifier_modify_entity);

namespace modifier_detail {

// A ray hit's own distance wins, as it is measured to the point struck and not to the target's
// origin, which can lie much further away on a large object.
double distanceOf(Entity* user, Entity* target, NetRayResult* hit)
{
    if (hit)
        return hit->distance;
    // A distance beyond any reach, so callers refuse without a null check of their own.
    if (!user || !target)
        return 1e10;
    const CVector3 a = user->getPosition();
    const CVector3 b = target->getPosition();
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Offsets of 3, 0 and 4 give a distance of 5.
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool nearEnough(Entity* user, Entity* target, NetRayResult* hit)
{
    return distanceOf(user, target, hit) <= kReach;
}

} // namespace modifier_detail

namespace {

using modifier_detail::nearEnough;

// The target a modifier may act on: never the user itself.
Entity* targetFor(EntityInterface* user, Entity* target)
{
    // Null stands for no target, so the callers' null checks also cover a user aiming at itself.
    return target == user ? nullptr : target;
}

// The item module of the target's class when its class also has a pushable
// movement; null otherwise.
ItemModul* pushableItemOf(Entity* target)
{
    GameEntity* cls = gameClassOf(target);
    ItemModul* item = cls ? cls->getItemModul() : nullptr;
    BaseMovementModul* movement = cls ? cls->getMovement() : nullptr;
    // Drag and push share this condition; the item's push value then decides which of the two
    // applies.
    return item && movement && movement->isPushable() ? item : nullptr;
}

} // namespace

// ---- drag

GravityModifier::GravityModifier(EntityClass* owner) : EntityModifier(owner) {}

bool GravityModifier::ConnectedToEntitySource::getValue(Entity* context)
{
    return m_owner->isHolding(context);
}

void GravityModifier::doRegister(CNodeDescription* stateDescription)
{
    EntityModifier::doRegister(stateDescription);
    const CQelString name = getName();
    // The entity item is added once and its pointer kept; the drag code reads and writes users'
    // nodes through it.
    if (!m_entityItem && stateDescription)
        m_entityItem =
            static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(name + u"Entity", 0, false)));
    property_detail::addDefaultItem<void*>(stateDescription, m_jointItem, name + u"Joint", nullptr);
}

Entity* GravityModifier::getHeldEntity(Entity* user)
{
    // Tested first because the user's node may lack the item; such a user counts as holding
    // nothing.
    if (!property_detail::holds(user, m_entityItem))
        return nullptr;
    return m_entityItem->getEntity(user->getNode());
}

bool GravityModifier::isHolding(Entity* user)
{
    return getHeldEntity(user) != nullptr;
}

NetJoint* GravityModifier::jointOf(Entity* user)
{
    // The item stores a bare pointer and does not count references; the reference taken in
    // modify_entity keeps the joint alive.
    return static_cast<NetJoint*>(property_detail::readItem<void*>(user, m_jointItem, nullptr));
}

CVector3 GravityModifier::getHoldPointValue(Entity* user) const
{
    return m_holdPoint ? m_holdPoint->getValue(user) : CVector3(0, 0, 0);
}

float GravityModifier::getStrengthValue(Entity* user) const
{
    return m_strength ? m_strength->getValue(user) : 1.0f;
}

// Only forgets the drag: no joint is destroyed and no think request is given back. release does
// both around this call, while afterLoad needs the bare form.
void GravityModifier::clearItems(Entity* user)
{
    property_detail::writeItem<void*>(user, m_jointItem, nullptr);
    if (property_detail::holds(user, m_entityItem))
        m_entityItem->destroy(user->getNode()); // drops the entity and its code
}

void GravityModifier::release(EntityInterface* user)
{
    // Makes repeated calls harmless and keeps the count even: one decThink for the one addThink
    // made when the drag began.
    if (!isHolding(user))
        return;
    if (NetJoint* joint = jointOf(user)) {
        // Cleared first so that nothing reached from Destroy can find the joint through the item.
        property_detail::writeItem<void*>(user, m_jointItem, nullptr); // before it can go
        joint->Destroy();
        // Gives back the reference taken when the drag began; the joint must not be touched after
        // this.
        joint->decRef();
    }
    clearItems(user);
    user->decThink("GravityModifier::modify_entity");
}

// One key both starts and ends a drag. A real call while holding lets go and returns before reach,
// item or level is looked at, so a drag can end with the held entity out of reach.
bool GravityModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    if (!user)
        return false;
    target = targetFor(user, target);
    if (testOnly) {
        if (!target)
            return false;
        if (isHolding(user))
            return true; // the key lets go
    } else {
        if (isHolding(user)) {
            release(user);
            return true;
        }
        if (!target)
            return false;
    }
    if (!nearEnough(user, target, hit))
        return false;
    ItemModul* item = pushableItemOf(target);
    if (!item || item->getDoPushValue(target))
        return false; // pushable items are pushed, not dragged
    // The item's level must be at least the modifier's: with m_level 2, an item of level 1 is
    // refused and one of level 2 is taken.
    if (item->getGravityModifierLevelValue(target) < m_level)
        return false;
    if (testOnly)
        return true;
    // Checked before the joint is made, so there is nothing to undo on refusal.
    if (!property_detail::holds(user, m_entityItem))
        return false; // a block without the drag items cannot drag
    NetSystem* system = getNetSystem();
    // Without a net system there is no joint, but the drag is still recorded below; think and
    // release both allow for a null joint.
    NetJoint* joint = system ? system->createJoint() : nullptr;
    if (joint) {
        joint->incRef(); // held by the user's "Joint" item until released
        joint->setJointType(7);
        joint->setEntity1(target->getEntity());
        joint->setPosition_SpringRate(getStrengthValue(user));
    }
    property_detail::writeItem<void*>(user, m_jointItem, joint);
    // From here on isHolding answers true, since it looks at this item and not at the joint. The
    // think request must go with it, because release gives one back for every recorded drag.
    m_entityItem->setEntity(user->getNode(), target);
    user->addThink("GravityModifier::modify_entity");
    return true;
}

void GravityModifier::think(EntityInterface* user, double seconds)
{
    EntityModifier::think(user, seconds);
    Entity* held = getHeldEntity(user);
    if (!held)
        return;
    if (NetJoint* joint = jointOf(user)) {
        // Hold point and strength are read anew at each think, so the held entity follows the
        // user's changing values during the drag.
        joint->setPosition_TargetPosition(getHoldPointValue(user));
        joint->setPosition_SpringRate(getStrengthValue(user));
    }
    // An entity that has left the world, for instance into an inventory, cannot stay on the joint,
    // so the drag ends.
    if (held->getEntityState() != esWorld)
        release(user);
}

void GravityModifier::notifyAll(EntityInterface* user, int code, CQelOB* argument)
{
    EntityModifier::notifyAll(user, code, argument);
    // Does nothing for a user that holds nothing, so the notice can come at any time.
    if (code == 0)
        release(user);
}

void GravityModifier::afterLoad(EntityInterface* user)
{
    EntityModifier::afterLoad(user);
    // Nothing of a saved drag belongs to this process: neither the joint
    // handle nor a think request. Let go without giving either back.
    clearItems(user);
}

void GravityModifier::destroyEntity(EntityInterface* user)
{
    // Released before the container's step, while the drag items are still there to find the joint
    // by.
    release(user);
    EntityModifier::destroyEntity(user);
}

// ---- push

CVector3 PushModifier::pushImpulse(const CVector3& forward, float strength)
{
    CVector3 d = forward;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Normalising makes the impulse depend on strength alone: (0, 0, 2) with strength 5 gives (0,
    // 0, 5). A vector of almost no length is not divided, so a zero vector yields a zero impulse
    // and not NaN.
    if (length >= 0.00001f)
        d = CVector3(d.x / length, d.y / length, d.z / length);
    return CVector3(d.x * strength, d.y * strength, d.z * strength);
}

bool PushModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    if (!user || !target || !nearEnough(user, target, hit))
        return false;
    ItemModul* item = pushableItemOf(target);
    // The reverse of the drag's test, so a given item is either pushed or dragged, never both.
    if (!item || !item->getDoPushValue(target))
        return false;
    if (testOnly)
        return true;
    NetEntity* body = user->getEntity();
    // The push follows the user's local z axis turned into the world, not the line to the target.
    // A user without a body gives a zero impulse.
    const CVector3 forward = body ? body->toWorldNormal(CVector3(0, 0, 1)) : CVector3(0, 0, 0);
    const CVector3 impulse = pushImpulse(forward, item->getPushImpulseValue(target));
    // Pushing at the point struck lets an off-centre hit turn the object as well as move it;
    // without a hit the target's position is used.
    if (NetEntity* net = target->getEntity())
        net->addImpulseAtPos(hit ? hit->position : target->getPosition(), impulse);
    return true;
}

// ---- enter and leave

bool SpecialMovementModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly,
                                            NetRayResult* hit)
{
    MovementModul* movement = user ? MovementModul::movementOf(user) : nullptr;
    if (!movement)
        return false;
    // A user already in a special movement leaves it whatever the target or distance, so the same
    // action gets in and out. This has to come before the target checks, which could otherwise
    // keep the user inside.
    if (movement->getSpecialMovementEntity(user)) {
        if (!testOnly)
            movement->leaveSpecialMovement(user);
        return true;
    }
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    SpecialMovementControl* control = cls ? cls->getSpecialMovement() : nullptr;
    if (!control)
        return false;
    // The control sets its own use distance in place of the common reach, so each class can choose
    // how near a user must be.
    if (modifier_detail::distanceOf(user, target, hit) > control->getUseDistance())
        return false;
    if (!testOnly)
        movement->enterSpecialMovement(user, target);
    return true;
}

// ---- the HUD and terminal modifiers

NotifyingModifier::NotifyingModifier(EntityClass* owner)
    : EntityModifier(owner), m_output(new EventSource(owner, this))
{
}

bool SpecialInventoryMode::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    ItemModul* item = cls ? cls->getItemModul() : nullptr;
    // The tool's name on the item is what marks it as a crafting place; an item with an empty one
    // is refused.
    if (!user || !item || item->getInventoryTool().isEmpty() || !nearEnough(user, target, hit))
        return false;
    if (testOnly)
        return true;
    // The HUD is optional: without one the output still fires, and the modifier still counts as
    // applied.
    if (m_hud)
        m_hud->applyCraftingTool(user, item->getInventoryTool());
    m_output->sendEvents(user);
    return true;
}

bool TradeModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    InventoryModul* inventory = cls ? cls->getInventory() : nullptr;
    // Access is asked of the target itself, so two entities of one class can differ in whether
    // they let others into their inventory.
    if (!user || !inventory || !inventory->getForeignAccessValue(target) || !nearEnough(user, target, hit))
        return false;
    if (testOnly)
        return true;
    if (m_hud) {
        // The HUD learns the partner before the trade mode is set, so the mode is never switched
        // on with an earlier partner.
        m_hud->setForeignEntity(user, target);
        m_hud->setTradeModus(user, 0);
    }
    m_output->sendEvents(user);
    return true;
}

namespace {

// A terminal of the target's class opened on the user's foreign terminal:
// the target needs the class's module and must be near enough.
template <class Foreign>
bool openForeign(EntityInterface* user, Entity* target, bool hasModule, bool testOnly, NetRayResult* hit,
                 Foreign* foreign, EventSource* output)
{
    // The caller works out hasModule from the target's class, which leaves one body for both kinds
    // of window; Foreign needs only a setForeignEntity method.
    if (!user || !target || !hasModule || !nearEnough(user, target, hit))
        return false;
    if (testOnly)
        return true;
    if (foreign)
        foreign->setForeignEntity(user, target);
    // Fired for the user after the foreign entity is set, so a listener that shows the window
    // finds it already bound to the target.
    output->sendEvents(user);
    return true;
}

} // namespace

bool CommandModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    // The class's module only shows that the target has a terminal; what opens is the user's own
    // m_terminal, pointed at the target.
    return openForeign(user, target, cls && cls->getCommandTerminalModul(), testOnly, hit, m_terminal, m_output);
}

bool PropertyModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    return openForeign(user, target, cls && cls->getPropertyWindowModul(), testOnly, hit, m_window, m_output);
}

// ---- use

bool UseModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    GameEntity* cls = gameClassOf(target);
    auto* rules = cls ? dynamic_cast<FirstPersonGameRules*>(cls->getGameRules()) : nullptr;
    // The use event needs an EntityInterface to be sent for, so a target that is only an Entity is
    // refused.
    auto* used = dynamic_cast<EntityInterface*>(target);
    if (!user || !rules || !used || !rules->getUseAbleValue(target) || !nearEnough(user, target, hit))
        return false;
    if (testOnly)
        return true;
    // Sent for the used entity and not for the user, so the target's own logic responds.
    rules->getUseEventSource()->sendEvents(used);
    return true;
}

// ---- pick up

bool PickUpModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    target = targetFor(user, target);
    if (!user || !target || !nearEnough(user, target, hit))
        return false;
    GameEntity* cls = gameClassOf(target);
    ItemModul* item = cls ? cls->getItemModul() : nullptr;
    // The class-wide permission comes first, then the value for this entity; both must allow it.
    if (!item || !item->getAllowPickUp() || !item->getAllowPickUpValue(target))
        return false;
    auto* instance = dynamic_cast<EntityInstance*>(target);
    GameClassDescription* description = instance ? instance->getClassDescription() : nullptr;
    // No filter accepts every item. With one, the target's class description must have the filter
    // among its parents, and a target without a description is refused.
    const bool matches = !m_filter || (description && description->hasParent(m_filter));
    // A test therefore answers by the filter alone and does not ask whether the use-item module
    // would take the entity.
    if (!matches || testOnly)
        return matches;
    // The real answer is the use-item module's own, so a failed pick-up counts as not applied, and
    // a stop-at-first activator goes on to its next target.
    return m_useItem ? m_useItem->pickUpEntity(user, target) : false;
}

} // namespace QelGame
