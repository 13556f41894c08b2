// A physics engine for scene-graph tests: shapes record the kind of every
// geometry their factories make, triangle meshes keep their source and value,
// and every creation is counted. It is the current engine for the test's life:
//
//   RecordingPhysics physics;              // current engine until the end
//   group->buildCollision();
//   RecordingShape* shape = physics.shape(group->getCollisionShape());
//   ASSERT_EQ(shape->geometries.size(), 1u);
#pragma once

#include <string>
#include <vector>

#include "body/Body.h"
#include "collision/GroupTriangles.h"
#include "containers/Array.h"
#include "objects/PhysicEngine.h"
#include "shape/Shape.h"
#include "world/World.h"

namespace scenetest {

// Answers null as the material of every triangle; group() leads a test from a mesh back to the
// scene group that supplied its triangles.
class RecordingTriMesh : public CQelPHTriMesh {
public:
    using CQelPHTriMesh::CQelPHTriMesh;
    CQelPHMaterial* getTriangleMaterial(int, int) override { return nullptr; }
    // The scene group behind the mesh.
    CGroup* group() const
    {
        // The cast yields null for a missing source as well as for one of another type, so group()
        // returns null in both cases.
        auto* s = dynamic_cast<CGroupTriangleSource*>(getSource());
        return s ? s->getGroup() : nullptr;
    }
};

// Each factory override lets the base class make the geometry and only adds a note, so the shape's
// own list stays the real one.
class RecordingShape : public CQelPHShape {
public:
    CQelPHGeomBox* createBox() override { return made("box", CQelPHShape::createBox()); }
    CQelPHGeomSphere* createSphere() override { return made("sphere", CQelPHShape::createSphere()); }
    CQelPHGeomCylinder* createCylinder() override { return made("cylinder", CQelPHShape::createCylinder()); }
    CQelPHGeomCapsule* createCapsule() override { return made("capsule", CQelPHShape::createCapsule()); }
    CQelPHGeomTriMesh* createTriMesh(CQelPHTriMesh* data) override
    {
        // The cast is unchecked: data has to be a mesh made by RecordingPhysics::createTriMesh. A
        // second call replaces the mesh held here.
        mesh = static_cast<RecordingTriMesh*>(data);
        return CQelPHShape::createTriMesh(data);
    }

    // A live view of the base class's list, not a copy; being a reference, it also rules out
    // assigning one shape to another.
    const std::vector<qel_refptr<CQelPHGeom>>& geometries = m_geoms;
    // Triangle meshes add no entry: a box followed by a mesh leaves just "box" here.
    std::vector<std::string> kinds;  // of the primitives, in order
    qel_refptr<RecordingTriMesh> mesh;

private:
    // The base factory has already run when this is entered, as its result is the argument g; g
    // goes back with its own pointer type.
    template <class G>
    G* made(const char* kind, G* g)
    {
        kinds.push_back(kind);
        return g;
    }
};

// Local and world space coincide whatever the body's pose, and every point velocity is zero.
class RecordingBody : public CQelPHBody {
public:
    using CQelPHBody::CQelPHBody;
    CVector3 localToWorldPoint(const CVector3& p) override { return p; }
    CVector3 localToWorldVector(const CVector3& v) override { return v; }
    CVector3 getPointVelocity(const CVector3&) override { return {}; }
    CVector3 getWorldPointVelocity(const CVector3&) override { return {}; }
    CVector3 worldToLocalPoint(const CVector3& p) override { return p; }
    CVector3 worldToLocalVector(const CVector3& v) override { return v; }
    CVector3 localToWorldVector2(const CVector3& v) override { return v; }
};

class RecordingPhysics : public CQelPHPhysicEngine {
public:
    // The extra reference keeps the count above zero, so releasing other references never deletes
    // an object that was not made with new.
    RecordingPhysics() { incRef(); }  // lives on the test's stack

    int32_t getEngineType() override { return 0; }
    CQelPHWorld* createWorld() override { return new CQelPHWorld(this); }
    CQelPHBody* createBody(CQelPHWorld* world) override { return new RecordingBody(world); }
    CQelPHJoint* createJoint(CQelPHWorld*) override { return nullptr; }
    CQelPHBody* createPlayerController(CQelPHWorld*, const Array<float>&) override { return nullptr; }
    CQelPHShape* createShape(CQelPHWorld* world) override
    {
        ++compounds;
        lastWorld = world;
        return new RecordingShape;
    }
    CQelPHConvex* createConvex(const CVector3*, int) override { return nullptr; }
    CQelPHTriMesh* createTriMesh(CTriCallback* source, float value) override
    {
        ++meshes;
        return new RecordingTriMesh(source, value);
    }
    CQelPHTriMesh* createTriMeshFromArrays(const int*, int, const CVector3*, int, CQelPHMaterial* const*, float) override { return nullptr; }
    CQelPHHeightmap* createHeightmap(int, int) override { return nullptr; }
    bool getMeshCollisionFlag() override { return meshFlag; }

    // Unchecked cast for shapes from createShape of this engine; null stays null.
    static RecordingShape* shape(CQelPHShape* s) { return static_cast<RecordingShape*>(s); }

    // Counts createShape calls and never goes down when a shape is released.
    int compounds = 0;
    int meshes = 0;
    bool meshFlag = false;
    // World of the latest createShape call, null before the first; a plain pointer that does not
    // keep the world alive.
    CQelPHWorld* lastWorld = nullptr;
};

} // namespace scenetest
