/*
 * Passes a step on to several sub-controllers in turn, or pulls one body to a target point with a
 * damped spring. An accepted new target wakes the attached bodies.
 */
#include "control/Controller.h"

#include <vector>

#include "body/Body.h"

void CQelPHPhysicController::wakeUpBodies()
{
    // A body may detach while it moves.
    std::vector<CQelPHBody*> bodies(m_bodies.begin(), m_bodies.end());
    for (CQelPHBody* b : bodies)
        b->moveToDefaultList();
}

void CQelPHMultiPhysicController::add(CQelPHPhysicController* controller)
{
    if (controller)
        m_controllers.emplace_back(controller);
}

bool CQelPHMultiPhysicController::allowsWalking()
{
    for (auto& c : m_controllers)
        if (!c->allowsWalking())
            return false;
    return true;
}

void CQelPHMultiPhysicController::step(CQelPHBody* body, double dt, const CVector3& gravity)
{
    for (auto& c : m_controllers)
        c->step(body, dt, gravity);
}

void CQelPHPhysicControllerPositionControl::setTarget(const CVector3& target)
{
    // The distance is measured from the last accepted target, so tiny moves are ignored until they
    // add up to 0.01.
    if (target.distanceTo(m_target) < 0.01f)
        return;
    m_target = target;
    wakeUpBodies();
}

void CQelPHPhysicControllerPositionControl::step(CQelPHBody* body, double, const CVector3& gravity)
{
    const float m = body->getMass();
    const float k = m_gain;
    const CVector3 p = body->getPosition();
    // Both forces scale with mass: at gain 10, 3 units away and speed 4, the pull is 30 and the
    // damping 4 per unit of mass.
    body->applyCentralForce((m_target - p) * (m * k));
    CVector3 v = body->getLinearVelocity();
    const float s = v.length();
    // Avoids dividing by zero for a body at rest.
    const CVector3 direction = s < 0.00001f ? v : v / s;
    body->applyCentralForce(direction * (-k * m * s / 10.0f));
    body->setAngularVelocity(CVector3());
    body->applyCentralForce(-gravity * m);
}
