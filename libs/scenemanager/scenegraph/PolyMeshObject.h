// C3DPolyMesh: a world object that owns one polygon mesh (the half-edge
// CPolyMesh) into which the vertex lists, polygons and triangle models of a
// world file are read face by face. Each face registers its material code
// with the world's face-material list, which sets the face's "Material"
// when the world resolves its materials. Painted through
// paintPolyMeshFaces.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/PolygonMesh.h"
#include "scenegraph/Object3D.h"

class C3DPolyMesh : public C3DObject {
public:
    // Influences kept per vertex; further ones are read and dropped.
    static constexpr int kMaxInfluences = 4;
    // Reader flag of the quantised vertex form.
    static constexpr int kReadQuantised = 0x200;
    // Object flags of the polygon and triangle-model records.
    static constexpr uint32_t kFlagMaterialList = 0x1;
    static constexpr uint32_t kFlagSmoothing = 0x1;
    static constexpr uint32_t kFlagPick = 0x2;
    static constexpr uint32_t kFlagLightmap = 0x100;

    // Starts with an empty mesh of the basic description (vertex Position,
    // Normal, Flags; face-corner UV; face Material).
    C3DPolyMesh(CGroup* parent, CWorld* world);
    ~C3DPolyMesh() override;

    // Each read answers kSceneReadOk, kSceneReadShort or kSceneReadBadValue
    // (logged). A read that fails leaves the mesh and the accessors as they
    // were: records are parsed whole before anything is added.
    //
    // A vertex-list block (the plain form, or the quantised one under reader
    // flag 0x200): a new mesh replaces the old one, with the skinned
    // description when influences were read; "BoneIndex" and "BoneWeight"
    // take the first four influences of each vertex (0 beyond them).
    int readVertices(CStream* stream, int flags, int version);
    // One polygon record added as one face. Corner numbers must lie below
    // the accessor count. Up to version 6 the corners are 44-byte records
    // that make new vertices.
    int readPolygon(CStream* stream, int flags, int version);
    // One triangle-model record added as one face per triangle. Corner
    // numbers must lie below the accessor count, triangle corners below the
    // corner count, edge triangle numbers below the triangle count. Up to
    // version 6 the corners are 44-byte records that make new vertices.
    int readTriModel(CStream* stream, int flags, int version);

    // Walks the faces and reports no hit.
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    void handleAnimationMessage(SAnimationMessage&) override {}
    // paintPolyMeshFaces through the world's scene manager (a system port).
    void paint() override;

    CPolyMesh* getMesh() const { return m_mesh.get(); }
    int getAccessorCount() const { return static_cast<int>(m_accessors.size()); }
    const CPolyVertex& getAccessor(int i) const { return m_accessors[static_cast<size_t>(i)]; }

private:
    struct SFaceRecord;
    int readCorners(CStream* stream, int version, SFaceRecord& record);
    int readMaterialBlocks(CStream* stream, int version, uint32_t objectFlags, SFaceRecord& record);
    // Adds a face over the record's corners (indices into it); answers it.
    CPolyFace addFace(const SFaceRecord& record, const uint32_t* corners, int count);

    qel_refptr<CPolyMesh> m_mesh;
    std::vector<CPolyVertex> m_accessors;
};
