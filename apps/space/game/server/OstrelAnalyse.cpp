/*
 * Reduces a box of voxels to one open vertical run and one water run per column, then searches
 * these runs for a spot where a shape fits; a separate function walks a ray through voxels in
 * small steps. analyseVoxelArea fetches the voxels and hands them to analyse, which fills the area
 * and the column arrays that getWaterDepth and findPlace read, so those two need an earlier
 * successful analyse. Run ends are exclusive, and equal ends stand for no run. The checks come
 * before the first write, so a refused area leaves the earlier result in place.
 */
#include "server/OstrelAnalyse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelControllerInterface.h"

namespace QelGame {

namespace {

std::string areaText(const CIntBox& a) { return toUtf8(intBoxToString(a)); }

const char* refusal(const CIntBox& area)
{
    // Equal ends pass, so an area without columns or height is accepted.
    if (area.m_max.x < area.m_min.x || area.m_max.y < area.m_min.y || area.m_max.z < area.m_min.z)
        return "inverted";
    // Column heights are stored in 16 bits: an upper end of 65535 still fits, while 70000 would
    // wrap to 4464.
    if (area.m_min.y < 0 || area.m_max.y > 0xFFFF)
        return "heights outside 0..65535";
    // Each side is at most 2^32, so the sides are bounded before the product.
    const int64_t w = int64_t(area.m_max.x) - area.m_min.x, d = int64_t(area.m_max.z) - area.m_min.z;
    if (w > COstrelAnalyseData::maxColumns || d > COstrelAnalyseData::maxColumns ||
        w * d > COstrelAnalyseData::maxColumns)
        return "more than 262144 columns";
    return nullptr;
}

bool refuse(const CIntBox& area, const char* why)
{
    qelLogLine("Voxel area not analysed (" + std::string(why) + "): " + areaText(area));
    return false;
}

} // namespace

// Measures from the column's water surface down to the voxel, in world units: a surface at 40, a
// voxel at 36 and a voxel size of 0.25 give 1.0. Voxels at or above the surface, and columns
// outside the area, give 0.
float COstrelAnalyseData::getWaterDepth(const CIVector3& voxel) const
{
    const int64_t x = int64_t(voxel.x) - m_area.m_min.x, z = int64_t(voxel.z) - m_area.m_min.z;
    if (x < 0 || z < 0 || x >= m_gaps.width() || z >= m_gaps.height())
        return 0;
    const TSliceData& gap = m_gaps.get(int(x), int(z));
    const TSliceData& water = m_water.get(int(x), int(z));
    if (gap.low == gap.high || water.low == water.high)
        return 0;
    const float size = m_controller ? m_controller->getVoxelSize() : 0.25f;
    return float(std::max<int64_t>(0, int64_t(water.high) - voxel.y)) * size;
}

// Tests the limits alone and logs nothing; analyse can still refuse the area when the voxels do
// not cover it.
bool COstrelAnalyseData::acceptsArea(const CIntBox& area) { return refusal(area) == nullptr; }

bool COstrelAnalyseData::analyse(const CIntBox& area, const Array3DYContainer<TOstrelData>& voxels)
{
    if (const char* why = refusal(area))
        return refuse(area, why);
    if (voxels.isCompressed() || !voxels.getBox().contains(area))
        return refuse(area, "the voxels do not cover it");
    m_area = area;
    const int w = area.m_max.x - area.m_min.x;
    const int d = area.m_max.z - area.m_min.z;
    // Every column is written below.
    m_gaps.setSize(w, d);
    m_water.setSize(w, d);
    m_ground.setSize(w, d);

    const int y0 = area.m_min.y, y1 = area.m_max.y;
    const uint16_t top = static_cast<uint16_t>(y1);
    // Each column is scanned upwards, over solid cells first and then over the open run. With y0 =
    // 0 and y1 = 64, solid cells 0..9, water in cells 10..14 and air up to a solid cell at 30 give
    // the gap 10..30 and the water 10..15; openings above 30 are not recorded.
    for (int x = 0; x < w; ++x)
        for (int z = 0; z < d; ++z) {
            int y = y0;
            auto at = [&](int yy) -> const TOstrelData& {
                return voxels.getData(CIVector3(area.m_min.x + x, yy, area.m_min.z + z));
            };
            while (y < y1 && at(y).getType() != 0)
                ++y;
            // A column without an open cell gets an empty gap at y1, which leaves no height in
            // findPlace for a shape taller than 0.
            if (y == y1) {
                m_gaps.set(x, z, {top, top});
                m_water.set(x, z, {top, top});
                m_ground.set(x, z, TOstrelData());
                continue;
            }
            const int low = y;
            m_ground.set(x, z, at(y));
            int waterLow = y1, waterHigh = y1;
            bool inWater = false, leftWater = false;
            for (; y < y1 && at(y).getType() == 0; ++y) {
                const bool wet = at(y).getWaterAmount() != 0;
                // leftWater keeps the record to the first wet run; a second one higher in the same
                // gap is ignored.
                if (!inWater && !leftWater && wet) {
                    waterLow = y;
                    inWater = true;
                } else if (inWater && !wet) {
                    waterHigh = y;
                    inWater = false;
                    leftWater = true;
                }
            }
            m_gaps.set(x, z, {static_cast<uint16_t>(low), static_cast<uint16_t>(y)});
            m_water.set(x, z, {static_cast<uint16_t>(waterLow), static_cast<uint16_t>(waterHigh)});
        }
    return true;
}

// Tries the translations by z, then x, and takes the first that fits, not the roomiest. Either
// output may be null, and both stay untouched when nothing fits.
bool COstrelAnalyseData::findPlace(const CIntBox& shape, int32_t kind, CIVector3* translation, int32_t* room) const
{
    const CIntBox& a = m_area;
    const int64_t h = int64_t(shape.m_max.y) - shape.m_min.y;
    // The translated shape's columns stay inside the area: the last
    // translation leaves one column free beyond the shape.
    for (int64_t tz = int64_t(a.m_min.z) - shape.m_min.z; tz <= int64_t(a.m_max.z) - shape.m_max.z - 1; ++tz)
        for (int64_t tx = int64_t(a.m_min.x) - shape.m_min.x; tx <= int64_t(a.m_max.x) - shape.m_max.x - 1; ++tx) {
            int64_t floor = a.m_min.y, ceiling = a.m_max.y, waterBottom = a.m_min.y, waterTop = a.m_max.y;
            bool fits = true;
            for (int64_t z = shape.m_min.z + tz; fits && z < shape.m_max.z + tz; ++z)
                for (int64_t x = shape.m_min.x + tx; x < shape.m_max.x + tx; ++x) {
                    const int cx = static_cast<int>(x - a.m_min.x), cz = static_cast<int>(z - a.m_min.z);
                    const TSliceData& gap = m_gaps.get(cx, cz);
                    const TSliceData& water = m_water.get(cx, cz);
                    // The shape needs heights that are open in all its columns, so the highest low
                    // end and the lowest high end count: gaps 10..30 and 14..26 leave 14..26.
                    floor = std::max<int64_t>(floor, gap.low);
                    ceiling = std::min<int64_t>(ceiling, gap.high);
                    waterBottom = std::max<int64_t>(waterBottom, water.low);
                    waterTop = std::min<int64_t>(waterTop, water.high);
                    // Further columns can only narrow the range, so a translation is given up as
                    // soon as the height falls short.
                    if (ceiling - floor < h) {
                        fits = false;
                        break;
                    }
                }
            if (!fits)
                continue;
            // Dry columns carry the area's top at both ends. With a top of 64, dry columns alone
            // give 64 and 64, while one dry column beside water 10..15 gives 64 and 15, which
            // counts as water.
            const bool hasWater = waterBottom != waterTop;
            int64_t ty;
            // A continue inside this switch moves on to the next translation; only a chosen height
            // reaches the code after it.
            switch (kind) {
            case placeDryFloor:
                if (hasWater)
                    continue;
                ty = floor - shape.m_min.y;
                break;
            case placeUnderWater:
                if (waterTop - waterBottom < h)
                    continue;
                ty = waterBottom - shape.m_min.y;
                break;
            case placeOnWater:
                if (!hasWater || waterTop < floor || waterTop + h > ceiling)
                    continue;
                ty = waterTop - shape.m_min.y;
                break;
            case placeUnderCeiling:
                if (hasWater)
                    continue;
                ty = ceiling - shape.m_max.y;
                break;
            default:
                ty = floor - shape.m_min.y;
                break;
            }
            if (translation)
                *translation = CIVector3(static_cast<int32_t>(tx), static_cast<int32_t>(ty), static_cast<int32_t>(tz));
            if (room)
                *room = static_cast<int32_t>(ceiling - (ty + shape.m_max.y));
            return true;
        }
    return false;
}

bool analyseVoxelArea(NetSystem* net, const CIntBox& area, COstrelAnalyseData* record)
{
    if (!record)
        return false;
    if (const char* why = refusal(area))
        return refuse(area, why);
    qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>);
    voxels->m_origin = area.m_min;
    // The limits bound the columns, but up to 65535 heights on each can still ask for a huge
    // array, hence the checked allocation.
    if (!voxels->m_array.setSizeChecked(area.size()))
        return refuse(area, "no room for its voxels");
    if (net)
        net->getVoxelArray(area, CIVector3(0, 0, 0), *voxels);
    return record->analyse(area, *voxels);
}

// Reports each non-empty voxel the ray enters, solid or wet, until the callback answers false or
// the ray leaves the voxels' box. The distance equals the path travelled only for a direction of
// unit length, because the direction is not normalised here.
void traceVoxels(const COstrelControllerInterface& controller, const CVector3& start, const CVector3& direction,
                 float length, const Array3DYContainer<TOstrelData>& voxels, const VoxelTraceCallback& callback)
{
    constexpr float step = 0.125f;
    const bool moves = direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f;
    const CIntBox box = voxels.isCompressed() ? CIntBox() : voxels.getBox();
    // Positions whose voxel index would not fit an int end the trace.
    const double limit = 1073741824.0 * controller.getVoxelSize();
    auto inRange = [limit](float v) { return std::isfinite(v) && std::fabs(double(v)) < limit; };
    CIVector3 previous(10000, 10000, 10000);
    CVector3 position = start;
    // The end is exclusive: a length of 1 samples the distances 0 to 0.875 in eight steps.
    for (int64_t n = 0; n < maxTraceSteps && double(n) * step < double(length); ++n) {
        const float distance = float(n) * step;
        if (!inRange(position.x) || !inRange(position.y) || !inRange(position.z))
            return;
        const CIVector3 voxel = controller.positionToVoxel(position);
        // Successive samples often fall in the same voxel; comparing with the previous one keeps
        // the callback from being called again for it.
        if (!(voxel == previous)) {
            previous = voxel;
            if (!box.contains(voxel))
                return;
            const TOstrelData& cell = voxels.getData(voxel);
            if ((cell.getType() != 0 || cell.getWaterAmount() != 0) && callback && !callback(position, voxel, distance))
                return;
        }
        // Without a direction the start voxel is the only one to test.
        if (!moves)
            return;
        position = CVector3(position.x + direction.x * step, position.y + direction.y * step,
                            position.z + direction.z * step);
    }
}

} // namespace QelGame
