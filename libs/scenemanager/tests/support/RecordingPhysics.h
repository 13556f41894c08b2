// A physics engine for scene-graph tests: shapes keep the geometries appended
// to them (with their kind, sizes, parameters and placement), and every
// creation is counted. Installed with setPhysicEngine for the test's life:
//
//   RecordingPhysics physics;              // installs itself, uninstalls at the end
//   group->buildCollision();
//   RecordingShape* shape = physics.shape(group->getCollisionShape());
//   ASSERT_EQ(shape->geometries.size(), 1u);
#pragma once

#include <string>
#include <vector>

#include "collision/Physics.h"

namespace scenetest {

class RecordingShape : public CQelPHShape {
public:
    explicit RecordingShape(std::string kind) : kind(std::move(kind)) {}

    CQelPHGeomBox* appendBox() override { return add<CQelPHGeomBox>("box"); }
    CQelPHGeomSphere* appendSphere() override { return add<CQelPHGeomSphere>("sphere"); }
    CQelPHGeomCylinder* appendCylinder() override { return add<CQelPHGeomCylinder>("cylinder"); }
    CQelPHGeomCapsule* appendCapsule() override { return add<CQelPHGeomCapsule>("capsule"); }
    void setMeshShape(CQelPHShape* mesh) override { meshShape = mesh; }
    CQelPHGeom* placeGeometry(CQelPHGeom* geometry) override
    {
        geometries.emplace_back(geometry);
        kinds.push_back("placed");
        return geometry;
    }

    std::string kind; // "compound" or "mesh"
    std::vector<qel_refptr<CQelPHGeom>> geometries;
    std::vector<std::string> kinds;
    qel_refptr<CQelPHShape> meshShape;
    CGroup* group = nullptr;
    float scale = 0.0f;

private:
    template <class G>
    G* add(const char* name)
    {
        G* g = new G;
        geometries.emplace_back(g);
        kinds.push_back(name);
        return g;
    }
};

class RecordingBody : public CQelPHBody {
public:
    void attachShape(CQelPHShape* s) override { shape = s; }
    void setCollisionMask(int group) override { mask = group; }
    qel_refptr<CQelPHShape> shape;
    int mask = 0;
};

class RecordingPhysics : public CQelPHPhysicEngine {
public:
    RecordingPhysics()
    {
        incRef(); // lives on the test's stack
        setPhysicEngine(this);
    }
    ~RecordingPhysics() override
    {
        if (getPhysicEngine() == this)
            setPhysicEngine(nullptr);
    }

    CQelPHShape* createCompoundShape(CQelPHWorld* world) override
    {
        ++compounds;
        lastWorld = world;
        return new RecordingShape("compound");
    }
    CQelPHShape* createTriMeshShape(CGroup* group, float scale) override
    {
        ++meshes;
        auto* s = new RecordingShape("mesh");
        s->group = group;
        s->scale = scale;
        return s;
    }
    CQelPHBody* createBody(CQelPHWorld*) override { return new RecordingBody; }
    bool getMeshCollisionFlag() override { return meshFlag; }

    static RecordingShape* shape(CQelPHShape* s) { return static_cast<RecordingShape*>(s); }

    int compounds = 0;
    int meshes = 0;
    bool meshFlag = false;
    CQelPHWorld* lastWorld = nullptr;
};

} // namespace scenetest
