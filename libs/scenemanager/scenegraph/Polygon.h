// CPolygon: a flat (or nearly flat) face of stored geometry with any number
// of corners: reading (also the old layout of the first file versions),
// planarity, ray picking and painting through the scene manager's immediate
// builder. CLine: a coloured line between two endpoint records.
#pragma once

#include <cstdint>
#include <vector>

#include "math/Plane.h"
#include "scenegraph/Persistent.h"

namespace scenemanager {
class SystemPort;
}

class CPolygon : public C3DPersistent {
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
