#include "voxel/world/OstrelController.h"
#include "voxel/world/WorldSave.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "core/Report.h"
#include "engine/RenderMode.h"
#include "math/Noise.h"
#include "shader/forward/SceneManager.h"
#include "system/JobQueue.h"
#include "text/TextConvert.h"
#include "voxel/electronics/VoxelElectronics.h"
#include "voxel/generate/ClimateTables.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/GenerationJobs.h"
#include "voxel/generate/SurfaceRule.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/FarMaterialPalette.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/SummarisedVoxelBox.h"
#include "voxel/storage/VoxelStorage.h"
#include "resource/ResourceManager.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"

namespace {

constexpr int kColumnEdge = 128;
constexpr int kBlocksPerColumn = 16;
// Changed voxel boxes kept until a tick takes them.
constexpr size_t kChangedAreaCap = 4096;

} // namespace

// ---------------------------------------------------------------------------
// Construction and release

namespace {

SOstrelTablesSetup tablesSetupOf(scenemanager::SceneManager* sceneManager, const int32_t cellSize[2])
{
    SOstrelTablesSetup setup;
    setup.renderMode = sceneManager ? sceneManager->getRenderMode() : nullptr;
    setup.canvas = sceneManager ? sceneManager->getCanvas() : nullptr;
    if (cellSize) {
        setup.cellWidth = cellSize[0];
        setup.cellHeight = cellSize[1];
    }
    return setup;
}

} // namespace

COstrelController::COstrelController(CWorld* world, CQelEntityControl* entityControl,
                                     scenemanager::SceneManager* sceneManager, const int32_t cellSize[2])
    : COstrelController(world, entityControl, sceneManager, cellSize, tablesSetupOf(sceneManager, cellSize))
{
}

COstrelController::COstrelController(CWorld* world, CQelEntityControl* entityControl,
                                     scenemanager::SceneManager* sceneManager, const int32_t cellSize[2],
                                     const SOstrelTablesSetup& tablesSetup)
    : m_world(world), m_sceneManager(sceneManager), m_entityControl(entityControl)
{
    if (cellSize) {
        m_cellSize[0] = cellSize[0];
        m_cellSize[1] = cellSize[1];
    }
    ::RenderMode* mode = sceneManager ? sceneManager->getRenderMode() : nullptr;
    m_advancedMaterials = mode && mode->isDeferred();

    // The block workers, each with one thread and a buffer for blocks of the
    // default height; loadWorld sizes the buffers for the loaded world.
    for (SBlockWorker& worker : m_workers) {
        worker.queue = new CThreadNormalJobQueue(1);
        worker.buffer = makeWorkerBuffer(m_settings.worldHeight * m_settings.meter);
    }
    std::vector<CThreadNormalJobQueue*> workerQueues;
    for (SBlockWorker& worker : m_workers)
        workerQueues.push_back(worker.queue.get());
    m_generationHelpers = std::make_shared<CGenerationHelpers>(std::move(workerQueues));
    for (auto& queue : m_farViewQueues)
        queue = new CThreadNormalJobQueue(1);

    // The block-type, material and global-material tables with their
    // presets, the side records and the material atlas.
    SOstrelTablesSetup setup = tablesSetup;
    setup.controller = this;
    m_tables = new COstrelTables(setup);

    // Shape modes: 0 plain cube (no generator), 1 ramp, 2 cylinder, 3
    // inverted cylinder.
    m_shapeGenerators.pushBack(nullptr);
    m_shapeGenerators.pushBack(new CRampGenerator(this));
    m_shapeGenerators.pushBack(new CCylinderGenerator(this, false));
    m_shapeGenerators.pushBack(new CCylinderGenerator(this, true));

    // The climate tables exist once in the program; they are made here, on
    // the main thread, before any generation job reads them.
    climaControl();
    climaControl2();

    m_slowFastUpdate = new COstrelSlow_FastUpdate(this);
}

COstrelController::~COstrelController()
{
    // A save beside the frames is put in place before anything goes.
    finishSegmentUnload(true);
    finishWorldSave(true);
    // The players outlive nothing of the controller's.
    for (COstrelPlayer* p = m_playerFirst; p;) {
        COstrelPlayer* next = p->getNext();
        p->unregister();
        p->m_controller = nullptr;
        p->m_inList = false;
        p = next;
    }
    m_playerFirst = m_playerLast = nullptr;
    m_playerCount = 0;
    // The far-view managers wait for their jobs and go.
    for (int i = 0; i < kFarViewManagerCount; ++i) {
        m_farViewControllers[i] = nullptr;
        m_farViewManagers[i] = nullptr;
    }
    // The workers stop first (a running job ends, waiting ones are
    // cancelled), so no job reads the tables or the storage below; no
    // generation job hands rows to them from then on.
    if (m_generationHelpers)
        m_generationHelpers->close();
    for (SBlockWorker& worker : m_workers) {
        worker.queue = nullptr;
        worker.job = nullptr;
    }
    for (auto& queue : m_farViewQueues)
        queue = nullptr;
    m_droppedJobs.clear();
    // The cache of column records outlives the controller: without its
    // budget it is bounded by its entry count again.
    setUnpackedColumnCacheRoom(-1);
    releaseStorage();
    m_shapeGenerators.clear();
    m_mods.clear();
    m_distributionLevels.clear();
    m_entitiesById.clear();
    m_entities.clear();
}

static_assert(COstrelController::kWorkerBufferEdge == kColumnEdge + 36);

qel_refptr<Array3DYContainer<TOstrelData>> COstrelController::makeWorkerBuffer(int worldVoxelHeight)
{
    qel_refptr<Array3DYContainer<TOstrelData>> buffer(new CSummarisedVoxelBox());
    buffer->m_array.setSize(kWorkerBufferEdge, workerBufferHeight(std::max(0, worldVoxelHeight)), kWorkerBufferEdge);
    return buffer;
}

namespace {

void sizeBuffer(Array3DYContainer<TOstrelData>& buffer, int worldVoxelHeight)
{
    const int edge = COstrelController::kWorkerBufferEdge;
    const int height = COstrelController::workerBufferHeight(std::max(0, worldVoxelHeight));
    if (buffer.m_array.width() != edge || buffer.m_array.height() != height || buffer.m_array.depth() != edge)
        buffer.m_array.setSize(edge, height, edge);
}

int64_t bufferBytes(const Array3DYContainer<TOstrelData>& buffer)
{
    return int64_t(buffer.m_array.width()) * buffer.m_array.height() * buffer.m_array.depth() *
           int64_t(sizeof(TOstrelData));
}

} // namespace

void COstrelController::sizeWorkerBuffers(int worldVoxelHeight)
{
    for (SBlockWorker& worker : m_workers)
        sizeBuffer(*worker.buffer, worldVoxelHeight);
}

void COstrelController::sizeWorkerBuffer(int index) { sizeBuffer(*m_workers[index].buffer, getWorldVoxelHeight()); }

int64_t COstrelController::workerBufferBytes() const
{
    int64_t bytes = 0;
    for (const SBlockWorker& worker : m_workers)
        bytes += bufferBytes(*worker.buffer);
    return bytes;
}

CThreadNormalJobQueue* COstrelController::getFarViewQueue(int index) const
{
    return index >= 0 && index < kFarViewQueueCount ? m_farViewQueues[index].get() : nullptr;
}

// ---------------------------------------------------------------------------
// The storage

void COstrelController::setWorldInfoPath(const CQelString& path)
{
    m_worldInfoPath = path;
    m_terrainFolder = path + CQelString(u"_ozeterrain/");
}

bool COstrelController::createStorage()
{
    releaseStorage();
    installVoxelJobFactory();
    const int height = getWorldVoxelHeight();
    sizeWorkerBuffers(height);
    qel_refptr<COzeVoxelStorage> storage(
        new COzeVoxelStorage(CIVector3(m_settings.halfWidth, height, m_settings.halfHeight), nullptr, m_voxelSize, this));
    if (!storage->isValid())
        return false;
    m_storage = storage.get();
    m_ozeStorage = storage.get();
    return true;
}

void COstrelController::releaseStorage()
{
    // The far-view areas read the storage's root.
    for (int i = 0; i < kFarViewManagerCount; ++i) {
        m_farViewControllers[i] = nullptr;
        m_farViewManagers[i] = nullptr;
    }
    m_ozeStorage = nullptr;
    m_storage = nullptr;
    m_worldLoaded = false;
}

qel_refptr<CVoxelColumnRecord> COstrelController::createColumnRecord()
{
    return qel_refptr<CVoxelColumnRecord>(new COstrelSegmentData128(this));
}

qel_refptr<CVoxelGlobalElectronics> COstrelController::createGlobalElectronics()
{
    return qel_refptr<CVoxelGlobalElectronics>(new CGlobalVoxelElectronic(m_entityControl.get(), getWorldVoxelHeight()));
}

void COstrelController::recordChangedArea(const CIntBox& voxelBox, bool immediate, bool add)
{
    // The writes' boxes are drawn when debug drawing is on.
    if (m_debugTarget)
        addDebugBox(voxelBox, immediate, add);
    if (m_changedAreas.size() >= kChangedAreaCap)
        m_changedAreas.erase(m_changedAreas.begin(), m_changedAreas.begin() + kChangedAreaCap / 2);
    m_changedAreas.push_back(voxelBox);
}

const CVoxelBlockTypeTable* COstrelController::getBlockTypeTable() const
{
    return m_tables ? &m_tables->getQueryTable() : nullptr;
}

std::vector<CIntBox> COstrelController::takeChangedAreas()
{
    std::vector<CIntBox> areas;
    areas.swap(m_changedAreas);
    return areas;
}

// ---------------------------------------------------------------------------
// Voxels

void COstrelController::setVoxel(const CIVector3& voxel, const TOstrelData& value)
{
    if (m_storage)
        m_storage->setData(voxel, value, false, true);
}

void COstrelController::setVoxelOverPlaceholder(const CIVector3& voxel, const TOstrelData& value)
{
    if (m_storage)
        m_storage->setData(voxel, value, true, true);
}

TOstrelData COstrelController::getVoxel(const CIVector3& voxel)
{
    return m_storage ? m_storage->getData(voxel) : TOstrelData();
}

namespace {

// Whether the world voxel lies in the caller's (unpacked) array.
bool inArray(const Array3DYContainer<TOstrelData>& array, const CIVector3& voxel)
{
    if (array.isCompressed() || !array.m_array.getData())
        return false;
    const CIntBox box = array.getBox();
    return voxel.x >= box.m_min.x && voxel.x < box.m_max.x && voxel.y >= box.m_min.y && voxel.y < box.m_max.y &&
           voxel.z >= box.m_min.z && voxel.z < box.m_max.z;
}

} // namespace

bool COstrelController::setArrayVoxel(Array3DYContainer<TOstrelData>& array, const CIVector3& voxel,
                                      const TOstrelData& value)
{
    if (!inArray(array, voxel))
        return false;
    array.setData(voxel, value);
    return true;
}

TOstrelData COstrelController::getArrayVoxel(const Array3DYContainer<TOstrelData>& array, const CIVector3& voxel)
{
    return inArray(array, voxel) ? array.getData(voxel) : TOstrelData();
}

// ---------------------------------------------------------------------------
// Positions and boxes

CIVector2 COstrelController::positionToColumn(const CVector3& position) const
{
    const float edge = m_voxelSize * float(kColumnEdge);
    return CIVector2(floorToInt(position.x / edge), floorToInt(position.z / edge));
}

CIVector3 COstrelController::positionToVoxel(const CVector3& position) const
{
    return CIVector3(floorToInt(position.x / m_voxelSize), floorToInt(position.y / m_voxelSize),
                     floorToInt(position.z / m_voxelSize));
}

CBox COstrelController::getWorldBox() const
{
    const float w = float(m_settings.halfWidth) * float(kColumnEdge) * m_voxelSize;
    const float d = float(m_settings.halfHeight) * float(kColumnEdge) * m_voxelSize;
    return CBox(-w, 0.0f, -d, w, m_voxelSize * float(m_settings.meter) * float(m_settings.worldHeight) + 256.0f, d);
}

CBox COstrelController::getShiftedWorldBox() const
{
    const float column = float(kColumnEdge) * m_voxelSize;
    CBox box = getWorldBox();
    box.m_min.x = -float(m_settings.halfWidth + 2) * column;
    box.m_max.x = float(m_settings.halfWidth - 2) * column;
    box.m_min.z = -float(m_settings.halfHeight + 2) * column;
    box.m_max.z = float(m_settings.halfHeight - 2) * column;
    return box;
}

float COstrelController::getDepthLightFactor(const CVector3& position) const
{
    const float d = position.y - float(m_settings.waterPosition);
    if (d >= -32.0f)
        return 1.0f;
    if (d < -48.0f)
        return 0.0f;
    return (d + 48.0f) / 16.0f;
}

// ---------------------------------------------------------------------------
// Shape generators

CBaseOstrelGenerator* COstrelController::getGenerator(int32_t index) const
{
    return index >= 0 && index < m_shapeGenerators.getCount() ? m_shapeGenerators[index] : nullptr;
}

CBaseOstrelGenerator* COstrelController::addGenerator(CBaseOstrelGenerator* generator)
{
    return m_shapeGenerators.pushBack(generator);
}

void COstrelController::insertGenerator(int32_t index, CBaseOstrelGenerator* generator)
{
    m_shapeGenerators.insertAt(std::clamp(index, 0, m_shapeGenerators.getCount()), generator);
}

void COstrelController::removeGenerator(CBaseOstrelGenerator* generator)
{
    // A generator that is not in the list changes nothing.
    m_shapeGenerators.removeValue(generator);
}

void COstrelController::clearGenerators() { m_shapeGenerators.clear(); }

void COstrelController::removeGeneratorAt(int32_t index)
{
    if (index >= 0 && index < m_shapeGenerators.getCount())
        m_shapeGenerators.removeAt(index);
}

int32_t COstrelController::indexOfGenerator(CBaseOstrelGenerator* generator) const
{
    return m_shapeGenerators.indexOf(generator);
}

// ---------------------------------------------------------------------------
// The world population

COstrelEntity* COstrelController::addEntity(COstrelEntity* entity)
{
    // From the freeze on the landscape's jobs read the list and the
    // distribution levels are built: a later object would never be placed.
    if (entity && m_populationFrozen) {
        qelLogLine("Entity " + toUtf8(entity->getName()) +
                   " refused: the world population is frozen");
        return nullptr;
    }
    // Placed-object records keep the id in 16 bits.
    if (entity && (entity->getObjectID() < 0 || entity->getObjectID() > COstrelEntity::kMaxObjectId)) {
        qelLogLine("Entity " + toUtf8(entity->getName()) + " refused: object id " +
                   std::to_string(entity->getObjectID()) + " is outside 0..32767");
        return nullptr;
    }
    return m_entities.pushBack(entity);
}

void COstrelController::freezePopulation()
{
    m_populationFrozen = true;
    for (COstrelEntity* entity : m_entities)
        if (entity)
            entity->freezeAll();
}

void COstrelController::resetPopulation()
{
    m_entities.clear();
    m_distributionLevels.clear();
    m_entitiesById.clear();
    m_populationFrozen = false;
}

COstrelEntity* COstrelController::findEntityById(int32_t id) const
{
    const auto it = m_entitiesById.find(id);
    return it == m_entitiesById.end() ? nullptr : it->second;
}

void COstrelController::buildDistributionLevels()
{
    m_entitiesById.clear();
    std::vector<int32_t> levels;
    for (COstrelEntity* entity : m_entities) {
        if (!entity)
            continue;
        levels.push_back(entity->getLevel());
        const auto found = m_entitiesById.find(entity->getObjectID());
        if (found != m_entitiesById.end()) {
            qelLogLine("Double Entity ID (OzeEntities): " + std::to_string(entity->getObjectID()));
            qelLogLine(CQelString(u"Old: ") + found->second->getName());
            qelLogLine(CQelString(u"New: ") + entity->getName());
            continue;
        }
        m_entitiesById.emplace(entity->getObjectID(), entity);
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    for (int32_t value : levels) {
        qel_refptr<CDistributionLevel> level(new CDistributionLevel());
        level->setLevel(value);
        m_distributionLevels.pushBack(level.get());
        std::map<ReferenceQelOB*, CDistributionClass*> classes;
        for (COstrelEntity* entity : m_entities) {
            if (!entity || entity->getLevel() != value)
                continue;
            CDistributionClass*& cls = classes[entity->getDistributionType()];
            if (!cls) {
                qel_refptr<CDistributionClass> made(new CDistributionClass());
                made->setDistributionType(entity->getDistributionType());
                level->addClasses(made.get());
                cls = made.get();
            }
            cls->addEntities(entity);
        }
    }
}

void COstrelController::dumpDistributions() const
{
    qelLogLine("Distributions:");
    qelLogLine("----------------------------");
    for (COstrelEntity* entity : m_entities)
        if (entity)
            qelLogLine(entity->getName() + fromUtf8(": " + std::to_string(entity->getPlacedCount())));
}

// ---------------------------------------------------------------------------
// Environment blocks

void COstrelController::collectEnvironmentBlocks(std::vector<TOstrelEnvironmentBlock>& out, float distance)
{
    if (!m_storage)
        return;
    std::vector<CIVector2> bigSegments;
    m_storage->listBigSegments(bigSegments);
    const float columnEdge = float(kColumnEdge) * m_voxelSize;
    const float blockHeight = float(m_settings.worldHeight) / float(kBlocksPerColumn);
    std::vector<CIVector2> columns;
    for (const CIVector2& bigSegment : bigSegments) {
        columns.clear();
        m_storage->listColumns(bigSegment, columns);
        for (const CIVector2& column : columns)
            for (int by = 0; by < kBlocksPerColumn; ++by) {
                const CIVector3 block(column.x, by, column.y);
                CVoxelHeightSegment* segment = m_storage->getHeightSegment(block);
                // Complete: meshed by the working set (0) or re-meshed at once
                // after an edit (4).
                const COstrelBlockData* rendered = m_terrain ? m_terrain->findBlockData(block) : nullptr;
                if (!segment || !isHeightSegmentIdle(segment->getState()) || !rendered || !rendered->isMeshed())
                    continue;
                const CBox box(float(column.x) * columnEdge, float(by) * blockHeight, float(column.y) * columnEdge,
                               float(column.x + 1) * columnEdge, float(by + 1) * blockHeight,
                               float(column.y + 1) * columnEdge);
                float nearest = 10.0f * distance;
                for (const CVector3& p : m_viewerPositions) {
                    const float dx = std::max({box.m_min.x - p.x, 0.0f, p.x - box.m_max.x});
                    const float dy = std::max({box.m_min.y - p.y, 0.0f, p.y - box.m_max.y});
                    const float dz = std::max({box.m_min.z - p.z, 0.0f, p.z - box.m_max.z});
                    nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                if (nearest >= distance)
                    continue;
                TOstrelEnvironmentBlock record;
                record.block = block;
                record.sunPosition = getSunPosition((box.m_min + box.m_max) * 0.5f);
                record.waterPosition = float(m_settings.waterPosition);
                record.worldHeight = float(m_settings.worldHeight);
                record.box = box;
                rendered->sumMaterialTypeCounts(record.materialCounts);
                out.push_back(record);
            }
    }
}

// ---------------------------------------------------------------------------
// Climate (the cache belongs to the main thread; other threads call the
// plain climate functions or bring a cache of their own)

float COstrelController::getSunPosition(const CVector3& position)
{
    QEL_ASSERT(isMainThread(), u"the controller's climate cache is used off the main thread");
    return climateSunPosition(position, getInverseHalfWorldSize(), m_climateCache);
}

float COstrelController::getVegetationLevel(const CVector3& position)
{
    QEL_ASSERT(isMainThread(), u"the controller's climate cache is used off the main thread");
    return climateVegetationLevel(position, m_climateCache);
}

float COstrelController::getTerrainFactor(const CVector3& position)
{
    QEL_ASSERT(isMainThread(), u"the controller's climate cache is used off the main thread");
    return climateTerrainFactor(position, m_climateCache);
}

// ---------------------------------------------------------------------------
// The world on disk

SWorldSettings COstrelController::getWorldSettings() const
{
    SWorldSettings settings = m_settings;
    settings.mods.clear();
    for (COstrelControllerMod* mod : m_mods)
        settings.mods.push_back(mod ? mod->getName() : CQelString());
    return settings;
}

int COstrelController::writeWorldInfo()
{
    CSaveStep step(*this);
    const int staged = stageWorldDocuments();
    const int result = step.end(staged);
    return staged == kWorldInfoInvalid ? kWorldInfoInvalid : result != 0 ? kWorldInfoCannotWrite : kWorldInfoOk;
}

int COstrelController::openWorldFiles(const CQelString& path)
{
    std::error_code error;
    const bool hadFolder = std::filesystem::is_directory(std::filesystem::path(toUtf8(worldTerrainFolder(path))), error);
    // A save replaces a link by the file it writes: a link that leads out
    // of the world's folder (a name that escapes it) is refused before
    // anything of the world is read or written.
    if (const int links = checkWorldLinks(path); links != kWorldInfoOk)
        return links;
    const int locked = lockWorld(path);
    if (locked != kWorldInfoOk)
        return locked;
    // What a save of this world staged and did not put in place goes with
    // the recovery below; a save of another world keeps its files.
    if (m_pendingSave && m_pendingSave->getFolder() == worldTerrainFolder(path)) {
        m_pendingSave->discard();
        m_pendingSave.reset();
    }
    // Before anything of the world is read: a save cut short is finished
    // or dropped, so its files (the document and the material ids beside
    // the terrain folder among them) are one whole save.
    m_saveRecovery = CSaveSet::recover(worldTerrainFolder(path), worldFilesBeside(path));
    if (m_openedWorld != path)
        m_openedHadFolder = hadFolder;
    m_openedWorld = path;
    return kWorldInfoOk;
}

int COstrelController::lockWorld(const CQelString& path)
{
    const CQelString folder = worldTerrainFolder(path);
    const std::string lockPath = toUtf8(folder) + CFolderLock::kLockName;
    if (m_worldLock && m_worldLock->getPath() == lockPath)
        return kWorldInfoOk;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(toUtf8(folder)), error);
    int why = CFolderLock::Taken;
    std::string holder;
    std::unique_ptr<CFolderLock> lock = CFolderLock::acquire(folder, &why, &holder);
    if (!lock) {
        qelLogLine(why == CFolderLock::HeldByOther
                       ? "The world " + toUtf8(path) + " is refused: it is open in another running game (process " +
                             holder + "); nothing of it is read or written"
                       : "The world " + toUtf8(path) + " is refused: its lock cannot be written in " + toUtf8(folder));
        return why == CFolderLock::HeldByOther ? kWorldInfoLocked : kWorldInfoCannotMakeFolder;
    }
    m_worldLock = std::move(lock);
    return kWorldInfoOk;
}

int COstrelController::loadWorld(const CQelString& path)
{
    finishSegmentUnload(true);
    finishWorldSave(true);
    // Everything is read and checked before anything of the controller
    // changes: a refused document leaves the running settings alone.
    // One program at a time: the lock is taken before anything of the
    // world is read or written.
    const std::filesystem::path terrainFolder(toUtf8(worldTerrainFolder(path)));
    std::error_code error;
    // openWorldFiles may have gone first (and made the terrain folder).
    const bool opened = m_openedWorld == path && m_worldLock;
    const bool hadFolder = opened ? m_openedHadFolder : std::filesystem::is_directory(terrainFolder, error);
    if (!opened) {
        const int locked = openWorldFiles(path);
        if (locked != kWorldInfoOk)
            return locked;
    }
    m_openedWorld = CQelString();
    SWorldSettings settings = getWorldSettings();
    const int result = openWorldInfoDocument(path, settings);
    if (result != kWorldInfoOk && result != kWorldInfoNew) {
        // A refused world is left as it was found: the lock goes, and the
        // terrain folder made for it (empty again).
        m_worldLock.reset();
        if (!hadFolder)
            std::filesystem::remove(terrainFolder, error);
        return result;
    }

    m_settings = settings;
    m_voxelSize = 1.0f / float(m_settings.meter);
    m_mods.clear();
    for (const CQelString& name : m_settings.mods) {
        qel_refptr<COstrelControllerMod> mod(new COstrelControllerMod());
        mod->setName(name);
        m_mods.pushBack(mod.get());
    }
    m_settings.mods.clear();
    if (m_pendingSave)
        m_pendingSave->discard();
    m_pendingSave.reset();
    m_unsavedFiles.clear();
    setWorldInfoPath(path);

    m_userMap = newWorldUserMap(m_settings, m_terrainFolder);
    setNoiseSeed(m_settings.seed);
    // The settings are checked (generator version 1..3 among them), so the
    // generator is made from values it can run with.
    createGenerator();
    if (!createStorage()) {
        qelLogLine(CQelString(u"The voxel storage refused the world ") + path);
        return kWorldInfoInvalid;
    }
    // The far view of the new storage: without its managers no far data,
    // mesh texture or far mesh is ever loaded, and beyond the loaded blocks
    // the player would look into the sky below the horizon.
    createFarViewManagers();
    m_worldLoaded = true;
    m_phase = 0;
    return result;
}

// ---------------------------------------------------------------------------
// The tables: range checks, presets and the queries' table are the tables'

void COstrelController::setNodeInfo(int32_t blockType, COstrelNodeInfo* info) { m_tables->setNodeInfo(blockType, info); }

void COstrelController::setGrassSegments(int32_t v)
{
    m_grassSegments.store(std::clamp(v, int32_t(0), kAllGrassSegments), std::memory_order_relaxed);
}

bool COstrelController::drawsSmallPlantsAt(int32_t lod) const
{
    const int32_t segments = getGrassSegments();
    return segments >= kAllGrassSegments || lod < segments;
}

void COstrelController::registerTerrainBitmap(const CQelString& name, const CQelString& file)
{
    m_tables->registerTerrainBitmap(name, file);
}

bool COstrelController::registerLoadedBitmapAsAdditionalMaterial(const CQelString& name, int32_t blockType,
                                                                 int32_t material, int32_t slot,
                                                                 const CIVector4& repeat, int32_t globalRepeat)
{
    return m_tables->registerLoadedBitmapAsAdditionalMaterial(name, blockType, material, slot, repeat, globalRepeat);
}

void COstrelController::finishTerrainBitmaps() { m_tables->finishTerrainBitmaps(); }

int32_t COstrelController::createGlobalMaterial(const TOstrelGlobalMaterialInfo& info)
{
    return m_tables->createGlobalMaterial(info);
}

void COstrelController::setTerrainTexture(const CQelString& bitmap) { m_tables->setTerrainTexture(bitmap); }

void COstrelController::defineMaterial(int32_t global, int32_t material, const CQelString& name,
                                       COstrelMaterialCallback* callback, CQelPHMaterial* physics)
{
    m_tables->defineMaterial(global, material, name, callback, physics);
}

void COstrelController::setMaterialPriority(int32_t material, int32_t priority)
{
    m_tables->setMaterialPriority(material, priority);
}

void COstrelController::defineGrassMaterial(int32_t global, int32_t material, const CQelString& name,
                                            const CQelString& grassName, COstrelMaterialCallback* callback,
                                            CQelPHMaterial* physics)
{
    m_tables->defineGrassMaterial(global, material, name, grassName, callback, physics);
}

void COstrelController::defineMaterialRepeat4(int32_t global, int32_t material, const CQelString& name,
                                              COstrelMaterialCallback* callback, CQelPHMaterial* physics)
{
    m_tables->defineMaterialRepeat4(global, material, name, callback, physics);
}

void COstrelController::defineCubeBlock(const CQelString& name, int32_t blockType, int32_t material,
                                        COstrelNodeInfo* info)
{
    m_tables->defineCubeBlock(name, blockType, material, info);
}

void COstrelController::defineTerrainBlock(const CQelString& name, int32_t blockType, int32_t material,
                                           COstrelNodeInfo* info)
{
    m_tables->defineTerrainBlock(name, blockType, material, info);
}

void COstrelController::definePlantBlock(const CQelString& name, int32_t blockType, int32_t material,
                                         COstrelNodeInfo* info)
{
    m_tables->definePlantBlock(name, blockType, material, info);
}

void COstrelController::defineLeafBlock(const CQelString& name, int32_t blockType, int32_t material,
                                        COstrelNodeInfo* info)
{
    m_tables->defineLeafBlock(name, blockType, material, info);
}

void COstrelController::setDefaultFastNodeInfo(COstrelNodeInfo* info) { m_defaultFastNodeInfo = info; }

void COstrelController::setDefaultSlowNodeInfo(COstrelNodeInfo* info) { m_defaultSlowNodeInfo = info; }

COstrelInfo* COstrelController::getBlockInfo(int32_t blockType) { return m_tables->getBlockInfo(blockType); }

COstrelMaterialInfo* COstrelController::getMaterialInfo(int32_t material)
{
    return m_tables->getMaterialInfo(material);
}

// ---------------------------------------------------------------------------
// The far view's materials

int COstrelController::getFarMaterialCount() const { return kFarMaterialCount; }

CVector4 COstrelController::getFarMaterialColour(int material, int x, int z) const
{
    COstrelMaterialInfo* record =
        material >= 0 && material < kFarMaterialCount ? m_tables->getMaterialInfo(material) : nullptr;
    if (!record || !record->hasPreviewGrid())
        return CVector4(0.66f, 0.66f, 0.66f, 1.0f);
    const Array2D<CVector4>& preview = record->preview;
    const int w = preview.width(), h = preview.height();
    return preview.get(((x % w) + w) % w, ((z % h) + h) % h);
}

std::shared_ptr<const CFarMaterialPalette> COstrelController::getFarMaterialPalette() const
{
    // Only materials with preview colours get a tile; the others share the
    // grey of a material without images.
    auto palette = std::make_shared<CFarMaterialPalette>(kFarMaterialCount);
    constexpr int kTile = CFarMaterialPalette::kTile;
    std::vector<CVector4> tile(size_t(kTile) * kTile);
    for (int m = 0; m < kFarMaterialCount; ++m) {
        COstrelMaterialInfo* record = m_tables->getMaterialInfo(m);
        if (!record->hasPreviewGrid())
            continue;
        for (int z = 0; z < kTile; ++z)
            for (int x = 0; x < kTile; ++x)
                tile[size_t(z) * kTile + size_t(x)] = getFarMaterialColour(m, x, z);
        palette->setTile(m, tile.data());
    }
    return palette;
}

uint32_t COstrelController::getFarMaterialCode(int32_t type) const
{
    if (type < 0 || type >= COstrelTables::kBlockTypeCount)
        return 0;
    const int32_t material = m_tables->getBlockInfo(type)->material;
    return material >= 0 && material < kFarMaterialCount ? uint32_t(material) : 0u;
}

uint32_t COstrelController::getFarMaterialOf(const TOstrelData& cell) const
{
    return farMaterialOfTop(getFarMaterialCode(int32_t(cell.getType())), cell);
}

ReferenceQelOB* COstrelController::getFarWaterMaterial() const
{
    // The far water is drawn with the material of the near water, so it
    // shades, animates and ends in the fog as the near water does: the first
    // global material of the water shader the server made.
    if (!m_tables)
        return nullptr;
    for (int32_t i = 0; i < m_tables->getGlobalMaterialCount(); ++i) {
        const SGlobalMaterial* g = m_tables->getGlobalMaterial(i);
        if (g->shader == COstrelTables::kWaterShader && g->renderMaterial)
            return g->renderMaterial.get();
    }
    return nullptr;
}
