/*
 * Fills blocks into the canvas held by the generation info. Each paint takes its box, derives the
 * inner box with toParentBox, sets the block type and sub-material, and then issues fills or shape
 * calls; without a canvas it paints nothing. Boxes and stairs share the setup in prepare, while
 * the mesh does its own and decodes its runs from m_data. The materials are state on the canvas,
 * so they must be set before the first fill. countColumns steps through the same bytes as the
 * mesh's paint, so a change to the encoding must be made in both.
 */
#include "pattern/PatternPaint.h"

#include <cmath>

#include "class/ModulTable.h"
#include "io/ValueText.h"
#include "pattern/VoxelCanvas.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

// CPattern_Mesh has no classNumber of its own and is not registered here.
QEL_REGISTER_MODUL_CLASS(CPattern_Box, SCode(CPattern_Box::classNumber), rowCPattern_Box);
QEL_REGISTER_MODUL_CLASS(CPattern_Stairs, SCode(CPattern_Stairs::classNumber), rowCPattern_Stairs);

// --------------------------------------------------------------------- box

void CPattern_Box::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Base::describeProperties(op, flags);
    op->setParent(u"CPattern_Base");
    op->addProperty(u"ElementType", new CUniversalVarAccessTemplate<int>(&elementType), intToString(0));
    op->addProperty(u"SubElementType", new CUniversalVarAccessTemplate<int>(&subElementType), intToString(0));
    op->addProperty(u"BlockType", new CUniversalVarAccessTemplate<CQelString>(&blockType), CQelString(u"StoneWall"));
    op->addProperty(u"SubMaterial", new CUniversalVarAccessTemplate<CQelString>(&subMaterial), CQelString(u"None"));
    op->addProperty(u"Rotation", new CUniversalVarAccessTemplate<int>(&rotationCode), intToString(0));
    op->addProperty(u"Axis", new CUniversalVarAccessTemplate<int>(&axis), intToString(0));
    op->addProperty(u"RoundTo", new CUniversalVarAccessTemplate<float>(&roundTo), floatToString(0.25f));
}

// Returns the inner box even when there is no canvas, so callers still have to test the canvas
// before they draw.
CBox CPattern_Box::prepare(CPattern_GenerationInfo* info, const CBox& box)
{
    const CBox inner = toParentBox(box);
    if (CVoxelCanvas* canvas = info->canvas.get()) {
        canvas->setMaterial(blockType);
        canvas->setSubMaterial(subMaterial);
    }
    return inner;
}

void CPattern_Box::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* /*node*/, const CBox& box)
{
    const CBox inner = prepare(info, box);
    CVoxelCanvas* canvas = info->canvas.get();
    if (!canvas)
        return;
    switch (elementType) {
    case 0: canvas->fillBox(inner); break;
    case 1: canvas->paintShapeRotated(inner, axis, rotationCode); break;
    // Types 2 and 3, like 4 and 5, make the same call and differ in the last flag alone.
    case 2: canvas->paintShapeAxis(inner, axis, false); break;
    case 3: canvas->paintShapeAxis(inner, axis, true); break;
    case 4: canvas->paintShapeAxisRotated(inner, axis, rotationCode, false); break;
    case 5: canvas->paintShapeAxisRotated(inner, axis, rotationCode, true); break;
    default: break;
    }
}

// ------------------------------------------------------------------ stairs

void CPattern_Stairs::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Box::describeProperties(op, flags);
    op->setParent(u"CPattern_Box");
    op->addProperty(u"StepWidth", new CUniversalVarAccessTemplate<float>(&stepWidth), floatToString(0.5f));
    op->addProperty(u"ForcedHeight", new CUniversalVarAccessTemplate<float>(&forcedHeight), floatToString(2.5f));
    op->addProperty(u"StepHeight", new CUniversalVarAccessTemplate<float>(&stepHeight), floatToString(0.25f));
}

void CPattern_Stairs::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* /*node*/, const CBox& box)
{
    const CBox inner = prepare(info, box);
    CVoxelCanvas* canvas = info->canvas.get();
    if (!canvas)
        return;
    int run;
    if (rotationCode == 0 || rotationCode == 2)
        run = 0;
    else if (rotationCode == 1 || rotationCode == 3)
        run = 2;
    else
        return;
    // A width that never advances would never end.
    if (!std::isfinite(stepWidth) || !(stepWidth > 0.0f))
        return;
    const float m = axisOf(inner.m_min, run), M = axisOf(inner.m_max, run);
    const float length = M - m;
    // Written as a negation so that a NaN length is turned away too.
    if (!(length > 0.0f))
        return;
    float w = 0.0f, h = stepHeight;
    // The step limit also ends the loop when stepWidth is so small against w that adding it no
    // longer changes the float. With length 1.2, width 0.5 and height 0.25 there are three steps:
    // 0 to 0.5, 0.5 to 1.0 and 1.0 to 1.2, with heights 0.25, 0.5 and 0.75.
    for (int step = 0; step < kMaxSteps && w < length; ++step) {
        CBox b = inner;
        axisOf(b.m_min, run) = m + w;
        axisOf(b.m_max, run) = std::fmin(M, m + w + stepWidth);
        // Each step is filled from the floor of the inner box, so the flight is solid underneath.
        // Once h passes the top, the remaining steps stay at full height.
        b.m_max.y = std::fmin(inner.m_max.y, inner.m_min.y + h);
        canvas->fillBox(b);
        w += stepWidth;
        h += stepHeight;
    }
}

// -------------------------------------------------------------------- mesh

int64_t CPattern_Mesh::countColumns() const
{
    int64_t counts = 0;
    size_t at = 0;
    // An empty row reads no byte, so the rows would not end with the bytes.
    if (rangeMin.x > rangeMax.x)
        return 0;
    // The counters are 64-bit, so a range that ends at the largest 32-bit value cannot overflow
    // them.
    for (int64_t z = rangeMin.z; z <= rangeMax.z && at < m_data.size(); ++z)
        for (int64_t x = rangeMin.x; x <= rangeMax.x && at < m_data.size(); ++x) {
            // The count is signed: a byte of 255 reads as -1 and, like 0, is followed by no pairs.
            const int n = int8_t(m_data[at++]);
            ++counts;
            // This may step past the end when the last column is cut short; the loops then stop,
            // and that column has already been counted.
            if (n > 0)
                at += size_t(n) * 4;
        }
    return counts;
}

void CPattern_Mesh::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* /*node*/, const CBox& box)
{
    const CBox inner = toParentBox(box);
    CVoxelCanvas* canvas = info->canvas.get();
    if (!canvas)
        return;
    canvas->setMaterial(blockType);
    canvas->setSubMaterial(subMaterial);
    const CVector3 m = inner.m_min;
    const size_t end = m_data.size();
    size_t at = 0;
    // The loop ends with the bytes, however large the range: every column
    // reads at least its count (an empty row would read none).
    if (rangeMin.x > rangeMax.x)
        return;
    for (int64_t z = rangeMin.z; z <= rangeMax.z && at < end; ++z)
        for (int64_t x = rangeMin.x; x <= rangeMax.x && at < end; ++x) {
            const int n = int8_t(m_data[at++]);
            for (int i = 0; i < n && at + 4 <= end; ++i, at += 4) {
                // Joining the bytes by hand gives the same value on any host byte order. Bytes 64,
                // 0 make 64, which is 2 units up; bytes 224, 255 make -32, which is 1 unit below
                // the inner minimum.
                const int16_t a = int16_t(uint16_t(m_data[at]) | uint16_t(m_data[at + 1]) << 8);
                const int16_t b = int16_t(uint16_t(m_data[at + 2]) | uint16_t(m_data[at + 3]) << 8);
                // A column is 0.25 wide in x and z, and negative column numbers lie before the
                // inner minimum: x = -1 covers m.x - 0.25 to m.x.
                canvas->fillBox(CBox(m.x + 0.25f * float(x), m.y + float(a) / 32.0f, m.z + 0.25f * float(z),
                                     m.x + 0.25f * float(x + 1), m.y + float(b) / 32.0f,
                                     m.z + 0.25f * float(z + 1)));
            }
            // Stops a cut-off pair from being read as column counts. It also fires when all runs
            // were read and fewer than four bytes remain, which changes nothing painted, since a
            // further run needs a count and four bytes.
            if (n > 0 && at + 4 > end)
                at = end;
        }
}

} // namespace QelGame
