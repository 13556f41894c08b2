// A terrain generator for world-controller tests: flat ground of one block
// type up to a fixed surface (in voxels), air above, the same surface record
// everywhere; the real generation jobs run behind it.
//
//   controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(100));
#pragma once

#include <atomic>

#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace scenetest {

class FlatTerrainGenerator : public CBaseGenerator {
public:
    // surface: the first air voxel; level: the surface record's 6-bit level.
    explicit FlatTerrainGenerator(int surface, int type = btStone, int level = 0, float voxelSize = 0.25f)
        : m_surface(surface), m_type(type), m_level(level), m_voxelSize(voxelSize)
    {
    }
    CQelString getClassName() override { return CQelString(u"FlatTerrainGenerator"); }

    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache*) const override
    {
        columns.fetch_add(1, std::memory_order_relaxed);
        out->height = float(m_surface) * m_voxelSize;
        out->heightTop = out->height + 1.0f;
        out->climate = out->climateValues.climate = 0.5f; // temperate: no ice
        column->setColumnReady(true);
        column->setMoistureBits(uint32_t(m_level));
        (void)in;
    }
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput*, int* type, CGeneratorCache*) const override
    {
        *type = in->voxel.y < m_surface ? m_type : 0;
    }

    // generateColumn calls so far (any thread).
    mutable std::atomic<int> columns{0};

private:
    int m_surface;
    int m_type;
    int m_level;
    float m_voxelSize;
};

} // namespace scenetest
