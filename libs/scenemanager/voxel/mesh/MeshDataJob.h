// The mesh job of one render block: it hands the block's painters (and,
// with buildLevels, three reduced-detail painters of its own) to the
// storage's block mesher and, in finishMesh, replaces the block's meshes in
// the scene: a solid level-of-detail mesh "ostrelblock(x, y, z)" of up to
// four levels and a water mesh "ostrelwater(x, y, z)".
//
// The queue's worker only runs executeJob, which marks the job finished;
// startMesh, isMeshDone and finishMesh run on the main thread. From
// construction to finishMesh (or the job's end, when it never finishes) the
// job holds its hash column's painter tables.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "text/QelString.h"
#include "voxel/world/SegmentListener.h"

class COstrelBlockData;
class COstrelSegmentInfo;
class COstrelTerrain;
class COzeOctreeTraverse;
class CStdOstrelPainter;

class CQel3DMeshDataJob : public CMeshDataJob {
public:
    static constexpr int kReducedLevels = 3;
    // The switch distances of the solid levels at scale 1, and the water's.
    static constexpr float kLevelDistances[4] = {16.0f, 50.0f, 89.0f, 125.0f};
    static constexpr float kWaterDistance = 125.0f;
    // What the scene manager notes on the block meshes.
    static constexpr float kShrinkMargin = 0.025f;

    CQel3DMeshDataJob(COstrelTerrain* terrain, COstrelBlockData* block, COstrelSegmentInfo* segmentInfo,
                      COstrelController* controller, const CIVector3& blockCoord, int32_t workingSlot,
                      CStdOstrelPainter* solidPainter, CStdOstrelPainter* waterPainter, bool buildLevels,
                      bool synchronous, int32_t mesherOption, int32_t hashColumn);
    ~CQel3DMeshDataJob() override;
    CQelString getClassName() override { return CQelString(u"CQel3DMeshDataJob"); }

    void executeJob(int, int) override { setFinished(); }
    void startMesh() override;
    bool isMeshDone() override;
    void finishMesh() override;
    // The block loses its solid instance handle, its solid mesh and further
    // mesh references, and the contents of lists 1..4.
    void clearSolidMeshes();

    // Level 0..3's switch distance for the controller's scale (clamped to
    // 0.1 .. 10).
    static float switchDistance(int level, float lodDistanceScale);
    // "(x, y, z)".
    static CQelString blockSuffix(const CIVector3& block);

    CStdOstrelPainter* getLevelPainter(int i) const { return m_levels[i].get(); }
    bool getBuildLevels() const { return m_buildLevels; }
    COzeOctreeTraverse* getResult() const { return m_result.get(); }

private:
    void releaseBlockTables();
    void releaseLevelTables();

    COstrelTerrain* m_terrain;
    qel_refptr<COstrelBlockData> m_blockData;
    COstrelSegmentInfo* m_segmentInfo;
    qel_refptr<CStdOstrelPainter> m_solidPainter;
    qel_refptr<CStdOstrelPainter> m_levels[kReducedLevels];
    qel_refptr<CStdOstrelPainter> m_waterPainter;
    qel_refptr<COzeOctreeTraverse> m_result;
    bool m_buildLevels;
    bool m_synchronous;
    int32_t m_mesherOption;
    bool m_holdsBlockTables = false;
};
