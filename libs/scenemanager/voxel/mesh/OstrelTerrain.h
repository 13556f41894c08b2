// The terrain renderer: the scene-graph object that stands for the voxel
// world (COstrelTerrain) and keeps the render side of every column. A
// column's COstrelSegmentInfo owns a COstrelLOD with the column's 16 render
// blocks (COstrelBlockData, one per height segment). A render block holds
// the block's solid and water painters (whose solid pools mesh-mode voxel
// rays test), the meshes they produced, the two level-of-detail meshes and
// their scene instances. The controller reaches the terrain through
// CTerrainCreatorListener, which the terrain installs and which makes the
// block mesh jobs (CQel3DMeshDataJob, MeshDataJob.h).
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "scenegraph/Persistent.h"
#include "text/QelString.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/world/SegmentListener.h"

class COstrelController;
class COstrelLOD;
class COstrelSegmentData128;
class COstrelSegmentInfo;
class COstrelTerrain;
class COzeRootNode;
class CStdOstrelPainter;

namespace scenemanager {
class LODMesh;
class SceneInstance;
class SceneManager;
class TriMesh;
} // namespace scenemanager

// The render block of one height segment.
class COstrelBlockData : public CVoxelRenderBlock {
public:
    using MeshList = std::vector<qel_refptr<scenemanager::TriMesh>>;
    static constexpr int kMeshListCount = 5;

    COstrelBlockData(COstrelSegmentInfo* segmentInfo, scenemanager::SceneManager* scene, const CIVector3& blockCoord);
    ~COstrelBlockData() override;
    CQelString getClassName() override { return CQelString(u"COstrelBlockData"); }

    const CIVector3& getBlockCoord() const { return m_blockCoord; }
    // Made on first use (unbound), with the scene, the controller and the
    // block coordinate.
    CStdOstrelPainter* getSolidPainter();
    CStdOstrelPainter* getWaterPainter();
    CStdOstrelPainter* findSolidPainter() const { return m_solidPainter.get(); }
    CStdOstrelPainter* findWaterPainter() const { return m_waterPainter.get(); }
    CStdOstrelPainter* meshPainter(bool water) const override
    {
        return water ? m_waterPainter.get() : m_solidPainter.get();
    }
    // The solid mesh always draws its first level (true) or by distance.
    // Nothing without a solid mesh.
    void setFullDetail(bool fullDetail);
    // The block's voxel box (empty without a storage).
    CIntBox getVoxelBox() const;
    // Adds the per-surface-type triangle counts of both painters' pools.
    void sumMaterialTypeCounts(int32_t out[QEL_MAT_COUNT]) const;
    // Removes both instances from the scene, drops the level-of-detail
    // meshes, empties every mesh list and drops both painters; meshed
    // becomes false.
    void clear();

    // Lists 0 (full detail), 1..3 (reduced levels), 4 (only emptied).
    MeshList& meshList(int i) { return m_meshLists[size_t(i)]; }
    MeshList& waterMeshes() { return m_waterMeshes; }
    scenemanager::LODMesh* getSolidMesh() const { return m_solidMesh.get(); }
    scenemanager::LODMesh* getWaterMesh() const { return m_waterMesh.get(); }
    void setSolidMesh(scenemanager::LODMesh* mesh);
    void setWaterMesh(scenemanager::LODMesh* mesh);
    // The two further mesh references (no operation sets them; they are
    // only released).
    void dropFurtherMeshes();
    scenemanager::SceneInstance* getSolidInstance() const { return m_solidInstance; }
    scenemanager::SceneInstance* getWaterInstance() const { return m_waterInstance; }
    void setSolidInstance(scenemanager::SceneInstance* instance) { m_solidInstance = instance; }
    void setWaterInstance(scenemanager::SceneInstance* instance) { m_waterInstance = instance; }
    // Removes the instance from the scene and forgets it.
    void removeSolidInstance();
    void removeWaterInstance();
    bool isMeshed() const { return m_meshed; }
    void setMeshed(bool meshed) { m_meshed = meshed; }
    scenemanager::SceneManager* getScene() const { return m_scene; }
    COstrelSegmentInfo* getSegmentInfo() const { return m_segmentInfo; }

private:
    CStdOstrelPainter* makePainter(qel_refptr<CStdOstrelPainter>& slot);
    void removeInstance(scenemanager::SceneInstance*& instance);

    CIVector3 m_blockCoord;
    MeshList m_meshLists[kMeshListCount];
    MeshList m_waterMeshes;
    qel_refptr<scenemanager::LODMesh> m_solidMesh;
    qel_refptr<scenemanager::LODMesh> m_waterMesh;
    qel_refptr<ReferenceQelOB> m_furtherMeshes[3];
    qel_refptr<CStdOstrelPainter> m_solidPainter;
    qel_refptr<CStdOstrelPainter> m_waterPainter;
    scenemanager::SceneInstance* m_solidInstance = nullptr;
    scenemanager::SceneInstance* m_waterInstance = nullptr;
    bool m_meshed = false;
    scenemanager::SceneManager* m_scene;
    COstrelSegmentInfo* m_segmentInfo;
};

// The 16 render blocks of a column.
class COstrelLOD : public ReferenceQelOB {
public:
    static constexpr int kBlockCount = 16;
    explicit COstrelLOD(COstrelSegmentInfo* segmentInfo);
    CQelString getClassName() override { return CQelString(u"COstrelLOD"); }
    // Block y (0..15), null outside.
    COstrelBlockData* getBlock(int y) const;
    COstrelSegmentInfo* getSegmentInfo() const { return m_segmentInfo; }

private:
    COstrelSegmentInfo* m_segmentInfo;
    qel_refptr<COstrelBlockData> m_blocks[kBlockCount];
};

// The terrain renderer's record of one column; the column record holds it.
class COstrelSegmentInfo : public ReferenceQelOB {
public:
    // Registers itself in the column record (releasing its previous one)
    // and creates its LOD with the column's 16 blocks.
    COstrelSegmentInfo(COstrelSegmentData128* column, scenemanager::SceneManager* scene, COstrelTerrain* terrain);
    ~COstrelSegmentInfo() override;
    CQelString getClassName() override { return CQelString(u"COstrelSegmentInfo"); }

    COstrelSegmentData128* getColumn() const { return m_column; }
    scenemanager::SceneManager* getScene() const { return m_scene; }
    COstrelLOD* getLOD() const { return m_lod.get(); }
    COstrelTerrain* getTerrain() const { return m_terrain; }
    void forgetTerrain() { m_terrain = nullptr; }

private:
    COstrelSegmentData128* m_column;
    scenemanager::SceneManager* m_scene;
    qel_refptr<COstrelLOD> m_lod;
    COstrelTerrain* m_terrain;
};

// What the controller tells the terrain renderer, forwarded to it.
class CTerrainCreatorListener : public CSegmentCreatorListener {
public:
    explicit CTerrainCreatorListener(COstrelTerrain* terrain) : m_terrain(terrain) {}
    CQelString getClassName() override { return CQelString(u"CTerrainCreatorListener"); }

    void columnCreated(int32_t columnX, int32_t columnZ) override;
    void columnRemoved(int32_t columnX, int32_t columnZ) override;
    void setBlockVisible(const CIVector3& block, bool visible) override;
    qel_refptr<CBaseOstrelJob> createBlockJob(COstrelController* controller, const CIVector3& block,
                                             int32_t workingSlot, int32_t buildLevels, bool synchronous,
                                             int32_t mesherOption, int32_t hashColumn) override;
    void blockDeactivated(const CIVector3& block) override;
    void setBlockFullDetail(const CIVector3& block, bool fullDetail) override;

    COstrelTerrain* getTerrain() const { return m_terrain; }
    // The terrain went: every notification does nothing from now on.
    void forgetTerrain() { m_terrain = nullptr; }

private:
    COstrelTerrain* m_terrain;
};

class CWorldVoxelDebug;

class COstrelTerrain : public C3DPersistent, public CVoxelRenderBlocks {
public:
    // Registers itself as the world's voxel terrain (world may be null) and
    // as the controller's terrain, installs its listener as the controller's
    // (releasing any previous one) and its debug view as the world's voxel
    // controller.
    COstrelTerrain(CGroup* group, CWorld* world, CVertices* vertices, COstrelController* controller);
    // Removes its listener and releases the segment infos of the loaded
    // columns it made them for.
    ~COstrelTerrain() override;
    CQelString getClassName() override { return CQelString(u"COstrelTerrain"); }

    // The ray through the voxel octree (voxel mode): the nearest flagged
    // voxel nearer than the record's best distance becomes its hit, with
    // this terrain as the object.
    void intersectRay(SRayRecord* ray, CGroup* parent) override;

    // The column's segment info, created when the column record has none;
    // null when the column is not loaded.
    COstrelSegmentInfo* getSegmentInfo(int32_t x, int32_t z);
    virtual void ensureSegmentInfo(int32_t x, int32_t z);
    virtual void releaseSegmentInfo(int32_t x, int32_t z);
    // The render block (column x, height segment y, column z); null for a
    // column that is not loaded or y outside 0..15.
    COstrelBlockData* getBlockData(const CIVector3& block) override;
    // The same without making a segment info: null when the column has none.
    COstrelBlockData* findBlockData(const CIVector3& block) const;
    void setBlockFullDetail(const CIVector3& block, bool fullDetail);
    void clearBlock(const CIVector3& block);
    // Makes the block's painters when missing and a new mesh job for it
    // (null for a block that has no render block).
    qel_refptr<CBaseOstrelJob> createBlockJob(COstrelController* controller, const CIVector3& block,
                                             int32_t workingSlot, int32_t buildLevels, bool synchronous,
                                             int32_t mesherOption, int32_t hashColumn);

    COstrelController* getController() const { return m_controller.get(); }
    COzeRootNode* getVoxelRoot() const { return m_voxelRoot; }
    CTerrainCreatorListener* getListener() const { return m_listener.get(); }
    // The world's debug view of the voxels: collecting draws, through the
    // storage's debug paint on the canvas, the flagged voxels and flowing
    // water of the box (the water layer is the body drawn, -1 all) and the
    // locked boxes; the cache is the voxel array it fills. Null without a
    // controller.
    CWorldVoxelDebug* getVoxelDebug() const { return m_debug.get(); }

private:
    qel_refptr<COstrelController> m_controller;
    COzeRootNode* m_voxelRoot = nullptr;
    qel_refptr<CTerrainCreatorListener> m_listener;
    std::unique_ptr<CWorldVoxelDebug> m_debug;
    // The columns whose segment info this terrain made.
    std::set<std::pair<int32_t, int32_t>> m_columns;
};
