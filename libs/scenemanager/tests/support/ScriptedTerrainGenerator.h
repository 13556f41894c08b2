// A terrain generator whose columns a test writes as a function of the voxel
// column: the surface (metres; the top solid voxel is the last one at or
// below it), the ground's block type, the soil depth, climate, moisture and
// land factor. The climate values are computed as the real generators do;
// with the cover asked for, snow lies up to the surface plus the cover
// depth. Like the real generators it warps the input's position, and it
// counts the calcHeight calls made at a position that was not reset.
//
//   scenetest::ScriptedTerrainGenerator gen(world, [](int x, int z) {
//       return scenetest::SColumnScript{100.0f, btStone, 4};
//   });
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace scenetest {

struct SColumnScript {
    float height = 100.0f; // metres
    int ground = btStone;
    int soil = 0;
    float climate = 0.5f;
    float moisture = 0.5f;
    float landFactor = 0.0f;
};

class ScriptedTerrainGenerator : public CBaseGenerator {
public:
    ScriptedTerrainGenerator(const SGeneratorWorld& world, std::function<SColumnScript(int x, int z)> script)
        : m_world(world), m_script(std::move(script))
    {
    }
    CQelString getClassName() override { return CQelString(u"ScriptedTerrainGenerator"); }

    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache*) const override
    {
        const SColumnScript s = m_script(in->voxel.x, in->voxel.z);
        out->height = s.height;
        out->heightTop = s.height + 1.0f;
        out->climate = s.climate;
        out->moisture = s.moisture;
        column->setColumnReady(true);
        column->setSoilDepth(uint32_t(s.soil));
        column->setMoistureBits(uint32_t(s.moisture * 63.0f));
        out->climateValues.landFactor = s.landFactor;
        out->climateValues.compute(*column, m_world, s.climate);
        out->relief = float(s.ground); // unused by calcHeight here: the ground type travels in it
        in->position.x += 37.0f; // as the real ones warp it
        in->position.z -= 11.0f;
    }
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                    CGeneratorCache*) const override
    {
        calls.fetch_add(1, std::memory_order_relaxed);
        const float v = m_world.voxelSize;
        if (in->position.x != float(in->voxel.x) * v || in->position.z != float(in->voxel.z) * v)
            warpedCalls.fetch_add(1, std::memory_order_relaxed);
        if (recordAsked) {
            std::lock_guard<std::mutex> guard(m_lock);
            asked.push_back(in->voxel.y);
        }
        const float y = in->position.y;
        const float cover = in->withCover ? column->climateValues.coverValue : 0.0f;
        *type = 0;
        if (y >= cover + column->heightTop)
            return;
        if (y <= column->height)
            *type = int(column->relief);
        else if (in->withCover && y <= column->height + cover)
            *type = btSnow;
    }

    mutable std::atomic<long> calls{0};
    mutable std::atomic<long> warpedCalls{0};
    // The voxel y of every calcHeight call, in order, while set.
    bool recordAsked = false;
    mutable std::vector<int> asked;

private:
    SGeneratorWorld m_world;
    std::function<SColumnScript(int, int)> m_script;
    mutable std::mutex m_lock;
};

} // namespace scenetest
