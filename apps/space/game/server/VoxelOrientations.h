// The orientations of a placeable voxel-mesh object, derived from its boxes:
// either one orientation as given, or four turned by 0, 90, 180 and 270
// degrees about the vertical axis (y). A turn moves the boxes, the voxel
// cells and the voxel array one way ((x, z) to (z, -x) for a quarter turn)
// and the placement origin the other way ((-oz, oy, ox)); the model shift
// turns with single-precision sine and cosine, and the model is rotated by
// (0, 90k, 0). Boxes have an inclusive minimum and an exclusive maximum.
//
// The generators describe each orientation as a plain record; the
// description classes build their orientation objects from the records.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"

template <class T>
class Array3DYContainer;

namespace QelGame {

// Quarter turns are taken modulo 4 (-1 is 3).
CIntBox turnBoxY(const CIntBox& box, int turns);
CIVector3 turnCellY(const CIVector3& cell, int turns);
CIVector3 turnOriginY(const CIVector3& origin, int turns);
CVector3 turnModelShiftY(const CVector3& shift, int turns);
CVector3 modelRotationY(int turns);

// A new array (count 0, expanded) holding the source's cells turned by the
// quarter turns, cell values unchanged; null for a null source, a
// compressed source that does not expand, or a size that cannot be
// allocated. A compressed source is expanded in place first.
Array3DYContainer<TOstrelData>* rotateVoxelArrayY(int turns, Array3DYContainer<TOstrelData>* source);

// One box of an orientation with its kind.
struct SVoxelMeshBoxSpec {
    CIntBox box;
    int32_t kind = 0;
};

// One orientation: where it is placed from, the model's shift and rotation,
// its boxes, its connector boxes and its own copy of the voxel cells (null
// without).
struct SVoxelMeshOrientationSpec {
    CIVector3 origin;
    CVector3 modelShift;
    CVector3 modelRotation;
    std::vector<SVoxelMeshBoxSpec> boxes;
    std::vector<SVoxelMeshBoxSpec> connectors;
    qel_refptr<Array3DYContainer<TOstrelData>> voxelData;
};

// The one orientation of the box (kind 0), origin and shift, rotation zero
// and without voxel data; a given voxel array only has its origin moved to
// the box minimum.
SVoxelMeshOrientationSpec autoOrientation(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                          Array3DYContainer<TOstrelData>* voxels = nullptr);
// The four turned orientations of the boxes (each kind 0, in the order
// given) with the origin and shift. A given voxel array has its origin
// moved to the smallest minimum over the boxes (1000000 on every axis for
// no boxes), and each orientation gets a turned copy of it; the connector
// boxes are turned and keep their kinds.
std::vector<SVoxelMeshOrientationSpec> auto4Orientations(const std::vector<CIntBox>& boxes, const CIVector3& origin,
                                                         const CVector3& modelShift,
                                                         Array3DYContainer<TOstrelData>* voxels = nullptr,
                                                         const std::vector<SVoxelMeshBoxSpec>* connectors = nullptr);
// The same with origin and shift zero.
inline std::vector<SVoxelMeshOrientationSpec> auto4Corner(const std::vector<CIntBox>& boxes,
                                                          Array3DYContainer<TOstrelData>* voxels = nullptr,
                                                          const std::vector<SVoxelMeshBoxSpec>* connectors = nullptr)
{
    return auto4Orientations(boxes, CIVector3(0, 0, 0), CVector3(0, 0, 0), voxels, connectors);
}

} // namespace QelGame
