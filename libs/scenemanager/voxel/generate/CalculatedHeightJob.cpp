#include "voxel/generate/CalculatedHeightJob.h"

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
                    TGenerationInfo& info = m_cells[size_t(x) * kEdge + size_t(z)];
                    m_generator->generateColumn(&in, &out, &info, &cache);
                    const int surface = std::clamp(floorToInt(out.height * metresToVoxels), 0, 4095);
                    info.setSurfaceHeight(uint32_t(surface));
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
    if (grid.width() == kEdge && grid.height() == kEdge && grid.getLineLength() == kEdge)
        std::memcpy(static_cast<void*>(grid.getData()), m_cells.data(), m_cells.size() * sizeof(TGenerationInfo));
    grid.end();
    record->m_heightMin = record->m_heightMin2 = m_lowest;
    record->m_heightMax = record->m_heightMax2 = m_highest;
    record->setGenerating(false);
    record->setFarViewOutdated(true);
}
