// Static scenery for Bullet: triangle meshes and height fields, the shared
// data objects that triangle-mesh and height-field geometries lend their
// Bullet shapes from (BulletShape.h).
//
// A CQelBulletTriMesh is one of three:
// - made from arrays: positions, three indices per triangle and a material
//   per triangle, built as a btBvhTriangleMeshShape (quantised bounds);
// - fixed over a triangle source (a scene group's triangles): the first build
//   collects every triangle the source sends once and builds it the same way;
// - a window onto a triangle source (the voxel terrain): a btMyTriMesh whose
//   every triangle query asks the source for the triangles inside the query
//   box, so no triangle is stored here.
//
// btMyTriMesh takes Bullet's FAST_CONCAVE_MESH_PROXYTYPE, a concave type that
// nothing in Bullet 3.x handles specially: every collision algorithm and ray
// test reaches its triangles through processAllTriangles. (The custom concave
// type 29 is the signed-distance type in Bullet 3.x, which the convex-concave
// algorithm casts to btSdfCollisionShape.)
//
// A CQelBulletHeightmap owns its samples and the btHeightfieldTerrainShape
// that reads them. A sample s stands s × height scale above the body's
// origin: the shape gets a height range symmetric about 0, so Bullet's
// centring of the range moves nothing.
//
// Ownership: each data object owns its Bullet shape (and the mesh interface)
// and lends it; releaseBulletShape frees them, so it must only run while no
// rigid body uses them. A data object is built once; after a release it can
// be built again (the counts of a mesh are kept).
#pragma once

#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "bullet/BulletAdapter.h"
#include "bullet/BulletContact.h"
#include "math/Box.h"
#include "shape/Shape.h"
#include "shape/TriangleSource.h"

class btMyTriMesh;

// Feeds the triangles a source sends for one query into Bullet's callback,
// dropping those whose extent misses the query box.
class CBulletTriSender : public CTriSender {
public:
    explicit CBulletTriSender(btMyTriMesh* owner) : m_owner(owner) {}
    void sendTriangle(const CVector3& a, const CVector3& b, const CVector3& c, CQelPHMaterial* material, int partId,
                      int triangleIndex) override;

private:
    friend class btMyTriMesh;
    btTriangleCallback* m_callback = nullptr;
    btVector3 m_min;
    btVector3 m_max;
    btMyTriMesh* m_owner;
};

class btMyTriMesh : public btConcaveShape, public IQelBulletTriangleMaterial {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    // The region the source covers and the source (not referenced: the
    // owning mesh holds it).
    btMyTriMesh(const CBox& box, CTriCallback* source);

    // The box carried by the transform, grown by the margin.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void setLocalScaling(const btVector3&) override {}
    const btVector3& getLocalScaling() const override;
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "HEIGHTFIELD"; }
    // One query: asks the source for the triangles in the box (the shape's
    // space) and hands those that reach the box to the callback, each with
    // its material as the current material. One query at a time (asserted).
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;

    // The material of the triangle Bullet is processing; null outside a
    // query.
    CQelPHMaterial* getCurrentMaterial() const override { return m_currentMaterial; }
    bool isInQuery() const { return m_inQuery; }
    CTriCallback* getSource() const { return m_source; }

private:
    friend class CBulletTriSender;
    btVector3 m_boxMin;
    btVector3 m_boxMax;
    mutable CBulletTriSender m_sender;
    CTriCallback* m_source;
    mutable CQelPHMaterial* m_currentMaterial = nullptr;
    mutable bool m_inQuery = false;
};

class CQelBulletTriMesh : public CQelPHTriMesh {
public:
    // A fixed mesh of every triangle the source sends (made at the build).
    CQelBulletTriMesh(CTriCallback* source, float value);
    // A mesh of the arrays (copied). materials may be null (no material for
    // any triangle).
    CQelBulletTriMesh(const int* indices, int indexCount, const CVector3* vertices, int vertexCount,
                      CQelPHMaterial* const* materials, float value);
    // A window onto the source's triangles inside the box.
    CQelBulletTriMesh(const CBox& box, CTriCallback* source);
    ~CQelBulletTriMesh() override;

    void rebuild() override;
    // The material of the triangle (the part is not used); null for an index
    // outside the triangles. A window answers the material of the triangle
    // being processed.
    CQelPHMaterial* getTriangleMaterial(int part, int index) override;
    void releaseBulletShape();

    btCollisionShape* getBulletShape() const { return m_shape.get(); }
    bool isWindow() const { return m_window; }
    int getVertexCount() const { return m_vertexCount; }
    int getIndexCount() const { return m_indexCount; }
    const std::vector<int>& getIndices() const { return m_indices; }
    const std::vector<CVector3>& getVertices() const { return m_vertices; }

private:
    void collectFromSource();

    std::vector<int> m_indices;
    std::vector<CVector3> m_vertices;
    std::vector<CQelPHMaterial*> m_materials;  // not references
    int m_vertexCount = 0;
    int m_indexCount = 0;
    std::unique_ptr<btTriangleIndexVertexArray> m_meshInterface;
    std::unique_ptr<btCollisionShape> m_shape;
    bool m_window = false;
    bool m_collected = false;
    CBox m_box;
};

class CQelBulletHeightmap : public CQelPHHeightmap {
public:
    // width × length samples, all 0.
    CQelBulletHeightmap(int width, int length);
    ~CQelBulletHeightmap() override;

    void rebuild() override;
    bool setHeightsFromWords(const uint16_t* samples, int count) override;
    bool setHeightsFromFloats(const float* samples, int count) override;
    void releaseBulletShape();

    btHeightfieldTerrainShape* getBulletShape() const { return m_shape.get(); }
    // The largest sample of the last build, never below 0.
    float getMaxHeight() const { return m_maxHeight; }
    const std::vector<float>& getHeights() const { return m_heights; }

private:
    bool acceptsCount(int count, const char* operation) const;

    std::vector<float> m_heights;
    std::unique_ptr<btHeightfieldTerrainShape> m_shape;
    float m_maxHeight = 0.0f;
};
