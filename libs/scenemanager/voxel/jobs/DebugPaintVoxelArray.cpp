/*
 * Walks a voxel box without changing it and draws debug boxes and lines for flagged and water
 * voxels. Node callbacks prune the walk by the voxel box and a world-space box; processVoxel then
 * draws each remaining voxel through a target. CVoxelDebugCanvas gathers such draws into one line
 * batch on a canvas. The batch opens at the first draw and stays open until endBatch, so a caller
 * must end it after drawing.
 */
#include "voxel/jobs/DebugPaintVoxelArray.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace {

constexpr uint16_t kRuleFlagB = 0x0400;
constexpr uint16_t kRuleFlag17 = 0x0100;

// Water body number: word 2 bits 14-23.
uint32_t waterBodyOf(const TOstrelData& cell) { return (cell.getData3() >> 14) & 0x3FFu; }

// 1 when the count of whole steps of the clock is odd, else 0.
float blink(double seconds, double step)
{
    // With step 1, 2.5 seconds is two whole steps and gives 0, while 3.2 seconds gives 1. The step
    // must not be zero.
    const double steps = std::floor(seconds / step);
    return std::fmod(steps, 2.0) != 0.0 ? 1.0f : 0.0f;
}

} // namespace

// A voxel size of 0 or less, or NaN, falls back to 0.25. A water body of -1 selects all bodies.
COzeDebugPaintVoxelArray::COzeDebugPaintVoxelArray(const CIntBox& box, const CBox& worldBox,
                                                   CVoxelWorldController* controller, CVoxelDebugTarget* target,
                                                   int waterBody, float voxelSize)
    : COzeFlagTraverse(box), m_controller(controller), m_waterBody(waterBody), m_target(target), m_worldBox(worldBox),
      m_voxelSize(voxelSize > 0.0f ? voxelSize : 0.25f)
{
    m_name = u"COzeDebugPaintVoxelArray";
    m_modifies = false;
}

// Code 8 is the vertical one: input points up and output points down. A code that is neither
// horizontal nor 8 gives a zero offset, so its line has no length.
CVector3 COzeDebugPaintVoxelArray::directionOffset(uint32_t code, bool input)
{
    int32_t dx = 0, dz = 0;
    if (TOstrelData::horizontalDirection(code, &dx, &dz))
        return CVector3(float(dx), 0.0f, float(dz));
    if (code == 8)
        return CVector3(0.0f, input ? 1.0f : -1.0f, 0.0f);
    return CVector3(0.0f, 0.0f, 0.0f);
}

// The maximum is exclusive in voxels, so at size 0.25 voxel 4 covers 1.0 to 1.25 and shares a face
// with voxel 5.
CBox COzeDebugPaintVoxelArray::worldOf(const CIntBox& b) const
{
    const float s = m_voxelSize;
    return CBox(float(b.m_min.x) * s, float(b.m_min.y) * s, float(b.m_min.z) * s, float(b.m_max.x) * s,
                float(b.m_max.y) * s, float(b.m_max.z) * s);
}

// Strict comparisons: boxes that merely touch do not meet, which keeps out voxels lying just
// against the border.
bool COzeDebugPaintVoxelArray::meets(const CBox& b) const
{
    const CBox& w = m_worldBox;
    return b.m_min.x < w.m_max.x && w.m_min.x < b.m_max.x && b.m_min.y < w.m_max.y && w.m_min.y < b.m_max.y &&
           b.m_min.z < w.m_max.z && w.m_min.z < b.m_max.z;
}

void COzeDebugPaintVoxelArray::select(const CIntBox& node, bool hasChildren, STraverseNodeInfo* info)
{
    // A zero mask ends the descent here. Children are chosen only for a split node that meets the
    // world box, and then only by the traversal box.
    info->mask = 0;
    if (hasChildren && meets(worldOf(node)))
        info->mask = childMaskOf(m_box, node);
}

void COzeDebugPaintVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    select(*info->box, true, info);
}

void COzeDebugPaintVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->propertyOps = 0;
    select(*info->box, node->isSplit(), info);
}

int COzeDebugPaintVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& p, const TOstrelData* cell,
                                           STraverseLeafInfo*)
{
    const CBox voxel = worldOf(CIntBox(p, p.add(CIVector3(1, 1, 1))));
    // Tested again per voxel, because a node that meets the world box may hold voxels outside it.
    if (!m_target || !cell || !meets(voxel))
        return 1;
    // Without a controller the clock stands at 0 and both blinking colours keep their blue part
    // off.
    const double clock = m_controller ? m_controller->getClock() : 0.0;
    if (entry->flags & kRuleFlagB) {
        m_target->setColour(float(cell->getFireValue()) / 15.0f, 0.8f, blink(clock, 1.0));
        m_target->drawBox(voxel);
    }
    if (entry->flags & kRuleFlag17) {
        m_target->setColour(0.2f, 0.8f, blink(clock, 0.1));
        m_target->drawBox(voxel);
    }
    // From here on only cells of water type 1 in the selected body are drawn; the flag boxes above
    // appear whatever the water filter says.
    if (cell->getWaterType() != 1 || (m_waterBody != -1 && uint32_t(m_waterBody) != waterBodyOf(*cell)))
        return 1;
    // Amount 6 of 15 gives 0.4, so in a voxel 0.25 high the box rises 0.1 from the floor. The same
    // level sets the red of its colour.
    const float level = float(cell->getWaterAmount()) / 15.0f;
    CBox water = voxel;
    water.m_max.y = voxel.m_min.y + level * (voxel.m_max.y - voxel.m_min.y);
    m_target->setColour(level, 0.0f, 0.0f);
    m_target->drawBox(water);
    const CVector3 centre = voxel.center();
    m_target->setColour(1.0f, 0.0f, 0.0f);
    // 0.125 is in world units, not voxels: at voxel size 0.25 a straight step reaches from the
    // centre exactly to the face.
    m_target->drawLine(centre, centre + directionOffset(cell->getWaterOutputDir(), false) * 0.125f);
    m_target->setColour(1.0f, 1.0f, 0.0f);
    m_target->drawLine(centre, centre + directionOffset(cell->getWaterInputDir(), true) * 0.125f);
    m_target->setColour(1.0f, 0.0f, 0.0f);
    return 1;
}

// ---------------------------------------------------------------------------
// CVoxelDebugCanvas

void CVoxelDebugCanvas::open()
{
    if (m_open || !m_canvas)
        return;
    // Starts with the remembered colour, so one set before the batch existed still applies.
    m_canvas->debug_BeginLines(m_colour);
    m_open = true;
}

void CVoxelDebugCanvas::setColour(float r, float g, float b)
{
    m_colour = CVector3(r, g, b);
    if (m_open)
        m_canvas->debug_NewColor(m_colour);
}

void CVoxelDebugCanvas::drawBox(const CBox& box)
{
    open();
    // Still closed here means there is no canvas, and the draw is dropped.
    if (m_open)
        m_canvas->debug_Box(box);
}

void CVoxelDebugCanvas::drawLine(const CVector3& from, const CVector3& to)
{
    open();
    if (m_open)
        m_canvas->debug_Line(from, to);
}

// May be called with no batch open. The colour is kept, so the next draw opens a new batch with
// it.
void CVoxelDebugCanvas::endBatch()
{
    if (!m_open)
        return;
    m_canvas->debug_EndLines();
    m_open = false;
}
