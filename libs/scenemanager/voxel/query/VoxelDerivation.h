// The derived data of one voxel (its flag word, material class and smoothed
// density byte) from the voxel and its 3 x 3 x 3 neighbourhood. The one rule
// that the fast recalculation over flat arrays and the recalculation
// visitors over the octree share, so that both give the same records.
//
// The neighbourhood is x fastest, then y, then z; index 13 is the voxel.
// Callers put a copy of the voxel where a neighbour is of type 7 (below the
// world or not yet known).
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"

class CVoxelBlockTypeTable;

// Bits a recalculation keeps on every voxel and node it rewrites.
constexpr uint16_t kRecalcKeptFlags = 0xC01A;

// The neighbourhood weights: 84 in the centre, 6 on the six faces, 1 on the
// edges and corners, each over their sum (140).
struct SVoxelKernel {
    SVoxelKernel();
    float weight[27];
    // A closed plain cube's shares of the sum and of the total: 0.95 and
    // 0.55 times its weight.
    float plainWeight[27];
    float plainTotal[27];
};
const SVoxelKernel& voxelKernel();

struct SVoxelDerivation {
    uint16_t flags = 0;
    uint16_t material = 255;
    uint8_t density = 0;
    // Fills the record to 8 bytes, so that deriveVoxel hands it over as one
    // word made in a register.
    uint8_t unused[3] = {};
};

// The flags every voxel starts from: water or not, solid, type 7, the
// rule-flag copies (0x0100, 0x0400) and burning (0x0004).
uint16_t voxelBaseFlags(const CVoxelBlockTypeTable* table, const TOstrelData& voxel);

// The material of plain ground (dirt of material 1) by its plant type: 1 ->
// 16, 3 -> 32, 4 -> 64, 5 -> 65, 6 -> 66, others 1. The voxels' class and
// the far view's material of a column's top both colour it so.
uint16_t plainGroundMaterial(uint32_t plantType);

// The material class of a voxel: kind-1 (terrain) types give their class,
// type 1 of class 1 by plant type (1 -> 16, 3 -> 32, 4 -> 64, 5 -> 65,
// 6 -> 66, others 1); every other type, type 0, unknown types and classes
// beyond the material records give 255.
uint16_t voxelClassRule(const CVoxelBlockTypeTable* table, const TOstrelData& voxel);

// Flags (without the kept bits), class and density byte of the voxel at
// index 13. mark is ORed in with the surface, face and water bits. A null
// table knows no type: everything but the flag rule counts as open.
SVoxelDerivation deriveVoxel(const CVoxelBlockTypeTable* table, const TOstrelData neighbourhood[27], uint16_t mark);
// deriveVoxel from what it reads of the neighbourhood: the voxel, the fill
// classes of the 27 cells (bit i of terrain and of plain: cell i's
// CVoxelBlockTypeTable::fillClass is kFillTerrain, kFillPlain; both 0 without
// a table) and their face conditions (voxelFaceConditions; 0 without a
// table).
SVoxelDerivation deriveVoxelFrom(const CVoxelBlockTypeTable* table, const TOstrelData& voxel, uint32_t terrain,
                                 uint32_t plain, uint16_t faces, uint16_t mark);

// The representative of a node from its eight children in child order: the
// density is none (255/127) when any child's is above 2.0, else their mean;
// the class is the first child's of the highest material priority.
void combineChildren(const CVoxelBlockTypeTable* table, const float density[8], const uint16_t material[8],
                     float* outDensity, uint16_t* outMaterial);
