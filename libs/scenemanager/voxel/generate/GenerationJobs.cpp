/*
 * Makes a block's voxels, a column's surface records and the placed objects of a rectangle of
 * columns, each in two stages. The constructors of the first two jobs copy the generator reference
 * and world settings, and executeJob then computes into the job's own members or the buffer handed
 * to it. Only after that do applyStep or finishJob move the result into the controller's storage
 * or column records. The job's results carry no lock, so the second stage must not begin before
 * executeJob has ended. The two landscape jobs report to the landscape even when the computation
 * throws.
 */
#include "voxel/generate/GenerationJobs.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr int kEdge = 128;

} // namespace

// ---------------------------------------------------------------------------
// CGenerateDataJob

CGenerateDataJob::CGenerateDataJob(COstrelController* controller, const CIVector3& block, int32_t workerIndex,
                                   Array3DYContainer<TOstrelData>* buffer, ReferenceQelOB* data)
    : CBaseOstrelJob(controller, block, workerIndex), m_buffer(buffer), m_data(data),
      m_cache(std::make_unique<CGeneratorCache>())
{
    // Without a controller the job has no generator, so executeJob returns at once and applyStep
    // answers true.
    if (!controller)
        return;
    m_generator = controller->getTerrainGenerator();
    m_world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
    // Copied here so that executeJob can fill cells without asking the controller for block infos.
    m_materials.resize(COstrelController::kBlockTypeCount);
    for (int t = 0; t < COstrelController::kBlockTypeCount; ++t)
        m_materials[size_t(t)] = controller->getBlockInfo(t)->material;
    // The world's height is split into 16 layers of blocks. A height of 1024 gives h = 64, so
    // block (1, 2, 0) covers x 128 to 255, y 128 to 191 and z 0 to 127; the box's maximum is
    // exclusive.
    const int h = controller->getWorldVoxelHeight() / 16;
    m_box = CIntBox(block.x * kEdge, block.y * h, block.z * kEdge, (block.x + 1) * kEdge, (block.y + 1) * h,
                    (block.z + 1) * kEdge);
    if (m_buffer) {
        // With this origin, cell (kMargin, kMargin, kMargin) of the buffer is the first voxel of
        // the block, which is the offset executeJob writes at.
        m_buffer->m_origin = m_box.m_min.sub(CIVector3(kMargin, kMargin, kMargin));
        const CIVector3 size(kEdge + 2 * kMargin, h + 2 * kMargin, kEdge + 2 * kMargin);
        if (!(m_buffer->m_array.size() == size))
            m_buffer->m_array.setSize(size.x, size.y, size.z);
    }
}

CGenerateDataJob::~CGenerateDataJob() = default;

void CGenerateDataJob::executeJob(int, int)
{
    if (!m_generator || !m_buffer)
        return;
    // Tracks whether all cells equal the first one; after the first difference the comparison is
    // skipped.
    const int h = m_box.m_max.y - m_box.m_min.y;
    bool uniform = true;
    TOstrelData first;
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x) {
            const int vx = m_box.m_min.x + x, vz = m_box.m_min.z + z;
            TGeneratorInput in = TGeneratorInput::make(m_world, CIVector3(vx, 0, vz), true);
            TGeneratorSliceOutput out{};
            TGenerationInfo info;
            // Runs once per column, before the voxel loop, because calcHeight gets the same slice
            // output for each voxel above it.
            m_generator->generateColumn(&in, &out, &info, m_cache.get());
            // Cells of a column lie next to each other in y, so adding kMargin skips the lower
            // margin and cells[y] is the block's voxel y.
            TOstrelData* cells = m_buffer->m_array.column(x + kMargin, z + kMargin) + kMargin;
            for (int y = 0; y < h; ++y) {
                TGeneratorInput at = TGeneratorInput::make(m_world, CIVector3(vx, m_box.m_min.y + y, vz), true);
                int type = 0;
                m_generator->calcHeight(&at, &out, &type, m_cache.get());
                TOstrelData cell;
                // Type 0 and types outside the table leave the default cell; the test also keeps
                // the index into m_materials in range.
                if (type > 0 && type < COstrelController::kBlockTypeCount)
                    cell = TOstrelData(uint32_t(type), uint32_t(m_materials[size_t(type)]) & 0xFFFFu, 0);
                cells[y] = cell;
                if (x == 0 && z == 0 && y == 0)
                    first = cell;
                else if (uniform && !(cell == first))
                    uniform = false;
            }
        }
    m_uniform = uniform;
}

// Writes the next part of the block and answers whether all of it has been handed over.
// m_nextSlice carries the progress in z between calls, so the caller repeats the call until it
// gets true.
bool CGenerateDataJob::applyStep(int cellBudget)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!m_generator || !m_buffer || !storage || m_nextSlice >= kEdge) {
        m_nextSlice = kEdge;
        return true;
    }
    if (m_uniform) {
        // One value: a fill, then the recalculation of a written block.
        const TOstrelData value = m_buffer->getData(m_box.m_min);
        storage->setSingleData(m_box, value);
        // A fill with the default cell needs no recalculation here.
        if (!(value == TOstrelData()))
            storage->recalcBox(m_box, true, true, nullptr);
        m_nextSlice = kEdge;
        return true;
    }
    // The slices that fit the budget (at least one) are written at once,
    // through a copy with a margin of 2: the write reads its margin from the
    // storage into its source, which must not reach the slices of the
    // buffer still to be written.
    const int h = m_box.m_max.y - m_box.m_min.y;
    // With h = 64 a slice has 128 * 64 = 8192 cells, so a budget of 20000 gives 2 slices and a
    // budget of 100 still gives 1. The upper bound is at least 1 because a finished block returned
    // above.
    const int count = std::clamp(cellBudget / std::max(1, kEdge * h), 1, kEdge - m_nextSlice);
    const int z = m_box.m_min.z + m_nextSlice;
    const CIntBox slab(m_box.m_min.x, m_box.m_min.y, z, m_box.m_max.x, m_box.m_max.y, z + count);
    qel_refptr<Array3DYContainer<TOstrelData>> slice(new Array3DYContainer<TOstrelData>());
    slice->m_origin = slab.m_min.sub(CIVector3(2, 2, 2));
    slice->m_array.setSize(kEdge + 4, h + 4, count + 4);
    slice->copyFrom(*m_buffer);
    storage->setVoxelArray(slab, CIVector3(2, 2, 2), slice.get(), false, false, true, CIntBox(), 5, true, nullptr);
    m_nextSlice += count;
    return m_nextSlice >= kEdge;
}

// ---------------------------------------------------------------------------
// CCalculatedHeightJob

CCalculatedHeightJob::CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller,
                                           const CIVector2& column)
    : m_landscape(landscape), m_controller(controller), m_column(column)
{
    if (!controller)
        return;
    m_generator = controller->getTerrainGenerator();
    m_world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
}

CCalculatedHeightJob::~CCalculatedHeightJob() = default;

void CCalculatedHeightJob::executeJob(int, int)
{
    // An exception must not leave this function, or jobDone below would be skipped.
    try {
        if (m_generator) {
            CGeneratorCache cache;
            m_cells.assign(size_t(kEdge) * kEdge, TGenerationInfo());
            const float metresToVoxels = 1.0f / m_world.voxelSize;
            for (int x = 0; x < kEdge; ++x)
                for (int z = 0; z < kEdge; ++z) {
                    const int vx = m_column.x * kEdge + x, vz = m_column.y * kEdge + z;
                    TGeneratorInput in = TGeneratorInput::make(m_world, CIVector3(vx, 0, vz), true);
                    TGeneratorSliceOutput out{};
                    // Laid out as x * 128 + z, so x = 2, z = 5 is cell 261; finishJob copies the
                    // cells in this order.
                    TGenerationInfo& info = m_cells[size_t(x) * kEdge + size_t(z)];
                    m_generator->generateColumn(&in, &out, &info, &cache);
                    // Set after generateColumn, which receives the same record. With voxels of
                    // 0.25 m, a height of 10.3 m becomes 41.2 and is stored as 41; the clamp keeps
                    // it within 12 bits.
                    const int surface = std::clamp(floorToInt(out.height * metresToVoxels), 0, 4095);
                    info.setSurfaceHeight(uint32_t(surface));
                    // A negative m_lowest means that no column was measured yet, which works
                    // because surface is never negative.
                    m_lowest = m_lowest < 0 ? surface : std::min(m_lowest, surface);
                    m_highest = std::max(m_highest, surface);
                }
            m_done = true;
        }
    } catch (const std::exception&) {
        m_done = false;
    }
    if (m_landscape)
        m_landscape->jobDone();
}

void CCalculatedHeightJob::finishJob()
{
    COstrelSegmentData128* record = m_controller ? m_controller->getColumnRecord(m_column) : nullptr;
    if (!m_done || !record) {
        qelLogLine("The heights of column (" + std::to_string(m_column.x) + ", " + std::to_string(m_column.y) +
                   ") could not be calculated" + (m_generator ? "" : ": the world has no terrain generator"));
        return;
    }
    ZipArray2D<TGenerationInfo>& grid = record->generationInfo();
    grid.beginWrite();
    // One memcpy is right only for a 128 x 128 grid whose lines have no padding.
    if (grid.width() == kEdge && grid.height() == kEdge && grid.getLineLength() == kEdge)
        std::memcpy(static_cast<void*>(grid.getData()), m_cells.data(), m_cells.size() * sizeof(TGenerationInfo));
    grid.end();
    record->m_heightMin = record->m_heightMin2 = m_lowest;
    record->m_heightMax = record->m_heightMax2 = m_highest;
    // The flags change after the grid and the height range are in the record.
    record->setGenerating(false);
    record->setFarViewOutdated(true);
}

// ---------------------------------------------------------------------------
// CPlaceObjects

CPlaceObjects::CPlaceObjects(COzeCreateLandscape* landscape, COstrelController* controller, const CIntRect& columns,
                             CObjectPlacer* generator)
    : m_landscape(landscape), m_controller(controller), m_generator(generator), m_columns(columns)
{
}

CPlaceObjects::~CPlaceObjects() = default;

void CPlaceObjects::executeJob(int, int)
{
    try {
        // A reversed rectangle counts as empty instead of giving a huge size.
        const int w = std::max(0, m_columns.m_max.x - m_columns.m_min.x);
        const int d = std::max(0, m_columns.m_max.y - m_columns.m_min.y);
        m_objects.assign(size_t(w) * size_t(d), {});
        if (m_generator) {
            CGeneratorCache cache;
            m_generator->placeObjects(m_columns, m_objects, cache);
            // finishJob derives each column from its list's index, so the result counts only with
            // exactly one list per column.
            m_done = m_objects.size() == size_t(w) * size_t(d);
        }
    } catch (const std::exception&) {
        m_done = false;
    }
    if (m_landscape)
        m_landscape->jobDone();
}

void CPlaceObjects::finishJob()
{
    if (!m_done) {
        qelLogLine("The objects of columns (" + std::to_string(m_columns.m_min.x) + ", " +
                   std::to_string(m_columns.m_min.y) + ") to (" + std::to_string(m_columns.m_max.x) + ", " +
                   std::to_string(m_columns.m_max.y) + ") could not be placed");
        return;
    }
    const int w = m_columns.m_max.x - m_columns.m_min.x;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const std::vector<TObjectGenInfo>& list = m_objects[i];
        if (list.empty())
            continue;
        // Lists run along x first: with columns starting at (4, 7) and w = 3, list 5 belongs to
        // column (6, 8). An empty rectangle has no lists, so w = 0 never divides.
        const CIVector2 column(m_columns.m_min.x + int(i % size_t(w)), m_columns.m_min.y + int(i / size_t(w)));
        // Appending keeps the objects already in the record, so a second finishJob would add these
        // again. A column without a record drops its list.
        if (COstrelSegmentData128* record = m_controller ? m_controller->getColumnRecord(column) : nullptr)
            record->objectInfo().append(list.data(), int(list.size()));
    }
}
