// The three receivers through which the physics world reports to the
// mirrored entities: contact begins and ends of sensor bodies, impacts and
// landings, and body moves. Each body of a mirrored entity carries the
// entity as its user data; bodies without it (the terrain, the plane) are
// ignored. The physics layer delivers impacts after its step and sensor
// changes from outside Bullet's step, so those receivers may let the server
// destroy entities; the body-moved receiver runs inside the step and only
// schedules joints and carries the pose into the scene node.
#pragma once

#include "objects/PhysicObject.h"

class CMatrix;
class CQelPHBody;

namespace QelGame {

class LocalEntity;
class LocalEntityManager;

// The mirrored entity of a body (null for bodies that stand for none).
LocalEntity* entityOfBody(CQelPHBody* body);

class LocalTriggerReceiver : public IQelPHTrigger {
public:
    explicit LocalTriggerReceiver(LocalEntityManager* manager) : m_manager(manager) {}
    // To the sensor movement of the body's entity, with the other body's
    // entity; nothing unless both exist and the movement is a sensor.
    void contactBegin(CQelPHBody* body, int code, CQelPHBody* other) override;
    void contactEnd(CQelPHBody* body, int code, CQelPHBody* other) override;

private:
    LocalEntityManager* m_manager;
};

class LocalContactReceiver : public IQelPHContact {
public:
    explicit LocalContactReceiver(LocalEntityManager* manager) : m_manager(manager) {}
    // onBodyContact of the first entity's collision response with both
    // entities (the other may be null), the point, the count and the
    // physics world's fixed step; the strength is not passed on.
    void impact(CQelPHBody* body, int code, CQelPHBody* other, int otherCode, const CVector3* position, int count,
                float strength) override;
    // onContactPoint of the body's entity's collision response with the
    // velocity before the landing.
    void landed(CQelPHBody* body, const CVector3& previousVelocity) override;

private:
    LocalEntityManager* m_manager;
};

class LocalBodyMovedReceiver : public IQelPHBodyMoved {
public:
    explicit LocalBodyMovedReceiver(LocalEntityManager* manager) : m_manager(manager) {}
    // The entity's enabled joints restart their countdown (or are listed),
    // then its movement takes the transform.
    void bodyMoved(CQelPHBody* body, const CMatrix& transform) override;

private:
    LocalEntityManager* m_manager;
};

} // namespace QelGame
