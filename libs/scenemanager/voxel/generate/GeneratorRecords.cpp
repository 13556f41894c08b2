/*
 * Turns the world settings into the metre-based values a generator reads, builds the input of each
 * generator call, and derives a column's climate values from its surface record. The world record
 * feeds both later steps: the input copies its levels, and the climate step uses it to convert
 * metres to voxels. The column's moisture bits must be stored before its climate values are
 * computed.
 */
#include "voxel/generate/GeneratorRecords.h"

#include <algorithm>

#include "voxel/generate/ClimateTables.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/ClimateFields.h"
#include "voxel/world/WorldInfo.h"

SGeneratorWorld SGeneratorWorld::fromSettings(const SWorldSettings& settings)
{
    SGeneratorWorld w;
    w.generatorVersion = settings.generatorVersion;
    w.meter = settings.meter;
    w.voxelSize = settings.voxelSize();
    w.worldHeight = static_cast<float>(settings.worldHeight);
    w.waterPosition = static_cast<float>(settings.waterPosition);
    // The setting counts steps of 128 voxels: 16 steps at 0.25 m per voxel give 512 m.
    w.halfWidth = static_cast<float>(settings.halfWidth) * 128.0f * w.voxelSize;
    return w;
}

float SGeneratorWorld::inverseHalfWidth() const { return inverseHalfWorldSize(halfWidth); }

TGeneratorInput TGeneratorInput::make(const SGeneratorWorld& world, const CIVector3& voxel, bool withCover)
{
    TGeneratorInput in;
    in.generatorVersion = world.generatorVersion;
    in.scale = 256.0f;
    in.waterLevel = world.waterPosition;
    in.worldHeight = world.worldHeight;
    in.inverseHalfWidth = world.inverseHalfWidth();
    in.controller = nullptr;
    in.withCover = withCover;
    in.setVoxel(voxel, world.voxelSize);
    return in;
}

// Recomputes all three coordinates from the voxel, so a warped x and z left by generateColumn are
// lost.
void TGeneratorInput::setVoxel(const CIVector3& v, float voxelSize)
{
    voxel = v;
    position = CVector3(static_cast<float>(v.x) * voxelSize, static_cast<float>(v.y) * voxelSize,
                        static_cast<float>(v.z) * voxelSize);
}

namespace {

// The fields of compute from one table set (curve(k, u) reads table k).
template <class Tables>
void computeFrom(TClimateValues& v, const Tables& tables, const TGenerationInfo& column, const SGeneratorWorld& world,
                 float climate)
{
    // Stretches climate 0..1 to -0.05..1.05.
    const float u = 1.1f * climate - 0.05f;
    v.climate = climate;
    v.valid = true;

    const float meter = static_cast<float>(world.meter);
    const float g = static_cast<float>(column.surfaceHeight()) * world.voxelSize;
    const float snowBase = world.waterPosition - 6.0f;
    const float snowLine = snowBase + tables.curve(7, u) * (world.worldHeight - snowBase);
    // Snow fades in over 2 m: ground 1 m above the line gets half the curve's depth.
    const float ramp = g < snowLine ? 0.0f : (g <= snowLine + 2.0f ? (g - snowLine) * 0.5f : 1.0f);
    const float c = tables.curve(8, u) * ramp;
    v.coverValue = c > 0.25f ? c : 0.0f;

    float moist = static_cast<float>(column.moistureBits()) / 63.0f;
    if (climate < 0.4f)
        moist = moist * (climate / 0.4f);
    // After the scaling above, even full moisture passes only with a climate above 0.32 in version
    // 1, or 0.3 in the others.
    v.lush = world.generatorVersion == 1 ? (moist > 0.8f && g < 166.0f)
                                         : (moist > 0.75f && g < 166.0f && climate < 0.65f);

    const float s = tables.curve(5, u);
    // With water at 96 m, 4 voxels per metre and s = 1, the shore runs from voxel 372 to 394.
    v.shoreBottom = std::max(0, static_cast<int>(meter * (world.waterPosition - 3.0f * s)));
    const int top = std::min(static_cast<int>(world.worldHeight * meter),
                             static_cast<int>(meter * (world.waterPosition + 2.5f * s)));
    v.shoreTop = top;
    v.shoreTop2 = top;
    v.shoreLayerTop = static_cast<int>(static_cast<float>(top) + tables.curve(6, u) * 3.0f * meter);

    v.tableValue10 = tables.curve(10, u);
    v.tableValue0 = tables.curve(0, u);
    v.tableValue3 = tables.curve(3, u);
    v.tableValue1 = tables.curve(1, u);

    const float w9 = tables.curve(9, u) * meter;
    // Thickness in voxels: up to 2 counts as none, and anything between 2 and 6 is raised to 6.
    v.scaledValue9 = w9 <= 2.0f ? 0.0f : (w9 < 6.0f ? 6.0f : w9);
}

} // namespace

void TClimateValues::compute(const TGenerationInfo& column, const SGeneratorWorld& world, float climate)
{
    // Versions 2 and 3 share one table set.
    if (world.generatorVersion == 1)
        computeFrom(*this, climaControl(), column, world, climate);
    else if (world.generatorVersion == 2 || world.generatorVersion == 3)
        computeFrom(*this, climaControl2(), column, world, climate);
}
