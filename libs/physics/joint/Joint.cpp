/*
 * Stores a joint's description and keeps the world's joint count in step with the joint's
 * lifetime. Setters and getters of axis values go through axisRecord, which checks the index, so a
 * bad axis neither writes nor reads outside the array.
 */
#include "joint/Joint.h"

#include <string>

#include "body/Body.h"
#include "core/Log.h"
#include "world/World.h"

CQelPHJoint::CQelPHJoint(CQelPHWorld* world) : m_world(world)
{
    // A joint may have no world; it is then not counted, and the destructor makes the same test so
    // that the count stays balanced.
    if (m_world)
        m_world->addJointCount(1);
}

CQelPHJoint::~CQelPHJoint()
{
    if (m_world)
        m_world->addJointCount(-1);
    // Releasing the bodies here keeps the world referenced meanwhile. Left to member destruction,
    // m_world would go first, being declared last.
    m_body2 = nullptr;
    m_body1 = nullptr;
}

void CQelPHJoint::setBody1(CQelPHBody* body)
{
    if (m_body1.get() != body)
        m_body1 = body;
}

void CQelPHJoint::setBody2(CQelPHBody* body)
{
    if (m_body2.get() != body)
        m_body2 = body;
}

CQelPHJointAxis* CQelPHJoint::axisRecord(int axis, const char* operation)
{
    if (axis >= 0 && axis < QELPH_JOINT_AXES)
        return &m_axes[axis];
    // The caller's name goes into the message: setForce with axis 3 logs "CQelPHJoint::setForce:
    // no axis 3".
    qelLogLine(std::string("CQelPHJoint::") + operation + ": no axis " + std::to_string(axis));
    return nullptr;
}

const CQelPHJointAxis* CQelPHJoint::axisRecord(int axis) const
{
    // Reads fail without a log line, unlike writes.
    return axis >= 0 && axis < QELPH_JOINT_AXES ? &m_axes[axis] : nullptr;
}

void CQelPHJoint::setLowStop(int axis, float value)
{
    if (CQelPHJointAxis* a = axisRecord(axis, "setLowStop"))
        a->lowStop = value;
}

void CQelPHJoint::setHighStop(int axis, float value)
{
    if (CQelPHJointAxis* a = axisRecord(axis, "setHighStop"))
        a->highStop = value;
}

void CQelPHJoint::setVelocity(int axis, float value)
{
    if (CQelPHJointAxis* a = axisRecord(axis, "setVelocity"))
        a->velocity = value;
}

void CQelPHJoint::setForce(int axis, float value)
{
    if (CQelPHJointAxis* a = axisRecord(axis, "setForce"))
        a->force = value;
}

void CQelPHJoint::setAxisParam5(int axis, float value)
{
    if (CQelPHJointAxis* a = axisRecord(axis, "setAxisParam5"))
        a->param5 = value;
}

float CQelPHJoint::getLowStop(int axis) const
{
    const CQelPHJointAxis* a = axisRecord(axis);
    // A 0 can mean a bad axis as well as a stored 0; the default low stop is not exactly 0.
    return a ? a->lowStop : 0.0f;
}

float CQelPHJoint::getHighStop(int axis) const
{
    const CQelPHJointAxis* a = axisRecord(axis);
    return a ? a->highStop : 0.0f;
}

float CQelPHJoint::getVelocity(int axis) const
{
    const CQelPHJointAxis* a = axisRecord(axis);
    return a ? a->velocity : 0.0f;
}

float CQelPHJoint::getForce(int axis) const
{
    const CQelPHJointAxis* a = axisRecord(axis);
    return a ? a->force : 0.0f;
}

float CQelPHJoint::getAxisParam5(int axis) const
{
    const CQelPHJointAxis* a = axisRecord(axis);
    return a ? a->param5 : 0.0f;
}
