#include "voxel/generate/PlaceObjects.h"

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
        const int w = std::max(0, m_columns.m_max.x - m_columns.m_min.x);
        const int d = std::max(0, m_columns.m_max.y - m_columns.m_min.y);
        m_objects.assign(size_t(w) * size_t(d), {});
        if (m_generator) {
            CGeneratorCache cache;
            m_generator->placeObjects(m_columns, m_objects, cache);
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
        const CIVector2 column(m_columns.m_min.x + int(i % size_t(w)), m_columns.m_min.y + int(i / size_t(w)));
        if (COstrelSegmentData128* record = m_controller ? m_controller->getColumnRecord(column) : nullptr)
            record->objectInfo().append(list.data(), int(list.size()));
    }
}
