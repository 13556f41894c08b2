// Controllers drive the bodies they are attached to once per fixed step
// (from the body's updateBeforeStep). A body holds a reference to its
// controller; the controller keeps its bodies without one.
#pragma once

#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CQelPHPhysicController : public ReferenceQelOB {
public:
    virtual void attach(CQelPHBody* body) { m_bodies.insert(body); }
    virtual void detach(CQelPHBody* body) { m_bodies.erase(body); }
    // moveToDefaultList of every attached body.
    virtual void wakeUpBodies();
    virtual int getControllerType() { return 10; }
    virtual bool allowsWalking() = 0;
    virtual void step(CQelPHBody* body, double dt, const CVector3& gravity) = 0;

    const std::set<CQelPHBody*>& getBodies() const { return m_bodies; }

protected:
    std::set<CQelPHBody*> m_bodies;
};

// Several controllers run together, in the order added.
class CQelPHMultiPhysicController : public CQelPHPhysicController {
public:
    void add(CQelPHPhysicController* controller);
    int getCount() const { return static_cast<int>(m_controllers.size()); }
    // True when every sub-controller allows walking (also when there is none).
    bool allowsWalking() override;
    void step(CQelPHBody* body, double dt, const CVector3& gravity) override;

private:
    std::vector<qel_refptr<CQelPHPhysicController>> m_controllers;
};

// Pulls a body towards a target point with the gain, damps its speed, stops
// its rotation and cancels gravity.
class CQelPHPhysicControllerPositionControl : public CQelPHPhysicController {
public:
    explicit CQelPHPhysicControllerPositionControl(float gain) : m_gain(gain) {}

    // A target closer than 0.01 to the present one changes nothing; another
    // one wakes the bodies.
    virtual void setTarget(const CVector3& target);
    virtual void setGain(float gain) { m_gain = gain; }
    bool allowsWalking() override { return false; }
    void step(CQelPHBody* body, double dt, const CVector3& gravity) override;

    CVector3 getTarget() const { return m_target; }
    float getGain() const { return m_gain; }

private:
    CVector3 m_target;
    float m_gain;
};
