/*
 * Turns three fixed-point corners into floats and takes a cross product for the normal: raw
 * corners (0, 0, 0), (1024, 0, 0), (0, 1024, 0) give (0, 0, 1).
 */
#include "builder/TriangleNormal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scenemanager {

namespace {

CVector3 cornerAt(const void* records, int index)
{
    int32_t c[3];
    // Copying through memcpy puts no alignment demand on the records.
    std::memcpy(c, static_cast<const uint8_t*>(records) + std::ptrdiff_t(index) * kFixedPointRecordBytes, sizeof c);
    constexpr float kUnit = 1.0f / 1024.0f;
    return CVector3(float(c[0]) * kUnit, float(c[1]) * kUnit, float(c[2]) * kUnit);
}

} // namespace

CVector3 fixedPointTriangleNormal(const void* records, int i, int j, int k)
{
    const CVector3 a = cornerAt(records, i);
    const CVector3 b = cornerAt(records, j);
    const CVector3 c = cornerAt(records, k);
    const CVector3 u(b.x - a.x, b.y - a.y, b.z - a.z);
    const CVector3 v(c.x - a.x, c.y - a.y, c.z - a.z);
    const CVector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float length = n.length();
    // Corners on one line give a length near zero, which must not be divided by.
    if (!(length >= 0.00001f))
        return n;
    return CVector3(n.x / length, n.y / length, n.z / length);
}

} // namespace scenemanager
