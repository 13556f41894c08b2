// The far-data grid as area resources for a C2DResourceController. One
// interface per kind: 0 the map image, 1 the mesh texture, 2 the far mesh,
// 3 the far-data information. Keys are the grid's far data (keyAt answers
// null outside the grid). Everything runs on the main thread; the jobs it
// hands out copy what they read (FarImageJobs.h, FarMeshJob.h).
#pragma once

#include "resource/ResourceManager.h"
#include "voxel/far/FarData.h"

class COzeRootNode;

namespace scenemanager {
class SystemPort;
} // namespace scenemanager

class COzeRoot2DInterface : public C2DResourceInterface {
public:
    enum Kind : int { KindMap = 0, KindMeshTexture = 1, KindFarMesh = 2, KindInfo = 3 };

    COzeRoot2DInterface(int kind, COzeRootNode* root, scenemanager::SystemPort* port = nullptr);

    // Ready to be built: map and mesh texture need a loaded big segment and
    // loaded information (the map also every column generated); the far
    // mesh needs the full-size heights and a mesh texture; kind 3 only an
    // idle far data.
    bool canLoad(TResourceKey key) override;
    bool canFree(TResourceKey key) override;
    // The kind's job, or null when its product exists and is current. Kind 3
    // loads the information at once and answers null.
    CBaseJob* createLoadJob(TResourceKey key) override;
    CQelOB* getResource(TResourceKey key) override;
    // Releases at once (see setFreeOnRelease) and answers null.
    CBaseJob* createFreeJob(TResourceKey key) override;
    void markUpToDate(TResourceKey key) override;
    bool isUpToDate(TResourceKey key) override;
    // The grid; for the map only the big segments the world's columns
    // reach (the grid may hold one more past the world's end).
    CIntRect getArea() override;
    TResourceKey keyAt(const CIVector2& position) override;

    // Whether a neighbour may lend its samples to a far mesh.
    bool acceptsNeighbour(COzeFarData* far) const;
    scenemanager::SystemPort* getPort() const { return m_port; }
    int getKind() const { return m_kind; }

    // With true, a far data this interface releases also drops its cached
    // image (the map or the mesh texture) and its far mesh, not only the
    // mesh's place in the scene; they are built again when it comes back.
    void setFreeOnRelease(bool free) { m_releaseData = free; }
    bool getFreeOnRelease() const { return m_releaseData; }

private:
    COzeFarData* entry(TResourceKey key) const;
    bool bigSegmentLoaded(COzeFarData* far) const;
    // A texture that left busy columns out waits until they are free.
    bool waitsForBusyColumns(COzeFarData* far) const;

    int m_kind;
    COzeRootNode* m_root;
    scenemanager::SystemPort* m_port;
    bool m_releaseData = false;
};
