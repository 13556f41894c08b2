// CQelPHBulletEngine: the physics engine of the system, the factory of every
// Bullet-backed physics object. This header is free of Bullet, so the
// application can create the engine; the objects it makes are handed out as
// the engine-neutral classes.
//
// Constructing the engine makes it the current engine and installs Bullet's
// two process-wide contact hooks (once per process; they stay installed).
#pragma once

#include "objects/PhysicEngine.h"

class CQelPHBulletEngine : public CQelPHPhysicEngine {
public:
    CQelPHBulletEngine();
    ~CQelPHBulletEngine() override;

    int32_t getEngineType() override { return 0; }
    // A CQelBulletWorld, not built.
    CQelPHWorld* createWorld() override;
    // A CQelBulletBody of the world.
    CQelPHBody* createBody(CQelPHWorld* world) override;
    // A CQelBulletJoint of the world, without constraint (BulletJoint.cpp).
    CQelPHJoint* createJoint(CQelPHWorld* world) override;
    // A CQelBulletPlayerController with a copy of the stance heights, not
    // built (BulletPlayer.cpp).
    CQelPHBody* createPlayerController(CQelPHWorld* world, const Array<float>& stanceHeights) override;
    // A new, empty CQelBulletShape; the world is not used.
    CQelPHShape* createShape(CQelPHWorld* world) override;
    // The engine makes no convex data objects itself: null.
    CQelPHConvex* createConvex(const CVector3* points, int count) override { return nullptr; }
    // Triangle meshes and height fields (BulletTriMesh.cpp). Arrays with an
    // index outside the vertices, or not three per triangle, are refused
    // (null, with a log line).
    CQelPHTriMesh* createTriMesh(CTriCallback* source, float value) override;
    CQelPHTriMesh* createTriMeshFromArrays(const int* indices, int indexCount, const CVector3* vertices,
                                           int vertexCount, CQelPHMaterial* const* materials, float value) override;
    CQelPHTriMesh* copyTriMesh(const CBox& box, CTriCallback* source) override;
    CQelPHHeightmap* createHeightmap(int width, int length) override;
};
