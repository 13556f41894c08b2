// The landscape the voxel benchmarks and tests build their worlds from: a
// well-mixed hash of a cell and rolling ground heights made from it, the
// same every run.
#pragma once

#include <cstdint>

namespace testsupport {

// A well-mixed hash of a cell, for scenes that must be the same every run.
inline uint32_t benchHash3(int x, int y, int z)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// The ground height of the voxel benchmarks' landscape at column (x, z), x
// and z not negative: smooth hills between 100 and 200 from two coarse
// lattices.
inline int benchGroundHeight(int x, int z)
{
    auto lattice = [](int x, int z, int cell) {
        const int cx = x / cell, cz = z / cell;
        const float fx = float(x % cell) / float(cell), fz = float(z % cell) / float(cell);
        auto h = [&](int i, int k) { return float(benchHash3(cx + i, 0, cz + k) % 1000) / 1000.0f; };
        const float a = h(0, 0) + (h(1, 0) - h(0, 0)) * fx;
        const float b = h(0, 1) + (h(1, 1) - h(0, 1)) * fx;
        return a + (b - a) * fz;
    };
    return 100 + int(70.0f * lattice(x, z, 64) + 30.0f * lattice(x, z, 16));
}

} // namespace testsupport
