// The physics world: body lists by activation state, gravity, the symmetric
// collision-group matrix, bounds, the receivers, the water depth calculator,
// the chain of its bodies, and the fixed-step loop the game runs every frame.
//
// List ids: 1 active, 2 sleeping, 3 wants deactivation, 4 stepped every step
// (controllers, sensors, player controllers, propelled bodies); 0 none.
//
// Destroying a world detaches its bodies (detachBodies): each forgets the
// world and frees its engine objects, so bodies may outlive their world. An
// implementation calls detachBodies in its own destructor before it frees
// its engine world.
#pragma once

#include <cstdint>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CQelPHPhysicEngine;
class CQelPHWaterDepthCalculator;

class CQelPHWorld : public CQelPHPhysicDynamic {
public:
    explicit CQelPHWorld(CQelPHPhysicEngine* engine);
    ~CQelPHWorld() override;

    // Paints every body of the object chain, head first.
    void paint(CPaintPhysic* painter) override;

    // Empties every list and resets the list state of the bodies in them.
    virtual void clear();
    // updateBeforeStep of every body of list 4, by index from 0 (the count is
    // read anew after each body); the implementation then advances one step.
    virtual void stepOnce();
    // updateAfterStep of every body of list 3.
    virtual void postStep();
    // The backlog (accumulated minus simulated time) in seconds, in [0, 1].
    virtual float getInterpolationFactor();
    virtual void setGravity(const CVector3& gravity) { m_gravity = gravity; }
    virtual void setBodyMovedCallback(IQelPHBodyMoved* callback) { m_bodyMoved = callback; }
    // Takes fixed steps while the accumulated time is more than one step
    // ahead of the simulated time; true when at least one step ran. postStep
    // runs always. Frame times are clamped to 0.25 s; NaN, infinite and
    // negative ones count as 0.
    virtual bool think(double frameTime);
    virtual float getFixedTimeStep() { return kFixedTimeStep; }

    // Free-space tests: is the figure at the centre (Euler angles in
    // radians) clear of bodies the mask selects. Nothing is free in the base.
    virtual bool isFreeSphere(const CVector3& centre, float radius, int mask) { return false; }
    // Wakes the bodies that touch the box.
    virtual void wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask) {}
    virtual bool isFreeBox(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask)
    {
        return false;
    }
    // As isFreeBox, not counting the given body.
    virtual bool isFreeBoxEx(CQelPHBody* ignore, const CVector3& centre, const CVector3& angles,
                             const CVector3& size, int mask)
    {
        return false;
    }
    virtual bool isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height, int mask)
    {
        return false;
    }
    virtual bool isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height,
                                int mask)
    {
        return false;
    }
    virtual void setContactCallback(IQelPHContact* callback) { m_contact = callback; }
    virtual void setTriggerCallback(IQelPHTrigger* callback) { m_trigger = callback; }

    CVector3 getGravity() const { return m_gravity; }
    void setWorldBounds(const CBox& bounds) { m_bounds = bounds; }
    CBox getWorldBounds() const { return m_bounds; }
    // Groups are 0 to 31; others are refused with a log line (and collide
    // with nothing).
    void setGroupsCollide(int a, int b, bool on);
    bool doGroupsCollide(int a, int b) const;
    // Row g of the matrix (0 for a group out of range).
    uint32_t getCollisionRow(int group) const;
    void setWaterDepthCalculator(CQelPHWaterDepthCalculator* calculator);
    CQelPHWaterDepthCalculator* getWaterDepthCalculator() const { return m_waterCalculator.get(); }

    IQelPHBodyMoved* getBodyMovedCallback() const { return m_bodyMoved; }
    IQelPHTrigger* getTriggerCallback() const { return m_trigger; }
    IQelPHContact* getContactCallback() const { return m_contact; }
    CQelPHPhysicEngine* getEngine() const { return m_engine; }

    double getSimulatedTime() const { return m_simulatedTime; }
    double getAccumulatedTime() const { return m_accumulatedTime; }
    // The list of an id 1 to 4; null for 0 and for ids out of range.
    CCacheList* getList(int id) const;
    int getBodyCount() const { return m_bodyCount; }
    int getJointCount() const { return m_jointCount; }
    void addJointCount(int delta) { m_jointCount += delta; }
    // The object chain of the bodies, in construction order.
    CQelPHBody* getFirstBody() const;
    int getChainCount() const { return m_chainCount; }

    // Every body of the chain forgets the world and frees its engine objects
    // (CQelPHBody::detachFromWorld); the chain and the lists end empty.
    void detachBodies();

    // Called by bodies: chain and count themselves at construction, unchain
    // at destruction.
    void linkBody(CQelPHBody* body);
    void unlinkBody(CQelPHBody* body);

    // The length of one step: the float 1/60 widened to double.
    static constexpr float kFixedTimeStep = 0.016666668f;
    static constexpr double kMaxFrameTime = 0.25;

protected:
    double m_simulatedTime = 0.0;
    double m_fixedTimeStep = kFixedTimeStep;
    double m_accumulatedTime = 0.0;
    CCacheList m_lists[4];
    CCacheList* m_listTable[QELPH_LIST_COUNT] = {};
    CBox m_bounds{-8.0f, -8.0f, -8.0f, 8.0f, 8.0f, 8.0f};
    CVector3 m_gravity{0.0f, -9.81f, 0.0f};
    IQelPHBodyMoved* m_bodyMoved = nullptr;
    uint32_t m_collisionMatrix[QELPH_GROUP_COUNT] = {};
    CQelPHPhysicEngine* m_engine;
    IQelPHTrigger* m_trigger = nullptr;
    IQelPHContact* m_contact = nullptr;
    int32_t m_bodyCount = 0;
    int32_t m_jointCount = 0;
    qel_refptr<CQelPHWaterDepthCalculator> m_waterCalculator;
    CQelPHPhysicDynamic* m_chainHead = nullptr;
    CQelPHPhysicDynamic* m_chainTail = nullptr;
    int32_t m_chainCount = 0;
};
