/*
 * Computes the quarter-turned forms of an object's boxes, cells, origin, model shift and voxel
 * array, and gathers them into placement records. The turn functions share one reduction of the
 * turn count, so every part of a record built with the same k is turned by the same amount.
 * Copying a voxel array combines the box rule, which gives the new origin and size, with the cell
 * rule, which gives each column's place; the two must stay in agreement. The four-way generator
 * moves the given array's origin before it makes any turned copy, because each copy derives its
 * own origin from it.
 */
#include "server/VoxelOrientations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "containers/Array3DYContainer.h"

namespace QelGame {

namespace {
// The remainder of a negative number is negative or zero in C++, hence the added 4 and the second
// remainder: -1 gives -1, then 3, and -4 gives 0, then 4, then 0.
int quarterTurns(int turns)
{
    return ((turns % 4) + 4) % 4;
}
} // namespace

// Negating an axis swaps its ends, so the old maximum supplies the new minimum and each result
// keeps minimum below maximum. The box (0, 0, 0) to (2, 1, 3) becomes (0, 0, -2) to (3, 1, 0)
// after one turn.
CIntBox turnBoxY(const CIntBox& b, int turns)
{
    const CIVector3& lo = b.m_min;
    const CIVector3& hi = b.m_max;
    switch (quarterTurns(turns)) {
    case 1:
        return CIntBox(lo.z, lo.y, -hi.x, hi.z, hi.y, -lo.x);
    case 2:
        return CIntBox(-hi.x, lo.y, -hi.z, -lo.x, hi.y, -lo.z);
    case 3:
        return CIntBox(-hi.z, lo.y, lo.x, -lo.z, hi.y, hi.x);
    default:
        return b;
    }
}

// A cell is named by its lowest corner and reaches one unit further, so a negated coordinate needs
// the extra -1. After one turn, cells x = 0 and 1 get z = -1 and -2, exactly the cells of the
// turned box range -2 to 0. Without the -1 they would lie one cell off.
CIVector3 turnCellY(const CIVector3& c, int turns)
{
    switch (quarterTurns(turns)) {
    case 1:
        return CIVector3(c.z, c.y, -c.x - 1);
    case 2:
        return CIVector3(-c.x - 1, c.y, -c.z - 1);
    case 3:
        return CIVector3(-c.z - 1, c.y, c.x);
    default:
        return c;
    }
}

// One turn takes the origin (1, 0, 0) to (0, 0, 1), whereas a box corner at that point goes to (0,
// 0, -1). Cases 1 and 3 are therefore not interchangeable with those of the boxes.
CIVector3 turnOriginY(const CIVector3& o, int turns)
{
    switch (quarterTurns(turns)) {
    case 1:
        return CIVector3(-o.z, o.y, o.x);
    case 2:
        return CIVector3(-o.x, o.y, -o.z);
    case 3:
        return CIVector3(o.z, o.y, -o.x);
    default:
        return o;
    }
}

CVector3 turnModelShiftY(const CVector3& shift, int turns)
{
    const int k = quarterTurns(turns);
    // Returned early so that an unturned shift stays exact; the other turns may carry small
    // rounding errors from the sine and cosine.
    if (k == 0)
        return shift;
    const float angle = float(double(90 * k) * 0.017453292519943295);
    const float c = std::cos(angle), s = std::sin(angle);
    return CVector3(shift.x * c + shift.z * s, shift.y, shift.z * c - shift.x * s);
}

CVector3 modelRotationY(int turns)
{
    return CVector3(0, float(90 * quarterTurns(turns)), 0);
}

Array3DYContainer<TOstrelData>* rotateVoxelArrayY(int turns, Array3DYContainer<TOstrelData>* source)
{
    if (!source || !source->uncompress())
        return nullptr;
    const int k = quarterTurns(turns);
    const CIVector3 v = source->m_origin;
    const CIVector3 size = source->m_array.size();
    const bool sideways = k == 1 || k == 3;
    CIVector3 origin = v;
    // The new origin is the lowest corner of the turned array. Where an axis is negated, that
    // corner comes from the old exclusive end, v + size.
    switch (k) {
    case 1:
        origin = CIVector3(v.z, v.y, -(v.x + size.x));
        break;
    case 2:
        origin = CIVector3(-(v.x + size.x), v.y, -(v.z + size.z));
        break;
    case 3:
        origin = CIVector3(-(v.z + size.z), v.y, v.x);
        break;
    default:
        break;
    }
    // Uncounted until the caller takes it.
    std::unique_ptr<Array3DYContainer<TOstrelData>> turned(new Array3DYContainer<TOstrelData>());
    // An odd turn exchanges the x and z sizes. If the allocation fails, the unique_ptr deletes the
    // new array on return.
    turned->m_origin = origin;
    if (!turned->m_array.setSizeChecked(sideways ? size.z : size.x, size.y, sideways ? size.x : size.z))
        return nullptr;
    const size_t column = sizeof(TOstrelData) * size_t(std::max(0, size.y));
    for (int z = 0; z < size.z; ++z)
        for (int x = 0; x < size.x; ++x) {
            // Height is unaffected by the turn, so a whole y column moves in one copy. With origin
            // 0, size (2, 1, 3) and one turn, the new origin is (0, 0, -2): source column (1, 2)
            // turns to x 2, z -2 and lands in column (2, 0).
            const CIVector3 to = turnCellY(CIVector3(v.x + x, v.y, v.z + z), k);
            if (column)
                std::memcpy(static_cast<void*>(turned->m_array.column(to.x - origin.x, to.z - origin.z)),
                            source->m_array.column(x, z), column);
        }
    return turned.release();
}

SVoxelMeshOrientationSpec autoOrientation(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                          Array3DYContainer<TOstrelData>* voxels)
{
    if (voxels)
        voxels->m_origin = box.m_min;
    SVoxelMeshOrientationSpec one;
    one.origin = origin;
    one.modelShift = modelShift;
    one.modelRotation = CVector3(0, 0, 0);
    one.boxes.push_back({box, 0});
    return one;
}

std::vector<SVoxelMeshOrientationSpec> auto4Orientations(const std::vector<CIntBox>& boxes, const CIVector3& origin,
                                                         const CVector3& modelShift,
                                                         Array3DYContainer<TOstrelData>* voxels,
                                                         const std::vector<SVoxelMeshBoxSpec>* connectors)
{
    if (voxels) {
        CIVector3 lowest(1000000, 1000000, 1000000);
        for (const CIntBox& b : boxes)
            lowest = CIVector3(std::min(lowest.x, b.m_min.x), std::min(lowest.y, b.m_min.y),
                               std::min(lowest.z, b.m_min.z));
        voxels->m_origin = lowest;
    }
    std::vector<SVoxelMeshOrientationSpec> four(4);
    for (int k = 0; k < 4; ++k) {
        SVoxelMeshOrientationSpec& o = four[size_t(k)];
        o.origin = turnOriginY(origin, k);
        o.modelShift = turnModelShiftY(modelShift, k);
        o.modelRotation = modelRotationY(k);
        for (const CIntBox& b : boxes)
            o.boxes.push_back({turnBoxY(b, k), 0});
        // Turn 0 also makes a copy, so no record shares its cells with the given array. If a copy
        // fails, that record has null voxel data and keeps its boxes.
        if (voxels)
            o.voxelData = rotateVoxelArrayY(k, voxels);
        if (connectors)
            for (const SVoxelMeshBoxSpec& c : *connectors)
                o.connectors.push_back({turnBoxY(c.box, k), c.kind});
    }
    return four;
}

} // namespace QelGame
