// Force fields live on a sensor body (flag 0x80): the sensor's contact events
// keep the set of bodies inside, and its ticker applies the field to them
// once per step. Water is a force field whose volume is a horizontal plane.
// Water depth calculators answer water queries; the world holds one, and a
// water step uses a plane calculator of its own. The swimming force (players
// and propelled bodies) runs against either.
#pragma once

#include <cstdint>
#include <set>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CQelPHBaseForceField;
class CQelPHWater;

// The record a water query fills.
struct SQelPHWaterInfo {
    float depth = 1000.0f;  // height of the point above the surface (1000: no water)
    float drag = 0.0f;      // drag coefficient
    float value = 0.0f;     // copied to the body
    float further[5] = {};  // further results of the voxel calculator
};
static_assert(sizeof(SQelPHWaterInfo) == 8 * 4, "the water record is eight words");

class CQelPHWaterDepthCalculator : public ReferenceQelOB {
public:
    virtual void getWaterDepth(const CVector3& point, float halfHeight, SQelPHWaterInfo* out) = 0;
    virtual bool isUnderWater(const CVector3& point) = 0;
    // getWaterDepth with half the box's height.
    virtual void getWaterVolume(const CVector3& point, const CBox& box, SQelPHWaterInfo* out);
};

// The plane calculator of a water object.
class CMyWaterCalc : public CQelPHWaterDepthCalculator {
public:
    explicit CMyWaterCalc(CQelPHWater* water) : m_water(water) {}
    // Depth = point y − level; drag = the water's damping.
    void getWaterDepth(const CVector3& point, float halfHeight, SQelPHWaterInfo* out) override;
    bool isUnderWater(const CVector3& point) override;

private:
    CQelPHWater* m_water;
};

class CQelPHForceFieldTrigger : public IQelPHTrigger {
public:
    explicit CQelPHForceFieldTrigger(CQelPHBaseForceField* field) : m_field(field) {}
    void contactBegin(CQelPHBody* body, int code, CQelPHBody* other) override;
    void contactEnd(CQelPHBody* body, int code, CQelPHBody* other) override;

private:
    CQelPHBaseForceField* m_field;
};

class CQelPHForceFieldTicker : public IQelPHTicker {
public:
    explicit CQelPHForceFieldTicker(CQelPHBaseForceField* field) : m_field(field) {}
    void tick(CQelPHBody* body) override;

private:
    CQelPHBaseForceField* m_field;
};

class CQelPHBaseForceField : public ReferenceQelOB {
public:
    // Becomes the sensor's ticker and one of its contact listeners; keeps a
    // reference to the sensor so that the two never outlive each other's
    // pointers.
    explicit CQelPHBaseForceField(CQelPHBody* sensor);
    // Leaves the sensor's ticker and listeners; clears the set.
    ~CQelPHBaseForceField() override;
    CQelPHBaseForceField(const CQelPHBaseForceField&) = delete;
    CQelPHBaseForceField& operator=(const CQelPHBaseForceField&) = delete;

    virtual void apply() {}
    virtual void onBodyEnter(CQelPHBody* sensor, int code, CQelPHBody* other) {}
    virtual void onBodyLeave(CQelPHBody* sensor, int code, CQelPHBody* other) {}

    CQelPHBody* getSensorBody() const;
    const std::set<CQelPHBody*>& getBodiesInside() const { return m_inside; }

protected:
    friend class CQelPHForceFieldTrigger;
    qel_refptr<CQelPHBody> m_sensor;
    std::set<CQelPHBody*> m_inside;
    CQelPHForceFieldTrigger m_trigger;
    CQelPHForceFieldTicker m_ticker;
};

// A field that pushes every body inside with a constant force (scaled by the
// body's own mass in mode 1). The further parameters are stored for the
// fields that need them; the local force they would shape is zero here.
class CQelPHForceField : public CQelPHBaseForceField {
public:
    using CQelPHBaseForceField::CQelPHBaseForceField;

    void apply() override;

    int getFirstParameter() const { return m_first; }
    void setFirstParameter(int v) { m_first = v; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    CVector3 getConstantForce() const { return m_constantForce; }
    void setConstantForce(const CVector3& f) { m_constantForce = f; }
    CVector3 getVector(int i) const { return m_vectors[i]; }
    void setVector(int i, const CVector3& v) { m_vectors[i] = v; }
    const CMatrix& getMatrix(int i) const { return m_matrices[i]; }
    void setMatrix(int i, const CMatrix& m) { m_matrices[i] = m; }
    CVector3 getFurtherVector(int i) const { return m_furtherVectors[i]; }
    void setFurtherVector(int i, const CVector3& v) { m_furtherVectors[i] = v; }
    float getValue() const { return m_value; }
    void setValue(float v) { m_value = v; }
    CVector3 getPositionOffset() const { return m_offset; }
    void setPositionOffset(const CVector3& v) { m_offset = v; }

private:
    static CMatrix zeroMatrix();

    int32_t m_first = 1;
    int32_t m_mode = 0;
    CVector3 m_constantForce;
    CVector3 m_vectors[3];
    CMatrix m_matrices[2] = {zeroMatrix(), zeroMatrix()};
    CVector3 m_furtherVectors[2];
    float m_value = 0.0f;
    CVector3 m_offset;
};

class CQelPHWater : public CQelPHBaseForceField {
public:
    using CQelPHBaseForceField::CQelPHBaseForceField;

    // The swimming force for every body inside, against the water plane.
    void apply() override;
    // The body leaves the water: state, depth and value become 0.
    void onBodyLeave(CQelPHBody* sensor, int code, CQelPHBody* other) override;

    virtual void setWaterLevel(float level) { m_level = level; }
    virtual float getWaterLevel() { return m_level; }
    virtual void setDamping(float damping) { m_damping = damping; }
    virtual float getDamping() { return m_damping; }

private:
    float m_level = 0.0f;
    float m_damping = 2.0f;
};

// The swimming and buoyancy force of one body (mass m), up being U: for a
// player controller from its depth and walk velocity, for a body with a
// propulsion record of kind 1 from its steering and speed. With a water
// object the water plane answers, else the calculator (the world's).
void applySwimmingForce(CQelPHBody* body, const CVector3& up, CQelPHWaterDepthCalculator* calculator,
                        CQelPHWater* water);
