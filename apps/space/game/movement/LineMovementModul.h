// Projectiles and things that hold still. LineMovementModul flies an entity
// along its velocity (changed every tick by gravity or by homing on a
// target), moves it to the tick's end point or to what the ray along the way
// hit, and raises its two hit outputs only on a hit. FixedMovementModul sets
// a move type and keeps the entity where it is.
#pragma once

#include "event/EventSource.h"
#include "movement/BaseMovementModul.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;

class LineMovementModul : public BaseMovementModul {
public:
    using HitEvent = EventSource4P<Entity*, CVector3, CVector3, float>;
    enum Mode { modeStraight = 0, modeWorldGravity = 1, modeGravityInput = 2, modeHoming = 3 };

    // Makes the hit and the self hit output as children, in this order.
    explicit LineMovementModul(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"LineMovementModul"); }

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    // 1: the entity turns to face its velocity every tick.
    void setFaceDirection(int face) { m_faceDirection = face; }
    // "P1" the hit entity (or null), "P2" the hit position, "P3" the surface
    // normal, "P4" the distance.
    HitEvent* getHitEvent() const { return m_hit; }
    HitEvent* getSelfHitEvent() const { return m_selfHit; }
    void setSpeedSource(IValue<float>* source) { setSpeedInput(source); }

    CVector3 getVelocity(Entity* entity);
    void setVelocity(Entity* entity, const CVector3& velocity);
    Entity* getIgnoredEntity(Entity* entity);
    void setIgnoredEntity(Entity* entity, Entity* ignored);
    CVector3 getStartDirection(Entity* entity);
    void setStartDirection(Entity* entity, const CVector3& direction);

    // Informs hit receivers (none here).
    virtual void onHit(EntityInterface* /*entity*/, Entity* /*hit*/) {}
    // Fires the hit output to the hit entity, then the self hit output to
    // the entity itself, both with the same parameters.
    virtual void raiseHitEvents(EntityInterface* entity, Entity* hit, const CVector3& origin,
                                const CVector3& direction, const NetRayResult& result);

    // The container's items, then "<name>velocity", "<name>ignoredentity"
    // and "<name>startdirection".
    void doRegister(CNodeDescription* stateDescription) override;
    // Move type 0, the start velocity (direction input or start direction,
    // times the speed), then a loaded entity's stored movement.
    void createEntity(EntityInterface* entity) override;
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }

    ORB_MODUL_INPUT(float, SpeedInput, 4.0f)
    ORB_MODUL_INPUT(CVector3, GravityInput, CVector3(0, -9.81f, 0))
    ORB_MODUL_INPUT(CVector3, DirectionInput, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(CVector3, TargetInput, CVector3(0, -9.81f, 0))
    ORB_MODUL_INPUT(float, TurnRateInput, 0.2f)

private:
    int m_mode = modeStraight;
    int m_faceDirection = 0;
    HitEvent* m_hit = nullptr; // children
    HitEvent* m_selfHit = nullptr;
    CDefaultItem<CVector3>* m_velocity = nullptr; // owned by the state description
    CEntityItem* m_ignored = nullptr;
    CDefaultItem<CVector3>* m_startDirection = nullptr;
};

class FixedMovementModul : public BaseMovementModul {
public:
    // The move type of the placeable voxel-mesh objects.
    static constexpr int typeVoxelObject = 1;

    explicit FixedMovementModul(EntityClass* owner) : BaseMovementModul(owner) {}
    CQelString getClassName() override { return CQelString(u"FixedMovementModul"); }
    void setType(int type) { m_type = type; }
    int getType() const { return m_type; }
    // The move type, then a loaded entity's stored movement.
    void createEntity(EntityInterface* entity) override;
    // (0, 0, 0)-(0.25, 0.25, 0.25) for type 1, whatever the model is.
    CBox getBoundingBox(EntityInterface* entity) override;

private:
    int m_type = 0;
};

} // namespace QelGame
