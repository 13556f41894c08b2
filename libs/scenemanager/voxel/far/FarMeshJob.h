// The far terrain mesh of one big segment: a LOD mesh "farmesh(x, z)" with
// up to four levels of 256, 128, 64 and 32 cells per side (switched at 64,
// 128, 256 and 512), each a terrain part with skirts 4 units deep against
// cracks and an optional flat water part.
//
// The job copies everything executeJob reads when it is made, on the main
// thread: the heights and normals of its far data and of the three
// neighbours it was given, and the block occupancy of the big segment's
// column records. executeJob builds plain vertex and index lists (no counted
// objects, nothing shared), so it may run on a worker while the main thread
// loads, unloads or rebuilds the far data. finishJob (main thread) makes the
// scene meshes through the system port and hands the LOD mesh to the far
// data. The destructor clears the locks it holds on the four far data.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "system/JobQueue.h"

class COzeBigSegment;
class COzeFarData;
class CVoxelWorldController;

namespace scenemanager {
class PixelMaterial;
class SystemPort;
class LODMesh;
} // namespace scenemanager

struct SFarMeshVertex {
    CVector3 position;
    CVector3 normal;
    CVector2 uv;
};

// One level of the far mesh while it is built.
class CHeightMapCreator : public ReferenceQelOB {
public:
    CHeightMapCreator(int cells, int columns, int rows, int step);

    Array2D<int> m_terrainIndex; // (cells + 1)², -1 = not made yet
    Array2D<int> m_waterIndex;   // (columns + 1) x (rows + 1)
    Array2D<int> m_skirtIndex;   // (cells + 1)²
    Array2D<bool> m_drawn;       // (cells + 2)², cell (m, l) at (m + 1, l + 1)
    int m_cells;
    int m_columns;
    int m_rows;
    int m_step;
    // Terrain triangles of drawn cells (skirts not counted).
    int m_cellTriangles = 0;
    int m_skirtQuads = 0;
    std::vector<SFarMeshVertex> m_terrainVertices;
    std::vector<uint32_t> m_terrainIndices;
    std::vector<SFarMeshVertex> m_waterVertices;
    std::vector<uint32_t> m_waterIndices;
};

class COzeCreateMeshJob : public CBaseJob {
public:
    // Records itself in the lock of every far data given whose lock is free
    // ("COzeCreateMeshJob00", "10" for x + 1, "01" for z + 1, "11"), job
    // state 1. The port may be null (finishJob then only sets the done flag).
    COzeCreateMeshJob(COzeFarData* far, COzeFarData* right, COzeFarData* front, COzeFarData* corner,
                      COzeBigSegment* segment, CVoxelWorldController* controller, scenemanager::SystemPort* port);
    ~COzeCreateMeshJob() override;

    void executeJob(int, int) override;
    void finishJob() override;

    // Replaces the materials the job made (main thread, before finishJob).
    void setMaterials(scenemanager::PixelMaterial* terrain, scenemanager::PixelMaterial* water);

    bool isDone() const { return m_done; }
    int getDetail() const { return m_detail; }
    int getColumns() const { return m_columns; }
    float getLayerHeight() const { return m_layerHeight; }
    int getWaterLevel() const { return m_waterLevel; }
    // The controller's far water material the job draws its water with.
    scenemanager::PixelMaterial* getWaterMaterial() const { return m_waterMaterial.get(); }
    CVector3 getOrigin() const { return CVector3(m_originX, m_originY, m_originZ); }
    const std::vector<qel_refptr<CHeightMapCreator>>& getLevels() const { return m_levels; }
    bool isOccupied(int column, int layer, int row) const;
    scenemanager::LODMesh* getMesh() const;

    // Height of a stored value in voxels (farHeightToVoxels).
    static float toVoxels(unsigned short v);

private:
    struct SSamples {
        COzeFarData* far = nullptr;
        std::vector<unsigned short> heights; // 256 x 256, x fastest
        std::vector<unsigned char> normals;  // 256 x 256 x 3
        bool present() const { return !heights.empty(); }
        float height(int a, int b) const;
        // The mean of e x e heights from (a, b), in voxels.
        float mean(int a, int b, int e) const;
        CVector3 normal(int a, int b) const;
    };
    struct SCorner {
        float height;
        CVector3 normal;
    };

    void buildLevel(int k);
    // The mean heights of level k (2 x 2 means of level k - 1; level 0 the
    // samples), made for the levels the job draws and those below them.
    void buildHeightLevels(int lowest);
    SCorner corner(int a, int b, int e, int k) const;
    // The vertex of corner (m, l) of the level being built, made on first
    // use; the second form is given the corner's height (cells inside the
    // tile read their normal straight from the samples).
    int terrainVertex(int m, int l);
    int terrainVertex(int m, int l, float height);
    int makeTerrainVertex(int m, int l, const SCorner& c);
    int skirtVertex(int m, int l);
    int waterVertex(int c, int r);
    bool isCovered(int column, int row, float height) const;

    SSamples m_own, m_right, m_front, m_corner;
    // The far data whose lock the job holds: counted, so a job a cache keeps
    // after the world's root let its far data go still finds them.
    qel_refptr<COzeFarData> m_far[4];
    CVoxelWorldController* m_controller;
    scenemanager::SystemPort* m_port;
    qel_refptr<scenemanager::PixelMaterial> m_terrainMaterial;
    qel_refptr<scenemanager::PixelMaterial> m_waterMaterial;
    std::vector<bool> m_occupancy; // column + layer x columns + row x columns x 16
    int m_columns = 8;
    int m_rows = 8;
    int m_step = 1;
    float m_originX = 0.0f, m_originY = 0.0f, m_originZ = 0.0f;
    int m_waterLevel = 384;
    float m_waterHeight = 96.0f;
    float m_waterColumnWidth = 32.0f;
    int m_detail = 1;
    float m_layerHeight = 64.0f;
    Array2D<float> m_heights;
    // Lowest sample of each segment column (row x columns + column).
    std::vector<float> m_columnLowest;
    int m_level = 0;
    // Levels 1 to 3 of the mean heights (level 0 is m_heights); only those a
    // run needs are filled.
    Array2D<float> m_meanLevels[4];
    // Per segment column (row x columns + column): bit k set when the
    // block of layer k is drawn.
    std::vector<uint16_t> m_layerMasks;
    CHeightMapCreator* m_current = nullptr;
    std::vector<qel_refptr<CHeightMapCreator>> m_levels;
    qel_refptr<scenemanager::LODMesh> m_mesh;
    bool m_done = false;
};
