// A terrain generator whose answers the test writes as functions: the block
// type of a position (x and z in voxels, y in voxels with its fraction, as
// the position the caller asked for) and the column output; every call is
// counted (any thread). The climate is 0.5 unless the column function
// sets it.
//
//   qel_refptr<scenetest::FunctionTerrainGenerator> g(new scenetest::FunctionTerrainGenerator(
//       [](int x, float y, int z) { return y < 100.5f ? btStone : 0; }));
//   g->column = [](int x, int z, TGeneratorSliceOutput& out) { out.climateValues.scaledValue9 = 6; };
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace scenetest {

class FunctionTerrainGenerator : public CBaseGenerator {
public:
    using TypeAt = std::function<int(int x, float y, int z)>;
    using ColumnAt = std::function<void(int x, int z, TGeneratorSliceOutput& out)>;

    explicit FunctionTerrainGenerator(TypeAt type, float voxelSize = 0.25f)
        : typeAt(std::move(type)), m_voxelSize(voxelSize)
    {
    }
    CQelString getClassName() override { return CQelString(u"FunctionTerrainGenerator"); }

    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* info,
                        CGeneratorCache*) const override
    {
        columns.fetch_add(1, std::memory_order_relaxed);
        info->setColumnReady(true);
        out->climate = out->climateValues.climate = 0.5f; // temperate unless the test says otherwise
        if (column)
            column(in->voxel.x, in->voxel.z, *out);
    }
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput*, int* type, CGeneratorCache*) const override
    {
        samples.fetch_add(1, std::memory_order_relaxed);
        *type = typeAt ? typeAt(in->voxel.x, in->position.y / m_voxelSize, in->voxel.z) : 0;
    }

    TypeAt typeAt;
    ColumnAt column;
    mutable std::atomic<int64_t> columns{0};
    mutable std::atomic<int64_t> samples{0}; // calcHeight calls

private:
    float m_voxelSize;
};

} // namespace scenetest
