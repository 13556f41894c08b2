// CTriModel: stored geometry whose corners are grouped into triangles, with
// one face plane per triangle and smoothed per-corner normals; painted and
// picked triangle by triangle and handed to the physics layer as a triangle
// mesh. Also the triangle adjacency helpers that triangle strips are built
// with, and cornerTriangleNormal.
#pragma once

#include <cstdint>
#include <vector>

#include "collision/GroupTriangles.h"
#include "math/Plane.h"
#include "scenegraph/Persistent.h"

namespace scenemanager {
class SystemPort;
}

class CTriModel : public C3DPersistent, public ICollisionGeometry {
public:
    // Object type code in the group's object factory.
    static constexpr int32_t kObjectType = 0x40000;
    // Object flags: smoothing data follows the edges; pick key and selector
    // follow at the end.
    static constexpr uint32_t kFlagSmoothing = 0x1;
    static constexpr uint32_t kFlagPick = 0x2;
    // The most triangles or edges a stream may announce.
    static constexpr int64_t kMaxTriangles = int64_t(1) << 24;

    struct STriangle {
        uint32_t corners[3] = {0, 0, 0};
    };

    CTriModel(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CTriModel() override;

    // The persistent form, then triangles (compact corner numbers and a face
    // plane each), edges (read, checked and dropped), the smoothing data
    // under flag 1 and the pick values under flag 2. Every corner number must
    // lie below the corner count and every edge triangle number below the
    // triangle count, else kSceneReadBadValue (logged); counts must fit the
    // bytes left. The per-corner records are built whatever the flags.
    int read(CStream* stream, int flags, int version) override;
    // Triangle models are never written back: nothing, 0.
    int write(CStream* stream, int flags, int version) override;
    // Skipped when the pick selector is non-zero and differs from the key;
    // otherwise every triangle against its own plane (0 < t < best). A hit
    // stores the triangle number as the ray's sub-element.
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    // Through the world's scene manager (a system port).
    void paint() override;
    // Per triangle: the material bound as a lit model with the vertex list's
    // influences, one polygon primitive of three corners with the smoothed
    // normal, the tangent and the first bone index. Nothing without a
    // material.
    void paintWith(scenemanager::SystemPort& port);
    void attachToWorld() override {}
    // The corner positions, the triangles' corner numbers and face normals.
    void getCollisionGeometry(SCollisionGeometry& out) override;

    int getTriangleCount() const { return static_cast<int>(m_triangles.size()); }
    const STriangle& getTriangle(int i) const { return m_triangles[static_cast<size_t>(i)]; }
    const CVector4& getFacePlane(int i) const { return m_facePlanes[static_cast<size_t>(i)]; }
    // The normal of face plane i.
    CVector3 getFaceNormal(int i) const;
    using C3DPersistent::getFaceNormal;
    // The first triangle other than skip with a directed edge from P to Q
    // (corner positions within 0.1), or -1.
    int findTriangleByEdge(const CVector3& p, const CVector3& q, int skip) const;

    // Position, smoothed normal and texture coordinate of every corner (the
    // normal is the normalised sum of the face normals of the triangles that
    // use the corner; zero for a corner no triangle uses).
    const std::vector<S3DPoint>& cornerRecords() const { return m_cornerRecords; }
    const std::vector<int32_t>& firstSmoothing() const { return m_smoothingA; }
    const std::vector<uint32_t>& secondSmoothing() const { return m_smoothingB; }
    int32_t getPickKey() const { return m_pickKey; }
    int32_t getPickSelector() const { return m_pickSelector; }
    void setPick(int32_t key, int32_t selector)
    {
        m_pickKey = key;
        m_pickSelector = selector;
    }
    bool isPickable() const { return m_pickSelector == 0 || m_pickSelector == m_pickKey; }

    // Replaces the triangles and their planes (tools and tests) and rebuilds
    // the corner records; false (nothing changed) when a corner number is
    // not below the corner count or the counts differ.
    bool setTriangles(const std::vector<STriangle>& triangles, const std::vector<CVector4>& planes);

private:
    void buildCornerRecords();
    bool hasAllCornerVertices() const;

    std::vector<STriangle> m_triangles;
    std::vector<CVector4> m_facePlanes;
    std::vector<int32_t> m_smoothingA;
    std::vector<uint32_t> m_smoothingB;
    std::vector<S3DPoint> m_cornerRecords;
    int32_t m_pickKey = 0;
    int32_t m_pickSelector = 0;
};

// n = (P(b) - P(a)) x (P(c) - P(a)) of the object's corner positions,
// normalised unless shorter than 0.00001. Zero when a corner has no vertex.
CVector3 cornerTriangleNormal(const C3DPersistent& object, int a, int b, int c);

// --- triangle adjacency for strips
struct STriAdjacency {
    int32_t corners[3] = {0, 0, 0};
    bool live = true;
    // Neighbour triangle numbers, -1 for none.
    int32_t neighbours[3] = {-1, -1, -1};
};

// 0 when t is not live, else its neighbour slots that are not -1.
int countTriangleNeighbours(const STriAdjacency* records, int count, int t);
// The neighbour counts of the live neighbours of t.
int sumNeighbourCounts(const STriAdjacency* records, int count, int t);
// The first live triangle with the smallest non-zero neighbour-count sum
// (a later one wins only with a strictly smaller sum); -1 when none.
int findStripStart(const STriAdjacency* records, int count);
// The slot (0..2) of t's live neighbour with the fewest neighbours; slot 0
// first, a later slot wins only when strictly smaller; -1 when none.
int pickStripNeighbour(const STriAdjacency* records, int count, int t);
