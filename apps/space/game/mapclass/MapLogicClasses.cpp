// The map logic classes with a body: buttons, the rotator, walls and the
// trigger volumes; and the pieces other map classes share (the activation
// chain of buttons, the return chain of moving parts, the movement-target
// properties).
#include <functional>

#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/TeleportModul.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "model/ModelEvents.h"
#include "model/StaticModel.h"
#include "movement/LineMovementModul.h"
#include "movement/RotationMovementModul.h"
#include "movement/SensorMovementModul.h"
#include "movement/SolidMovementEvents.h"
#include "position/PositionModuls.h"
#include "property/BoolInstanceProperty.h"
#include "property/EntitySource.h"
#include "property/GameBoolPropertyEvents.h"
#include "property/PropertyEvents.h"
#include "relay/RelayModuls.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameHurtModul.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

// Builds the activation chain that the button classes share: a use or touch event passes its own
// permission check, then the common lock check, and ends in the distributor "dis". With the
// defaults a touch gets through (touchActivates true, locked false), while a use stops at
// "trytouse" (useActivates false). The class has no movement yet; the caller must set one. Both
// out pointers may be null when the caller has no need of the part.
GameEntity* Server::createButtonBase(const CQelString& name, EventDistributorModul** disOut,
                                     GameBoolProperty** touchOut)
{
    GameEntity* cls = newMapClass(this, name, groupSolidEntity);
    FirstPersonGameRules* rules = addModelAndRules(cls);
    GameBoolProperty* useActivates = boolProperty(cls, u"useActivates_property", u"useActivates", false);
    rules->setUseAble(useActivates);
    GameBoolProperty* touchActivates = boolProperty(cls, u"touchActivates_property", u"touchActivates", true);
    GameBoolProperty* locked = boolProperty(cls, u"locked_property", u"locked", false);
    RemoteEventSender* activate = sender(cls, u"activate");
    // The distributor is the one point behind all checks. Whatever a button class does on
    // activation belongs on its event source, beside the "activate" sender, so that it obeys the
    // lock too.
    auto* dis = add<EventDistributorModul>(cls, u"dis");
    connect<Event_RemoteEventSender_sendEvent>(dis->getEventSource(), activate);
    auto* lockchecker = add<EventIf>(cls, u"lockchecker");
    lockchecker->setCondition(locked);
    // Wired to the else source because the condition is "locked": the chain goes on only while the
    // flag is false, and a locked button drops the activation without an event.
    connect<Event_EventDistributorModul_activate>(lockchecker->getElseSource(), dis);
    auto* trytouse = add<EventIf>(cls, u"trytouse");
    trytouse->setCondition(useActivates);
    connect<Event_EventIf_activate>(trytouse->getThenSource(), lockchecker);
    auto* trytotouch = add<EventIf>(cls, u"trytotouch");
    trytotouch->setCondition(touchActivates);
    connect<Event_EventIf_activate>(trytotouch->getThenSource(), lockchecker);
    connect<Event_EventIf_activate>(rules->getUseEventSource(), trytouse);
    connect<Event_EventIf_activate>(rules->getTouchEventSource(), trytotouch);
    RemoteEventReceiver* receiver = addReceiver(cls);
    // The remote event enters at the lock check, past "trytouse" and "trytotouch". It therefore
    // works with both properties off, but still not while the button is locked.
    connect<Event_EventIf_activate>(remoteEvent(receiver, u"opendoor"), lockchecker);
    wireLockEvents(receiver, locked);
    if (disOut)
        *disOut = dis;
    if (touchOut)
        *touchOut = touchActivates;
    return cls;
}

// The plain button stands still and only sends "activate", so it asks the base for the touch
// property alone and leaves the distributor out.
GameEntity* Server::createButtonClass()
{
    GameBoolProperty* touchActivates = nullptr;
    GameEntity* cls = createButtonBase(CQelString(u"Button"), nullptr, &touchActivates);
    auto* movement = new FixedMovementModul(cls);
    // The movement shares the property object the touch check reads, so one map value governs
    // both; a second property here could drift apart from it.
    movement->moveFlag = touchActivates;
    cls->setMovement(movement);
    return cls;
}

// A button that turns on activation, by default from angle 0 to 90. It adds the movement and the
// return chain to the shared base, whose receiver already carries "opendoor" and the lock events,
// so no second receiver is made here.
GameEntity* Server::createRotationButtonClass(const CQelString& name)
{
    EventDistributorModul* dis = nullptr;
    GameBoolProperty* touchActivates = nullptr;
    GameEntity* cls = createButtonBase(name, &dis, &touchActivates);
    auto* movement = new RotationMovementModul(cls);
    cls->setMovement(movement);
    movement->moveFlag = touchActivates;
    movement->setRotationActive(true);
    // Autostart is fixed to false and not offered to the map, as the turn has to wait for an
    // activation.
    movement->setAutostartSource(fixed<bool>(cls, false));
    movement->setSourceAngleSource(fixed<float>(cls, 0.0f));
    movement->setDestAngleSource(valueProperty<float>(cls, u"maxdegree_property", u"Angle", 90.0f));
    GameProperty<float>* force = valueProperty<float>(cls, u"force_property", u"Force", 10.0f);
    GameProperty<float>* speed = valueProperty<float>(cls, u"speed_property", u"Speed", 1.0f);
    const auto [source, dest] = addMoveTargetProperties(cls);
    movement->setMoveSources(source, dest, force, speed);
    // The distributor is the trigger, so the turn starts under the same checks as the "activate"
    // event. The null stay time makes the chain create its own "StayTime" property.
    addSolidMovementReturn(cls, movement, dis->getEventSource(), nullptr);
    return cls;
}

// Unlike the rotation button, the rotator has no activation chain and no return chain: it starts
// by its "AutoStart" property, true by default, and the remote events act directly on the
// movement.
GameEntity* Server::createRotatorClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"Rotator"), groupSolidEntity);
    addModelAndRules(cls);
    GameProperty<float>* force = valueProperty<float>(cls, u"force_property", u"Force", 10.0f);
    GameProperty<float>* speed = valueProperty<float>(cls, u"speed_property", u"Speed", 1.0f);
    GameBoolProperty* autoStart = boolProperty(cls, u"bool_property", u"AutoStart", true);
    const auto [source, dest] = addMoveTargetProperties(cls);
    auto* movement = new RotationMovementModul(cls);
    movement->setMoveSources(source, dest, force, speed);
    movement->setAutostartSource(autoStart);
    cls->setMovement(movement);
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_SolidMovementModul_moveToDest>(remoteEvent(receiver, u"move"), movement);
    connect<Event_SolidMovementModul_moveToSource>(remoteEvent(receiver, u"movereverse"), movement);
    connect<Event_SolidMovementModul_stopCurrentMove>(remoteEvent(receiver, u"stop"), movement);
    return cls;
}

namespace {

// A fixed solid part whose model the setup adjusts.
GameEntity* fixedPart(Server* server, const char16_t* name, const std::function<void(StaticModel*)>& setUp)
{
    GameEntity* cls = newMapClass(server, CQelString(name, false), Server::groupSolidEntity);
    auto* model = new StaticModel(cls);
    // An empty setup is allowed, and the wall passes one; calling an empty std::function would
    // throw, hence the test. The setup runs before the model goes into its slot.
    if (setUp)
        setUp(model);
    cls->setModel(model);
    cls->setMovement(new FixedMovementModul(cls));
    return cls;
}

} // namespace

GameEntity* Server::createWallClass()
{
    return fixedPart(this, u"Wall", {});
}

GameEntity* Server::createIllusionaryClass()
{
    // Sets only the no-mass flag; the visibility stays at the model's default, the reverse of the
    // invisible part below.
    return fixedPart(this, u"Illusionary", [](StaticModel* model) { model->setNoMass(true); });
}

GameEntity* Server::createInvisibleClass()
{
    return fixedPart(this, u"Invisible", [](StaticModel* model) { model->setInVisible(true); });
}

// Built by hand and not through fixedPart, because the model is also needed as the target of the
// remote events and takes its first visibility from a map property.
GameEntity* Server::createWallToggleClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"WallToggle"), groupSolidEntity);
    auto* model = new StaticModel(cls);
    model->setUseVisible(true);
    cls->setModel(model);
    model->setDefaultVisible(
        boolProperty(cls, u"defaultvisible_property", u"defaultvisible_property", true));
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_StaticModel_swapVisible>(remoteEvent(receiver, u"swap"), model);
    // One event serves both directions: "setVisible" and "setInVisible" differ only in the fixed
    // parameter 0, true here and false in the next connection.
    connect<Event_StaticModel_setVisible>(remoteEvent(receiver, u"setVisible"), model)
        ->setParamSource(0, fixed<bool>(cls, true));
    connect<Event_StaticModel_setVisible>(remoteEvent(receiver, u"setInVisible"), model)
        ->setParamSource(0, fixed<bool>(cls, false));
    cls->setMovement(new FixedMovementModul(cls));
    return cls;
}

namespace {

// The first steps of every trigger volume: an invisible model and the
// sensor movement.
SensorMovementModul* triggerVolume(GameEntity* cls)
{
    // The model gives the volume its shape without being seen. The movement is answered because
    // the caller still has to register who is sensed and which module hears of it; without an
    // addReceiver call the volume reports to nobody.
    auto* model = new StaticModel(cls);
    model->setInVisible(true);
    cls->setModel(model);
    auto* movement = new SensorMovementModul(cls);
    cls->setMovement(movement);
    return movement;
}

// The sensor module that monsters and players entering the volume report to.
SensorEventModul* monsterSensor(Server* server, GameEntity* cls, SensorMovementModul* movement)
{
    auto* sensor = add<SensorEventModul>(cls, u"sensorevent");
    movement->addReceiver(server->getClassGroup(Server::groupMonster), sensor);
    return sensor;
}

} // namespace

GameEntity* Server::createHurtClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"Hurt"), groupSolidEntity);
    SensorMovementModul* movement = triggerVolume(cls);
    auto* hurt = add<GameHurtModul>(cls, u"hurtmodul");
    // The hurt module is itself the receiver for the damageable group, so no sensor event module
    // or condition stands between: there is no "active" flag to switch this volume off.
    movement->addReceiver(getClassGroup(groupDamageAble), hurt);
    hurt->setDamagePerSecond(valueProperty<float>(cls, u"damagepersecound", u"damagepersecound", 10.0f));
    hurt->setDamageType(enumProperty(cls, u"damagetype", u"damagetype", 0, {{u"generic", 0}}));
    return cls;
}

namespace {

// Once and Multiple: the entering monster or player sends "enter" while
// "active"; the entries on the true source follow from the class.
GameEntity* enterVolume(Server* server, const char16_t* name, GameBoolProperty** activeOut, EventIf** enterIfOut,
                        RemoteEventSender** enterOut)
{
    // All three out pointers are written without a test, so callers must pass valid ones. The then
    // source of "enterif" is left open for the caller, and nothing hangs on its else source, so an
    // entry while "active" is false has no effect.
    GameEntity* cls = newMapClass(server, CQelString(name, false), Server::groupSolidEntity);
    SensorMovementModul* movement = triggerVolume(cls);
    SensorEventModul* sensor = monsterSensor(server, cls, movement);
    *enterOut = sender(cls, u"enter");
    *activeOut = boolProperty(cls, u"active", u"active", true);
    *enterIfOut = add<EventIf>(cls, u"enterif");
    (*enterIfOut)->setCondition(*activeOut);
    connect<Event_EventIf_activate>(sensor->getEnterEvent(), *enterIfOut);
    return cls;
}

void addResetAndDisable(GameEntity* cls, GameBoolProperty* active)
{
    // Makes the class's receiver itself, so the caller must not add another. "reset" is what arms
    // a spent Once again, or a Multiple with a negative reset time.
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_GameBoolProperty_setTrue>(remoteEvent(receiver, u"reset"), active);
    connect<Event_GameBoolProperty_setFalse>(remoteEvent(receiver, u"disable"), active);
}

} // namespace

GameEntity* Server::createOnceClass()
{
    GameBoolProperty* active = nullptr;
    EventIf* enterIf = nullptr;
    RemoteEventSender* enter = nullptr;
    GameEntity* cls = enterVolume(this, u"Once", &active, &enterIf, &enter);
    // The flag is cleared before "enter" goes out, so whatever the event sets off already finds
    // the volume spent. The first entry passes, the second fails the condition, until "reset" sets
    // the flag again.
    connect<Event_GameBoolProperty_setFalse>(enterIf->getThenSource(), active);
    connect<Event_RemoteEventSender_sendEvent>(enterIf->getThenSource(), enter);
    addResetAndDisable(cls, active);
    return cls;
}

GameEntity* Server::createMultipleClass()
{
    GameBoolProperty* active = nullptr;
    EventIf* enterIf = nullptr;
    RemoteEventSender* enter = nullptr;
    GameEntity* cls = enterVolume(this, u"Multiple", &active, &enterIf, &enter);
    GameProperty<double>* resetTime = valueProperty<double>(cls, u"resettime", u"resettime", 0.0);
    // Re-armed after the reset time (at once for 0, never for a negative
    // time), before the event goes out.
    connect<Event_GameBoolProperty_setFalse>(enterIf->getThenSource(), active);
    // Must stay behind the connection that clears the flag: with a reset time of 0 the reverse
    // order would set it first and then leave it cleared. With 2, an entry at second 0 fires, one
    // at second 1 is ignored and one at second 3 fires again. The property is a double, so asFloat
    // adapts it to the delay.
    connectDelayed<Event_GameBoolProperty_setTrue>(enterIf->getThenSource(), active, asFloat(cls, resetTime));
    connect<Event_RemoteEventSender_sendEvent>(enterIf->getThenSource(), enter);
    addResetAndDisable(cls, active);
    return cls;
}

GameEntity* Server::createTeleportClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"Teleport"), groupSolidEntity);
    SensorMovementModul* movement = triggerVolume(cls);
    SensorEventModul* sensor = monsterSensor(this, cls, movement);
    auto* teleporter = add<TeleportModul>(cls, u"teleporter");
    EventSource1P<Entity*>* entered = sensor->getEnterEvent();
    // The enter event carries the entity that came in; handing its parameter 0 on tells the
    // teleporter whom to move. No condition lies between, so each reported entry teleports.
    connect<Event_TeleportModul_teleport>(entered, teleporter)->setParamSource(0, entered->getParamSource(0));
    auto* destination = add<EntitySource>(cls, u"destinationEntity");
    destination->setPropertyName(CQelString(u"destination"));
    teleporter->setPositionInput(destination->getPositionSource());
    return cls;
}

// Wires a part that moves between two ends: the trigger picks the direction through
// "ifmovetodest", and the arrival events keep the "issource" flag, report to the map and start the
// way back. The movement must already have its sources from the caller.
void Server::addSolidMovementReturn(GameEntity* cls, SolidMovementModul* movement, EventSource* trigger,
                                    IValue<float>* stayTime)
{
    // Null means the class gets its own "StayTime" property, 10 by default; a caller with a value
    // of its own passes it and no property is added.
    if (!stayTime)
        stayTime = valueProperty<float>(cls, u"returntime_property", u"StayTime", 10.0f);
    // The delay counts from the arrival at the destination, not from the trigger, so a slow move
    // does not shorten the stay. For a negative time this return never comes, and the next trigger
    // has to send the part back.
    connectDelayed<Event_SolidMovementModul_moveToSource>(movement->getArriveDestEvent(), movement, stayTime);
    RemoteEventSender* onArriveDest = sender(cls, u"OnArriveDest");
    RemoteEventSender* onArriveSource = sender(cls, u"OnArriveSource");
    auto* isSource = add<BoolInstanceProperty>(cls, u"issource");
    // True at the start, so that with a negative stay time the first trigger leads to the
    // destination.
    isSource->setDefaultValue(true);
    auto* ifMoveToDest = add<EventIf>(cls, u"ifmovetodest");
    connect<Event_SolidMovementModul_moveToDest>(ifMoveToDest->getThenSource(), movement);
    connect<Event_SolidMovementModul_moveToSource>(ifMoveToDest->getElseSource(), movement);
    // A stay time of 0 or more always goes to the destination; a negative
    // one toggles by where the part rests.
    auto* returns = new CompareModul<std::greater_equal<float>, float>(cls);
    returns->setInputs(stayTime, fixed<float>(cls, 0.0f));
    auto* condition = new BoolOr(cls);
    // Traced with 10: 10 >= 0 holds, so each trigger orders the move to the destination. With -1
    // the flag alone decides: true at first, so to the destination; false after arriving there, so
    // the next trigger goes back to the source.
    condition->setInputs(returns, isSource);
    ifMoveToDest->setCondition(condition);
    // The flag changes on arrival and not on departure. With a negative stay time, a trigger
    // during the move therefore repeats the order already given instead of turning the part round.
    connect<Event_BoolInstanceProperty_setFalse>(movement->getArriveDestEvent(), isSource);
    connect<Event_RemoteEventSender_sendEvent>(movement->getArriveDestEvent(), onArriveDest);
    connect<Event_BoolInstanceProperty_setTrue>(movement->getArriveSourceEvent(), isSource);
    connect<Event_RemoteEventSender_sendEvent>(movement->getArriveSourceEvent(), onArriveSource);
    connect<Event_EventIf_activate>(trigger, ifMoveToDest);
}

// Answers the two end positions of a move. Each comes from an entity the map names; where it names
// none, the source falls back to the group's position and the destination to a point derived from
// the direction and "decreaseMove".
std::pair<IValue<CVector3>*, IValue<CVector3>*> Server::addMoveTargetProperties(GameEntity* cls)
{
    EnumProperty* direction = enumProperty(cls, u"direction_property", u"direction", 11,
                                           {{u"+z", 6}, {u"-z", 7}, {u"+y", 8}, {u"-y", 9}, {u"+x", 10}, {u"-x", 11}});
    GameProperty<float>* decreaseMove = valueProperty<float>(cls, u"decreaseMove_property", u"decreaseMove", 0.0f);
    auto* center = add<PositionFromGroupModul>(cls, u"center");
    auto* target = add<PositionVectorModul>(cls, u"target");
    target->setOffsetSource(decreaseMove);
    target->setModeSource(direction);
    // The same side as the property's default, 11 or "-x"; change both together.
    target->setMode(11);
    auto* sourceEntity = add<EntitySource>(cls, u"sourceentity");
    sourceEntity->setPropertyName(CQelString(u"source"));
    sourceEntity->setPositionFallback(center);
    auto* destEntity = add<EntitySource>(cls, u"destentity");
    destEntity->setPropertyName(CQelString(u"destination"));
    destEntity->setPositionFallback(target);
    return {sourceEntity->getPositionSource(), destEntity->getPositionSource()};
}

} // namespace QelGame
