#include "voxel/generate/GenerateDataJob.h"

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
    if (!controller)
        return;
    m_generator = controller->getTerrainGenerator();
    m_world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
    m_materials.resize(COstrelController::kBlockTypeCount);
    for (int t = 0; t < COstrelController::kBlockTypeCount; ++t)
        m_materials[size_t(t)] = controller->getBlockInfo(t)->material;
    const int h = controller->getWorldVoxelHeight() / 16;
    m_box = CIntBox(block.x * kEdge, block.y * h, block.z * kEdge, (block.x + 1) * kEdge, (block.y + 1) * h,
                    (block.z + 1) * kEdge);
    if (m_buffer) {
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
    const int h = m_box.m_max.y - m_box.m_min.y;
    bool uniform = true;
    TOstrelData first;
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x) {
            const int vx = m_box.m_min.x + x, vz = m_box.m_min.z + z;
            TGeneratorInput in = TGeneratorInput::make(m_world, CIVector3(vx, 0, vz), true);
            TGeneratorSliceOutput out{};
            TGenerationInfo info;
            m_generator->generateColumn(&in, &out, &info, m_cache.get());
            TOstrelData* cells = m_buffer->m_array.column(x + kMargin, z + kMargin) + kMargin;
            for (int y = 0; y < h; ++y) {
                TGeneratorInput at = TGeneratorInput::make(m_world, CIVector3(vx, m_box.m_min.y + y, vz), true);
                int type = 0;
                m_generator->calcHeight(&at, &out, &type, m_cache.get());
                TOstrelData cell;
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
