/*
 * Turns drawing calls in canvas units into voxel cells. The base class keeps the transform on a
 * matrix stack; the world canvas looks up a block type when the material is set and writes it when
 * a box or voxel is drawn. Set the material and matrix first, since a drawing call uses whatever
 * is current. Writes are clipped to the container's box while the canvas origin stays fixed, so
 * the container can be moved and the same plan drawn again.
 */
#include "pattern/VoxelCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voxel/world/OstrelController.h"

namespace QelGame {

bool CVoxelCanvas::pushMatrix()
{
    // Refuses one step below the capacity: with a capacity of 32, a push works at depth 30 and
    // fails at depth 31.
    if (m_stack.getDepth() + 1 >= m_stack.getCapacity())
        return false;
    m_stack.push();
    return true;
}

int CVoxelCanvas::popMatrix()
{
    return m_stack.pop();
}

void CVoxelCanvas::translate(const CVector3& v)
{
    m_stack.translate(v.x, v.y, v.z);
}

void CVoxelCanvas::rotate(const CVector3& angles)
{
    m_stack.rotate(angles);
}

void CVoxelCanvas::scale(const CVector3& factors)
{
    if (factors.x == 1.0f && factors.y == 1.0f && factors.z == 1.0f)
        return;
    m_stack.scale(factors.x, factors.y, factors.z);
}

void CVoxelCanvas::loadIdentity()
{
    m_stack.loadIdentity();
}

// ------------------------------------------------------------ world canvas

CVoxelCanvas_Ostrel::CVoxelCanvas_Ostrel(COstrelController* controller, Voxels* container, const CIVector3& origin)
    : m_controller(controller), m_container(container), m_origin(origin)
{
}

void CVoxelCanvas_Ostrel::setMaterial(const CQelString& name)
{
    CVoxelCanvas::setMaterial(name);
    // A missing controller and an unknown name both end in kUnknownBlockType, so later drawing
    // still writes cells.
    const int32_t type = m_controller ? m_controller->findBlockType(name) : -1;
    m_blockType = type < 0 ? kUnknownBlockType : type;
}

int32_t CVoxelCanvas_Ostrel::toVoxel(float p, int32_t origin)
{
    if (std::isnan(p))
        return origin;
    // Worked in double, since a float cannot hold every 32-bit voxel coordinate. 0.375 gives 1.5
    // and then voxel 2, -0.375 gives -2, and 1.1 gives 4.4 and then 4, each before the origin is
    // added.
    double v = double(p) * kVoxelsPerUnit;
    v = v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    const double lo = double(std::numeric_limits<int32_t>::min());
    const double hi = double(std::numeric_limits<int32_t>::max());
    // Clamped before the cast because converting an out-of-range double to int32_t is undefined;
    // infinities end at the limits too.
    v = std::clamp(v + double(origin), lo, hi);
    return int32_t(v);
}

void CVoxelCanvas_Ostrel::writeCell(const CIVector3& voxel)
{
    // Does no check of its own: the caller must make sure that the container exists and that the
    // voxel lies in its box.
    m_container->setData(voxel, TOstrelData(uint32_t(m_blockType) & 0xFFFFu, 0, 0));
}

void CVoxelCanvas_Ostrel::fillBox(const CBox& box)
{
    if (!m_container)
        return;
    const CBox b = transformBox(getMatrix(), box);
    const CIntBox block = m_container->getBox();
    // The voxel box intersected with the block first: a box planned far
    // larger than the block costs no more than the block.
    const int32_t x0 = std::max(toVoxel(b.m_min.x, m_origin.x), block.m_min.x);
    const int32_t y0 = std::max(toVoxel(b.m_min.y, m_origin.y), block.m_min.y);
    const int32_t z0 = std::max(toVoxel(b.m_min.z, m_origin.z), block.m_min.z);
    // The upper bounds are exclusive. Boxes sharing a face round it to the same voxel, so they
    // neither overlap nor leave a gap; a slab from 0 to 0.1 rounds to 0 and 0 and draws nothing.
    const int32_t x1 = std::min(toVoxel(b.m_max.x, m_origin.x), block.m_max.x);
    const int32_t y1 = std::min(toVoxel(b.m_max.y, m_origin.y), block.m_max.y);
    const int32_t z1 = std::min(toVoxel(b.m_max.z, m_origin.z), block.m_max.z);
    if (x0 >= x1 || y0 >= y1 || z0 >= z1)
        return;
    const TOstrelData cell(uint32_t(m_blockType) & 0xFFFFu, 0, 0);
    for (int32_t z = z0; z < z1; ++z)
        for (int32_t x = x0; x < x1; ++x) {
            // Cells with the same x and z are contiguous along y, so each column is filled in one
            // run, with indices relative to the block's minimum.
            TOstrelData* column = m_container->m_array.column(x - block.m_min.x, z - block.m_min.z);
            std::fill(column + (y0 - block.m_min.y), column + (y1 - block.m_min.y), cell);
        }
}

void CVoxelCanvas_Ostrel::paintShapeAxis(const CBox& box, int /*axis*/, bool /*flag*/)
{
    (void)transformBox(getMatrix(), box);
}

void CVoxelCanvas_Ostrel::paintShapeAxisRotated(const CBox& box, int /*axis*/, int /*rotation*/, bool /*flag*/)
{
    (void)transformBox(getMatrix(), box);
}

void CVoxelCanvas_Ostrel::paintShapeRotated(const CBox& box, int /*axis*/, int /*rotation*/)
{
    (void)transformBox(getMatrix(), box);
}

void CVoxelCanvas_Ostrel::setVoxel(const CVector3& point)
{
    if (!m_container)
        return;
    const CIVector3 v(toVoxel(point.x, m_origin.x), toVoxel(point.y, m_origin.y), toVoxel(point.z, m_origin.z));
    if (m_container->getBox().contains(v))
        writeCell(v);
}

} // namespace QelGame
