/*
 * Declares the inputs and outputs of the walking module and carries out its motion step. On each
 * think the inputs are gathered into one SteeringSettings record, the steering functions turn that
 * record, the body and the target into one SteeringOutput, and applyMotion gives both to the body.
 * The arrive distance comes from getArrivedCalcedDistance both for the steering and for isArrived,
 * so the walk stops by the same measure that reports arrival.
 */
#include "ai/LowLevelMotionControl.h"

#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "movement/ModulInputs.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

LowLevelMotionControl::LowLevelMotionControl(EntityClass* owner) : EntityModulContainer(owner) {}

void LowLevelMotionControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The default texts repeat the values of the ORB_AI_INPUT declarations in the header; change
    // both together.
    describeInput(op, u"TargetPosition", &m_TargetPosition, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"TargetRadius", &m_TargetRadius, floatToString(0.0f));
    describeInput(op, u"StopRadius", &m_StopRadius, floatToString(1.0f));
    describeInput(op, u"SlowDownRadius", &m_SlowDownRadius, floatToString(0.5f));
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(0.1f));
    describeInput(op, u"Rotate_StopRange", &m_Rotate_StopRange, floatToString(5.0f));
    describeInput(op, u"Rotate_SlowDownRange", &m_Rotate_SlowDownRange, floatToString(40.0f));
    describeInput(op, u"Rotate_TimeToTarget", &m_Rotate_TimeToTarget, floatToString(0.1f));
    describeInput(op, u"JumpImpulse", &m_JumpImpulse, floatToString(15.625f));
    describeInput(op, u"Speed", &m_Speed, floatToString(2.0f));
    describeInput(op, u"FaceTarget", &m_FaceTarget, boolToString(true));
    describeInput(op, u"AngularSpeed", &m_AngularSpeed, floatToString(180.0f));
    describeInput(op, u"Acceleration", &m_Acceleration, floatToString(6.0f));
    describeInput(op, u"AngularMaxAcceleration", &m_AngularMaxAcceleration, floatToString(64.0f));
    describeInput(op, u"SetYToZero", &m_SetYToZero, boolToString(false));
    op->addProperty(u"AddOwnRadiusToArriveRadius", new CUniversalVarAccessTemplate<bool>(&m_addOwnRadius),
                    boolToString(true));
    op->addSource(u"ArrivedCalcedDistance",
                  new CUniversalIVarSourceAccessTemplate<float>(&m_arrivedCalcedDistanceSource));
    op->addSource(u"Arrived", new CUniversalIVarSourceAccessTemplate<bool>(&m_arrivedSource));
}

void LowLevelMotionControl::readMotionLimits(Entity* entity, QelAI::SteeringSettings& limits)
{
    readLimitInputs(*this, entity, limits);
}

float LowLevelMotionControl::getArrivedCalcedDistance(Entity* entity)
{
    // With the default radii and an entity radius of 0.4 this gives 0 + 1 + 0.4 = 1.4.
    float distance = getTargetRadius(entity) + getStopRadius(entity);
    if (m_addOwnRadius && entity)
        distance += entity->getEntityRadius();
    return distance;
}

bool LowLevelMotionControl::isArrived(Entity* entity)
{
    CAIControllerClass* body = aiBodyOf(entity);
    if (!body) {
        m_missing.report(this, "AI controller");
        return false;
    }
    // Height counts here even when SetYToZero is set: at an arrive distance of 1.4, a target 1
    // ahead and 1 up is about 1.414 away and not reached.
    return (body->getPosition() - getTargetPosition(entity)).length() < getArrivedCalcedDistance(entity);
}

void LowLevelMotionControl::think(EntityInterface* entity, double seconds)
{
    // Children think first, so the inputs below are read after their work of this tick.
    EntityModulContainer::think(entity, seconds);
    CAIControllerClass* body = aiBodyOf(entity);
    if (!body) {
        m_missing.report(this, "AI controller");
        return;
    }
    QelAI::SteeringSettings limits;
    limits.SetYToZero = getSetYToZero(entity) ? 1 : 0;
    readMotionLimits(entity, limits);
    // Must follow readMotionLimits, which fills StopRadius with the plain input; the steering
    // needs the whole arrive distance.
    limits.StopRadius = getArrivedCalcedDistance(entity);
    const CVector3 target = getTargetPosition(entity);
    QelAI::SteeringOutput output;
    // Without speed only the turn is computed, and FaceTarget is not asked.
    if (limits.Speed < minimumSpeed) {
        QelAI::face(*body, target, limits, output);
    } else {
        QelAI::arrive(*body, target, limits, output);
        if (getFaceTarget(entity))
            QelAI::face(*body, target, limits, output);
    }
    applyMotion(entity, static_cast<float>(seconds), limits, output);
}

void LowLevelMotionControl::applyMotion(Entity* entity, float dt, QelAI::SteeringSettings limits,
                                        QelAI::SteeringOutput& output)
{
    // Looks the body up itself, since applyMotion can also be called from outside think.
    if (CAIControllerClass* body = aiBodyOf(entity))
        applySteeringToBody(*body, dt, limits, output);
}

} // namespace QelGame
