// Rays through the voxel octree. The terrain's scene object copies the ray
// into the record's second ray and calls voxelIntersectRay. Voxel mode finds
// the nearest voxel whose flags carry 0x800 and reports it with its cell;
// mesh mode tests the triangles of the rendered terrain that the nodes'
// temporary mesh data lists, fetching the render block at level 6.
//
// Rays expand compressed sub-trees and may pin their edge-32 companions
// (released at the end of the call); they run on the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"

class COzeRootNode;
class CVoxelBlockTypeTable;

// The cell a voxel-mode ray hit: its three words.
class COstrelTypTypeContainer : public ReferenceQelOB {
public:
    int32_t m_data[3] = {};
};

class CStdOstrelPainter;

// The render block of one terrain block.
class CVoxelRenderBlock : public ReferenceQelOB {
public:
    // The painter whose pools hold the block's solid (or water) triangles;
    // null when it has none. Mesh-mode rays read the solid pools as they
    // are (mesh part i = the pool of global material i): the triangles
    // drawn and collided with, no copy of them.
    virtual CStdOstrelPainter* meshPainter(bool /*water*/) const { return nullptr; }
};

// The render block key of a voxel: (floor(x / 128), floor(y / blockHeight),
// floor(z / 128)), blockHeight being a sixteenth of the octree cubes' edge.
CIVector3 renderBlockKey(const CIVector3& voxel, int blockHeight);
// The code of a render block key handed to triangle receivers.
inline int32_t renderBlockCode(const CIVector3& key)
{
    return int32_t((uint32_t(key.x + 128) << 16) | (uint32_t(key.y + 128) << 8) | uint32_t(key.z + 128));
}

// What mesh-mode rays need of the terrain: its render block of a block
// index (made on first use). The terrain renderer implements it
// (COstrelTerrain, voxel/mesh/OstrelTerrain.h).
class CVoxelRenderBlocks {
public:
    virtual ~CVoxelRenderBlocks() = default;
    virtual CVoxelRenderBlock* getBlockData(const CIVector3& block) = 0;
};

// The ray record of a voxel query.
struct SVoxelRayRecord {
    // First ray: origin, direction and five further words.
    CVector3 origin;
    CVector3 direction;
    int32_t further[5] = {};
    // Second ray: a copy of the first eleven words, made by the caller; the
    // split tests use it.
    CVector3 secondOrigin;
    CVector3 secondDirection;
    int32_t secondFurther[5] = {};
    void* hitObject = nullptr;
    int32_t hitFollow = 0;
    CVector3 hitPoint;
    CVector3 hitNormal;
    CIVector3 hitVoxel;
    // In: the largest distance of interest; out: the nearest hit.
    float bestDistance = 1e10f;
    // Non-zero: voxel mode.
    uint8_t mode = 1;
    int32_t hitInfo = 0;
    CVoxelRenderBlock* cachedBlock = nullptr;
    // The block's mesh: the painter whose solid pools it reads.
    const CStdOstrelPainter* cachedBlockMesh = nullptr;
    qel_refptr<ReferenceQelOB> hitValue;

    void copyToSecond()
    {
        secondOrigin = origin;
        secondDirection = direction;
        for (int i = 0; i < 5; ++i)
            secondFurther[i] = further[i];
    }
};

// What a ray reads besides the octree: the block-type table (hit info of
// mesh hits) and the terrain's render blocks (mesh mode). Either may be null.
struct SVoxelRayContext {
    const CVoxelBlockTypeTable* blockTypes = nullptr;
    CVoxelRenderBlocks* renderBlocks = nullptr;
};

constexpr int kRayMaxBigSegments = 20;
constexpr uint16_t kRayVoxelMask = 0x800;
constexpr uint16_t kRayMeshMask = 0x60;

// The whole cast: through at most 20 loaded big segments in ray order.
void voxelIntersectRay(COzeRootNode* root, SVoxelRayRecord& ray, const SVoxelRayContext& context = {});
// The cast through one big segment's octree.
void voxelIntersectRayInSegment(COzeRootNode* root, const CIVector2& index, SVoxelRayRecord& ray,
                                const SVoxelRayContext& context = {});
// Mesh mode's triangle test of one given triangle: on a hit nearer than the
// best distance the record takes it and the given hit info.
bool voxelRayTriangle(SVoxelRayRecord& ray, const CVector3& a, const CVector3& b, const CVector3& c, int32_t hitInfo);
