// The engine-neutral rigid body: placement, shape, collision group,
// controller, contact listeners, per-step ticker, the swim propulsion record
// and the state the water routines write; and the body's membership in the
// world's lists by activation state (world/World.h), which decides which
// bodies get per-step work. The engine's bodies override the operations that
// need the engine; until a body is built they answer the base values here.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CMatrix;
class CQelPHShape;
class CQelPHPhysicController;

// The swim propulsion record: kind 1 makes a body that is not a player
// controller swim by itself while its point is in water.
struct SQelPHMassInfo {
    int32_t kind = 0;       // 0 none, 1 propelled swimming
    float steering = 0.0f;  // degrees; its sign gives the sideways push (dead zone ±0.1)
    float value = 0.0f;     // kept with the record; not read by the physics layer
    float speed = 0.0f;     // forward speed
    CVector3 point;         // local point that must be in water
};
static_assert(sizeof(SQelPHMassInfo) == 7 * 4, "the swim propulsion record is seven words");

// Ground contact of a player controller; the movement code reads this same
// record (its fields in this order).
struct SQelPHGroundInfo {
    // Set with every ground contact; cleared after 20 steps without one.
    bool onGround = false;
    int32_t stepsSinceGround = 0;
    // A ground contact exists in this step (cleared at once).
    bool inGroundContact = false;
    // The last non-null material among the step's ground contacts.
    CQelPHMaterial* material = nullptr;
    // Where the player touches the ground, and the normal from the player
    // towards it.
    CVector3 point;
    CVector3 normal{0.0f, 1.0f, 0.0f};
    // Kept for the movement code; the physics layer leaves it 0.
    float contactValue = 0.0f;
};

// Water states written by the swimming force.
enum : int32_t { QELPH_WATER_OUT = 0, QELPH_WATER_WADING = 1, QELPH_WATER_SWIMMING = 2, QELPH_WATER_SUBMERGED = 3 };

class CQelPHBody : public CQelPHPhysicDynamic {
public:
    // Counts itself in the world and joins the tail of its object chain.
    explicit CQelPHBody(CQelPHWorld* world);
    // Detaches from its controller, leaves its list and the world's chain,
    // and releases shape and controller.
    ~CQelPHBody() override;

    // Axes, then the shape, in the body's frame.
    void paint(CPaintPhysic* painter) override;

    // Lists (ids 0 to 4; others are refused with a log line).
    virtual void moveToList(int list);
    virtual void addToList(int list);
    // Swap-with-last removal; the list index becomes -1.
    virtual void removeFromList(int list);
    virtual void moveToSleepList() { moveToList(2); }
    virtual void moveToDefaultList() { restoreList(); }
    // List 4 for a propelled body, else the default list.
    virtual void restoreList();
    virtual void setController(CQelPHPhysicController* controller);
    virtual CQelPHPhysicController* getController() { return m_controller.get(); }
    // The world's trigger callback, then every listener in the order added.
    virtual void notifyContactBegin(int code, CQelPHBody* other);
    virtual void notifyContactEnd(int code, CQelPHBody* other);
    virtual float getDefaultLinearDamping() { return 0.2f; }
    virtual float getDefaultAngularDamping() { return 0.5f; }
    virtual void setLinearDamping(float damping) {}
    virtual void setAngularDamping(float damping) {}
    // The ticker; the implementation adds contact bookkeeping, world water
    // and the controller step.
    virtual void updateBeforeStep();
    virtual void updateAfterStep() {}
    // Stores the collision group (0 to 31; others are refused with a log line).
    virtual void setCollisionMask(int group);
    virtual void setPosition(const CVector3& position) { m_position = position; }
    virtual void setRotation(const CVector4& quaternion) { m_rotation = quaternion; }
    virtual void getTransform(CMatrix* out) {}
    virtual CVector3 getPosition() { return m_position; }
    virtual CVector4 getRotation() { return m_rotation; }
    virtual CVector3 getLinearVelocity() { return {}; }
    virtual CVector3 getAngularVelocity() { return {}; }
    virtual void setLinearVelocity(const CVector3& velocity) {}
    virtual void setAngularVelocity(const CVector3& velocity) {}
    virtual CVector3 getForce() { return {}; }
    virtual CVector3 getTorque() { return {}; }
    virtual void applyCentralForce(const CVector3& force) {}
    virtual void applyTorque(const CVector3& torque) {}
    virtual void applyForceAtPoint(const CVector3& force, const CVector3& point) {}
    virtual bool isSleeping() { return false; }
    virtual void setShape(CQelPHShape* shape);
    virtual CQelPHShape* getShape() { return m_shape.get(); }
    virtual void addContactListener(IQelPHTrigger* listener);
    // Removes the first equal entry; an unknown listener changes nothing.
    virtual void removeContactListener(IQelPHTrigger* listener);
    virtual CVector3 localToWorldPoint(const CVector3& point) = 0;
    virtual CVector3 localToWorldVector(const CVector3& vector) = 0;
    // Velocity of a point given relative to the centre of mass, in world axes.
    virtual CVector3 getPointVelocity(const CVector3& point) = 0;
    virtual CVector3 getWorldPointVelocity(const CVector3& point) = 0;
    virtual CVector3 worldToLocalPoint(const CVector3& point) = 0;
    virtual CVector3 worldToLocalVector(const CVector3& vector) = 0;
    virtual CVector3 localToWorldVector2(const CVector3& vector) = 0;
    virtual bool isPlayerController() { return false; }
    virtual CVector3 getWalkVelocity() { return {}; }
    virtual CVector3 getCollisionExtent() { return {0.5f, 2.0f, 0.5f}; }
    virtual void setStance(int stance) {}
    virtual int getStance() { return 0; }
    virtual bool canChangeStance(int stance) { return false; }
    virtual void setWalkVelocity(const CVector3& velocity) {}
    virtual SQelPHGroundInfo getGroundInfo() { return {}; }
    virtual void setCharacterSize(const CVector3& size) {}
    virtual CVector3 getCharacterSize() { return {}; }
    virtual void setFlying(bool flying) {}
    virtual bool isFlying() { return false; }
    virtual void setMassInfo(const SQelPHMassInfo& record) { m_massInfo = record; }
    virtual const SQelPHMassInfo* getMassInfo() { return &m_massInfo; }
    // The world is going away: leave its lists and chain, free the engine
    // objects and forget the world. The implementation frees its engine
    // objects first, then calls this.
    virtual void detachFromWorld();

    void setTicker(IQelPHTicker* ticker) { m_ticker = ticker; }
    IQelPHTicker* getTicker() const { return m_ticker; }
    void setOwnMass(float mass) { m_ownMass = mass; }
    float getOwnMass() const { return m_ownMass; }
    void setImpactThreshold(float threshold) { m_impactThreshold = threshold; }
    float getImpactThreshold() const { return m_impactThreshold; }
    int getCollisionGroup() const { return m_collisionGroup; }
    // Null once the world is destroyed.
    CQelPHWorld* getWorld() const { return m_world; }
    // The mass of the last build.
    float getMass() const { return m_mass; }

    int getListIndex() const { return m_listIndex; }
    int getCurrentList() const { return m_currentList; }
    int getDefaultList() const { return m_defaultList; }
    int getBuiltList() const { return m_builtList; }
    const std::vector<IQelPHTrigger*>& getContactListeners() const { return m_listeners; }

    // Water state, depth above the surface and the query's water value.
    int getWaterState() const { return m_waterState; }
    float getWaterDepth() const { return m_waterDepth; }
    float getWaterValue() const { return m_waterValue; }
    void setWaterState(int state, float depth, float value)
    {
        m_waterState = state;
        m_waterDepth = depth;
        m_waterValue = value;
    }

    // Per-step work the implementation runs from updateBeforeStep: the
    // swimming force against the world's water depth calculator (nothing
    // without one), and the controller's step.
    void applyWorldWater();
    void stepController(double dt);

protected:
    friend class CQelPHWorld;

    // Records the build's list (the activation state) and mass; the default
    // list follows unless a controller is attached.
    void setBuiltState(int builtList, float mass);

    int32_t m_listIndex = -1;
    int32_t m_defaultList = 2;
    int32_t m_builtList = 2;
    int32_t m_currentList = 0;
    float m_ownMass = 0.0f;
    int32_t m_waterState = 0;
    float m_waterDepth = 0.0f;
    float m_waterValue = 0.0f;
    float m_impactThreshold = 0.1f;
    int32_t m_collisionGroup = 0;
    CQelPHWorld* m_world;
    CVector3 m_position;
    CVector4 m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    SQelPHMassInfo m_massInfo;
    qel_refptr<CQelPHPhysicController> m_controller;
    qel_refptr<CQelPHShape> m_shape;
    std::vector<IQelPHTrigger*> m_listeners;
    IQelPHTicker* m_ticker = nullptr;
    float m_mass = 0.0f;
};
