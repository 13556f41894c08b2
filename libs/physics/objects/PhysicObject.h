// The common base of every physics object with its lazy build protocol, the
// chained base of bodies, joints, worlds and engines, the shared surface
// material, the receivers through which results reach the game, and the
// settings of one debug paint pass with the figure interface it draws on.
//
// Objects are described first and built once with forceRebuild: before that,
// setters store and getters answer the stored values; later changes take
// effect only at the next forceRebuild.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"

struct CBox;
class CMatrix;
class CQelPHBody;

// Flag bits of the flags word. Bodies: static, impact reports, own mass, no
// rotation, sensor. Joints: force feedback. Worlds: bounded.
enum : int32_t {
    QELPH_WORLD_BOUNDED = 0x01,
    QELPH_BODY_STATIC = 0x02,
    QELPH_BODY_IMPACTS = 0x04,
    QELPH_GEOM_APART = 0x08,
    QELPH_BODY_OWN_MASS = 0x10,
    QELPH_GEOM_OWN_MASS = 0x10,
    QELPH_BODY_NO_ROTATION = 0x20,
    QELPH_BODY_SENSOR = 0x80,
    QELPH_JOINT_FEEDBACK = 0x100,
};

// Collision groups index a 32-row matrix; body lists a 5-entry table.
constexpr int QELPH_GROUP_COUNT = 32;
constexpr int QELPH_LIST_COUNT = 5;

class CPaintPhysic;

class CQelPHPhysicObject : public ReferenceQelOB {
public:
    CQelPHPhysicObject() = default;
    CQelPHPhysicObject(const CQelPHPhysicObject&) = delete;
    CQelPHPhysicObject& operator=(const CQelPHPhysicObject&) = delete;

    // Creates or re-creates the engine-side object; nothing here.
    virtual void rebuild() {}
    virtual int32_t getFlags() { return m_flags; }
    // Takes effect at the next build.
    virtual void setFlags(int32_t flags) { m_flags = flags; }
    virtual bool isBuilt() { return !m_needsBuild; }
    // Clears the needs-build flag, then rebuilds.
    virtual void forceRebuild();
    virtual void paint(CPaintPhysic* painter) {}

protected:
    bool m_needsBuild = true;
    int32_t m_flags = 0;
};

// forceRebuild when the object is not built yet (null: nothing).
void ensureBuilt(CQelPHPhysicObject* object);

class CQelPHWorld;

// Base of bodies, joints, worlds and engines: user data and the links of the
// world's object chain (only bodies are chained).
class CQelPHPhysicDynamic : public CQelPHPhysicObject {
public:
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    CQelPHPhysicDynamic* getNextLink() const { return m_next; }
    CQelPHPhysicDynamic* getPreviousLink() const { return m_previous; }
    bool isLinked() const { return m_linked; }

protected:
    friend class CQelPHWorld;
    void* m_userData = nullptr;
    CQelPHPhysicDynamic* m_next = nullptr;
    CQelPHPhysicDynamic* m_previous = nullptr;
    bool m_linked = false;
};

// A surface material, shared by reference.
class CQelPHMaterial : public ReferenceADR {
public:
    // The engine's defaults: 0.5, 0.5, 0.2, 1.0, id 0.
    CQelPHMaterial() = default;
    CQelPHMaterial(float staticFriction, float dynamicFriction, float restitution, float fourth, int32_t id)
        : m_staticFriction(staticFriction), m_dynamicFriction(dynamicFriction), m_restitution(restitution),
          m_fourth(fourth), m_material(id)
    {
    }

    float getStaticFriction() const { return m_staticFriction; }
    float getDynamicFriction() const { return m_dynamicFriction; }
    float getRestitution() const { return m_restitution; }
    float getFourthCoefficient() const { return m_fourth; }
    int32_t getMaterial() const { return m_material; }

private:
    float m_staticFriction = 0.5f;
    float m_dynamicFriction = 0.5f;
    float m_restitution = 0.2f;
    float m_fourth = 1.0f;
    int32_t m_material = 0;
};

// Receivers: owned by the caller; the world or a body keeps the pointer.
class IQelPHTrigger {
public:
    virtual ~IQelPHTrigger() = default;
    virtual void contactBegin(CQelPHBody* body, int code, CQelPHBody* other) = 0;
    virtual void contactEnd(CQelPHBody* body, int code, CQelPHBody* other) = 0;
};

class IQelPHContact {
public:
    virtual ~IQelPHContact() = default;
    // An impact of the given strength at the position between two bodies.
    virtual void impact(CQelPHBody* body, int code, CQelPHBody* other, int otherCode, const CVector3* position,
                        int count, float strength) = 0;
    // A player controller touched ground; its velocity before the landing.
    virtual void landed(CQelPHBody* body, const CVector3& previousVelocity) = 0;
};

class IQelPHBodyMoved {
public:
    virtual ~IQelPHBodyMoved() = default;
    virtual void bodyMoved(CQelPHBody* body, const CMatrix& transform) = 0;
};

class IQelPHTicker {
public:
    virtual ~IQelPHTicker() = default;
    // Called for a body once per step.
    virtual void tick(CQelPHBody* body) = 0;
};

// The figures the debug paint draws, in the current model-view matrix. The
// graphics library implements it over its canvas; tests record the calls.
class IQelPHDebugCanvas {
public:
    virtual ~IQelPHDebugCanvas() = default;
    virtual void beginLines(const CVector3& colour) = 0;
    virtual void endLines() = 0;
    virtual void newColour(const CVector3& colour) = 0;
    virtual void line(const CVector3& from, const CVector3& to) = 0;
    virtual void point(const CVector3& p, float size) = 0;
    virtual void box(const CBox& box) = 0;
    virtual void sphere(const CVector3& centre, float radius) = 0;
    // Upright along the local z axis, centred on the origin.
    virtual void cylinder(float radius, float height) = 0;
    // Height is the length of the cylindrical part.
    virtual void capsule(float radius, float height) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void multMatrix(const CMatrix& m) = 0;
};

// The settings of one debug paint pass.
class CPaintPhysic : public ReferenceQelOB {
public:
    CPaintPhysic() = default;
    explicit CPaintPhysic(IQelPHDebugCanvas* canvas) : canvas(canvas) {}

    IQelPHDebugCanvas* canvas = nullptr;
    CVector3 colour{1.0f, 0.0f, 0.0f};
    bool drawGeometries = true;
    bool drawAxes = true;
    float axisLength = 0.25f;
    bool drawWaterSpheres = true;
    CVector3 waterColour{0.0f, 0.0f, 1.0f};
};
