// How the AI's motion modules reach an entity's AI body (the access object of
// the AI controller in its game entity's "ai" slot) and hand steering to it.
#pragma once

#include "ai/Steering.h"

namespace QelGame {

class CAIControllerClass;
class Entity;
class EntityModul;
class EventSource;

// Null when the entity has no game entity, no AI controller or no room for
// the controller's items.
CAIControllerClass* aiBodyOf(Entity* entity);

// Sends the output's events for the entity; nothing for a null output or
// an entity that is no EntityInterface.
void fireForEntity(EventSource* source, Entity* entity);

// Integrates the output over dt into the body: walk velocity :=
// walk velocity + linear * dt, look speed := look speed + angular * dt, each
// cut back to its limit (Speed, AngularSpeed) keeping its direction. An
// acceleration that is no finite number counts as none, and a limit below 0
// as 0, so what reaches the movement module is always finite.
void applySteeringToBody(CAIControllerClass& body, float dt, const QelAI::SteeringSettings& limits,
                         const QelAI::SteeringOutput& output);

// The eleven float limits from a module's inputs of the same names (the
// defaults where they are not set); SetYToZero is left alone.
template <class M>
void readLimitInputs(M& modul, Entity* entity, QelAI::SteeringSettings& limits)
{
    limits.StopRadius = modul.getStopRadius(entity);
    limits.SlowDownRadius = modul.getSlowDownRadius(entity);
    limits.TimeToTarget = modul.getTimeToTarget(entity);
    limits.Rotate_StopRange = modul.getRotate_StopRange(entity);
    limits.Rotate_SlowDownRange = modul.getRotate_SlowDownRange(entity);
    limits.Rotate_TimeToTarget = modul.getRotate_TimeToTarget(entity);
    limits.JumpImpulse = modul.getJumpImpulse(entity);
    limits.Speed = modul.getSpeed(entity);
    limits.AngularSpeed = modul.getAngularSpeed(entity);
    limits.Acceleration = modul.getAcceleration(entity);
    limits.AngularMaxAcceleration = modul.getAngularMaxAcceleration(entity);
}

// Writes one log line the first time a module meets an entity whose class
// lacks a part it needs (later entities of the class are skipped silently).
class MissingPartReport {
public:
    void report(EntityModul* modul, const char* part);

private:
    bool m_reported = false;
};

} // namespace QelGame
