// The physics engine: the one factory of every physics object. Constructing
// an engine makes it the process-wide current engine, through which geometry
// constructors and the game reach it. Objects a factory returns carry no
// reference yet; the caller takes the first one with a qel_refptr.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "objects/PhysicObject.h"

template <class T>
class Array;
class CQelPHWorld;
class CQelPHBody;
class CQelPHJoint;
class CQelPHWater;
class CQelPHForceField;
class CQelPHShape;
class CQelPHConvex;
class CQelPHTriMesh;
class CQelPHHeightmap;
class CTriCallback;

class CQelPHPhysicEngine : public CQelPHPhysicDynamic {
public:
    // Becomes the current engine.
    CQelPHPhysicEngine();
    // Stops being the current engine (when it is).
    ~CQelPHPhysicEngine() override;

    virtual void shutdown() {}
    virtual int32_t getEngineType() = 0;
    virtual CQelPHWorld* createWorld() = 0;
    // Made on the first call and kept; not an added reference.
    virtual CQelPHMaterial* getDefaultMaterial();
    virtual CQelPHBody* createBody(CQelPHWorld* world) = 0;
    virtual CQelPHJoint* createJoint(CQelPHWorld* world) = 0;
    virtual CQelPHBody* createPlayerController(CQelPHWorld* world, const Array<float>& stanceHeights) = 0;
    // A water or force field on a sensor body (flag 0x80).
    virtual CQelPHWater* createWater(CQelPHWorld* world, CQelPHBody* sensor);
    virtual CQelPHForceField* createForceField(CQelPHWorld* world, CQelPHBody* sensor);
    virtual CQelPHShape* createShape(CQelPHWorld* world) = 0;
    virtual CQelPHConvex* createConvex(const CVector3* points, int count) = 0;
    // A fixed mesh of every triangle the source sends (for a scene group:
    // the adapter of libs/scenemanager); the value is kept with the mesh.
    virtual CQelPHTriMesh* createTriMesh(CTriCallback* source, float value) = 0;
    // materials: one per triangle (indexCount / 3 of them), or null.
    virtual CQelPHTriMesh* createTriMeshFromArrays(const int* indices, int indexCount, const CVector3* vertices,
                                                   int vertexCount, CQelPHMaterial* const* materials,
                                                   float value) = 0;
    // A window onto the triangles the source sends inside the box; none here.
    virtual CQelPHTriMesh* copyTriMesh(const CBox& box, CTriCallback* source) { return nullptr; }
    virtual CQelPHHeightmap* createHeightmap(int width, int length) = 0;

    // Whether a scene group whose collision asks for objects-or-mesh and has
    // no collision objects builds its triangle mesh (else a box).
    virtual bool getMeshCollisionFlag() { return false; }

    static CQelPHPhysicEngine* getCurrentEngine();

private:
    qel_refptr<CQelPHMaterial> m_defaultMaterial;
};

// The current engine (null when none), and a way to replace it: the caller
// keeps its own reference on what it installs.
CQelPHPhysicEngine* getPhysicEngine();
void setPhysicEngine(CQelPHPhysicEngine* engine);
