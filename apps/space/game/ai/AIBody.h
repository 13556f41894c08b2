// How the AI's motion modules reach an entity's AI body (the access object of
// the AI controller in its game entity's "ai" slot) and hand steering to it.
#pragma once

#include <type_traits>

#include "ai/AIInputs.h"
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

// f(field, get, source) for each of the eleven float limits, in the order
// they are read: the record's field, the module's reader of the input of the
// same name (the default where it is not set) and that input's source.
template <class M, class F>
void forEachLimitInput(M& modul, F&& f)
{
    using S = QelAI::SteeringSettings;
    using Modul = std::remove_const_t<M>;
    f(&S::StopRadius, &Modul::getStopRadius, modul.getStopRadiusSource());
    f(&S::SlowDownRadius, &Modul::getSlowDownRadius, modul.getSlowDownRadiusSource());
    f(&S::TimeToTarget, &Modul::getTimeToTarget, modul.getTimeToTargetSource());
    f(&S::Rotate_StopRange, &Modul::getRotate_StopRange, modul.getRotate_StopRangeSource());
    f(&S::Rotate_SlowDownRange, &Modul::getRotate_SlowDownRange, modul.getRotate_SlowDownRangeSource());
    f(&S::Rotate_TimeToTarget, &Modul::getRotate_TimeToTarget, modul.getRotate_TimeToTargetSource());
    f(&S::JumpImpulse, &Modul::getJumpImpulse, modul.getJumpImpulseSource());
    f(&S::Speed, &Modul::getSpeed, modul.getSpeedSource());
    f(&S::AngularSpeed, &Modul::getAngularSpeed, modul.getAngularSpeedSource());
    f(&S::Acceleration, &Modul::getAcceleration, modul.getAccelerationSource());
    f(&S::AngularMaxAcceleration, &Modul::getAngularMaxAcceleration, modul.getAngularMaxAccelerationSource());
}

// The eleven float limits from a module's inputs of the same names (the
// defaults where they are not set); SetYToZero is left alone.
template <class M>
void readLimitInputs(M& modul, Entity* entity, QelAI::SteeringSettings& limits)
{
    forEachLimitInput(modul, [&](auto field, auto get, const auto*) { limits.*field = (modul.*get)(entity); });
}

// Whether every input readLimitInputs reads is unset or a constant.
template <class M>
bool limitInputsFixed(const M& modul)
{
    bool fixed = true;
    forEachLimitInput(modul, [&](auto, auto, const auto* source) { fixed = fixed && readsTheSame(source); });
    return fixed;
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
