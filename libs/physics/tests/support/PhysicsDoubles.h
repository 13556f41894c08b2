// Doubles of the engine-neutral physics tests: an engine whose bodies are
// placed by hand (identity rotation, position only) and record the forces,
// torques and velocities they are given, and a debug canvas that writes its
// calls as lines of text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "body/Body.h"
#include "containers/Array.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "objects/PhysicEngine.h"
#include "shape/Shape.h"
#include "world/World.h"

namespace phystest {

// The queries answer from public fields that a test fills in by hand, so expected results can be
// worked out without a physics engine. Forces and torques are stored and never integrated: after
// applyCentralForce the velocity is still the one the test set.
class HandBody : public CQelPHBody {
public:
    using CQelPHBody::CQelPHBody;

    // What a build of the engine does to the lists: static bodies sleep,
    // dynamic ones are active, sensors stepped.
    void build(int list, float mass)
    {
        // The built state gets the list the test asked for, even where a controller overrides the
        // move below: build(2, 0) on a body with a controller passes 2 here and then moves to list
        // 4.
        setBuiltState(list, mass);
        if (m_controller)
            moveToList(4);
        else
            moveToList(list);
    }

    // Without rotation a point only shifts. At position (1 2 3) the local point (1 0 0) becomes (2
    // 2 3), and worldToLocalPoint takes it back; directions pass unchanged both ways.
    CVector3 localToWorldPoint(const CVector3& p) override { return p + m_position; }
    CVector3 localToWorldVector(const CVector3& v) override { return v; }
    // The point is ignored and angularVelocity adds nothing, so a spinning body reports the same
    // velocity everywhere.
    CVector3 getPointVelocity(const CVector3&) override { return velocity; }
    CVector3 getWorldPointVelocity(const CVector3&) override { return velocity; }
    CVector3 worldToLocalPoint(const CVector3& p) override { return p - m_position; }
    CVector3 worldToLocalVector(const CVector3& v) override { return v; }
    CVector3 localToWorldVector2(const CVector3& v) override { return v; }
    CVector3 getLinearVelocity() override { return velocity; }
    CVector3 getAngularVelocity() override { return angularVelocity; }
    void setAngularVelocity(const CVector3& w) override
    {
        // Unlike a force or torque, this takes effect at once: getAngularVelocity returns the new
        // value. Earlier values are overwritten, and calls keeps only the word.
        angularVelocity = w;
        calls.push_back("angular");
    }
    void applyCentralForce(const CVector3& f) override
    {
        forces.push_back(f);
        calls.push_back("force");
    }
    void applyTorque(const CVector3& t) override
    {
        torques.push_back(t);
        calls.push_back("torque");
    }
    void getTransform(CMatrix* out) override
    {
        // The identity comes first so that nothing the caller's matrix held before is left in it.
        out->LoadIdentity();
        out->Translation(m_position);
    }
    bool isPlayerController() override { return player; }
    CVector3 getWalkVelocity() override { return walk; }
    void updateBeforeStep() override
    {
        // Counts calls, not simulated time. CQelPHWorld::stepOnce reaches only bodies in list 4,
        // so a body in another list keeps its count there.
        ++steps;
        CQelPHBody::updateBeforeStep();
    }

    CVector3 velocity;
    CVector3 angularVelocity;
    CVector3 walk;
    bool player = false;
    int steps = 0;
    std::vector<CVector3> forces;
    std::vector<CVector3> torques;
    // One sequence across forces, torques and angular velocities, which shows their relative
    // order; the values are in the fields above.
    std::vector<std::string> calls;
};

// Worlds are the plain CQelPHWorld, whose step only calls updateBeforeStep, so nothing moves a
// body by itself. Joints, convexes, meshes and heightmaps come back as null.
class HandEngine : public CQelPHPhysicEngine {
public:
    int32_t getEngineType() override { return 0; }
    CQelPHWorld* createWorld() override { return new CQelPHWorld(this); }
    CQelPHBody* createBody(CQelPHWorld* world) override { return new HandBody(world); }
    CQelPHJoint* createJoint(CQelPHWorld*) override { return nullptr; }
    CQelPHBody* createPlayerController(CQelPHWorld* world, const Array<float>&) override
    {
        // The float array is not used; the flag is what sets this body apart from one made by
        // createBody.
        auto* b = new HandBody(world);
        b->player = true;
        return b;
    }
    CQelPHShape* createShape(CQelPHWorld*) override { return new CQelPHShape; }
    CQelPHConvex* createConvex(const CVector3*, int) override { return nullptr; }
    CQelPHTriMesh* createTriMesh(CTriCallback*, float) override { return nullptr; }
    CQelPHTriMesh* createTriMeshFromArrays(const int*, int, const CVector3*, int, CQelPHMaterial* const*, float) override { return nullptr; }
    CQelPHHeightmap* createHeightmap(int, int) override { return nullptr; }
};

// Default stream formatting drops trailing zeros and keeps six significant digits: (1, 0.5, 0)
// gives "(1 0.5 0)".
inline std::string text(const CVector3& v)
{
    std::ostringstream s;
    s << "(" << v.x << " " << v.y << " " << v.z << ")";
    return s.str();
}

class TextCanvas : public IQelPHDebugCanvas {
public:
    void beginLines(const CVector3& c) override { add("begin " + text(c)); }
    void endLines() override { add("end"); }
    void newColour(const CVector3& c) override { add("colour " + text(c)); }
    void line(const CVector3& a, const CVector3& b) override { add("line " + text(a) + " " + text(b)); }
    // std::to_string writes six decimals, so size 2 reads "2.000000", while the radii and heights
    // below go through a stream and read "2".
    void point(const CVector3& p, float size) override { add("point " + text(p) + " " + std::to_string(size)); }
    void box(const CBox& b) override { add("box " + text(b.m_min) + " " + text(b.m_max)); }
    void sphere(const CVector3& c, float r) override
    {
        std::ostringstream s;
        s << "sphere " << text(c) << " " << r;
        add(s.str());
    }
    void cylinder(float r, float h) override
    {
        std::ostringstream s;
        s << "cylinder " << r << " " << h;
        add(s.str());
    }
    void capsule(float r, float h) override
    {
        std::ostringstream s;
        s << "capsule " << r << " " << h;
        add(s.str());
    }
    void pushMatrix() override { add("push"); }
    void popMatrix() override { add("pop"); }
    // Only the translation, column 3 of the first three rows, is written; matrices that differ in
    // rotation alone give the same line.
    void multMatrix(const CMatrix& m) override { add("mult " + text(CVector3(m.get(0, 3), m.get(1, 3), m.get(2, 3)))); }

    void add(const std::string& l) { lines.push_back(l); }
    std::vector<std::string> lines;
};

} // namespace phystest
