// The column-by-column analysis of a box of the voxel world and the search
// for a place in it where a box of a given size fits (the monster spawn
// places monsters with it), and the voxel march of a ray through a voxel
// array.
//
// Per column (x, z) of the area, addressed (x - x0, z - z0), the open run is
// the run of voxels without a block type (water voxels have none) that
// starts at the lowest such voxel at or above y0 and ends below the next
// voxel with a block type, or at y1:
//   gap slice    low = the run's bottom, high = the voxel that ends it or y1
//   water slice  low = the first voxel of the run with water, high = the
//                first one above it in the run without; y1 when not found
//   ground       the three data words of the run's bottom voxel
// A column without open run gets (y1, y1), (y1, y1) and the zero voxel.
//
// The slices are unsigned 16-bit heights, so an area is analysed only when
// 0 <= y0 <= y1 <= 65535; it also needs at most maxColumns columns and the
// voxels must cover it. A refused area is logged and leaves the record as
// it was. The arrays keep their storage while the area size stays.
#pragma once

#include <cstdint>
#include <functional>

#include "containers/Array2D.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

template <class T>
class Array3DYContainer;
class COstrelControllerInterface;

namespace QelGame {

class NetSystem;

struct TSliceData {
    uint16_t low = 0;
    uint16_t high = 0;
};

class COstrelAnalyseData : public ReferenceQelOB {
public:
    // The placement kinds of findPlace.
    enum PlaceKind : int32_t { placeDryFloor = 0, placeUnderWater = 1, placeOnWater = 2, placeUnderCeiling = 3 };
    static constexpr int64_t maxColumns = 512 * 512;

    // The controller is kept for the record's users; the record reads only
    // its voxel size (getWaterDepth).
    explicit COstrelAnalyseData(COstrelControllerInterface* controller = nullptr) : m_controller(controller) {}
    CQelString getClassName() override { return CQelString(u"COstrelAnalyseData"); }

    // Whether analyse takes the area (see above), without the voxels.
    static bool acceptsArea(const CIntBox& area);
    // Fills the record from the voxels of the area; false (logged) for a
    // refused area or voxels that do not cover it (or are compressed).
    bool analyse(const CIntBox& area, const Array3DYContainer<TOstrelData>& voxels);

    // Searches a translation at which the shape (a box in its own
    // coordinates) fits: translations z outer, x inner, from the area's
    // minimum up to the one that leaves one column of the area beyond the
    // shape's maximum; the first that passes wins. Kinds: 0 on a dry floor, 1
    // under water, 2 on the water surface, 3 under the ceiling, any other on
    // the floor without further test. On success the translation and the
    // free voxels above the placed shape go to the out values that are not
    // null; without a place they stay untouched.
    bool findPlace(const CIntBox& shape, int32_t kind, CIVector3* translation, int32_t* room) const;

    COstrelControllerInterface* getController() const { return m_controller; }
    const CIntBox& getArea() const { return m_area; }
    // Columns by (x - x0, z - z0) of the analysed area.
    const TSliceData& getGapSlice(int x, int z) const { return m_gaps.get(x, z); }
    const TSliceData& getWaterSlice(int x, int z) const { return m_water.get(x, z); }
    const TOstrelData& getGroundVoxel(int x, int z) const { return m_ground.get(x, z); }
    // The water above the voxel in world units: 0 for a column outside the
    // area, without open run or without water; otherwise the water slice's
    // high minus the voxel's height (not below 0) times the controller's
    // voxel size (a quarter unit without controller).
    float getWaterDepth(const CIVector3& voxel) const;
    // The storage of the gap slices, for telling whether it was kept.
    const TSliceData* getGapStorage() const { return m_gaps.getData(); }

private:
    COstrelControllerInterface* m_controller; // not held
    CIntBox m_area;
    Array2D<TSliceData> m_gaps;
    Array2D<TSliceData> m_water;
    Array2D<TOstrelData> m_ground;
};

// Reads the area's voxels through the net system (NetSystem::getVoxelArray
// into a zeroed box at the area) and analyses them into the record. False
// (logged) when the record refuses the area, before anything is read.
bool analyseVoxelArea(NetSystem* net, const CIntBox& area, COstrelAnalyseData* record);

// Called with the position, the voxel and the distance travelled; false
// ends the trace.
using VoxelTraceCallback = std::function<bool(const CVector3& position, const CIVector3& voxel, float distance)>;

// Marches from the start along the direction in steps of 0.125 (direction x
// 0.125, the distance growing by 0.125) while the distance is below the
// length. Each voxel entered (the controller's positionToVoxel) ends the
// trace when it lies outside the voxels; one with a block type or water is
// handed to the callback. The distance is counted in whole steps, so a long
// trace cannot stall, and a trace ends after maxTraceSteps steps; a trace
// that does not move looks at its first voxel only; a position that is no
// number or lies beyond the integer voxel range ends the trace.
constexpr int64_t maxTraceSteps = int64_t(1) << 20;
void traceVoxels(const COstrelControllerInterface& controller, const CVector3& start, const CVector3& direction,
                 float length, const Array3DYContainer<TOstrelData>& voxels, const VoxelTraceCallback& callback);

} // namespace QelGame
