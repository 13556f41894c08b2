// Paths for map objects: the path point (a node naming its neighbours and
// the travel settings there), the path mover that travels from node to node,
// and the rotation door that swings about one axis.
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "model/StaticModel.h"
#include "movement/PathEvents.h"
#include "movement/PathMovement.h"
#include "movement/RotationMovementModul.h"
#include "movement/SolidMovementEvents.h"
#include "property/BoolInstanceProperty.h"
#include "property/EntitySource.h"
#include "property/PropertyEvents.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

// The class is a node module plus its settings: each public property is handed to the node as an
// input, so the node takes its values from these sources. The node's reached event leaves the
// class as the remote event "passEvent". Call this before createPathMoverClass, which gives the
// stored node module to its path controller.
GameEntity* Server::createPathPointClass(const CQelString& name)
{
    GameEntity* cls = newInfoClass(this, name);
    auto* node = add<PathEntity>(cls, u"pathentity");
    // Shared state between two builders: a later call replaces the module, and mover classes built
    // after that use the new one.
    m_pathPointModul = node;
    node->setTeleportInput(boolProperty(cls, u"teleport", u"teleport", false));
    node->setWaitForEventInput(boolProperty(cls, u"waitforevent", u"waitforevent", false));
    node->setTargetSpeedInput(valueProperty<float>(cls, u"targetspeed", u"targetspeed", 64.0f));
    node->setWaitTimeInput(valueProperty<float>(cls, u"waittime", u"waittime", 0.0f));
    // The node gets the number, not the text, and the same number differs between the two lists: 1
    // is "bezier" for the position but "point" for the rotation. The default 0 gives "linear" here
    // and "pointlinear" below.
    node->setPositionTypeInput(enumProperty(cls, u"position_type", u"positionmovetype", 0,
                                            {{u"linear", 0}, {u"bezier", 1}, {u"physical", 2}, {u"followobject", 3}}));
    node->setRotationTypeInput(enumProperty(cls, u"rotation_type", u"rotationmovetype", 0,
                                            {{u"pointlinear", 0}, {u"point", 1}, {u"physical", 2}, {u"followobject", 3}}));
    node->setNextTargetInput(entityReference(cls, u"nextTarget", u"nexttarget"));
    node->setPrevTargetInput(entityReference(cls, u"prevTarget", u"prevtarget"));
    node->setFollowMoveInput(entityReference(cls, u"followMove", u"followmove"));
    node->setFollowRotationInput(entityReference(cls, u"followRotation", u"followrotation"));
    RemoteEventSender* passEvent = sender(cls, u"passEvent");
    addReceiver(cls);
    connect<Event_RemoteEventSender_sendEvent>(node->getReachedEvent(), passEvent);
    return cls;
}

// Control runs in a loop: the movement arrives at an end, the mover waits, the path controller is
// told, the movement gets updatePath and, if the path says to continue, the next move starts. The
// controller's outputs serve as the movement's positions and, when chosen, its speed.
GameEntity* Server::createPathMoverClass(const CQelString& name)
{
    GameEntity* cls = newMapClass(this, name, groupSolidEntity);
    addModelAndRules(cls);
    GameProperty<float>* force = valueProperty<float>(cls, u"force_property", u"force", 10.0f);
    GameProperty<float>* speed = valueProperty<float>(cls, u"speed_property", u"speed", 64.0f);
    GameBoolProperty* useSpeed = boolProperty(cls, u"usespeed_property", u"usespeed", true);
    auto* movement = new PathMovementModul(cls);
    cls->setMovement(movement);
    EntitySource* startPoint = entityReference(cls, u"startPoint", u"start");
    auto* continueFront = add<EventIf>(cls, u"continuefront");
    auto* continueBack = add<EventIf>(cls, u"continueback");
    // Named and registered; what a reversal at a path's end does is not
    // wired.
    add<EventIf>(cls, u"reversefront");
    add<EventIf>(cls, u"reverseback");
    auto* update = add<EventDistributorModul>(cls, u"update");
    auto* isWaiting = add<BoolInstanceProperty>(cls, u"iswaiting");
    // False at first, so a mover that has not yet arrived anywhere accepts moves from the map.
    isWaiting->setDefaultValue(false);
    auto* path = add<PathController>(cls, u"pathcontrol");
    auto* selectSpeed = add<CaseValue<float>>(cls, u"selectspeed");
    auto* atStart = add<EventIf>(cls, u"asource");
    auto* atEnd = add<EventIf>(cls, u"adest");
    auto* moveToDestIf = add<EventIf>(cls, u"moveToDestIf");
    auto* moveToSourceIf = add<EventIf>(cls, u"moveToSourceIf");
    RemoteEventReceiver* receiver = addReceiver(cls);

    path->setPathEntity(m_pathPointModul);
    path->setStartNodeInput(startPoint);
    // The bool is used as a case number, and the order of the addCase calls decides its meaning:
    // false (0) takes the path's current speed, true (1) the mover's own property. With the
    // defaults, usespeed true and speed 64, the mover runs at 64.
    selectSpeed->setSelector(useSpeed->getIntSource());
    selectSpeed->addCase(&path->currentSpeed);
    selectSpeed->addCase(speed);
    movement->setMoveSources(&path->startPosition, &path->endPosition, force, selectSpeed);
    connect<Event_SolidMovementModul_updatePath>(update->getEventSource(), movement);

    // Arrived at a node: wait its time, then go on to the next node unless
    // the path ends there.
    struct End {
        EventSource* arrived;
        EventIf* check;
        // The path keeps its waits as doubles while a delay source must give floats, so the loop
        // wraps this in asFloat.
        IValue<double>* wait;
        IValue<bool>* more;
    };
    // Each row must stay with one end: arriving at the source leads back to the previous node,
    // arriving at the destination leads on to the next.
    const End ends[] = {
        {movement->getArriveSourceEvent(), atStart, &path->startWait, &path->loadPrev},
        {movement->getArriveDestEvent(), atEnd, &path->endWait, &path->loadNext},
    };
    for (const End& end : ends) {
        // Connected ahead of the check, because a wait of 0 activates the check at once and its
        // condition reads this flag.
        connect<Event_BoolInstanceProperty_setTrue>(end.arrived, isWaiting);
        // With a wait of 2 the check is queued with delay 2 and the flag stays set meanwhile. With
        // a negative wait the check is not sent, so this arrival does not clear the flag and moves
        // from the map stay refused.
        connectDelayed<Event_EventIf_activate>(end.arrived, end.check, asFloat(cls, end.wait));
        auto* goOn = new BoolAnd(cls);
        // Going on needs both a further node and a wait still in progress; a check that comes
        // after the flag was cleared takes the else output.
        goOn->setInputs(end.more, isWaiting);
        end.check->setCondition(goOn);
        // Both outputs end the wait. Without the else connection a mover at the end of its path
        // would keep the flag and refuse every later move from the map.
        connect<Event_BoolInstanceProperty_setFalse>(end.check->getThenSource(), isWaiting);
        connect<Event_BoolInstanceProperty_setFalse>(end.check->getElseSource(), isWaiting);
    }
    EventSource* goBack = atStart->getThenSource();
    // The path hears of the arrival before the movement gets updatePath, since the movement's
    // start and end positions come from the path. The continue check follows, so a new move is
    // asked for after the update.
    connect<Event_PathController_reachStart>(goBack, path);
    connect<Event_EventDistributorModul_activate>(goBack, update);
    connect<Event_EventIf_activate>(goBack, continueFront);
    connect<Event_PathController_teleportToStart>(goBack, path);
    EventSource* goForward = atEnd->getThenSource();
    connect<Event_PathController_reachEnd>(goForward, path);
    connect<Event_EventDistributorModul_activate>(goForward, update);
    connect<Event_EventIf_activate>(goForward, continueBack);
    connect<Event_PathController_teleportToEnd>(goForward, path);

    continueFront->setCondition(&path->continueStart);
    // Having arrived at the source end, the mover keeps its direction by moving to the source
    // again, now on the updated path; the destination end mirrors this.
    connect<Event_SolidMovementModul_moveToSource>(continueFront->getThenSource(), movement);
    continueBack->setCondition(&path->continueEnd);
    connect<Event_SolidMovementModul_moveToDest>(continueBack->getThenSource(), movement);

    // Moves sent by the map are refused while the mover waits at a node.
    connect<Event_EventIf_activate>(remoteEvent(receiver, u"moveToDest"), moveToDestIf);
    moveToDestIf->setCondition(isWaiting);
    // The else output carries the move, so a false flag lets it through. Nothing is connected to
    // the then output: a move refused during a wait is dropped, not kept for later.
    connect<Event_SolidMovementModul_moveToDest>(moveToDestIf->getElseSource(), movement);
    connect<Event_EventIf_activate>(remoteEvent(receiver, u"moveToSource"), moveToSourceIf);
    moveToSourceIf->setCondition(isWaiting);
    connect<Event_SolidMovementModul_moveToSource>(moveToSourceIf->getElseSource(), movement);
    return cls;
}

// The door combines two sets of inputs in one movement module: the angles that bound its swing,
// and the source and destination from addMoveTargetProperties with force and speed.
GameEntity* Server::createRotationDoorClass(const CQelString& name)
{
    GameEntity* cls = newMapClass(this, name, groupSolidEntity);
    addModelAndRules(cls);
    auto* movement = new RotationMovementModul(cls);
    cls->setMovement(movement);
    GameProperty<float>* force = valueProperty<float>(cls, u"force_property", u"Force", 10.0f);
    GameProperty<float>* speed = valueProperty<float>(cls, u"speed_property", u"Speed", 64.0f);
    GameProperty<float>* minAngle = valueProperty<float>(cls, u"minangle", u"MinAngle", -90.0f);
    GameProperty<float>* maxAngle = valueProperty<float>(cls, u"maxangle", u"MaxAngle", 90.0f);
    const auto [source, dest] = addMoveTargetProperties(cls);
    addReceiver(cls);
    // Fixed inputs without a public name, so a map cannot change them: return drive is on and
    // autostart is off for each door.
    movement->setReturnDriveSource(fixed<bool>(cls, true));
    movement->setAutostartSource(fixed<bool>(cls, false));
    movement->setRotationActive(true);
    // The source angle is the lower bound and the destination angle the upper one; the defaults
    // -90 and 90 give a swing of 180.
    movement->setSourceAngleSource(minAngle);
    movement->setDestAngleSource(maxAngle);
    movement->setMoveSources(source, dest, force, speed);
    return cls;
}

} // namespace QelGame
