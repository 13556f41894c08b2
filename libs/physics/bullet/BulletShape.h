// CQelBulletShape and the Bullet geometries: the engine-neutral shape as one
// btCollisionShape for bodies, with the total mass and the local inertia.
//
// Ownership of Bullet shapes, each deleted exactly once by its owner:
// - a primitive geometry (box, sphere, cylinder, capsule) owns the shape it
//   made: a rebuild replaces it, the geometry's destructor deletes it;
// - a shared data object (convex points, triangle meshes, height fields) owns
//   its shape and lends it to every geometry that refers to it;
// - the shape owns the compounds its build made (body part, fixed part and
//   the one-child compounds of the fixed part).
// A rigid body holds a reference to the shape it was built from, so nothing
// is deleted while a rigid body uses it. Rebuilding a shape that live bodies
// use takes their rigid bodies down first and builds them again afterwards.
#pragma once

#include <memory>
#include <vector>

#include "bullet/BulletAdapter.h"
#include "shape/Shape.h"

class CQelBulletBody;

class CQelBulletShape : public CQelPHShape {
public:
    CQelBulletShape();
    ~CQelBulletShape() override;

    void rebuild() override;

    CQelPHGeomBox* createBox() override;
    CQelPHGeomSphere* createSphere() override;
    CQelPHGeomCylinder* createCylinder() override;
    CQelPHGeomCapsule* createCapsule() override;
    CQelPHGeomConvex* createConvex(CQelPHConvex* convex) override;
    CQelPHGeomTriMesh* createTriMesh(CQelPHTriMesh* mesh) override;
    CQelPHGeomHeightmap* createHeightmap(CQelPHHeightmap* heightmap) override;

    // Adds child shape i with geometry i's local transform to the combined
    // compound when it is not there; only for a compound.
    void updateChild(int index);
    // Removes child shape i from the combined compound; only for a compound.
    void removeChild(int index);
    void setCompoundFlag(bool on) { m_switchedChildren = on; }
    bool getCompoundFlag() const { return m_switchedChildren; }
    // The material of geometry 0 at a contact (part, index); null without
    // geometries. The collision object is not used.
    CQelPHMaterial* forwardToFirstGeom(const btCollisionObject* object, int partId, int index);

    // What the build made.
    btCollisionShape* getBulletShape() const { return m_combined; }
    bool hasBodyGeometry() const { return m_hasBodyGeometry; }
    float getTotalMass() const { return m_totalMass; }
    const btVector3& getLocalInertia() const { return m_localInertia; }
    bool isCompound() const { return m_combinedIsCompound; }
    btCollisionShape* getFixedPartShape() const { return m_fixedPart; }
    btCollisionShape* getFixedPartChild(int index) const;
    btCollisionShape* getChildShape(int index) const;
    float getChildMass(int index) const;

    // True while the shape's own build runs.
    bool isRebuilding() const { return m_rebuilding; }

    // Bodies whose rigid body uses this shape.
    void addUser(CQelBulletBody* body);
    void removeUser(CQelBulletBody* body);

private:
    void freeCompounds();

    std::vector<btCollisionShape*> m_children;
    std::vector<float> m_masses;
    float m_totalMass = 0.0f;
    btVector3 m_localInertia{0, 0, 0};
    bool m_combinedIsCompound = false;
    btCollisionShape* m_combined = nullptr;
    bool m_hasBodyGeometry = false;
    btCollisionShape* m_fixedPart = nullptr;
    bool m_fixedPartIsCompound = false;
    std::vector<btCollisionShape*> m_fixedChildren;
    // The compounds this shape owns.
    std::vector<std::unique_ptr<btCompoundShape>> m_ownedCompounds;
    bool m_switchedChildren = false;
    std::vector<CQelBulletBody*> m_users;
    bool m_rebuilding = false;
};

// What every Bullet geometry gives the shape after its build: its Bullet
// shape (owned by a primitive, lent by a data geometry; null when there is
// none) and its mass (its own mass with flag 0x10, else density × volume,
// 1.0 for data geometries).
class CQelBulletGeomPart {
public:
    virtual ~CQelBulletGeomPart() = default;
    btCollisionShape* getBulletShape() const { return m_bullet; }
    float getBuiltMass() const { return m_builtMass; }

protected:
    btCollisionShape* m_bullet = nullptr;
    float m_builtMass = 0.0f;
};

// Primitive geometries: each owns the Bullet shape it made; a rebuild
// replaces it and the destructor deletes it. A geometry rebuilt on its own
// (not by its shape's build) rebuilds the whole shape, so no compound or
// rigid body is left with a deleted child.
class CQelBulletGeomBox : public CQelPHGeomBox, public CQelBulletGeomPart {
public:
    using CQelPHGeomBox::CQelPHGeomBox;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}

private:
    std::unique_ptr<btBoxShape> m_shape;
};

class CQelBulletGeomSphere : public CQelPHGeomSphere, public CQelBulletGeomPart {
public:
    using CQelPHGeomSphere::CQelPHGeomSphere;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}

private:
    std::unique_ptr<btSphereShape> m_shape;
};

class CQelBulletGeomCylinder : public CQelPHGeomCylinder, public CQelBulletGeomPart {
public:
    using CQelPHGeomCylinder::CQelPHGeomCylinder;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}

private:
    std::unique_ptr<btCylinderShapeZ> m_shape;
};

class CQelBulletGeomCapsule : public CQelPHGeomCapsule, public CQelBulletGeomPart {
public:
    using CQelPHGeomCapsule::CQelPHGeomCapsule;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}

private:
    std::unique_ptr<btCapsuleShapeZ> m_shape;
};

// The convex data object: owns a btConvexHullShape of its points.
class CQelBulletConvex : public CQelPHConvex {
public:
    using CQelPHConvex::CQelPHConvex;
    void rebuild() override;
    btConvexHullShape* getBulletShape() const { return m_shape.get(); }

private:
    std::unique_ptr<btConvexHullShape> m_shape;
};

// Geometries over shared data lend the data object's shape (convex points,
// triangle meshes and height fields of BulletTriMesh.h) and count 1.0.
class CQelBulletGeomConvex : public CQelPHGeomConvex, public CQelBulletGeomPart {
public:
    using CQelPHGeomConvex::CQelPHGeomConvex;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}
};

class CQelBulletGeomTriMesh : public CQelPHGeomTriMesh, public CQelBulletGeomPart {
public:
    using CQelPHGeomTriMesh::CQelPHGeomTriMesh;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}
};

class CQelBulletGeomHeightmap : public CQelPHGeomHeightmap, public CQelBulletGeomPart {
public:
    using CQelPHGeomHeightmap::CQelPHGeomHeightmap;
    void rebuild() override;
    void setCollisionFilter(int, int) override {}
};
