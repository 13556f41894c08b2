// Two-position movement of doors, gates, lifts and turning parts: each entity
// rests at the source (state 0) or the destination (1), or moves towards the
// source (2) or the destination (3). Only moving entities hold a think
// reference; every tick polls the subclass for the arrival. A movement control
// of the same class hears of every start, stop and arrival. Subclasses supply
// the drive (the six operations below) and store the positions they use in the
// "pathmodul_source"/"pathmodul_destination" items.
#pragma once

#include "movement/BaseMovementModul.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

// Hears of a solid movement's starts, stops and arrivals; empty here.
class MovementControl : public EntityModulContainer {
public:
    explicit MovementControl(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"MovementControl"); }
    virtual void onArriveDest(EntityInterface* /*entity*/) {}
    virtual void onArriveSource(EntityInterface* /*entity*/) {}
    virtual void onArrive(EntityInterface* /*entity*/) {}
    virtual void onMoveThink(EntityInterface* /*entity*/, double /*seconds*/) {}
    virtual void onStartMove(EntityInterface* /*entity*/) {}
    virtual void onStopMove(EntityInterface* /*entity*/) {}
};

class SolidMovementModul : public BaseMovementModul {
public:
    enum State { atSource = 0, atDest = 1, movingToSource = 2, movingToDest = 3 };
    // The reason of the think reference a moving entity holds.
    static constexpr const char* thinkReason = "SolidMovementModul::moveToSource";

    // Makes the eight outputs as children, in their order.
    explicit SolidMovementModul(EntityClass* owner);
    ~SolidMovementModul() override;
    CQelString getClassName() override { return CQelString(u"SolidMovementModul"); }

    void setMovementControl(MovementControl* control) { m_control = control; }
    MovementControl* getMovementControl() const { return m_control; }
    // The inputs' values: 100, 1, (0, 0, 0) and (0, 1, 0) without a source.
    float getForce(Entity* entity) { return getForceSourceValue(entity); }
    float getSpeed(Entity* entity) { return getSpeedSourceValue(entity); }
    CVector3 getSourcePosition(Entity* entity) { return getSourcePositionSourceValue(entity); }
    CVector3 getDestPosition(Entity* entity) { return getDestPositionSourceValue(entity); }

    EventSource* getArriveSourceEvent() const { return m_arriveSource; }
    EventSource* getArriveDestEvent() const { return m_arriveDest; }
    EventSource* getArriveEvent() const { return m_arrive; }
    EventSource* getStartMoveEvent() const { return m_startMove; }
    EventSource* getStopEvent() const { return m_stop; }

    // The entity's movement state (0 without room for it).
    int getMovementState(Entity* entity);
    void setMovementState(Entity* entity, int state);
    // What the subclass stored.
    CVector3 getStoredSource(Entity* entity);
    CVector3 getStoredDest(Entity* entity);
    void storePositions(Entity* entity, const CVector3& source, const CVector3& dest);

    // At rest at the source this only reports the arrival again; otherwise
    // the drive turns to the source (taking the think reference when the
    // entity was at rest).
    void moveToSource(EntityInterface* entity);
    void moveToDest(EntityInterface* entity);
    // Stops the drive; the state and the think reference stay, so the
    // entity keeps being polled.
    void stopCurrentMove(EntityInterface* entity);
    // Drives on in the current direction; nothing at rest.
    void continueCurrentMove(EntityInterface* entity);

    virtual void notifyArriveSource(EntityInterface* entity);
    virtual void notifyArriveDest(EntityInterface* entity);
    virtual void notifyArrive(EntityInterface* entity);
    virtual void notifyStartMove(EntityInterface* entity);
    virtual void notifyStopMove(EntityInterface* entity);
    virtual bool isAtSource(EntityInterface* entity) = 0;
    virtual bool isAtDest(EntityInterface* entity) = 0;
    virtual void stopMoving(EntityInterface* entity) = 0;
    virtual void startMoveToDest(EntityInterface* entity) = 0;
    virtual void startMoveToSource(EntityInterface* entity) = 0;
    // (Re)builds the drive between the two positions; keepState false lets
    // the subclass reset the state.
    virtual void updatePath(EntityInterface* entity, bool keepState) = 0;

    // The children; then, with a world object, the control's tick and the
    // arrival check of a moving entity.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // The container's items, then "<name>pathmodul_state" (0),
    // "<name>pathmodul_source" and "<name>pathmodul_destination".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's init, then the drive built keeping the state.
    void init(EntityInterface* entity) override;
    // The think reference of an entity in the world saved while moving.
    void afterLoad(EntityInterface* entity) override;
    // A moving entity gives its think reference back.
    void destroy(EntityInterface* entity) override;
    // The body was rebuilt: the drive is built again.
    void stopMovement(EntityInterface* entity) override;

    // The four inputs at once (as map classes wire them).
    void setMoveSources(IValue<CVector3>* source, IValue<CVector3>* dest, IValue<float>* force,
                        IValue<float>* speed)
    {
        setSourcePositionSource(source);
        setDestPositionSource(dest);
        setForceSource(force);
        setSpeedSource(speed);
    }
    // True while the entity rests at the source.
    class SourceState : public IValue<bool> {
    public:
        explicit SourceState(SolidMovementModul* owner) : m_owner(owner) {}
        bool getValue(Entity* entity) override { return m_owner->getMovementState(entity) == atSource; }

    private:
        SolidMovementModul* m_owner;
    };
    SourceState* getSourceState() { return &m_sourceState; }

    ORB_MODUL_INPUT(float, ForceSource, 100.0f)
    ORB_MODUL_INPUT(float, SpeedSource, 1.0f)
    ORB_MODUL_INPUT(CVector3, SourcePositionSource, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(CVector3, DestPositionSource, CVector3(0, 1, 0))

private:
    bool isMoving(Entity* entity);
    void moveTowards(EntityInterface* entity, bool dest);
    SourceState m_sourceState{this};
    MovementControl* m_control = nullptr; // not owned
    EventSource* m_arriveSource = nullptr; // children
    EventSource* m_arriveDest = nullptr;
    EventSource* m_arrive = nullptr;
    EventSource* m_startMove = nullptr;
    EventSource* m_stop = nullptr;
    CDefaultItem<int>* m_state = nullptr; // owned by the state description
    CDefaultItem<CVector3>* m_source = nullptr;
    CDefaultItem<CVector3>* m_dest = nullptr;
};

} // namespace QelGame
