// Paths: a chain of path-point entities, each carrying the class's
// PathEntity (its next and previous point and the per-point inputs), and
// followers that carry a PathController (the segment travelled, current to
// next node, kept per follower) and a PathMovementModul (the drive along the
// segment through the world object's solid path). The controller's sources
// feed the movement's inputs; its four methods are reached through the
// events 2066, 2067, 2070 and 2071. Content code builds and links all of it.
#pragma once

#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "movement/ModulInputs.h"
#include "movement/SolidMovementModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;

// The path-node module of the path-point class: every input is evaluated
// with a node entity.
class PathEntity : public EntityModulContainer {
public:
    // Makes the reached output as a child.
    explicit PathEntity(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"EntityModul"); }

    EventSource* getReachedEvent() const { return m_reached; }
    // Fires the reached output of the node with the node as both entities.
    void fireReached(Entity* node);

    // The node's next and previous point; null without an input, when the
    // input gives none or a destroyed entity.
    virtual Entity* getNextNode(Entity* node);
    virtual Entity* getPrevNode(Entity* node);

    // The entity inputs: a node with neither gives no neighbour.
    IValue<Entity*>* getNextTargetInput() const { return m_nextTarget; }
    void setNextTargetInput(IValue<Entity*>* source) { m_nextTarget = source; }
    IValue<Entity*>* getPrevTargetInput() const { return m_prevTarget; }
    void setPrevTargetInput(IValue<Entity*>* source) { m_prevTarget = source; }
    // Kept for other consumers; nothing here reads them.
    IValue<Entity*>* getFollowMoveInput() const { return m_followMove; }
    void setFollowMoveInput(IValue<Entity*>* source) { m_followMove = source; }
    IValue<Entity*>* getFollowRotationInput() const { return m_followRotation; }
    void setFollowRotationInput(IValue<Entity*>* source) { m_followRotation = source; }

    ORB_MODUL_INPUT(float, WaitTimeInput, 0.0f)
    ORB_MODUL_INPUT(bool, TeleportInput, false)
    ORB_MODUL_INPUT(bool, WaitForEventInput, false)
    ORB_MODUL_INPUT(float, TargetSpeedInput, 1.0f)
    // Kept for other consumers; nothing here reads them.
    ORB_MODUL_INPUT(int, PositionTypeInput, 0)
    ORB_MODUL_INPUT(int, RotationTypeInput, 0)

private:
    EventSource* m_reached; // a child: the container holds it
    IValue<Entity*>* m_nextTarget = nullptr; // not held
    IValue<Entity*>* m_prevTarget = nullptr;
    IValue<Entity*>* m_followMove = nullptr;
    IValue<Entity*>* m_followRotation = nullptr;
};

// The follower's segment: two node references per follower, set up from the
// start node on first use and stepped by reachEnd and reachStart.
class PathController : public EntityModulContainer {
public:
    static constexpr const char16_t* noStartNodeText = u"startnode for pathcontroller not found";
    static constexpr const char16_t* noNextNodeText = u"startnode must have a next node";

    explicit PathController(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }

    // The path-node module of the points (not held).
    void setPathEntity(PathEntity* nodes) { m_nodes = nodes; }
    PathEntity* getPathEntity() const { return m_nodes; }

    // The current node, setting the nodes up when none is stored: the start
    // node becomes current and its successor next. A missing start node
    // and a start node without successor are reported to the follower
    // (each once until a set-up succeeds) and give null; in the second case
    // the start node stays current, so later calls answer it. A stored node
    // that was destroyed reads as empty (and is let go).
    Entity* ensureNodes(Entity* follower);
    Entity* getCurrentNode(Entity* follower);
    Entity* getNextNode(Entity* follower);

    // The segment's values. Where the node a value needs is empty, the
    // positions are the follower's own, the waits 0 and the speed 1.
    CVector3 getStartPosition(Entity* follower);
    CVector3 getEndPosition(Entity* follower);
    bool getContinueStart(Entity* follower);
    bool getContinueEnd(Entity* follower);
    bool getReverse(Entity* follower);
    bool getLoadNext(Entity* follower);
    bool getLoadPrev(Entity* follower);
    double getStartWait(Entity* follower);
    double getEndWait(Entity* follower);
    float getCurrentSpeed(Entity* follower);

    // One node on (the old next becomes current and fires its reached
    // output), respectively back (the current becomes next and fires).
    virtual void reachEnd(EntityInterface* follower);
    virtual void reachStart(EntityInterface* follower);
    // When the current node says teleport, the follower is put at the next,
    // respectively the current node at once; nothing with an empty node.
    virtual void teleportToEnd(EntityInterface* follower);
    virtual void teleportToStart(EntityInterface* follower);

    using StartPosition = NestedSource<PathController, CVector3, &PathController::getStartPosition>;
    using EndPosition = NestedSource<PathController, CVector3, &PathController::getEndPosition>;
    using ContinueStart = NestedSource<PathController, bool, &PathController::getContinueStart>;
    using ReverseStart = NestedSource<PathController, bool, &PathController::getReverse>;
    using ContinueEnd = NestedSource<PathController, bool, &PathController::getContinueEnd>;
    using ReverseEnd = NestedSource<PathController, bool, &PathController::getReverse>;
    using LoadNext = NestedSource<PathController, bool, &PathController::getLoadNext>;
    using LoadPrev = NestedSource<PathController, bool, &PathController::getLoadPrev>;
    using StartWait = NestedSource<PathController, double, &PathController::getStartWait>;
    using EndWait = NestedSource<PathController, double, &PathController::getEndWait>;
    using CurrentSpeed = NestedSource<PathController, float, &PathController::getCurrentSpeed>;

    StartPosition startPosition{this};
    EndPosition endPosition{this};
    ContinueStart continueStart{this};
    ReverseStart reverseStart{this};
    ContinueEnd continueEnd{this};
    ReverseEnd reverseEnd{this};
    LoadNext loadNext{this};
    LoadPrev loadPrev{this};
    StartWait startWait{this};
    EndWait endWait{this};
    CurrentSpeed currentSpeed{this};

    // The container's items, then "<name>_currentnode" and "<name>_nextnode"
    // (entity references, empty) and "<name>_nodeerror" (the set-up failure
    // last reported: 0 none, 1 no start node, 2 no next node).
    void doRegister(CNodeDescription* stateDescription) override;

    // The start node, evaluated with the follower (not held).
    IValue<Entity*>* getStartNodeInput() const { return m_startNode; }
    void setStartNodeInput(IValue<Entity*>* source) { m_startNode = source; }

private:
    Entity* readNode(Entity* follower, CEntityItem* item);
    void writeNode(Entity* follower, CEntityItem* item, Entity* node);
    void report(Entity* follower, int error, const char16_t* text);
    CVector3 positionOf(Entity* follower, Entity* node);

    PathEntity* m_nodes = nullptr; // not held
    IValue<Entity*>* m_startNode = nullptr;
    CEntityItem* m_current = nullptr; // owned by the state description
    CEntityItem* m_next = nullptr;
    CDefaultItem<int>* m_error = nullptr;
};

// The drive of a follower along its segment: the world object's solid path
// from the source to the destination input, the self-move (+-speed, 0, 0)
// along it; arrived within 1/128 of an end.
class PathMovementModul : public SolidMovementModul {
public:
    static constexpr float arrivalDistance = 1.0f / 128.0f;

    explicit PathMovementModul(EntityClass* owner) : SolidMovementModul(owner) {}
    CQelString getClassName() override { return CQelString(u"SolidMovementModul"); }

    void setRotation(EntityInterface* /*entity*/, const NetRotation& /*rotation*/) override {}
    NetRotation getRotation(EntityInterface* /*entity*/) override { return NetRotation(); }
    // Without a world object nothing has arrived and nothing is driven.
    bool isAtSource(EntityInterface* entity) override;
    bool isAtDest(EntityInterface* entity) override;
    void stopMoving(EntityInterface* entity) override;
    void startMoveToDest(EntityInterface* entity) override;
    void startMoveToSource(EntityInterface* entity) override;
    // Stores the two positions and hands them to the world object's solid
    // path; without keepState the state becomes 0, or 1 when the entity
    // already stands at the destination.
    void updatePath(EntityInterface* entity, bool keepState) override;

private:
    bool isNear(EntityInterface* entity, const CVector3& point);
    void drive(EntityInterface* entity, float speed);
};

// A sliding door on a path segment that closes by itself: open drives it to
// the destination, where it waits the close delay and then drives back. Per
// entity a door state (0 closed, 2 opening, 1 open and counting down, 3
// closing) and the time left before closing, both kept in the instance data
// (so saved with the entity); the door holds one think reference from open
// until it is closed again.
class SlideDoorMovementModul : public PathMovementModul {
public:
    enum DoorState { doorClosed = 0, doorOpen = 1, doorOpening = 2, doorClosing = 3 };
    static constexpr const char* thinkReason = "SlideDoorMovementModul::open";

    explicit SlideDoorMovementModul(EntityClass* owner) : PathMovementModul(owner) {}
    CQelString getClassName() override { return CQelString(u"SlideDoorMovementModul"); }

    int getDoorState(Entity* entity);
    void setDoorState(Entity* entity, int state);
    double getCloseTime(Entity* entity);
    void setCloseTime(Entity* entity, double seconds);

    // Only a closed door opens; the state is written before the drive
    // starts, so an arrival reported at once is seen.
    virtual void open(EntityInterface* entity);
    // Opening: now open, the countdown starts from the close delay.
    void notifyArriveDest(EntityInterface* entity) override;
    // Closing: now closed, the think reference goes.
    void notifyArriveSource(EntityInterface* entity) override;
    // The solid movement's tick, then the countdown of a door that was open
    // before the tick; it closes when the time runs out.
    void think(EntityInterface* entity, double seconds) override;
    // The solid movement's items, then "<name>doorstate" (0) and
    // "<name>closetime" (0).
    void doRegister(CNodeDescription* stateDescription) override;
    // A door saved while not closed takes its reference again.
    void afterLoad(EntityInterface* entity) override;
    // A door not closed gives its reference back.
    void destroy(EntityInterface* entity) override;

    ORB_MODUL_INPUT(float, CloseDelaySource, 10.0f)

private:
    static bool isActive(int state) { return state >= doorOpen && state <= doorClosing; }
    CDefaultItem<int>* m_doorState = nullptr; // owned by the state description
    CDefaultItem<double>* m_closeTime = nullptr;
};

} // namespace QelGame
