// COstrelController: the one object that runs a voxel world. It keeps the
// world's settings, the block-type and material tables, the shape
// generators, the placement entities and the mods of the world, owns the
// voxel storage (made by loadWorld), two block workers (a job-queue thread
// and a voxel buffer each) and two far-view job queues, and reaches the
// game's entities through its entity control object. It is the storage's
// CVoxelWorldController: the storage reads the world height, the folder,
// the far-view settings and material colours from it.
//
// Main thread only, apart from the jobs its queues run: those read the
// settings and tables and work on their worker's voxel buffer, which only
// that worker's jobs use. Releasing the controller joins all four threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "io/FolderLock.h"
#include "io/SaveSet.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/ClimateFields.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/OstrelControllerInterface.h"
#include "voxel/world/OstrelEntity.h"
#include "voxel/world/SegmentListener.h"
#include "voxel/world/ShapeGenerators.h"
#include "voxel/world/UserMapData.h"
#include "voxel/world/WorldInfo.h"

class C2DResourceController;
class CBaseGenerator;
class CBaseJob;
class CGeneralResourceManager;
class COstrelHeightSegment;
class COstrelPlayer;
class COstrelSlow_FastUpdate;
class COstrelTerrain;
class COstrelSegmentData128;
class COzeCreateLandscape;
class CVoxelDebugTarget;
struct SRandomPositionResult;
class COzeVoxelStorage;
class CSegmentCreatorListener;
class CThreadNormalJobQueue;
class CGenerationHelpers;
class CVoxelStorage;
class CWorld;
namespace scenemanager {
class SceneManager;
}

// A mod the world was made with.
class COstrelControllerMod : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"COstrelControllerMod"); }
    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

private:
    CQelString m_name;
};

// The list accessors of the voxel world's convention for one reference list:
// get<Name>(index) (null outside), get<Name>Count, add<Name>, insert<Name>
// (index clamped into 0..count), clear<Name>, delete<Name>(index; nothing
// outside), remove<Name>(item; the first equal one) and indexOf<Name>.
#define ORB_OSTREL_LIST(Type, Name, member)                                                                       \
    Type* get##Name(int index) const { return index >= 0 && index < member.getCount() ? member[index] : nullptr; } \
    int get##Name##Count() const { return member.getCount(); }                                                    \
    void insert##Name(int index, Type* item)                                                                      \
    {                                                                                                             \
        member.insertAt(index < 0 ? 0 : index > member.getCount() ? member.getCount() : index, item);            \
    }                                                                                                             \
    void clear##Name() { member.clear(); }                                                                        \
    void delete##Name(int index)                                                                                  \
    {                                                                                                             \
        if (index >= 0 && index < member.getCount())                                                              \
            member.removeAt(index);                                                                               \
    }                                                                                                             \
    void remove##Name(Type* item) { member.removeValue(item); }                                                   \
    int indexOf##Name(Type* item) const { return member.indexOf(item); }

// One level of the world population: the entities of one level value,
// grouped by distribution type.
class CDistributionClass : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CDistributionClass"); }
    ReferenceQelOB* getDistributionType() const { return m_distributionType.get(); }
    void setDistributionType(ReferenceQelOB* type) { m_distributionType = type; }
    ORB_OSTREL_LIST(COstrelEntity, Entities, m_entities)
    void addEntities(COstrelEntity* entity) { m_entities.pushBack(entity); }

private:
    qel_refptr<ReferenceQelOB> m_distributionType;
    CReferenceList<COstrelEntity> m_entities;
};

class CDistributionLevel : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CDistributionLevel"); }
    int32_t getLevel() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    ORB_OSTREL_LIST(CDistributionClass, Classes, m_classes)
    void addClasses(CDistributionClass* item) { m_classes.pushBack(item); }

private:
    int32_t m_level = 0;
    CReferenceList<CDistributionClass> m_classes;
};

class COstrelController : public COstrelControllerInterface, public CVoxelWorldController {
public:
    // cellSize: the atlas cell size (the session passes (128, 128)). The
    // world and the scene manager are not counted; the entity control is.
    COstrelController(CWorld* world, CQelEntityControl* entityControl, scenemanager::SceneManager* sceneManager,
                      const int32_t cellSize[2]);
    // The same with the tables' setup given (render mode, canvas, bitmap
    // loader, preview folder, atlas size); its controller is set here. The
    // first form takes the render mode and the canvas of the scene manager.
    COstrelController(CWorld* world, CQelEntityControl* entityControl, scenemanager::SceneManager* sceneManager,
                      const int32_t cellSize[2], const SOstrelTablesSetup& tablesSetup);
    ~COstrelController() override;

    CQelString getClassName() override { return CQelString(u"COstrelController"); }

    // --- COstrelControllerInterface
    void setUpdateServer(COstrelUpdateServer* server) override { m_updateServer = server; }
    int32_t getWorldHeight() const override { return m_settings.worldHeight; }
    int32_t getWaterPosition() const override { return m_settings.waterPosition; }
    CVector3 getPlayerStart() const override { return m_settings.playerStart; }
    float getVoxelSize() const override { return m_voxelSize; }
    void setNodeInfo(int32_t blockType, COstrelNodeInfo* info) override;
    void registerTerrainBitmap(const CQelString& name, const CQelString& file) override;
    bool registerLoadedBitmapAsAdditionalMaterial(const CQelString& name, int32_t blockType, int32_t material,
                                                  int32_t slot, const CIVector4& repeat,
                                                  int32_t globalRepeat) override;
    void finishTerrainBitmaps() override;
    int32_t createGlobalMaterial(const TOstrelGlobalMaterialInfo& info) override;
    void setTerrainTexture(const CQelString& bitmap) override;
    void defineMaterial(int32_t global, int32_t material, const CQelString& name, COstrelMaterialCallback* callback,
                        CQelPHMaterial* physics) override;
    void setMaterialPriority(int32_t material, int32_t priority) override;
    void defineGrassMaterial(int32_t global, int32_t material, const CQelString& name, const CQelString& grassName,
                             COstrelMaterialCallback* callback, CQelPHMaterial* physics) override;
    void defineMaterialRepeat4(int32_t global, int32_t material, const CQelString& name,
                               COstrelMaterialCallback* callback, CQelPHMaterial* physics) override;
    void defineCubeBlock(const CQelString& name, int32_t blockType, int32_t material, COstrelNodeInfo* info) override;
    void defineTerrainBlock(const CQelString& name, int32_t blockType, int32_t material,
                            COstrelNodeInfo* info) override;
    void definePlantBlock(const CQelString& name, int32_t blockType, int32_t material, COstrelNodeInfo* info) override;
    void defineLeafBlock(const CQelString& name, int32_t blockType, int32_t material, COstrelNodeInfo* info) override;
    void setDefaultFastNodeInfo(COstrelNodeInfo* info) override;
    void setDefaultSlowNodeInfo(COstrelNodeInfo* info) override;
    COstrelEntity* addEntity(COstrelEntity* entity) override;
    void buildDistributionLevels() override;
    void setVoxel(const CIVector3& voxel, const TOstrelData& value) override;
    void setVoxelOverPlaceholder(const CIVector3& voxel, const TOstrelData& value) override;
    bool setArrayVoxel(Array3DYContainer<TOstrelData>& array, const CIVector3& voxel,
                       const TOstrelData& value) override;
    TOstrelData getVoxel(const CIVector3& voxel) override;
    TOstrelData getArrayVoxel(const Array3DYContainer<TOstrelData>& array, const CIVector3& voxel) override;
    int32_t getBlockTypeCount() const override { return kBlockTypeCount; }
    COstrelInfo* getBlockInfo(int32_t blockType) override;
    COstrelMaterialInfo* getMaterialInfo(int32_t material) override;
    // The complete blocks whose render block the terrain renderer has meshed
    // and that lie nearer than distance to a viewer position.
    void collectEnvironmentBlocks(std::vector<TOstrelEnvironmentBlock>& out, float distance) override;
    int32_t getViewRangeLevel() const override { return m_viewRangeLevel; }
    float getSunPosition(const CVector3& position) override;
    float getVegetationLevel(const CVector3& position) override;
    float getTerrainFactor(const CVector3& position) override;
    CIVector2 positionToColumn(const CVector3& position) const override;
    CIVector3 positionToVoxel(const CVector3& position) const override;
    CBaseOstrelGenerator* getGenerator(int32_t index) const override;
    int32_t getGeneratorCount() const override { return m_shapeGenerators.getCount(); }
    CBaseOstrelGenerator* addGenerator(CBaseOstrelGenerator* generator) override;
    void insertGenerator(int32_t index, CBaseOstrelGenerator* generator) override;
    void removeGenerator(CBaseOstrelGenerator* generator) override;
    void clearGenerators() override;
    void removeGeneratorAt(int32_t index) override;
    int32_t indexOfGenerator(CBaseOstrelGenerator* generator) const override;
    CBox getWorldBox() const override;
    CBox getShiftedWorldBox() const override;

    // --- CVoxelWorldController (the storage's view)
    int getWorldVoxelHeight() const override { return m_settings.worldHeight * m_settings.meter; }
    CQelString getWorldPath() const override { return m_terrainFolder; }
    qel_refptr<CVoxelColumnRecord> createColumnRecord() override;
    qel_refptr<CVoxelGlobalElectronics> createGlobalElectronics() override;
    void recordChangedArea(const CIntBox& voxelBox, bool immediate, bool flag) override;
    const CVoxelBlockTypeTable* getBlockTypeTable() const override;
    int getMeter() const override { return m_settings.meter; }
    float getSeaLevel() const override { return float(m_settings.waterPosition); }
    // The finest of the far mesh's four levels that is built: 1 builds all
    // four (256 cells a side down to 32), each step up drops the finest
    // remaining one, 5 builds none. The far mesh job clamps it to 1..5.
    int getFarMeshDetail() const override { return m_farMeshDetail; }
    void setFarMeshDetail(int32_t v) { m_farMeshDetail = v; }
    int getFarMaterialCount() const override;
    CVector4 getFarMaterialColour(int material, int x, int z) const override;
    std::shared_ptr<const CFarMaterialPalette> getFarMaterialPalette() const override;
    // The surface rule's far material (farMaterialOfTop) of the cell by its
    // block type's code.
    uint32_t getFarMaterialOf(const TOstrelData& cell) const override;
    // A block type's far-view code: its material, 0 outside the table or the
    // far materials.
    uint32_t getFarMaterialCode(int32_t type) const;
    ReferenceQelOB* getFarWaterMaterial() const override;

    // --- the tables (block types, materials, global materials, names, atlas,
    // side records, detail factors)
    COstrelTables* getTables() const { return m_tables.get(); }
    bool setBlockTypeName(int32_t blockType, const CQelString& name) { return m_tables->setBlockTypeName(blockType, name); }
    int32_t findBlockType(const CQelString& name) const { return m_tables->findBlockType(name); }
    void setDetailLevel(int32_t level) { m_tables->setDetailLevel(level); }
    const std::vector<float>& getDetailFactors() const { return m_tables->getDetailFactors(); }
    COstrelNodeInfo* getDefaultFastNodeInfo() const { return m_defaultFastNodeInfo.get(); }
    COstrelNodeInfo* getDefaultSlowNodeInfo() const { return m_defaultSlowNodeInfo.get(); }
    // The far view's materials are the first 1024 materials (a column's
    // surface record keeps 10 bits).
    static constexpr int kFarMaterialCount = 1024;

    // --- settings (the world-info document stores most of them)
    int32_t getHalfWidth() const { return m_settings.halfWidth; }
    void setHalfWidth(int32_t v) { m_settings.halfWidth = v; }
    int32_t getHalfHeight() const { return m_settings.halfHeight; }
    void setHalfHeight(int32_t v) { m_settings.halfHeight = v; }
    int32_t getSeed() const { return m_settings.seed; }
    void setSeed(int32_t v) { m_settings.seed = v; }
    void setVoxelSize(float v) { m_voxelSize = v; }
    void setMeter(int32_t v) { m_settings.meter = v; }
    void setWorldHeight(int32_t v) { m_settings.worldHeight = v; }
    void setWaterPosition(int32_t v) { m_settings.waterPosition = v; }
    CQelString getMapFile() const { return m_settings.mapFile; }
    void setMapFile(const CQelString& v) { m_settings.mapFile = v; }
    float getLandscapeStart() const { return m_settings.landscapeStart; }
    void setLandscapeStart(float v) { m_settings.landscapeStart = v; }
    float getLandscapeHeight() const { return m_settings.landscapeHeight; }
    void setLandscapeHeight(float v) { m_settings.landscapeHeight = v; }
    float getGridSize() const { return m_settings.gridSize; }
    void setGridSize(float v) { m_settings.gridSize = v; }
    CQelString getWorldName() const { return m_settings.worldName; }
    void setWorldName(const CQelString& v) { m_settings.worldName = v; }
    int32_t getGeneratorVersion() const { return m_settings.generatorVersion; }
    void setGeneratorVersion(int32_t v) { m_settings.generatorVersion = v; }
    double getElapsedTime() const { return m_elapsedTime; }
    // The debug view's clock: the elapsed time.
    double getClock() const override { return m_elapsedTime; }
    void setElapsedTime(double v) { m_elapsedTime = v; }
    bool getExtraFlag() const { return m_extraFlag; }
    void setExtraFlag(bool v) { m_extraFlag = v; }
    int32_t getExtraCount() const { return m_extraCount; }
    void setExtraCount(int32_t v) { m_extraCount = v; }
    void setPlayerStart(const CVector3& v) { m_settings.playerStart = v; }
    bool getRefineEnabled() const { return m_refineEnabled; }
    void setRefineEnabled(bool v) { m_refineEnabled = v; }
    int32_t getMeshDetailLevels() const { return m_meshDetailLevels; }
    void setMeshDetailLevels(int32_t v) { m_meshDetailLevels = v; }
    void setViewRangeLevel(int32_t v) { m_viewRangeLevel = v; }
    // The factor of the near blocks' level switch distances (a larger one
    // keeps the finer levels farther out).
    float getLodDistanceScale() const { return m_lodDistanceScale; }
    void setLodDistanceScale(float v) { m_lodDistanceScale = v; }
    int32_t getAreaOfInterest() const { return m_areaOfInterest; }
    void setAreaOfInterest(int32_t v) { m_areaOfInterest = v; }
    // How far small plants (grass tufts, ferns, flowers, crops) are drawn:
    // in how many of a block's levels of detail, nearest first. 0 draws
    // none; kAllGrassSegments (the settings' largest value) draws them in
    // every level. Clamped to 0..kAllGrassSegments; the mesh workers read it.
    static constexpr int32_t kAllGrassSegments = 4;
    int32_t getGrassSegments() const { return m_grassSegments.load(std::memory_order_relaxed); }
    void setGrassSegments(int32_t v);
    bool drawsSmallPlantsAt(int32_t lod) const;
    // Whether the process may use more memory; the game layer's memory
    // watch sets it, the workers read it.
    void setMemoryAvailable(bool available) { m_memoryAvailable.store(available, std::memory_order_relaxed); }
    bool isMemoryAvailable() const { return m_memoryAvailable.load(std::memory_order_relaxed); }
    // Above 0 while an automatic save is due or running; the console shows
    // a notice meanwhile, the game layer clears it after the save.
    int32_t getSaveCounter() const { return m_saveCounter; }
    void setSaveCounter(int32_t v) { m_saveCounter = v; }
    float getWorkBudget() const { return m_workBudget; }
    void setWorkBudget(float v) { m_workBudget = v; }
    bool getAdvancedMaterials() const { return m_advancedMaterials; }

    // --- lists (the entities' add is addEntity)
    ORB_OSTREL_LIST(COstrelEntity, Entities, m_entities)
    ORB_OSTREL_LIST(CDistributionLevel, DistributionLevels, m_distributionLevels)
    void addDistributionLevels(CDistributionLevel* item) { m_distributionLevels.pushBack(item); }
    ORB_OSTREL_LIST(COstrelControllerMod, Mods, m_mods)
    void addMods(COstrelControllerMod* item) { m_mods.pushBack(item); }
    // The entity of an object id (built by buildDistributionLevels), or null.
    COstrelEntity* findEntityById(int32_t id) const;
    // Freezes every registered object with its conditions and distribution
    // (the landscape creation's jobs read them unlocked from then on).
    // addEntity refuses every object after that, with a log line.
    void freezePopulation();
    bool isPopulationFrozen() const { return m_populationFrozen; }
    // The population of a new world on this controller: empties the
    // objects and their levels and lifts the freeze. Only while no
    // landscape job runs.
    void resetPopulation();

    // --- small members for the generation, the far view and the sky
    int32_t getWaterVoxelLevel() const { return m_settings.waterPosition * m_settings.meter; }
    // 1 / (half the x extent of the world box), 1/1024 for smaller worlds.
    float getInverseHalfWorldSize() const { return inverseHalfWorldSize(getWorldBox().m_max.x); }
    // Light below the water line: 1 down to 32 m below it, 0 from 48 m below,
    // linear between.
    float getDepthLightFactor(const CVector3& position) const;
    scenemanager::SceneManager* getSceneManager() const { return m_sceneManager; }
    CWorld* getWorld() const { return m_world; }
    CQelEntityControl* getEntityControl() const { return m_entityControl.get(); }
    COstrelUpdateServer* getUpdateServer() const { return m_updateServer; }
    COstrelBurnListener* getBurnListener() const { return m_burnListener; }
    void setBurnListener(COstrelBurnListener* listener) { m_burnListener = listener; }

    // --- the world on disk
    // Opens the world whose document is at path: reads and checks the
    // document into the settings (mods included), or, when there is none,
    // writes one from the current settings and answers kWorldInfoNew (the
    // world has still to be generated); then the height map, the noise seed,
    // the worker buffers and the storage. kWorldInfoOk or kWorldInfoNew; a
    // refused document (kWorldInfoUnreadable, kWorldInfoInvalid,
    // kWorldInfoOrphanSegments, ...) leaves the controller and the disk as
    // they were, with a log line.
    int loadWorld(const CQelString& path);
    // The first step of loadWorld, for what the game reads of the world
    // before it (its material ids): takes the world's lock and brings its
    // files to one whole save (getSaveRecovery); loadWorld of the same path
    // goes on from there. kWorldInfoOk, kWorldInfoLocked or
    // kWorldInfoCannotMakeFolder.
    int openWorldFiles(const CQelString& path);
    // Writes the settings and the mods to the document at the world-info
    // path, with the game's files beside it (the material ids), as one
    // save; a kWorldInfo... result.
    int writeWorldInfo();
    // The settings as the document stores them (mods from the mod list).
    SWorldSettings getWorldSettings() const;
    CUserMapData* getUserMap() const { return m_userMap.get(); }
    // The terrain generator of the opened world's generator version (made by
    // loadWorld); null before, and for versions whose generator is not
    // built.
    CBaseGenerator* getTerrainGenerator() const { return m_terrainGenerator.get(); }

    // --- the storage (null until loadWorld made it)
    CVoxelStorage* getStorage() const { return m_storage.get(); }
    const CQelString& getWorldInfoPath() const { return m_worldInfoPath; }
    const CQelString& getTerrainFolder() const { return m_terrainFolder; }
    bool isWorldLoaded() const { return m_worldLoaded; }
    // The world-info document's path; the terrain folder becomes path +
    // "_ozeterrain/".
    void setWorldInfoPath(const CQelString& path);

    // --- the workers
    static constexpr int kWorkerCount = 2;
    // How long a worker's buffer stays free after its write before it is
    // emptied (while another worker holds a buffer).
    static constexpr double kSpareBufferSeconds = 1.0;
    static constexpr int kFarViewQueueCount = 2;
    // A block worker: its queue (one thread) and its voxel buffer, 164 x h x
    // 164 cells with h = the block height + 36 (18 voxels of margin around a
    // block on every side).
    struct SBlockWorker {
        bool busy = false;
        CIVector3 block{-1, -1, -1};
        qel_refptr<CThreadNormalJobQueue> queue;
        qel_refptr<CBaseJob> job;
        qel_refptr<Array3DYContainer<TOstrelData>> buffer;
        // Generated, or busy at the last check, since dropIdleWorkerBuffers.
        bool usedSinceCheck = false;
        // When the worker's last write ended (the controller's clock), while
        // no generation has used its buffer since; -1 otherwise.
        double bufferFreeSince = -1.0;
        // While its next job waits for room in the streaming budget: the
        // order in which the waits began (0: not waiting).
        uint64_t waitingSince = 0;
        // What the painter tables of its mesh slot held when its last mesh
        // job ended: what its next one is expected to need.
        int64_t slotTableBytes = 0;
    };
    const SBlockWorker& getWorker(int index) const { return m_workers[index]; }
    // The blocks the workers have finished or given up, and the seconds the
    // working set has spent on them (the console shows their quotient).
    int getSegmentCount() const { return m_segmentCount; }
    double getSegmentTime() const { return m_segmentTime; }
    // The working set marks the block a worker works on.
    void setWorkerBlock(int index, const CIVector3& block, bool busy)
    {
        m_workers[index].block = block;
        m_workers[index].busy = busy;
    }
    CThreadNormalJobQueue* getFarViewQueue(int index) const;
    // Worker buffer height for a world of the height in voxels.
    static int workerBufferHeight(int worldVoxelHeight) { return worldVoxelHeight / 16 + 36; }
    // Worker buffer width and depth: a column's 128 voxels and 18 of margin
    // on either side.
    static constexpr int kWorkerBufferEdge = 128 + 36;
    // A block worker's buffer (the job also summarises the block's cubes)
    // sized for a world of the height in voxels.
    static qel_refptr<Array3DYContainer<TOstrelData>> makeWorkerBuffer(int worldVoxelHeight);
    // The buffers are needed only while a block is generated: the buffer of
    // a worker that has no block, that neither generated nor was busy since
    // the previous call, and that no job of its own (running, or dropped
    // while its write still reads) uses, is emptied; the worker sizes it
    // again when it next generates. The bytes freed.
    int64_t dropIdleWorkerBuffers();
    // Bytes the workers' buffers hold now.
    int64_t workerBufferBytes() const;

    // The streaming caches (the workers' buffers, the painters' tables and
    // the cache of unpacked column records) fill together while new ground
    // streams in. They share one budget, checked before a job that adds to
    // them starts: over it, the entries used longest ago go first (column
    // records, then the tables of the other slots, then a buffer no job
    // uses), and when that is not enough the job waits, its block kept,
    // until the jobs in flight have ended. A job starts over the budget
    // only when nothing else is in flight (the work always goes on), and
    // jobs start in the order their waits began. -1: no budget.
    static constexpr int64_t kDefaultStreamingBudget = int64_t(96) << 20;
    void setStreamingBudget(int64_t bytes);
    int64_t getStreamingBudget() const { return m_streamingBudget; }
    int64_t streamingCacheBytes() const;
    // The jobs that waited for room, and the bytes the caches held (with
    // the starting job's need) at the checks that let a job start, at most;
    // since the controller was made, and since the last call of
    // takeStreamingFigures (which starts the next stretch).
    int64_t getStreamingWaits() const { return m_streamingWaits; }
    int64_t getStreamingStartPeak() const { return m_streamingStartPeak; }
    // Between job starts the budget may fall below what the caches hold
    // (the game lowers it as the rest of the process grows): the caches
    // then give back, in the order a job's start does, what no job uses now
    // (column records used longest ago, the tables no painter holds, a
    // buffer no job of its worker uses) until they are within it. Main
    // thread; the bytes freed (0 within the budget or without one).
    int64_t trimStreamingCachesToBudget();
    struct SStreamingFigures {
        int64_t waits = 0;
        int64_t startPeak = 0;
        int64_t starts = 0;
        // Trims between job starts (trimStreamingCachesToBudget) that freed
        // something, and the bytes they freed.
        int64_t trims = 0;
        int64_t trimmedBytes = 0;
    };
    SStreamingFigures takeStreamingFigures();

    static constexpr int32_t kBlockTypeCount = 1024;
    static constexpr int32_t kMaterialCount = 4096;
    static constexpr int32_t kGlobalMaterialCount = 256;

    // Makes the voxel storage for the current settings (with the terrain
    // folder as its path), after sizing the worker buffers for the world's
    // height. False, with the storage left empty, when the storage refuses
    // the settings.
    bool createStorage();
    // Drops the storage (the one voxel world at a time goes).
    void releaseStorage();

    // --- column records and height segments
    // The record of a column / the segment of a block (column x, index,
    // column z); null while its big segment is not loaded.
    COstrelSegmentData128* getColumnRecord(const CIVector2& column) const;
    COstrelHeightSegment* getHeightSegment(const CIVector3& block) const;
    CIVector3 voxelToBlock(const CIVector3& voxel) const;
    // The box grown by 0.25 on every side lies only over blocks (inside the
    // world) whose segments are loaded and active.
    bool isBoxActive(const CBox& box) const;
    // State 3, no longer full detail, inactive; the entities around whose
    // boxes now reach inactive segments are parked; the renderer hears of
    // it, the block's temporary voxel data goes and its far view is marked.
    void deactivateHeightSegment(const CIVector3& block);
    // The deactivations so far and the wall seconds they took (the system's
    // clock), for the benchmarks' split of a frame.
    int64_t getDeactivationCount() const { return m_deactivations; }
    double getDeactivationSeconds() const { return m_deactivationSeconds; }
    // The stored part of a block that was meshed from other voxels was just
    // taken from its big segment's file: the block's mesh records (the
    // terrain renderer's, with their solid and water pools) go, and so do
    // the live entities standing in it (the stored part holds its entities);
    // it becomes inactive, so the working set meshes it again from the read
    // voxels and then restores the stored entities.
    void dropMeshForStoredPart(COstrelHeightSegment* segment);
    // Marks the far view of the block's big segment for refresh when the
    // block meets its column's surface band.
    void touchFarView(const CIVector3& block);
    // Per frame: deactivates the oldest idle segment that nothing works on.
    void deactivateOneIdleSegment();
    // Deactivates at once every idle segment that deactivateOneIdleSegment
    // would take in the frames to come, except those of the 3 x 3 columns
    // around the block; answers how many went.
    int deactivateIdleSegmentsAwayFrom(const CIVector3& block);
    // Per frame: re-meshes at once the edited blocks of the 3 x 3 columns
    // around each player.
    void remeshEditedBlocks();
    // Whether a block worker works on the block.
    bool isBlockWorkedOn(const CIVector3& block) const;
    // The segments whose mesh the working set made.
    void addMeshedSegment(COstrelHeightSegment* segment) { m_meshedSegments.insert(segment); }
    bool isMeshed(COstrelHeightSegment* segment) const { return m_meshedSegments.count(segment) != 0; }
    int getMeshedSegmentCount() const { return int(m_meshedSegments.size()); }

    // --- the idle lists (oldest first)
    COstrelSegmentData128* getFirstIdleColumn() const { return m_idleColumnFirst; }
    int getIdleColumnCount() const { return m_idleColumnCount; }
    COstrelHeightSegment* getOldestIdleSegment() const { return m_idleSegmentOldest; }
    COstrelHeightSegment* getNewestIdleSegment() const { return m_idleSegmentNewest; }
    int getIdleSegmentCount() const { return m_idleSegmentCount; }
    // Used by the records themselves.
    void linkIdleColumn(COstrelSegmentData128* column);
    void unlinkIdleColumn(COstrelSegmentData128* column);
    void linkIdleSegment(COstrelHeightSegment* segment);
    void unlinkIdleSegment(COstrelHeightSegment* segment);
    // A segment going away leaves the idle list and the meshed set.
    void forgetHeightSegment(COstrelHeightSegment* segment);
    // The block whose record each entity recreated this session came from
    // (COstrelHeightSegment::keptRecordOf). The keys are only compared with
    // entities the entity control finds, never followed.
    std::unordered_map<const ReferenceQelOB*, COstrelHeightSegment*> m_recreatedHomes;

    // --- the terrain renderer and block jobs
    void setTerrainListener(CSegmentCreatorListener* listener);
    CSegmentCreatorListener* getTerrainListener() const { return m_terrainListener.get(); }
    // The terrain renderer (not held; it registers and unregisters itself).
    COstrelTerrain* getTerrain() const { return m_terrain; }
    void setTerrain(COstrelTerrain* terrain) { m_terrain = terrain; }
    // Makes the block's mesh job through the listener and runs it on this
    // thread (execute, finish, release). False without a listener or job.
    bool runBlockJobNow(const CIVector3& block, int mesherOption);

    // --- terrain segment files
    // "segment" n/p |x| "x" n/p |z| ".ozeterr".
    static CQelString terrainSegmentName(const CIVector2& bigSegment);
    CQelString terrainSegmentPath(const CIVector2& bigSegment) const;
    // Creates the big segment empty when it is not loaded (the listener
    // hears of its columns); when its file (or a backup of it) exists it is
    // marked load pending.
    void createTerrainSegment(const CIVector2& bigSegment);
    // Reads a load-pending big segment's file (or the newest backup that
    // reads). When no version reads, the big segment is marked unreadable:
    // it is never written back, so its files stay as they are. 0 or the
    // failure.
    int readTerrainSegment(const CIVector2& bigSegment);
    // Writes the big segment's file (changed columns' far data first, far
    // files too when updateFarView). A load-pending big segment is not
    // written (0: its file is current); an unreadable one is not written
    // either, with a log line and the result 1004. 0 or the failure (the
    // previous file and its backups then stay as they were).
    int writeTerrainSegment(const CIVector2& bigSegment, bool updateFarView);
    // Writes it (with far view), the listener hears of its columns going,
    // then it is removed and its far view marked. The write's result.
    int destroyTerrainSegment(const CIVector2& bigSegment);
    // The unload of an idle big segment as the frames go on: its stream is
    // taken here as the save beside the frames takes it, and the save's
    // thread deflates and stages its file; the big segment stays loaded
    // meanwhile. finishSegmentUnload then removes it as
    // destroyTerrainSegment does, when it is still idle and no edit reached
    // it since the take (else it stays, and the next save stages it again); one
    // whose file could not be staged stays loaded until a save was put in
    // place. One at a time, never beside a save of the world. A big segment
    // with nothing to write (waiting for its file, or unreadable) goes at
    // once. True when the thread was started.
    bool beginSegmentUnload(const CIVector2& bigSegment);
    // The unload begun by beginSegmentUnload, ended once its thread is done
    // (waiting for it with wait): true when it ended here. Everything that
    // saves or drops the world ends it first.
    bool finishSegmentUnload(bool wait);
    bool isSegmentUnloadRunning() const { return m_unloadSave != nullptr; }
    // Writes every loaded big segment after the workers finished, with the
    // progress texts (unless silent) and log lines; stopWorking leaves the
    // phase at 3. 0, or the first failure (every big segment is still
    // tried; failures are shown and logged).
    int writeAllSegments(bool saveFarView, bool silent, bool stopWorking);
    // The whole world as one step: every loaded big segment (as
    // writeAllSegments), the big segments unloaded since the last save, the
    // player file, the world document and the game's files beside it (the
    // material ids; CQelEntityControl::worldSaveFiles). Their files are staged beside the previous ones and
    // put in place together (CSaveSet), so a kill at any point leaves the
    // previous save or this one. When a file cannot be written nothing is
    // put in place: the previous save stays whole, the staged files wait
    // for the next try, and getUnsavedFiles names the files. 0 or the first
    // failure.
    int saveWorld(bool saveFarView, bool silent, bool stopWorking);
    // The save of the whole world that runs beside the frames (the
    // autosave): what saveWorld (false, true, false) saves is taken at once
    // on this thread (every loaded big segment's stream, not yet deflated,
    // the player file and the world documents, as they are in this frame),
    // and the save thread deflates and stages the files; finishWorldSave
    // then puts them in place as one step, or nothing when a file could not
    // be written (the previous save stays whole). Meanwhile no big segment
    // is unloaded, and everything else that writes the world (saveWorld,
    // writeAllSegments, writeTerrainSegment, destroyTerrainSegment,
    // dropBigSegments, loadWorld, the controller's end) finishes it first.
    // False when one runs already or there is no world to save.
    bool beginWorldSave();
    bool isWorldSaveRunning() const { return m_worldSave != nullptr; }
    // The share of the running save's files its thread has written (0 to
    // 1; 1 when none runs).
    float worldSaveProgress() const;
    // The far view of every loaded big segment whose stored form changed,
    // made and saved as writeAllSegments (true, ...) does, without staging
    // the big segments: for a world whose files a save beside the frames
    // has just put in place. 0 or the first failure.
    int writeFarViews(bool silent, bool stopWorking);
    // The save begun by beginWorldSave, put in place once its thread is
    // done (waiting for it with wait): true when it ended here, with its
    // result (0, or the first failure; getUnsavedFiles names the files)
    // in *result. False while it runs or when none was begun.
    bool finishWorldSave(bool wait, int* result = nullptr);
    // The files (names in the terrain folder, or beside it) the last save
    // could not write; empty after a save that was put in place.
    const std::vector<CQelString>& getUnsavedFiles() const { return m_unsavedFiles; }
    // What opening the world found of its last save (loadWorld).
    const SSaveSetReport& getSaveRecovery() const { return m_saveRecovery; }
    // The file a big segment is read from: its staged version when it was
    // unloaded since the last save, else its file.
    CQelString terrainSegmentReadPath(const CIVector2& bigSegment) const;
    // The big segments found unreadable (readTerrainSegment) since the last
    // call, in the order found; the list is emptied.
    std::vector<CIVector2> takeUnreadableNotices();
    int32_t getPhase() const { return m_phase; }
    void setPhase(int32_t phase) { m_phase = phase; }

    // --- the player file (terrain folder + "player.xqel")
    CQelString playerFilePath() const;
    bool hasPlayerFile() const;
    // Hands the document's root to the entity control; nothing when no
    // version of the file reads. What was found: kPlayerFileLoaded,
    // kPlayerFileOlder (the file did not read; an older version was taken),
    // kPlayerFileMissing (no file), kPlayerFileUnreadable (no version reads;
    // the files are kept as they are).
    int loadPlayerFile();
    enum : int { kPlayerFileLoaded = 0, kPlayerFileOlder = 1, kPlayerFileMissing = 2, kPlayerFileUnreadable = 3 };
    // 0, or the save's failure (the previous file then stays).
    int savePlayerFile();

    // --- far view
    // Waits for the far-view managers' jobs, then makes the four managers
    // and resource controllers (kinds 0, 2, 3 and 1) over the storage's
    // root, both far-view queues added to each.
    void createFarViewManagers();
    void flushResourceManagers();
    // Managers by place (order made: kinds 0, 2, 3, 1); controllers by kind.
    CGeneralResourceManager* getFarViewManager(int place) const;
    C2DResourceController* getFarViewController(int kind) const;
    // Interest of the rectangle's big segments in the third, second and
    // fourth manager's kinds (3, 2, 1).
    void changeFarInterest(const CIntRect& rectangle, int delta);
    // One scheduling step of the four managers.
    void updateFarViewManagers();

    // --- the tick and the working set (WorkingSet.cpp)
    // Per frame: far-view managers, storage, one idle segment deactivated,
    // edited blocks re-meshed, debug boxes, the budget, the working set, and
    // every 0.2 s of clamped time the slow step.
    void tick(double dt);
    // One pass of the working set; true when a worker did more than wait.
    bool updateworking();
    // Phase 0; with wait, works until the phase ends (false); without, one
    // pass (and 10 ms of sleep after an idle one), then whether the phase is
    // still 0.
    bool runWorkingSet(bool wait);
    // No job handed to a block worker's thread (nor one dropped while it
    // ran) is waiting or running, and the far-view queues hold none. Runs
    // that must repeat wait for this after every frame, so that what the
    // worker threads did never depends on the clock. (The main thread's own
    // stepped work, such as the mesher's traversal, is not waited for.)
    bool areJobsIdle();
    // Nothing is left for the working set until a player moves, the world
    // is edited or another area is asked for: no worker holds a block, no
    // job is in flight (areJobsIdle) and the storage's background walk is
    // idle. A worker that writes a generated block into the storage, or
    // waits for the walk's recalculation or meshing of its block, has no job
    // in flight for many frames: areJobsIdle alone says nothing of the
    // blocks still loading.
    bool isWorkingSetIdle();
    // What is still busy (for the log); null when all is idle.
    const char* busyJobs();
    // Waits a millisecond at a time until areJobsIdle, at most maxSeconds;
    // false (logged) when the time ran out first.
    bool waitForIdleJobs(double maxSeconds);
    // Stops new work and lets the workers finish their blocks; phase 3, then
    // 1 once the far-view managers are idle.
    void finishAllWork();
    // finishAllWork, phase 3, then every big segment is removed unsaved.
    void dropBigSegments();
    // Loads the box: phase 2 with its centre and corners as the target,
    // working until the area is complete ("Teleport: " and the status text
    // are shown after every pass); the unloading of big segments waits
    // meanwhile. The blocks no player holds any more (the old place's, once
    // the player moved) are deactivated before the load begins, so their
    // meshes and buffers are gone before the new place's are made.
    void loadArea(const CBox& box);
    // The phase-2 target of the box (block of the centre, centre, centre
    // voxel, corner voxels + 1).
    void setTeleportTarget(const CBox& box);
    struct STeleportTarget {
        CIVector3 block{0, 0, 0};
        CVector3 centre;
        CIVector3 voxel{0, 0, 0};
        CIVector3 voxelMin{0, 0, 0};
        CIVector3 voxelMax{0, 0, 0};
    };
    const STeleportTarget& getTeleportTarget() const { return m_teleportTarget; }
    // Gives an idle worker its next block (or leaves it idle).
    void chooseNextBlock(int workerIndex);
    // A busy worker holds the block's column and the block itself, or its
    // big segment waits for its file or is being read.
    bool isBlockBusy(const CIVector3& block) const;
    float getBlockWeight(const CIVector3& block, const COstrelPlayer& player) const;
    // The block's box in world units (x and z: a column; y: the world height
    // / 16).
    CBox blockWorldBox(const CIVector3& block) const;
    // Distance from p to the block's world box.
    float getBlockDistance(const CIVector3& block, const CVector3& p) const;
    // The slow step's unloading of big segments nobody uses.
    void unloadIdleBigSegments();
    // Every kSpillSlowSteps slow steps (and when asked): the packed bytes of
    // the compressed sub-trees outside the active blocks (and the blocks
    // the workers hold) go to the world's scratch file in the terrain
    // folder, at most kSpillLimit at a time; they come back when a walk
    // expands the sub-tree or a save writes it. The sub-trees moved.
    static constexpr int kSpillSlowSteps = 25;
    static constexpr int kSpillLimit = 512;
    int spillIdlePackedSubtrees(int limit = kSpillLimit);
    // The length of the world's scratch file (0 without one).
    int64_t getScratchFileBytes() const;
    // The finest level's pools of the blocks no player is near and nothing
    // read for kFinestIdleSteps slow steps go packed (a reader, an edit or a
    // build brings them back at once); near is within the finest level's
    // switch distance and two want margins of a player. On by default.
    static constexpr int kFinestIdleSteps = 25;
    static constexpr float kFinestKeepMargin = 16.0f;
    void packFarFinestLevels();
    void setPacksFarFinestLevels(bool on) { m_packsFarFinestLevels = on; }
    bool getPacksFarFinestLevels() const { return m_packsFarFinestLevels; }
    const CQelString& getStatusText() const { return m_statusText; }
    // Appends the world box of the voxel box when both flags are set; the
    // tick hands the boxes to the debug target (none: they are dropped).
    void addDebugBox(const CIntBox& voxelBox, bool show, bool add);
    const std::vector<CBox>& getDebugBoxes() const { return m_debugBoxes; }
    void setDebugBoxTarget(CVoxelDebugTarget* target) { m_debugTarget = target; }
    int32_t getUnloadTries() const { return m_unloadTries; }
    void setUnloadTries(int32_t v) { m_unloadTries = v; }
    double getSlowTickTime() const { return m_slowTickTime; }
    void setSlowTickTime(double v) { m_slowTickTime = v; }
    double getWorkBudgetSeconds() const { return m_workBudgetSeconds; }
    // The time limit of the passes that follow (until a tick sets its own):
    // the session's start-up cuts its passes short to show its loading page
    // between them.
    void setWorkBudgetSeconds(double seconds) { m_workBudgetSeconds = seconds; }
    // The budget of the last tick's pass: in play (phase 1) the work
    // budget's share of the frame step (tickBudget: the whole budget from a
    // step of 50 ms on, at least 2 ms), else the whole budget.
    double getTickBudgetSeconds() const { return m_tickBudgetSeconds; }
    static double tickBudget(float budget, double dt);
    float getTraversalSteps() const { return m_traversalSteps; }
    // The background walker's steps per round of a pass (the tick sets its
    // own; tests slice a write with few).
    void setTraversalSteps(float steps) { m_traversalSteps = steps; }
    // Slow steps run so far.
    int64_t getSlowStepCount() const { return m_slowSteps; }
    // The clock of the working set's budget (seconds; default the system's).
    void setClock(std::function<double()> clock);
    double now() const;
    // A random position (the storage's getRandomPositions with the query's
    // search mode as its kind) in the box of a loaded block chosen with
    // randomInt, grown by 128 voxels in x and z and over the whole height
    // unless the search mode is 1. False (nothing found) without loaded
    // blocks.
    struct SRandomPositionQuery {
        int32_t m_searchmode = 0;
    };
    bool getRandomPosition(const SRandomPositionQuery& input, SRandomPositionResult& output);

    // --- the update passes (UpdateHooks.cpp, over getSlowFastUpdate())
    // Per frame, called by the session after tick: one step of the oldest
    // building job, or else the fast and the slow update passes.
    void stepUpdates(double dt);
    // The tick's slow step, before idle big segments are unloaded: the update
    // lists swap and the queued voxel writes are applied.
    void slowStepUpdates();

    // --- landscape creation (Landscape.cpp)
    // The terrain generator of the generator version (1, 2, 3); another
    // version keeps the present one. A version without a generator leaves
    // none, with a log line.
    void createGenerator();
    // Tests and tools put a generator of their own in place.
    void setTerrainGenerator(CBaseGenerator* generator);
    // The surface record at a world position / voxel; the default record
    // (word 0 = world height in voxels) when the column is not loaded. Main
    // thread only (jobs get copies when they are made).
    TGenerationInfo getGenerationInfo(float x, float y, float z);
    TGenerationInfo getGenerationInfoAtVoxel(int x, int y, int z);
    // One load and unload pass of the far-view managers (third, first,
    // second, fourth); the value is not used.
    void stepResourceManagers(double dt);
    // The large-scale landscape value at a position in metres (the placing
    // jobs' landscapeLevel; any thread).
    float getLandscapeValue(const CVector3& position) const;
    // Writes "Distributions:", 28 dashes and "<name>: <placements>" for every
    // entity.
    void dumpDistributions() const;

    // --- players and viewers
    qel_refptr<COstrelPlayer> createPlayer();
    COstrelPlayer* getFirstPlayer() const { return m_playerFirst; }
    int getPlayerCount() const { return m_playerCount; }
    void unlinkPlayer(COstrelPlayer* player);
    // Registers the viewer with the columns of the square of half-width
    // radius + 1 around the block's column and pins the segments of the
    // square of half-width radius (creating missing big segments; squares
    // clipped to the world's columns, both ends included).
    void addViewer(const CIVector3& block, int radius, COstrelPlayer* viewer);
    void removeViewer(const CIVector3& block, int radius, COstrelPlayer* viewer);
    void addViewerById(const CIVector3& block, int radius, bool add, int32_t id);

    // The voxel boxes written since the last call (a tick hands them on).
    std::vector<CIntBox> takeChangedAreas();

    // --- the voxel update passes, the fast-update set, the update info and
    // the pending voxel writes: step per frame, applySlowStep in the tick's
    // slow step
    COstrelSlow_FastUpdate* getSlowFastUpdate() const { return m_slowFastUpdate.get(); }
    // The positions the environment blocks are measured from (the players).
    void setViewerPositions(const std::vector<CVector3>& positions) { m_viewerPositions = positions; }

protected:
    // The blocks inside the voxel box whose octree carries a node flag of the
    // mask (block granularity, the storage's createUpdateList), for the
    // re-mesh of edited blocks.
    virtual void listFlaggedBlocks(const CIntBox& voxelBox, int flagMask, std::vector<CIVector3>& out);
    // Sizes both workers' buffers for the world height (voxels); the buffers
    // are kept when they already fit.
    void sizeWorkerBuffers(int worldVoxelHeight);
    // Sizes one worker's buffer for the loaded world (before it generates).
    void sizeWorkerBuffer(int index);
    // Whether no job of the worker (its own, or one dropped while its write
    // still reads) uses the worker's buffer now.
    bool workerBufferFree(int index) const;
    // Empties the worker's buffer (and the cube summary beside it); the bytes
    // freed.
    int64_t emptyWorkerBuffer(int index);
    // The workers need a buffer only from the start of a generation to the
    // end of its write, so they share what is made: a worker about to
    // generate without a buffer takes a free one of another worker, and a
    // buffer that no generation took for kSpareBufferSeconds after its write
    // ended is emptied while another worker holds one. So two buffers live
    // only while two blocks are generated or written close together, and
    // workers that generate back to back keep theirs (no pages made again
    // for every block).
    void takeFreeWorkerBuffer(int index);
    // t: the controller's clock now.
    void emptySpareWorkerBuffers(double t);
    // Whether the worker's next job, expected to add `need` bytes to the
    // streaming caches, may start now (see setStreamingBudget).
    bool streamingRoomFor(int index, int64_t need);
    // The bytes one worker buffer of the loaded world takes.
    int64_t oneWorkerBufferBytes() const;

private:
    // The column of a viewer square: created with its big segment when
    // missing.
    COstrelSegmentData128* viewerColumn(const CIVector2& column);
    template <class Visit>
    void forViewerSquare(const CIVector3& block, int halfWidth, Visit visit);

    // The settings the world document stores (halfwidth, seed, meter, world
    // height, water position, map file, world name, generator version,
    // player start, ...); the mods live in m_mods while the world runs.
    SWorldSettings m_settings;
    float m_voxelSize = 0.25f;
    // The climate fields' cache: main thread only.
    CGeneratorCache m_climateCache;
    qel_refptr<CUserMapData> m_userMap;
    qel_refptr<CBaseGenerator> m_terrainGenerator;
    int32_t m_phase = 0;
    double m_elapsedTime = 0.0;
    bool m_extraFlag = true;
    int32_t m_extraCount = 100;
    CReferenceList<COstrelEntity> m_entities;
    bool m_populationFrozen = false;
    CReferenceList<CDistributionLevel> m_distributionLevels;
    CReferenceList<COstrelControllerMod> m_mods;
    CReferenceList<CBaseOstrelGenerator> m_shapeGenerators;
    bool m_refineEnabled = true;
    int32_t m_meshDetailLevels = 3;
    int32_t m_viewRangeLevel = 2;
    float m_lodDistanceScale = 1.0f;
    int32_t m_farMeshDetail = 1;
    int32_t m_areaOfInterest = 4;
    std::atomic<int32_t> m_grassSegments{kAllGrassSegments};
    std::atomic<bool> m_memoryAvailable{true};
    int32_t m_saveCounter = 0;
    float m_workBudget = 0.01f;
    float m_traversalSteps = 100000.0f;
    double m_workBudgetSeconds = 10.0;
    double m_tickBudgetSeconds = 0.0;
    double m_slowTickTime = 0.0;
    bool m_advancedMaterials = false;
    qel_refptr<CVoxelStorage> m_storage;
    COzeVoxelStorage* m_ozeStorage = nullptr;
    COstrelSegmentData128* m_idleColumnFirst = nullptr;
    COstrelSegmentData128* m_idleColumnLast = nullptr;
    int m_idleColumnCount = 0;
    COstrelHeightSegment* m_idleSegmentOldest = nullptr;
    COstrelHeightSegment* m_idleSegmentNewest = nullptr;
    int m_idleSegmentCount = 0;
    std::set<COstrelHeightSegment*> m_meshedSegments;
    COstrelPlayer* m_playerFirst = nullptr;
    COstrelPlayer* m_playerLast = nullptr;
    int m_playerCount = 0;
    qel_refptr<CSegmentCreatorListener> m_terrainListener;
    COstrelTerrain* m_terrain = nullptr;
    static constexpr int kFarViewManagerCount = 4;
    qel_refptr<CGeneralResourceManager> m_farViewManagers[kFarViewManagerCount];
    qel_refptr<C2DResourceController> m_farViewControllers[kFarViewManagerCount];
    SBlockWorker m_workers[kWorkerCount];
    // The workers' queues, for generation jobs to share their rows with.
    std::shared_ptr<CGenerationHelpers> m_generationHelpers;
    int m_segmentCount = 0;
    // Big segments made so far (a pass tells by it that a round changed
    // what the next one chooses from).
    int64_t m_bigSegmentsMade = 0;
    double m_segmentTime = 0.0;
    qel_refptr<CThreadNormalJobQueue> m_farViewQueues[kFarViewQueueCount];
    CQelString m_worldInfoPath;
    CQelString m_terrainFolder;
    // The save being made: big segments unloaded since the last save wait
    // here for the next one.
    std::unique_ptr<CSaveSet> m_pendingSave;
    // The save beside the frames (beginWorldSave), and while it is taken,
    // where the files go instead of being staged.
    struct SWorldSave;
    std::unique_ptr<SWorldSave> m_worldSave;
    // writeAllSegments, with the big segments staged or (writeFarViews)
    // their far views alone.
    int writeSegmentsAndFarViews(bool stageSegments, bool saveFarView, bool silent, bool stopWorking);
    SWorldSave* m_takingSave = nullptr;
    // The unload beside the frames (beginSegmentUnload) and its big segment.
    std::unique_ptr<SWorldSave> m_unloadSave;
    CIVector2 m_unloadSegment;
    // No block of the big segment or its neighbours' rim is active, pinned,
    // viewed or worked on.
    bool isBigSegmentIdle(const CIVector2& bigSegment) const;
    // The listener hears of its columns going, then it is removed and its
    // far view marked.
    void removeTerrainSegment(const CIVector2& bigSegment);
    // Big segments kept in memory because their file could not be staged
    // when they were to be unloaded: they hold edits that are nowhere else,
    // so they are not unloaded again until a save was put in place.
    std::set<std::pair<int, int>> m_keptUnstaged;
    // The lock of the open world's terrain folder.
    std::unique_ptr<CFolderLock> m_worldLock;
    // Takes the lock of the world at the document path (its terrain folder
    // made when missing): kWorldInfoOk, kWorldInfoLocked or
    // kWorldInfoCannotMakeFolder.
    int lockWorld(const CQelString& path);
    // The world openWorldFiles opened (empty once loadWorld went on), and
    // whether its terrain folder was there before.
    CQelString m_openedWorld;
    bool m_openedHadFolder = false;
    // Stages the world document and the game's files beside it (those that
    // changed); 0 or the first failure.
    int stageWorldDocuments();
    // The free heap top a save leaves after each big segment it writes.
    static constexpr uint64_t kSaveHeapKeepTop = uint64_t(4) << 20;
    int m_saveDepth = 0;
    bool m_saveStageFailed = false;
    std::vector<CQelString> m_unsavedFiles;
    SSaveSetReport m_saveRecovery;
    std::vector<CIVector2> m_unreadableNotices;
    // A save step: writes inside it are staged; the outermost one puts them
    // in place when every file was staged.
    void beginSaveStep();
    int endSaveStep(int result);
    // One save step as a scope. A step left by a throw counts as failed:
    // nothing of it is put in place, and the step is closed, so that the
    // next save is a step of its own and is put in place again.
    class CSaveStep {
    public:
        explicit CSaveStep(COstrelController& controller) : m_controller(controller) { controller.beginSaveStep(); }
        CSaveStep(const CSaveStep&) = delete;
        CSaveStep& operator=(const CSaveStep&) = delete;
        ~CSaveStep();
        int end(int result)
        {
            m_open = false;
            return m_controller.endSaveStep(result);
        }

    private:
        COstrelController& m_controller;
        bool m_open = true;
    };
    int stageFile(const CQelString& path, const CMemoryStream& bytes);
    // A big segment's file, written into its staged file as it is encoded
    // (CSaveSet::stageWritten); a file that already holds its bytes keeps
    // them and its backups.
    int stageSegmentFile(const CIVector2& bigSegment, const CQelString& path);
    // Keeps the failed file's name for the player's notice.
    void noteUnsavedFile(const CQelString& path);
    int stageTerrainSegment(const CIVector2& bigSegment, bool updateFarView);
    bool m_worldLoaded = false;
    std::map<int32_t, COstrelEntity*> m_entitiesById; // not counted: the entity list holds them
    qel_refptr<COstrelTables> m_tables;
    qel_refptr<COstrelNodeInfo> m_defaultFastNodeInfo;
    qel_refptr<COstrelNodeInfo> m_defaultSlowNodeInfo;
    CWorld* m_world = nullptr;
    scenemanager::SceneManager* m_sceneManager = nullptr;
    qel_refptr<CQelEntityControl> m_entityControl;
    COstrelUpdateServer* m_updateServer = nullptr;
    COstrelBurnListener* m_burnListener = nullptr;
    std::vector<CIntBox> m_changedAreas;
    // The working set.
    bool workerStep(int index);
    // A block worker's job, or one dropped, is queued or running.
    bool jobsInFlight() const;
    void releaseWorker(int index);
    // At the start of loadArea: a worker whose block lies outside the
    // target's 3 x 3 columns and whose work has not reached a thread yet
    // (chosen; for a block not drawn yet also waiting to make or queue its
    // mesh job or to recalculate) lets the block go,
    // so the load's blocks come first; the block is chosen again later.
    // Work on a thread (a generation, a mesh, a read) is finished as before.
    void giveWayToTarget();
    bool neighbourhoodIdle(const CIVector2& column) const;
    bool insideWorldColumns(const CIVector3& block) const;
    void choosePhaseArea(int index);
    void chooseRefine(int index);
    bool boxInOneBigSegment(const CIntBox& box) const;
    bool phaseAreaDone(const CIVector3& centre, const CIntBox& box, int n) const;
    void applyReadBigSegment(int index);
    CQelString m_statusText;
    std::vector<CBox> m_debugBoxes;
    CVoxelDebugTarget* m_debugTarget = nullptr;
    // Jobs of released workers that their queue has not finished yet.
    std::vector<qel_refptr<CBaseJob>> m_droppedJobs;
    int64_t m_streamingBudget = kDefaultStreamingBudget;
    int64_t m_streamingWaits = 0;
    int64_t m_streamingStartPeak = 0;
    SStreamingFigures m_streamingStretch;
    uint64_t m_streamingWaitCount = 0;
    int32_t m_unloadTries = 0;
    int64_t m_slowSteps = 0;
    int64_t m_deactivations = 0;
    double m_deactivationSeconds = 0.0;
    bool m_packsFarFinestLevels = true;
    STeleportTarget m_teleportTarget;
    std::function<double()> m_clock;
    std::vector<CVector3> m_viewerPositions;
    int32_t m_cellSize[2] = {128, 128};
    qel_refptr<COstrelSlow_FastUpdate> m_slowFastUpdate;
};
