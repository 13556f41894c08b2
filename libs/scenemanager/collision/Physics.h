// The physics layer as the scene graph calls it: the application's physics
// engine (installed once, global), compound and triangle-mesh shapes, the
// geometries a compound holds, and bodies. The Bullet implementation lives in
// the physics library; tests install a recording engine.
//
// Ownership: every object here is reference counted. A create... operation
// answers a new object that the caller takes its reference on; the append...
// operations answer a geometry that belongs to the shape (no reference for the
// caller).
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

class CGroup;

// The physics world of a scene (opaque here).
class CQelPHWorld : public ReferenceQelOB {};

// A physics material (friction, bounce; opaque here).
class CQelPHMaterial : public ReferenceQelOB {};

class CQelPHPhysicObject : public ReferenceQelOB {
public:
    virtual void setUserData(void* data) { m_userData = data; }
    virtual void setOwner(CQelOB* owner) { m_owner = owner; }
    virtual void forceRebuild() {}
    void* getUserData() const { return m_userData; }
    CQelOB* getOwner() const { return m_owner; }

private:
    void* m_userData = nullptr;
    CQelOB* m_owner = nullptr;
};

// One geometry of a compound shape: two parameters, a local placement and a
// physics material.
class CQelPHGeom : public CQelPHPhysicObject {
public:
    virtual void setFirstParameter(float v) { m_first = v; }
    virtual void setSecondParameter(float v) { m_second = v; }
    virtual void setPosition(float x, float y, float z) { m_position = CVector3(x, y, z); }
    virtual void setRotation(const CVector4& quaternion) { m_rotation = quaternion; }
    virtual void setMaterial(CQelPHMaterial* material) { m_material = material; }

    float getFirstParameter() const { return m_first; }
    float getSecondParameter() const { return m_second; }
    CVector3 getPosition() const { return m_position; }
    CVector4 getRotation() const { return m_rotation; }
    CQelPHMaterial* getMaterial() const { return m_material.get(); }

private:
    float m_first = 1.0f;
    float m_second = 1.0f;
    CVector3 m_position;
    CVector4 m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qel_refptr<CQelPHMaterial> m_material;
};

class CQelPHGeomBox : public CQelPHGeom {
public:
    virtual void setSize(const CVector3& size) { m_size = size; }
    CVector3 getSize() const { return m_size; }

private:
    CVector3 m_size{1.0f, 1.0f, 1.0f};
};

class CQelPHGeomSphere : public CQelPHGeom {
public:
    virtual void setRadius(float r) { m_radius = r; }
    float getRadius() const { return m_radius; }

private:
    float m_radius = 1.0f;
};

// Cylinders and capsules: a radius and a height along the local y axis.
class CQelPHGeomCylinder : public CQelPHGeom {
public:
    virtual void setRadius(float r) { m_radius = r; }
    virtual void setHeight(float h) { m_height = h; }
    float getRadius() const { return m_radius; }
    float getHeight() const { return m_height; }

private:
    float m_radius = 1.0f;
    float m_height = 1.0f;
};

class CQelPHGeomCapsule : public CQelPHGeomCylinder {};

class CQelPHShape : public CQelPHPhysicObject {
public:
    virtual CQelPHGeomBox* appendBox() = 0;
    virtual CQelPHGeomSphere* appendSphere() = 0;
    virtual CQelPHGeomCylinder* appendCylinder() = 0;
    virtual CQelPHGeomCapsule* appendCapsule() = 0;
    // Puts a triangle-mesh shape into the compound.
    virtual void setMeshShape(CQelPHShape* mesh) = 0;
    virtual CQelPHGeom* placeGeometry(CQelPHGeom* geometry) = 0;
};

class CQelPHBody : public CQelPHPhysicObject {
public:
    virtual void attachShape(CQelPHShape* shape) = 0;
    virtual void setCollisionMask(int group) = 0;
};

class CQelPHPhysicEngine : public ReferenceQelOB {
public:
    virtual CQelPHShape* createCompoundShape(CQelPHWorld* world) = 0;
    virtual CQelPHShape* createTriMeshShape(CGroup* group, float scale) = 0;
    virtual CQelPHBody* createBody(CQelPHWorld* world) = 0;
    // Whether collision type 8 without collision objects builds the group's
    // triangle mesh (else a box).
    virtual bool getMeshCollisionFlag() { return false; }
};

// The application's physics engine; null until one is installed. The caller
// keeps its own reference on what it installs.
CQelPHPhysicEngine* getPhysicEngine();
void setPhysicEngine(CQelPHPhysicEngine* engine);
