// CPolygon: a flat (or nearly flat) face of stored geometry with any number
// of corners: reading (also the old layout of the first file versions),
// planarity, ray picking and painting through the scene manager's immediate
// builder. CLine: a coloured line between two endpoint records.
#pragma once

#include <cstdint>
#include <vector>

#include "collision/GroupTriangles.h"
#include "math/Plane.h"
#include "scenegraph/Persistent.h"

class CPolyFace;
class CPolyMesh;

namespace scenemanager {
class SystemPort;
class TriMesh;
}

class CPolygon : public C3DPersistent, public ICollisionGeometry {
public:
    // Object flag: the corners lie in one plane (within 0.01 of the normals).
    static constexpr uint32_t kFlagPlanar = 0x80;
    // Above this many corners a ray is tested triangle by triangle.
    static constexpr int kMaxDirectRayCorners = 20;

    CPolygon(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CPolygon() override;

    // Version 4 on: the persistent form; up to version 3 the old layout of
    // four corner records (a stored corner count above four keeps four).
    int read(CStream* stream, int flags, int version) override;
    // Clears the planar flag, then writes the persistent form.
    int write(CStream* stream, int flags, int version) override;
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    // Paints through the world's scene manager (a system port).
    void paint() override;
    void recomputeNormals() override;
    // Its corner positions as a polygon piece of the group's collision
    // mesh; nothing when a corner lies outside the vertex list. Engine
    // materials carry no physics material yet, so the piece has none.
    void getCollisionGeometry(SCollisionGeometry& out) override;

        // With a lightmap the material and the lightmap material are bound as a
    // pair; otherwise the material alone, as a lit model with the vertex
    // list's influences per vertex. Then one polygon primitive, fanned by
    // the builder.
    void paintWith(scenemanager::SystemPort& port);
    bool isSmooth() const { return m_smooth; }
    const std::vector<int32_t>& cornerData() const { return m_cornerData; }

private:
    int readOldLayout(CStream* stream, int flags, int version);
    // Even-odd inside test of a point on the plane.
    bool containsPoint(const CVector3& p) const;

    bool m_smooth = false;
    std::vector<int32_t> m_cornerData;
};

class CLine : public C3DObject {
public:
    CLine(CGroup* parent, CWorld* world);
    ~CLine() override;

    S3DPoint ends[2];
    uint32_t colour = 0xFFFFFF;
};

// True unless the material is null or its name begins with '&'.
bool isMaterialVisible(CMaterial* material);

// Painting of polygon meshes (CPolyMesh) through the system port's builder.
// Every face in index order becomes one polygon primitive: a face is skipped
// when its "Material" is invisible, missing, or lacks material flag 0x4; a
// face with a "Lightmap" material binds the pair, others the material alone
// (as a lit model with one influence when the mesh's vertices carry bone
// attributes). Per corner: the vertex's "Normal" and "Position", the
// tangent from the texture coordinates (the vertex "UV" when the vertex has
// one, else the face-corner "UV"), the first "BoneIndex" as the third
// texture component and the face's lightmap coordinates on the second unit.
void paintPolyMeshFaces(CPolyMesh* mesh, scenemanager::SystemPort& port);
// The faces painted into a new builder mesh named "mesh"; answers it. None
// (and nothing painted, the open mesh left alone) while the port already
// builds a mesh.
scenemanager::TriMesh* buildPolyMeshTriMesh(CPolyMesh* mesh, scenemanager::SystemPort& port);
// Lightmap coordinates of face corners 0..3 in an atlas of 32 x 32 tiles of
// 32 texels (tile = the face's "LightmapIndex", half a texel inside the
// tile, v not flipped); 0 for other corners or a face without a "Lightmap".
float getFaceLightmapU(const CPolyFace& face, int corner);
float getFaceLightmapV(const CPolyFace& face, int corner);
