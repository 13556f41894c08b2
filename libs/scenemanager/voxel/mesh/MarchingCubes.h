// The marching-cubes polygoniser of the terrain mesher: for one cube of
// eight density samples it hands the triangles of the surface at density
// 1.0 to a painter's paintTriangle, with the material weights of each
// triangle corner (those of its edge's first corner). Corners count as
// inside from 0.9999 on. Nothing is shared here: the painter shares
// vertices and smooths normals.
//
// Corner k = 0..7: (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1),
// (1,1,1), (0,1,1); edge e = 0..11 joins (0,1), (1,2), (2,3), (3,0), (4,5),
// (5,6), (6,7), (7,4), (0,4), (1,5), (2,6), (3,7). The edge table holds, per
// case (the sum of 2^k over the inside corners), the edges whose corners lie
// on different sides; the triangle table up to five triangles of edge
// numbers per case, ended by -1, wound so that each triangle's normal
// (v1 - v0) x (v2 - v0) points to the inside corners.
#pragma once

#include <cstdint>

#include "containers/Array3DY.h"
#include "math/Vector.h"

class COstrelPainter;
struct TOstrelMesherState;

// The density samples of a cube: corner (x, y, z) is base[x * stride[0] +
// y * stride[1] + z * stride[2]].
struct SDensityCube {
    const float* base = nullptr;
    int stride[3] = {1, 0, 0};

    // The cube whose corner 0 is the sample at cell of an Array3DY block.
    static SDensityCube of(const Array3DY<float>& values, const CIVector3& cell);
};

// Builds the tables; a second call does nothing.
void initMarchingCubesTables();
const uint16_t* marchingCubesEdgeTable();
// 256 rows of 16 entries.
const int8_t (*marchingCubesTriangleTable())[16];
extern const int kCubeCorner[8][3];
extern const int kCubeEdgeCorners[12][2];

// True when the surface crosses the cube (the case has edges).
bool polygoniseCube(COstrelPainter& painter, const SDensityCube& values, TOstrelMesherState& state,
                    const CVector3& origin, const CVector3& size);
