// A scene group as a source of collision triangles for the physics engine's
// fixed triangle meshes (CQelPHPhysicEngine::createTriMesh(source, 1.0)).
//
// The walk visits the group's children in order. A child that implements
// ICollisionGeometry gives either a polygon (its corners: a fan from corner
// 0) or a triangle model (its vertices and triangles with stored face
// normals); other children give nothing. A fan triangle counts when the
// cross product of its two edges from corner 0 is at least 0.00001 long, a
// model triangle when its stored normal is at least 0.001 long. Corners and
// vertices are copied in child order after one another (w = the number of
// those of the earlier children), and every counted triangle is stored in
// reverse corner order: fan (0, j-1, j) as (w+j, w+j-1, w), model (a, b, c)
// as (w+c, w+b, w+a), with the child's physics material.
#pragma once

#include <vector>

#include "math/Vector.h"
#include "shape/TriangleSource.h"

class CGroup;
class CQelPHMaterial;

// A child's stored geometry as the collision walk sees it.
struct SCollisionGeometry {
    enum Kind { None, Polygon, TriangleModel };
    Kind kind = None;
    // Polygon corners, or the model's vertices, as stored.
    std::vector<CVector3> positions;
    // Model only: three vertex indices and one stored face normal per
    // triangle.
    std::vector<int> triangles;
    std::vector<CVector3> normals;
    // The physics material of the child's render material (may be null).
    CQelPHMaterial* material = nullptr;
};

// Implemented by the stored geometry kinds that take part in collision
// meshes (polygons, triangle models).
class ICollisionGeometry {
public:
    virtual ~ICollisionGeometry() = default;
    virtual void getCollisionGeometry(SCollisionGeometry& out) = 0;
};

// The triangles of a group: positions, three indices per triangle and one
// material per triangle.
struct SGroupTriangles {
    std::vector<CVector3> vertices;
    std::vector<int> indices;
    std::vector<CQelPHMaterial*> materials;
};

// The walk over pieces, and over a group's children.
void collectCollisionTriangles(const std::vector<SCollisionGeometry>& pieces, SGroupTriangles& out);
void collectGroupTriangles(CGroup* group, SGroupTriangles& out);

class CGroupTriangleSource : public CTriCallback {
public:
    explicit CGroupTriangleSource(CGroup* group) : m_group(group) {}
    // Sends every triangle of the group's walk (the box is not used: the
    // fixed mesh asks once for all), part 0, numbered in walk order.
    void collectTriangles(const CBox& box, CTriSender* sender) override;
    CGroup* getGroup() const { return m_group; }

private:
    CGroup* m_group;
};
