/*
 * Computes the vertex shades of painted polygons, marks cells for the fast update pass and decides
 * the soft climate test. Both shading methods reduce a vertex to a t in 0..1 and share shadeByte
 * and putShade. The wake methods read cells through a window that prepareWindow sets up, while the
 * marks they cause go through scheduleFast into the live array and the fast-update set.
 */
#include "voxel/types/NodeContexts.h"

#include <cmath>

#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "math/Numeric.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/world/OstrelController.h"

namespace {

// The colour byte of a shade; NaN and values outside 0..1 are clamped.
uint32_t shadeByte(float low, float high, float t)
{
    // A larger t gives a darker vertex when high exceeds low: low 0, high 1 and t 0.25 give 0.75,
    // stored as 191.
    const float shade = 1.0f - (low + (high - low) * t);
    if (!(shade > 0.0f))
        return 0;
    if (shade >= 1.0f)
        return 255;
    return uint32_t(shade * 255.0f);
}

void putShade(COstrelPaintVertex& v, uint32_t byte) { v.colour = (v.colour & ~0x00FF0000u) | (byte << 16); }

float clampUnit(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

CVector3 voxelUnits(const COstrelPaintVertex& v)
{
    return CVector3(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
}

} // namespace

void TOstrelPaintContext::shadePolygon(COstrelPaintPolygon& polygon) const
{
    for (COstrelPaintVertex& v : polygon.vertex) {
        const CVector3 p = voxelUnits(v);
        // The direction is not normalised, so its length sets the gradient: (0, 0.5, 0) reaches t
        // = 1 two voxels above the origin.
        const float t = shadeDirection.x * (p.x - shadeOrigin.x) + shadeDirection.y * (p.y - shadeOrigin.y) +
                        shadeDirection.z * (p.z - shadeOrigin.z);
        putShade(v, shadeByte(shadeLow, shadeHigh, clampUnit(t)));
    }
}

void TOstrelPaintContext::shadePolygonByDistance(COstrelPaintPolygon& polygon) const
{
    for (COstrelPaintVertex& v : polygon.vertex) {
        const CVector3 p = voxelUnits(v);
        const float dx = p.x - shadeOrigin.x, dy = p.y - shadeOrigin.y, dz = p.z - shadeOrigin.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float t = partScale > 0.0f ? d / partScale : (d > 0.0f ? 1.0f : 0.0f);
        putShade(v, shadeByte(shadeLow, shadeHigh, clampUnit(t)));
    }
}

bool TOstrelUpdateContext::isInFastList(const CIVector3& p) const
{
    return fastUpdateSet && fastUpdateSet->find(p) != nullptr;
}

void TOstrelUpdateContext::scheduleFast(const CIVector3& p)
{
    // Flag and list are independent: a position outside the live array is still listed, and a null
    // set still leaves the flag set.
    if (TOstrelData* c = ostrelCellAt(liveArray, p))
        c->m_data[0] |= ostrelcell::kFastUpdate;
    if (fastUpdateSet && !fastUpdateSet->find(p))
        fastUpdateSet->add(p, 0);
}

void TOstrelUpdateContext::prepareWindow()
{
    // Reading the snapshot keeps changes made by rules of the same run from affecting which
    // neighbours count as open.
    Array3DYContainer<TOstrelData>* a = snapshot ? snapshot : liveArray;
    m_position = position;
    // Cleared first so that a call without an array does not keep the words of an earlier window.
    m_words = nullptr;
    m_blockTypes = controller ? controller->getBlockTypeTable() : nullptr;
    if (!a)
        return;
    const Array3DY<TOstrelData>& cells = a->m_array;
    m_words = cells.getData() ? cells.getData()->m_data : nullptr;
    m_windowOrigin = a->m_origin;
    m_windowSize = CIVector3(cells.width(), cells.height(), cells.depth());
    // Cells lie with y running fastest, then x, then z: width 4 and height 8 give strides 8, 1 and
    // 32.
    m_stride = CIVector3(cells.height(), 1, cells.width() * cells.height());
}

void TOstrelUpdateContext::wakeLiquidNeighbours()
{
    prepareWindow();
    scheduleNeighbours(*this);
}

void TOstrelUpdateContext::wakeAlongDirection(int direction)
{
    prepareWindow();
    scheduleFlowNeighbours(*this, direction);
}

bool TOstrelClimateRange::test(float value) const
{
    // Tested before the zero bounds, so a value on a bound where full and zero coincide counts as
    // inside.
    if (fullFrom <= value && value <= fullTo)
        return true;
    if (value <= zeroBelow || value >= zeroAbove)
        return false;
    float p = 0.0f;
    // With zeroBelow 10 and fullFrom 20, a value of 15 gives p = 0.5. A ramp no wider than 0.01 is
    // not divided by and leaves p at 0.
    if (value <= fullFrom && std::fabs(zeroBelow - fullFrom) > 0.01f)
        p = (value - zeroBelow) / (fullFrom - zeroBelow);
    if (value >= fullTo && std::fabs(zeroAbove - fullTo) > 0.01f)
        p = 1.0f - (value - fullTo) / (zeroAbove - fullTo);
    return p > randomUnit();
}
