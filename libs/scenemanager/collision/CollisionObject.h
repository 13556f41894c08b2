// The collision primitives stored with a group (sphere, cube, cylinder,
// capped cylinder), their binary records, and the collision system that builds
// a compound shape from a model's collision description.
//
// Record of a primitive, little-endian, without a kind tag (the group's reader
// creates the right class first): parameter (float), position (three floats),
// rotation in degrees (three floats), then the kind's fields: sphere radius;
// cube size (three floats); cylinder and capped cylinder radius, height.
// Sizes: sphere 32, cube 40, cylinder and capped cylinder 36 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/PhysicEngine.h"
#include "shape/Shape.h"
#include "world/World.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "description/DescriptionList.h"
#include "text/QelString.h"

class CStream;

class CCollisionObject : public ReferenceQelOB {
public:
    enum Kind { Sphere, Cube, Cylinder, CappedCylinder };

    // Result codes of read.
    static constexpr int kReadOk = 0;
    static constexpr int kReadShort = 1;

    virtual Kind kind() const = 0;
    // Bytes of the record.
    virtual int recordSize() const = 0;

    // Writes the record; answers the bytes written.
    int write(CStream* stream, int flags, int version) override;
    // Reads the record; a record cut short answers kReadShort with a log line
    // (fields that arrived are kept, the rest keep their values).
    int read(CStream* stream, int flags, int version) override;

    // Whether every size of the kind is finite and above 0 and the placement is
    // finite; a primitive that fails is never handed to the physics layer.
    virtual bool hasValidSize() const = 0;
    // Appends the geometry of the kind to the shape (sizes only) and answers it.
    virtual CQelPHGeom* appendTo(CQelPHShape* shape) const = 0;

    CVector3 position;
    CVector3 rotation; // Euler angles in degrees
    float parameter = 1.0f;

protected:
    virtual void writeFields(CStream* stream) const = 0;
    // Answers false on a short read.
    virtual bool readFields(CStream* stream) = 0;
};

class CCollisionSphere : public CCollisionObject {
public:
    Kind kind() const override { return Sphere; }
    int recordSize() const override { return 32; }
    bool hasValidSize() const override;
    CQelPHGeom* appendTo(CQelPHShape* shape) const override;

    float radius = 1.0f;

protected:
    void writeFields(CStream* stream) const override;
    bool readFields(CStream* stream) override;
};

class CCollisionCube : public CCollisionObject {
public:
    Kind kind() const override { return Cube; }
    int recordSize() const override { return 40; }
    bool hasValidSize() const override;
    CQelPHGeom* appendTo(CQelPHShape* shape) const override;

    CVector3 size{1.0f, 1.0f, 1.0f};

protected:
    void writeFields(CStream* stream) const override;
    bool readFields(CStream* stream) override;
};

class CCollisionCylinder : public CCollisionObject {
public:
    Kind kind() const override { return Cylinder; }
    int recordSize() const override { return 36; }
    bool hasValidSize() const override;
    CQelPHGeom* appendTo(CQelPHShape* shape) const override;

    float radius = 1.0f;
    float height = 1.0f;

protected:
    void writeFields(CStream* stream) const override;
    bool readFields(CStream* stream) override;
};

class CCollisionCappedCylinder : public CCollisionCylinder {
public:
    Kind kind() const override { return CappedCylinder; }
    CQelPHGeom* appendTo(CQelPHShape* shape) const override;
};

// A new primitive of the kind (0 sphere, 1 cube, 2 cylinder, 3 capped
// cylinder), not yet referenced; null for any other kind.
CCollisionObject* createCollisionObject(int kind);

// Reads one primitive per entry of kinds from the stream into out, in
// order. The count is checked against the bytes left before
// anything is allocated; a short or impossible list stops the read with
// kReadShort and a log line, keeping the primitives read completely.
int readCollisionObjects(CStream* stream, const std::vector<int>& kinds,
                         std::vector<qel_refptr<CCollisionObject>>& out);

// Places a primitive's geometry into a compound: sizes, first parameter, the
// local position and the quaternion of its Euler angles. A primitive with a
// size that is not finite or not above 0 is skipped with a log line; answers
// the geometry or null.
CQelPHGeom* placeCollisionObject(const CCollisionObject& object, CQelPHShape* shape);

// ---------------------------------------------------------------------------
// A model's collision description, as the collision system reads it: one
// object per collision shape module of the entity class. Never archived.
class CCollisionObjectDesc : public ReferenceADR {
public:
    // Cylinders and capsules stand along local z.
    enum Kind { Box = 0, Sphere = 1, Cylinder = 2, Capsule = 3, ConvexHull = 4, TriangleMesh = 5 };
    CQelString getClassName() override { return CQelString(u"CCollisionObjectDesc"); }

    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    CVector3 getPosition() const { return m_position; }
    void setPosition(CVector3 position) { m_position = position; }
    // A quaternion (x, y, z, w).
    CVector4 getRotation() const { return m_rotation; }
    void setRotation(CVector4 rotation) { m_rotation = rotation; }
    float getDensity() const { return m_density; }
    void setDensity(float density) { m_density = density; }
    float getMass() const { return m_mass; }
    void setMass(float mass) { m_mass = mass; }
    CVector3 getSize() const { return m_size; }
    void setSize(CVector3 size) { m_size = size; }
    float getRadius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }
    float getLength() const { return m_length; }
    void setLength(float length) { m_length = length; }
    CQelString getFileName() const { return m_fileName; }
    void setFileName(const CQelString& name) { m_fileName = name; }
    CQelPHMaterial* getMaterial() const { return m_material.get(); }
    void setMaterial(CQelPHMaterial* material) { m_material = material; }

private:
    int m_type = Box;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector4 m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_density = 1.0f;
    float m_mass = 1.0f;
    CVector3 m_size{1.0f, 1.0f, 1.0f};
    float m_radius = 1.0f;
    float m_length = 1.0f;
    CQelString m_fileName;
    qel_refptr<CQelPHMaterial> m_material;
};

class CCollisionDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CCollisionDesc"); }
    ORB_DESCRIPTION_LIST(CCollisionObjectDesc, Objects, m_objects)

private:
    CReferenceList<CCollisionObjectDesc> m_objects;
};

// Builds a compound shape from a collision description for the client side.
class CCollisionSystem : public ReferenceADR {
public:
    // The physics world of the scene the shapes belong to (not owned).
    explicit CCollisionSystem(CQelPHWorld* world) : m_world(world) {}
    ~CCollisionSystem() override = default;

    // Creates the compound and adds one geometry per described object of a
    // known kind; sizes that are not finite or not above 0 are skipped with a
    // log line. Nothing without a physics engine.
    void build(CCollisionDesc* description);
    CQelPHShape* getShape() const { return m_shape.get(); }
    CCollisionDesc* getDescription() const { return m_description.get(); }

private:
    CQelPHWorld* m_world;
    qel_refptr<CQelPHShape> m_shape;
    qel_refptr<CCollisionDesc> m_description;
};

// An object that supplies a group's collision shape in place of the one the
// group would build (set with CGroup::setCollisionHolder).
class CCollisionHolder : public ReferenceQelOB {
public:
    virtual CQelPHShape* getCollisionShape() = 0;
};
