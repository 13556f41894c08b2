/*
 * Picks the ground type, plant type and surface class of a column's top voxel from its height and
 * climate, and derives the far-view material from the result. TGenerationInfo::setSurfaceInfo
 * dresses a copy of the top voxel and only then looks up the material, because both type and plant
 * type decide it. The code table is filled in its constructor and only read afterwards.
 */
#include "voxel/generate/SurfaceRule.h"

#include <cmath>

#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/query/VoxelDerivation.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/OstrelController.h"

int applySurfaceRule(int surfaceHeight, const TClimateValues& climate, TOstrelData* cell, bool underWater,
                     bool topVoxel)
{
    int result = kSurfacePlain;
    if (surfaceHeight >= climate.shoreBottom && surfaceHeight < climate.shoreTop)
        result = kSurfaceShore;
    int type = result == kSurfaceShore ? btSand : btDirt;
    // Overrides the shore result: climate 0.85 with land factor 1.5 gives type 206 even at shore
    // height.
    if (std::fabs(climate.climate - 0.9f) < 0.1f && std::fabs(climate.landFactor - 1.0f) < 0.7f) {
        result = kSurfaceWarmGround;
        type = kSurfaceWarmGround;
    }
    const uint32_t before = cell->getType();
    if (type != btDirt && (before == uint32_t(btCoal) || before == uint32_t(btGranite)))
        type = btClay;
    cell->setType(uint32_t(type));
    if (topVoxel && type == btDirt)
        cell->setPlantType(!underWater && !climate.lush ? 1u : 0u);
    return result;
}

uint32_t farMaterialOfTop(uint32_t tableCode, const TOstrelData& top)
{
    if (top.getType() != uint32_t(btDirt) || tableCode != 1)
        return tableCode;
    return plainGroundMaterial(top.getPlantType());
}

CFarMaterialCodes::CFarMaterialCodes(const COstrelController& controller)
    : m_codes(size_t(COstrelController::kBlockTypeCount))
{
    for (size_t type = 0; type < m_codes.size(); ++type)
        m_codes[type] = uint16_t(controller.getFarMaterialCode(int32_t(type)));
}

void TGenerationInfo::setSurfaceInfo(const CFarMaterialCodes& codes, const TOstrelData& top, bool hasSoil,
                                     const TClimateValues& climate)
{
    TOstrelData ground = top;
    if (hasSoil) {
        // Snow bypasses the rule, which would overwrite its type with dirt, sand, clay or type
        // 206.
        if (ground.getType() == uint32_t(btSnow))
            setSurfaceClass(uint32_t(kSurfaceSnow));
        else
            setSurfaceClass(uint32_t(applySurfaceRule(int(surfaceHeight()), climate, &ground,
                                                      surfaceHeight() < waterTop(), true)));
    }
    setSurface(ground.getType(), codes.materialOf(ground));
}
