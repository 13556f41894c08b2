/*
 * Turns physics callbacks into calls on the entities behind the bodies. Each callback finds its
 * entity through the body's user data, then hands the event to that entity's sensor, collision
 * response, or joints and movement. Where the needed receiver is missing, that event is dropped
 * without a message.
 */
#include "manager/LocalReceivers.h"

#include "body/Body.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalJoint.h"
#include "world/World.h"

namespace QelGame {

LocalEntity* entityOfBody(CQelPHBody* body)
{
    // The cast is unchecked: the user data must be a LocalEntity pointer or null.
    return body ? static_cast<LocalEntity*>(body->getUserData()) : nullptr;
}

namespace {

LocalEntityMove_Sensor* sensorOf(LocalEntity* entity)
{
    LocalEntityMove* move = entity ? entity->getMoveModel() : nullptr;
    // This test guards the cast below: a movement that answers true must be a
    // LocalEntityMove_Sensor.
    if (!move || !move->isSensor())
        return nullptr;
    return static_cast<LocalEntityMove_Sensor*>(move);
}

} // namespace

void LocalTriggerReceiver::contactBegin(CQelPHBody* body, int /*code*/, CQelPHBody* other)
{
    LocalEntityMove_Sensor* sensor = sensorOf(entityOfBody(body));
    LocalEntity* entity = entityOfBody(other);
    // Only the first body is asked for a sensor; a sensor in second place counts as a plain
    // entity.
    if (sensor && entity)
        sensor->sensorEnter(entity);
}

void LocalTriggerReceiver::contactEnd(CQelPHBody* body, int /*code*/, CQelPHBody* other)
{
    LocalEntityMove_Sensor* sensor = sensorOf(entityOfBody(body));
    LocalEntity* entity = entityOfBody(other);
    if (sensor && entity)
        sensor->sensorExit(entity);
}

void LocalContactReceiver::impact(CQelPHBody* body, int /*code*/, CQelPHBody* other, int /*otherCode*/,
                                  const CVector3* position, int count, float /*strength*/)
{
    if (!body || !other)
        return;
    LocalEntity* self = entityOfBody(body);
    NetCollisionResponse* response = self ? self->getCollisionResponse() : nullptr;
    if (!response)
        return;
    CQelPHWorld* world = m_manager->getPhysicsWorld();
    // Without a physics world the response still gets a usable step, about 0.0167 seconds.
    const double step = world ? world->getFixedTimeStep() : 1.0 / 60.0;
    response->onBodyContact(self, entityOfBody(other), position, count, step);
}

void LocalContactReceiver::landed(CQelPHBody* body, const CVector3& previousVelocity)
{
    LocalEntity* self = entityOfBody(body);
    NetCollisionResponse* response = self ? self->getCollisionResponse() : nullptr;
    // The pointer refers to the caller's vector, so a response that needs the velocity after this
    // call must copy it.
    if (response)
        response->onContactPoint(self, &previousVelocity);
}

void LocalBodyMovedReceiver::bodyMoved(CQelPHBody* body, const CMatrix& transform)
{
    // Runs inside the physics step: only joint bookkeeping and the pose.
    LocalEntity* entity = entityOfBody(body);
    if (!entity)
        return;
    // Joints come before the movement and are told even when the entity has no movement model.
    for (LocalJoint* joint : entity->getJoints())
        if (joint->isEnabled())
            joint->bodyMoved();
    if (LocalEntityMove* move = entity->getMoveModel())
        move->bodyMoved(transform);
}

} // namespace QelGame
