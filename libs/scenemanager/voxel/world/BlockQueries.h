// Small block services of the voxel world: the six side records of the unit
// cube that meshing and recalculation read, the ground-cover density table
// of a detail level, the voxel box of a block, the completeness test of a
// voxel box, and CBoxTileWalker, which cuts an integer box into tiles.
//
// Sides of a cell: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z. Blocks are addressed
// by (column x, piece y 0..15, column z); a block is 128 x (world voxel
// height / 16) x 128 voxels. Integer boxes hold their minima and exclude
// their maxima.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "math/Box.h"
#include "math/Vector.h"

// A neighbour cell at an offset and its side that lies against (or, for the
// along lists, continues) a side.
struct SOstrelSideNeighbour {
    int32_t side = 0;
    int32_t dx = 0, dy = 0, dz = 0;
};

struct SOstrelSideList {
    int32_t count = 0;
    SOstrelSideNeighbour entries[4];
};

// The side as a square of the unit cell, positions in 1/1024 voxel from the
// cell's minimum corner.
struct SOstrelSideQuad {
    int32_t count = 0;
    int32_t heat = 0;
    uint8_t collide = 1;
    uint8_t diagonal02 = 1;
    uint8_t uniqueVertices = 0;
    uint8_t flatNormals = 0;
    uint8_t backMirrored = 1;
    CIVector3 positions[4];
    uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t material = 0;
};

struct COstrelSideInfo {
    // The neighbour side that can hide this one.
    SOstrelSideList hiders;
    // 0 x, 1 y, 2 z.
    int32_t axis = 0;
    // Where the side continues in its first and second in-plane direction.
    SOstrelSideList alongFirst;
    SOstrelSideList alongSecond;
    SOstrelSideQuad quad;
    // The quad's vertex of corner c = a + 2 b (a, b: low 0 / high 1 end of
    // the first and second in-plane direction).
    int32_t cornerVertex[4] = {0, 1, 3, 2};
    // 1 when the quad's vertex order gives an outward face normal.
    uint8_t outward = 0;
};

// Fills the six side records of the unit cube.
void buildCubeSideInfos(std::vector<COstrelSideInfo>& sides);

// The ground-cover density factors of a detail level: 0 -> 1 entry, 1 -> 2,
// 2 -> 3, 3 -> 5, any other level -> 9 entries. The storage is replaced
// only when the entry count changes.
void setDetailFactors(std::vector<float>& factors, int32_t level);

// The voxel box of block (x, y, z): with h = worldHeight * meter / 16, from
// (x * 128, y * h, z * 128) to ((x + 1) * 128, (y + 1) * h, (z + 1) * 128).
CIntBox blockVoxelBox(const CIVector3& block, int32_t worldHeight, int32_t meter);

// Whether every block around a voxel box is inside the world and built: the
// box grown by 2 voxels on every side, its corners turned into blocks by
// blockOf (the storage's voxelToBlock; the maximum itself counts as inside),
// every block between them inclusive inside the world column box (x, z in
// columns, maxima excluded), in rows 0..15, and built.
bool isBoxComplete(const CIntBox& box, const CIntBox& worldColumnBox,
                   const std::function<CIVector3(const CIVector3&)>& blockOf,
                   const std::function<bool(const CIVector3&)>& built);

// Walks a box in tiles: layer by layer from the bottom, within a layer x
// fastest, then z; the last tiles along each axis are cut to the box. A box
// that is empty along an axis, or a tile size below 1, walks no tile.
//
//   walker.clear(); walker.begin(box, size);
//   while (walker.next()) use(walker.getTile());
class CBoxTileWalker {
public:
    void clear();
    void begin(const CIntBox& box, const int32_t size[3]);
    bool next();
    const CIntBox& getTile() const { return tile; }

    CIntBox box;
    CIntBox layerBox;
    CIntBox tile;
    int32_t layerMinY = -1, layerMaxY = -1;
    bool layerStarted = false;
    int32_t layer = 0;
    int32_t tileIndex = 0;
    int32_t tilesPerLayer = 0;
    int32_t tilesX = 0, tilesY = 0, tilesZ = 0;
    int32_t tileSize[3] = {0, 0, 0};
    bool hasTile = false;
    bool active = false;
};
