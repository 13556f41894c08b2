#include "bullet/BulletEngine.h"

#include "bullet/BulletAdapter.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "core/Log.h"

CQelPHBulletEngine::CQelPHBulletEngine() { QelBullet::installContactHooks(); }

CQelPHBulletEngine::~CQelPHBulletEngine() { shutdown(); }

CQelPHWorld* CQelPHBulletEngine::createWorld() { return new CQelBulletWorld(this); }

CQelPHBody* CQelPHBulletEngine::createBody(CQelPHWorld* world) { return new CQelBulletBody(world); }

CQelPHJoint* CQelPHBulletEngine::createJoint(CQelPHWorld*)
{
    qelLogLine("CQelPHBulletEngine::createJoint: joints are not available");
    return nullptr;
}

CQelPHShape* CQelPHBulletEngine::createShape(CQelPHWorld*) { return new CQelBulletShape(); }

CQelPHTriMesh* CQelPHBulletEngine::createTriMesh(CTriCallback*, float)
{
    qelLogLine("CQelPHBulletEngine::createTriMesh: triangle meshes are not available");
    return nullptr;
}

CQelPHTriMesh* CQelPHBulletEngine::createTriMeshFromArrays(const int*, int, const CVector3*, int, float)
{
    qelLogLine("CQelPHBulletEngine::createTriMeshFromArrays: triangle meshes are not available");
    return nullptr;
}

CQelPHHeightmap* CQelPHBulletEngine::createHeightmap(int, int)
{
    qelLogLine("CQelPHBulletEngine::createHeightmap: height fields are not available");
    return nullptr;
}
