// The height-field terrain of the older world files: CTerrain (a stored
// object of type 0x8000) with its grid of segments, the description records
// CTerrainGeometry, CTerrainLayer and CTerrainInfo, the segment
// CTerrainSegment (131 x 131 heights with a one-cell border, a second float
// grid, 129 x 129 layer records and placed elements) with its file record,
// collision height map and render mesh, CTerrainElement, and the grid-vertex
// cache the segment mesher numbers its vertices with.
//
// Units are cells; a segment is 128 x 128 cells (129 x 129 samples) and a
// cell is cell-size world units wide (0.25 by default, so a segment spans
// 32 units). Segment (i, j) covers cells 128 i .. 128 i + 127 and lives in
// the file "segment<i+256>x<j+256>.terr" of the folder
// "<world file path>_terrain<object code>/".
//
//   qel_refptr<CTerrain> terrain = new CTerrain(group, world);
//   terrain->setWorldFile(u"maps/island.qel3dmap", false);   // or the hook
//   terrain->read(stream, 0, 18);      // the record, then every segment file
//   terrain->createPhysics(physicsWorld);
//   terrain->getSegment(0, 0)->buildMesh();                   // world paint
//
// Reading is checked: half sizes, counts and skipped maps are compared with
// caps and the bytes left before anything is allocated; run-length runs are
// cut at the end of their array, and a stream that ends early ends the read
// with kSceneReadShort (what was not reached stays zero).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Plane.h"
#include "math/Vector.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Persistent.h"
#include "text/QelString.h"

class CBitmapReference;
class CQelPHBody;
class CQelPHGeomHeightmap;
class CQelPHShape;
class CQelPHWorld;
class CStream;
class CTerrain;

namespace scenemanager {
class CGeneralVertexGrow;
class SceneInstance;
class SceneManager;
class TriMesh;
} // namespace scenemanager

// What the terrain needs of the world it is read into. CWorld is to
// implement it (the world file's path and route, the scene manager, the
// world's one terrain); until then, and in tests, CTerrain::setTerrainWorld
// installs one.
class CTerrainWorld {
public:
    virtual ~CTerrainWorld() = default;
    // The path of the world file being read, and whether it is a disk path
    // (a map of the user's maps/ folder: CFileSystem::openDiskFile) rather
    // than a content name (openFile).
    virtual CQelString getTerrainWorldPath() = 0;
    virtual bool isTerrainDiskRoute() = 0;
    virtual scenemanager::SceneManager* getTerrainSceneManager() = 0;
    virtual CTerrain* getWorldTerrain() = 0;
    virtual void setWorldTerrain(CTerrain* terrain) = 0;
};

// One layer record of a grid point: byte 3 bit 0 marks a hole; the other
// bytes are carried.
struct TLayerInfo {
    uint8_t bytes[8] = {};
    bool isHole() const { return (bytes[3] & 1) != 0; }
};
static_assert(sizeof(TLayerInfo) == 8);

class CTerrainElement : public ReferenceQelOB {
public:
    static constexpr int32_t kFlagExtraValue = 0x100;
    // Smallest stored record: flags, three triples, one value.
    static constexpr int64_t kMinRecordSize = 4 + 36 + 4;

    int read(CStream* stream, int flags, int version) override;
    int write(CStream*, int, int) override { return 0; }

    int32_t flags = 0;
    CVector3 vectors[3];
    uint32_t value = 0;
    uint32_t extraValue = 0;
    qel_refptr<ReferenceQelOB> reference;
};

class CTerrainGeometry : public CQelOBAnimated {
public:
    static constexpr int kMaxTextureCodes = 16;

    explicit CTerrainGeometry(CTerrain* terrain);

    // The animated part, then the record (see Terrain.cpp); more than 16
    // texture codes keep the first 16, per-cell maps are skipped (sizes from
    // the terrain's half extents, in 64 bits, checked against the bytes left).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override { return CQelOBAnimated::write(stream, flags, version); }

    CTerrain* getTerrain() const { return m_terrain; }

    CQelString name;
    int32_t codeCount = 1;
    std::array<SCode, kMaxTextureCodes> codes{};
    std::array<uint32_t, kMaxTextureCodes> codeWords{};
    int32_t g1 = 0, g2 = 0;
    uint8_t g3 = 0;
    int32_t g4 = 0, g5 = 0, g6 = 0;
    uint8_t g7 = 0, g8 = 0, g9 = 0;
    int32_t g10 = 0, g11 = 0;
    uint8_t g12 = 0;
    int32_t g13 = 0, g14 = 0, g15 = 0, g16 = 0;
    uint8_t g17 = 0;
    int32_t g18 = 0, g19 = 0, g20 = 0, g21 = 0;
    uint8_t g22 = 1;

private:
    CTerrain* m_terrain;
};

class CTerrainLayer : public CQelOBAnimated {
public:
    explicit CTerrainLayer(CTerrain* terrain);

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override { return CQelOBAnimated::write(stream, flags, version); }

    CQelString name;
    SCode code;
    qel_refptr<ReferenceQelOB> reference;
    // The geometry of the same name (first match), or null.
    CTerrainGeometry* geometry = nullptr;
    // Carried values, in stored order.
    uint8_t byte0 = 0;
    CVector3 vector;
    std::array<uint32_t, 5> words0{};
    uint8_t bytes1[2] = {};
    std::array<uint32_t, 4> words1{};
    uint8_t byte2 = 0;
    std::array<uint32_t, 4> words2{};
    uint8_t byte3 = 0;

private:
    CTerrain* m_terrain;
};

class CTerrainInfo : public CQelOBAnimated {
public:
    explicit CTerrainInfo(CTerrain* terrain);

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override { return CQelOBAnimated::write(stream, flags, version); }

    CQelString name;
    uint8_t value = 0;
};

// The grid-vertex cache of the segment mesher: each grid point, raised or
// lowered, becomes one vertex of the grower on first use and keeps its
// number. Positions are (x step + origin x, height - (lowered ? 1 : 0),
// z step + origin z), texture coordinates (x / (columns - 1), z / (rows - 1)).
class CTerrainGridVertexCache {
public:
    // heights: columns x rows values, x fastest.
    CTerrainGridVertexCache(scenemanager::CGeneralVertexGrow* grow, const float* heights, int columns, int rows,
                            float stepX, float stepZ, float originX, float originZ);
    // The vertex number of the point; -1 outside the grid or when the
    // grower takes no vertices.
    int addGridVertex(int x, bool lowered, int z);
    int getVertexCount() const { return m_count; }

private:
    scenemanager::CGeneralVertexGrow* m_grow;
    const float* m_heights;
    int m_columns, m_rows;
    float m_stepX, m_stepZ, m_originX, m_originZ;
    std::vector<int32_t> m_numbers; // -1: not visited; [point * 2 + lowered]
    int m_count = 0;
};

class CTerrainSegment : public ReferenceQelOB {
public:
    static constexpr int kCells = 128;
    static constexpr int kSamples = 129;
    static constexpr int kBorderSide = 131;
    static constexpr int kGridValues = kBorderSide * kBorderSide; // 17161
    static constexpr int kLayerRecords = 16642;
    static constexpr int kMaxElements = 1 << 20;

    CTerrainSegment(scenemanager::SceneManager* sceneManager, CTerrain* terrain);
    // Removes the scene instance, then releases elements, physics and mesh.
    ~CTerrainSegment() override;

    // The segment record (Terrain.cpp). kSceneReadOk, kSceneReadShort when
    // the stream ends inside it, kSceneReadBadValue for an element count the
    // data cannot hold; what was not reached stays zero.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream*, int, int) override { return 0; }
    // Opens the file (content route, or the disk route for disk paths),
    // reads the format number and the record. kSceneReadShort when the file
    // cannot be opened.
    int readFile(const CQelString& path, bool diskRoute);

    // x, z in -1 .. 129 (0 outside).
    float getHeight(int x, int z) const;
    float getGrid2(int x, int z) const;
    void setHeight(int x, int z, float h);
    // x, z in 0 .. 128 (null outside).
    TLayerInfo* getLayerInfoAddress(int x, int z);

    // Point records of sample (x, z) (0 .. 128) with the given cell size.
    void getPoint(float cellSize, int x, int z, S3DPoint* out) const;
    void getPointWithNormal(float cellSize, int x, int z, S3DPoint* out) const;

    // A 129 x 129 height map of 128 cell sizes a side, centred on the segment,
    // in a static body of the world (needs a current physics engine).
    void createPhysics(CQelPHWorld* world);

    // Fills the grower with the segment's triangles, holes left out, with a
    // skirt along each border. The grower must take positions and texture
    // coordinates.
    void buildMeshGrowth(scenemanager::CGeneralVertexGrow& grow) const;
    // The "TERRAIN" mesh and its instance in the scene manager (a system
    // port), made on the first call; later calls do nothing.
    void buildMesh();

    int32_t getOriginX() const { return m_originX; }
    int32_t getOriginZ() const { return m_originZ; }
    void setOrigin(int32_t x, int32_t z)
    {
        m_originX = x;
        m_originZ = z;
    }
    uint32_t getStamp() const { return m_stamp; }
    int32_t getThirdValue() const { return m_third; }
    const std::vector<qel_refptr<CTerrainElement>>& getElements() const { return m_elements; }
    scenemanager::TriMesh* getMesh() const { return m_mesh.get(); }
    scenemanager::SceneInstance* getInstance() const { return m_instance; }
    CQelPHBody* getBody() const { return m_body.get(); }
    CQelPHShape* getShape() const { return m_shape.get(); }
    CQelPHGeomHeightmap* getHeightmapGeometry() const { return m_heightmap.get(); }
    CTerrain* getTerrain() const { return m_terrain; }

private:
    float cellSize() const;

    uint32_t m_stamp = 0;
    std::vector<float> m_heights;
    std::vector<float> m_grid2;
    std::vector<TLayerInfo> m_layers;
    int32_t m_value0 = 0;
    int32_t m_value1 = 0;
    uint8_t m_byte0 = 0;
    qel_refptr<scenemanager::TriMesh> m_mesh;
    scenemanager::SceneInstance* m_instance = nullptr;
    bool m_meshTried = false;
    qel_refptr<CQelPHGeomHeightmap> m_heightmap;
    qel_refptr<CQelPHShape> m_shape;
    qel_refptr<CQelPHBody> m_body;
    std::vector<qel_refptr<CTerrainElement>> m_elements;
    int32_t m_originX = 0;
    int32_t m_originZ = 0;
    int32_t m_third = 0;
    scenemanager::SceneManager* m_sceneManager;
    CTerrain* m_terrain;
};

class CTerrain : public C3DPersistent {
public:
    // Half extents above this (in cells) are refused: 256 segments a side.
    static constexpr int32_t kMaxHalfExtent = 256 * CTerrainSegment::kCells;
    // Geometry, layer and info records at most.
    static constexpr int32_t kMaxRecords = 4096;
    // The slot block is (2a + 2) x (2b + 2): at most this many slots.
    static constexpr int64_t kMaxGridSlots = int64_t(1) << 22;

    CTerrain(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CTerrain() override;

    // The base record, the folder path, the half sizes, the material code
    // (format above 0), the geometries, the layers, the infos (format above
    // 1), then every segment file; makes this the world's terrain when it
    // has none. A half size outside 0..kMaxHalfExtent, a cell size that is
    // not a positive number or a count the data cannot hold is refused
    // (kSceneReadBadValue) before anything is allocated.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream*, int, int) override { return 0; }
    void intersectRay(SRayRecord*, CGroup*) override {}
    void handleAnimationMessage(SAnimationMessage&) override {}
    // Registers the terrain with its world when the world has none.
    void attachToWorld() override;

    // --- the world seam
    // The seam used instead of the world's (not owned); null: the world's.
    void setTerrainWorld(CTerrainWorld* world) { m_terrainWorld = world; }
    CTerrainWorld* getTerrainWorld() const;
    // Path and route of the world file when no seam gives them.
    void setWorldFile(const CQelString& path, bool diskRoute)
    {
        m_worldPath = path;
        m_diskRoute = diskRoute;
    }

    // --- extents and grid
    void setExtent(int32_t halfWidth, int32_t halfDepth);
    void resetExtent() { setExtent(0, 0); }
    int32_t getHalfWidth() const { return m_halfWidth; }
    int32_t getHalfDepth() const { return m_halfDepth; }
    float getCellSize() const { return m_cellSize; }
    void setCellSize(float size) { m_cellSize = size; }
    float getWorldHalfWidth() const { return m_worldHalfWidth; }
    float getWorldHalfDepth() const { return m_worldHalfDepth; }
    float getValueV() const { return m_valueV; }
    int getGridColumns() const { return m_columns; }
    int getGridRows() const { return m_rows; }
    // (ceil(half width / 128), ceil(half depth / 128)).
    CIVector2 getSegmentCounts() const;
    // Null outside the grid or for an empty slot.
    CTerrainSegment* getSegment(int i, int j) const;
    // Puts the segment in slot (i, j) (releasing what was there); false
    // outside the grid.
    bool setSegment(int i, int j, CTerrainSegment* segment);

    // --- cell lookups (global cells, may be negative)
    struct SCellLocation {
        int i = 0, j = 0;           // segment
        int x = 0, z = 0;           // local cell 0..127
        CTerrainSegment* segment = nullptr;
    };
    SCellLocation locateCell(int a, int b) const;
    TLayerInfo* getLayerInfo(int a, int b) const;
    float getHeight(int a, int b) const;
    // False (record untouched) when the cell has no segment.
    bool getPointRecord(int a, int b, S3DPoint* out) const;
    // (v / cell size) rounded down by the stored rule: the integer part,
    // minus one for every negative quotient.
    CIVector2 worldToCell(float x, float z) const;

    // --- description records
    CTerrainGeometry* findGeometry(const CQelString& name) const;
    const std::vector<qel_refptr<CTerrainGeometry>>& getGeometries() const { return m_geometries; }
    const std::vector<qel_refptr<CTerrainLayer>>& getLayers() const { return m_layers; }
    const std::vector<qel_refptr<CTerrainInfo>>& getInfos() const { return m_infos; }
    const SCode& getTerrainMaterialCode() const { return m_terrainMaterialCode; }

    // --- segment files
    static CQelString getSegmentFileName(int x, int z);
    const CQelString& getFolderPath() const { return m_folderPath; }
    // Creates and reads segment (x, z) from its file; a file that cannot be
    // found leaves the slot empty (one log line).
    void loadSegment(int x, int z);
    // The order in which segments were loaded (tests and tools).
    const std::vector<CQelString>& getLoadedFiles() const { return m_loadedFiles; }

    // Height maps for every segment in the grid range.
    void createPhysics(CQelPHWorld* world);

    // The bitmap "material/terrain/terrain.png" (null without resources).
    CBitmapReference* getTexture() const { return m_texture.get(); }
    scenemanager::SceneManager* getSceneManager() const;

private:
    int slotOf(int i, int j) const;

    CQelString m_folderPath;
    std::vector<qel_refptr<CTerrainSegment>> m_grid;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_halfWidth = 0;
    int32_t m_halfDepth = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetZ = 0;
    float m_cellSize = 0.25f;
    float m_worldHalfWidth = 64.0f;
    float m_valueV = 32.0f;
    float m_worldHalfDepth = 64.0f;
    std::vector<qel_refptr<CTerrainGeometry>> m_geometries;
    std::vector<qel_refptr<CTerrainLayer>> m_layers;
    std::vector<qel_refptr<CTerrainInfo>> m_infos;
    SCode m_terrainMaterialCode;
    qel_refptr<CBitmapReference> m_texture;
    CTerrainWorld* m_terrainWorld = nullptr;
    CQelString m_worldPath;
    bool m_diskRoute = false;
    std::vector<CQelString> m_loadedFiles;
};
