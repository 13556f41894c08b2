// The dressing of a column's top ground and the far-view material of a top
// voxel. The column surface job, the block job and the controller's far view
// all use these, so the records, the blocks and the far view agree.
//
//   TOstrelData top(btStone, 0, 0);
//   const int surfaceClass = applySurfaceRule(surface, climate, &top, underWater, true);
//   const uint32_t material = codes.materialOf(top); // dry dirt: 16
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"

class COstrelController;
struct TClimateValues;

// Surface classes of the rule (and the ground type of the warm dry band).
enum : int {
    kSurfacePlain = 1,
    kSurfaceShore = 5,
    kSurfaceSnow = 5,
    kSurfaceWarmGround = 206,
};

// Dresses the ground cell: shore sand between the climate's shore bottom and
// shore top, the warm ground type 206 where the climate is near 0.9 and the
// land factor near 1, plain dirt otherwise; coal and granite that would
// become sand or type 206 become clay. Only the type changes, and for a top
// voxel of dirt the plant type: 1 (dry grass) on dry ground that is not
// lush, else 0. Answers the surface class (1, 5 or 206).
int applySurfaceRule(int surfaceHeight, const TClimateValues& climate, TOstrelData* cell, bool underWater,
                     bool topVoxel);

// The far-view material of a top voxel whose block type has the far-view
// code tableCode: the code itself, except for plain ground (dirt whose code
// is 1), which is coloured by its plant type as the voxels' class is
// (plainGroundMaterial: 1 gives 16, 3 gives 32, 4 gives 64, 5 gives 65, 6
// gives 66, any other 1).
uint32_t farMaterialOfTop(uint32_t tableCode, const TOstrelData& top);

// The far-view codes of every block type, copied from the controller's
// block-type table (main thread), for jobs that run on workers.
class CFarMaterialCodes {
public:
    // Every type has code 0.
    CFarMaterialCodes() = default;
    explicit CFarMaterialCodes(const COstrelController& controller);

    // 0 for a type outside the table.
    uint32_t codeOf(uint32_t type) const { return type < m_codes.size() ? m_codes[type] : 0u; }
    uint32_t materialOf(const TOstrelData& top) const { return farMaterialOfTop(codeOf(top.getType()), top); }

private:
    std::vector<uint16_t> m_codes;
};
