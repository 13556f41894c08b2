// The records that the voxel update jobs keep in the hash containers, and the
// hash instances they use.
#pragma once

#include <cstdint>

#include "containers/Hash.h"
#include "math/Vector.h"

// One cached voxel property: density (a byte over 127, 0 to 255/127; 255/127
// means no data), two 16-bit update flag words and the shape class.
struct SPropertyElement {
    float m_density = 255.0f / 127.0f;
    uint16_t m_updateFlags0 = 0;
    uint16_t m_updateFlags1 = 0;
    uint16_t m_shapeClass = 0;
};
static_assert(sizeof(SPropertyElement) == 12, "property record of 12 bytes");

// The faces of one voxel already emitted in a mesher run (bit f: face f).
struct SFlagVoxelInfo {
    uint32_t m_faceMask = 0;
};

// Property caches of the recalculation jobs (two per octree root).
using CPropertyModuloHash = CModuloHash<SPropertyElement>;
constexpr int kPropertyHashEdge = 8;
constexpr int kPropertyHashMask = 7;

// Flag record per voxel position of the mesher.
using CFlagVoxelHash = CNormalHash<CIVector3, SFlagVoxelInfo*, CCacheHash_CIVector3, false>;
constexpr int kFlagVoxelHashSize = 33083;

// Position to index of the world controller.
using CPositionIndexHash = CLinearHash<CIVector3, int, CCacheHash_CIVector3, true, 4>;
constexpr int kPositionIndexHashSize = 3083;
