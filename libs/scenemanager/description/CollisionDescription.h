// Building a model's collision description from the collision shape modules
// of an entity class (box, sphere, cylinder, capsule, convex hull, triangle
// mesh), as the skeleton and item model modules do when they register. The
// modules reach this through the small interfaces below.
#pragma once

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CCollisionSystem;
class CDescriptionObjectFactory;

// What the description reads of one collision shape module.
class ICollisionShapeModule {
public:
    // The kinds of CCollisionObjectDesc: 0 box, 1 sphere, 2 cylinder along z,
    // 3 capsule along z, 4 convex hull, 5 triangle mesh.
    enum Kind { Box = 0, Sphere = 1, Cylinder = 2, Capsule = 3, ConvexHull = 4, TriangleMesh = 5 };

    virtual ~ICollisionShapeModule() = default;
    virtual int getShapeKind() const = 0;
    virtual CVector3 getPosition() const = 0;
    // Euler angles in degrees.
    virtual CVector3 getRotation() const = 0;
    virtual float getMass() const = 0;
    virtual float getDensity() const = 0;
    virtual CVector3 getSize() const { return CVector3(1.0f, 1.0f, 1.0f); }
    virtual float getRadius() const { return 1.0f; }
    virtual float getLength() const { return 1.0f; }
    virtual CQelString getFileName() const { return CQelString(); }
    virtual float getStaticFriction() const = 0;
    virtual float getDynamicFriction() const = 0;
    virtual float getRestitution() const = 0;
    virtual float getHardness() const = 0;
    virtual int getMaterialKind() const = 0;
};

// The module list of an entity class: the collision shape module at a
// position, null for a module of another kind.
class ICollisionEntityClass {
public:
    virtual ~ICollisionEntityClass() = default;
    virtual int getModuleCount() const = 0;
    virtual const ICollisionShapeModule* getCollisionShapeModule(int index) const = 0;
};

// One object per collision shape module in module order, handed to the
// factory; the factory's collision system, or null (and no factory call)
// when the class has no collision shape module. Modules of an unknown kind
// give an object with only the common fields.
qel_refptr<CCollisionSystem> createCollisionDescription(const ICollisionEntityClass& entityClass,
                                                        CDescriptionObjectFactory& factory);
