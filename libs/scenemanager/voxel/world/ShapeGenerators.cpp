/*
 * Turns a box of voxels into ramps, stairs and elliptical cylinders, and turns the shaped cells
 * into polygons. While placing, shapeVoxel packs the box size, the cell's place in the box and the
 * orientation into a 32-bit word; setShape stores it and normalizeShape decides whether the cell
 * is empty, full or cut by the surface. While painting, paintShape rebuilds the cell's
 * cross-section from that word alone, and submitPolygon turns, textures and hands over each
 * polygon. Stairs keep no word and just clear cells. Both directions orient through
 * rotateLocalPoint, so a change there moves stored shapes as well as new ones.
 */
#include "voxel/world/ShapeGenerators.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "core/Log.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelControllerInterface.h"

namespace {

// The parts of a ramp word, each a small unsigned number. Bits 8-11 and 20-23 are not decoded
// here, but normalizeShape carries them through.
struct RampFields {
    int run, rise, column, row, axis, rotation;
};

RampFields rampFields(uint32_t w)
{
    return RampFields{int(w & 0xF), int((w >> 4) & 0xF), int((w >> 12) & 0xF), int((w >> 16) & 0xF),
                      int((w >> 24) & 0x3), int((w >> 26) & 0x3)};
}

// Cell coordinates are fixed point with 1024 steps per voxel: 0.5 becomes 512. Rounding, not
// truncation, lets an edge computed slightly differently in two neighbouring cells land on the
// same integer.
int32_t toFixed(float v)
{
    return int32_t(std::lround(double(v) * 1024.0));
}

// Takes corners in the unit cell, before orientation. Texture coordinates and the final normal are
// left to submitPolygon, because they depend on the turned position.
COstrelPaintPolygon shapePolygon(int32_t material, const float (*corners)[3], int count)
{
    COstrelPaintPolygon p;
    p.material = material;
    p.heat = 0.0f;
    p.count = count;
    p.collide = 1;
    p.diagonal02 = 1;
    p.uniqueVertices = 0;
    p.flatNormals = 0;
    p.backMirrored = 1;
    for (int i = 0; i < count; ++i) {
        p.vertex[i].x = toFixed(corners[i][0]);
        p.vertex[i].y = toFixed(corners[i][1]);
        p.vertex[i].z = toFixed(corners[i][2]);
        p.vertex[i].colour = 0xFFFFFFFFu;
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------

uint32_t getShapeWord(const TOstrelData& cell)
{
    // The word is split over two fields: its low half is the high half of data2, its high half is
    // bits 8-23 of data3. Word 0x12345678 puts 0x5678 into data2 and 0x1234 into data3.
    return ((cell.getData2() >> 16) & 0xFFFFu) | (((cell.getData3() >> 8) & 0xFFFFu) << 16);
}

uint32_t getShapeMode(const TOstrelData& cell)
{
    return cell.getData3() >> 24;
}

// The low 16 bits of data2 and the low 8 bits of data3 hold other cell data and survive. Must stay
// the exact inverse of getShapeWord and getShapeMode.
void setShapeWord(TOstrelData& cell, uint32_t word, uint32_t mode)
{
    cell.setData2((cell.getData2() & 0x0000FFFFu) | ((word & 0xFFFFu) << 16));
    cell.setData3((cell.getData3() & 0x000000FFu) | (((word >> 16) & 0xFFFFu) << 8) | ((mode & 0xFFu) << 24));
}

// Cuts one cell out of a wedge that is rise high at x = 0 and falls to 0 at x = run, solid below
// the line. With run 4 and rise 2, cell (1, 1) has heights 1.5 and 1 at its sides, so the line
// enters left at 0.5 and exits right at 0. Both sizes must be above zero, as they are divisors.
// When valid comes back false only full has a meaning.
SRampSection computeRampSection(int run, int rise, int column, int row)
{
    SRampSection s;
    const float fRun = float(run), fRise = float(rise);
    const auto line = [&](float x) { return fRise * (1.0f - x / fRun); };
    const auto lineX = [&](float y) { return fRun * (1.0f - y / fRise); };
    const float c = float(column), r = float(row);
    const float yRight = line(c + 1.0f);
    // The line falls to the right, so its lowest point in the cell is at the right edge; if that
    // reaches the cell's top, the whole cell is solid. In the 4 by 2 wedge, cell (0, 0) has 1.5
    // there and is full.
    s.full = yRight >= r + 1.0f - 0.0001f;
    const float yLeft = line(c);
    if (r <= yLeft && yLeft <= r + 1.0f) {
        s.entersLeft = true;
        s.entry = yLeft - r;
    } else {
        // Not through the left edge, so the line can only come in through the top; entry is then
        // an x distance, not a height.
        const float xTop = lineX(r + 1.0f);
        if (c <= xTop && xTop <= c + 1.0f) {
            s.entersLeft = false;
            s.entry = xTop - c;
        } else {
            s.valid = false;
            return s;
        }
    }
    if (r <= yRight && yRight <= r + 1.0f) {
        s.exitsRight = true;
        s.exit = yRight - r;
        // A line that merely touches the upper right corner cuts nothing off. Cell (1, 0) of the 4
        // by 2 wedge enters at the top at 1 and exits right at 1: not valid, and full is already
        // true.
        s.valid = !(!s.entersLeft && s.entry > 0.9999f && s.exit > 0.9999f);
        return s;
    }
    const float xBottom = lineX(r);
    if (c <= xBottom && xBottom <= c + 1.0f) {
        s.exitsRight = false;
        s.exit = xBottom - c;
        // The counterpart at the lower left corner: cell (2, 1) of the 4 by 2 wedge enters left at
        // 0 and exits at the bottom at 0, so nothing of it is solid and full is false.
        s.valid = !(s.entersLeft && s.entry < 0.0001f && s.exit < 0.0001f);
        return s;
    }
    s.valid = false;
    return s;
}

// Samples the ellipse at the cell's four corners as values that are 1 on the curve and larger on
// the solid side, whether the inside or, inverted, the outside is solid. For a 2 by 2 box, cell
// (0, 0) gives about 0.59, 1, 1 and 2, so the mask is 14; inverted, it gives 1.41, 1, 1 and 0,
// mask 7. Both radii must be above zero.
SCylinderCorners computeCylinderCorners(uint32_t w, bool inverted)
{
    const float width = float(w & 0xF), height = float((w >> 4) & 0xF);
    const float column = float((w >> 12) & 0xF), row = float((w >> 16) & 0xF);
    // Bits 26-27 and 28-29 pull the two radii in by quarter voxels while the centre stays in the
    // middle of the box.
    const float cx = width / 2, rx = cx - float((w >> 26) & 0x3) * 0.25f;
    const float cy = height / 2, ry = cy - float((w >> 28) & 0x3) * 0.25f;
    const auto value = [&](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        const float d = std::sqrt(dx * dx + dy * dy);
        return inverted ? d : 2.0f - d;
    };
    SCylinderCorners c;
    c.c00 = value(column, row);
    c.c10 = value(column + 1, row);
    c.c01 = value(column, row + 1);
    c.c11 = value(column + 1, row + 1);
    c.mask = (c.c00 >= 1 ? 1 : 0) | (c.c10 >= 1 ? 2 : 0) | (c.c01 >= 1 ? 4 : 0) | (c.c11 >= 1 ? 8 : 0);
    return c;
}

// Turns a point by quarter turns around the cell centre within the shape's own plane, then lays
// that plane across the world axis; the shape's depth ends up on z, y or x for axis 0, 1 or 2. The
// point (1024, 512) turned once becomes (512, 1024). On a false return, for an axis outside 0..2,
// out is untouched.
bool rotateLocalPoint(const SShapeOrientation& o, const CIVector3& p, CIVector3& out)
{
    if (o.axis < 0 || o.axis > 2)
        return false;
    const int dx = p.x - 512, dy = p.y - 512;
    int rx = dx, ry = dy;
    switch (o.rotation & 3) {
    case 1: rx = -dy; ry = dx; break;
    case 2: rx = -dx; ry = -dy; break;
    case 3: rx = dy; ry = -dx; break;
    default: break;
    }
    rx += 512;
    ry += 512;
    // Axis 1 exchanges two coordinates and so mirrors the shape, while axes 0 and 2 keep its
    // handedness. That is why the painters ask for reversed polygons on axis 1.
    if (o.axis == 0)
        out = CIVector3(rx, ry, p.z);
    else if (o.axis == 1)
        out = CIVector3(rx, p.z, ry);
    else
        out = CIVector3(p.z, rx, ry);
    return true;
}

// Bit of the side whose centre is c: low and high x are 1 and 2, y 4 and 8, z 16 and 32. The match
// is exact, which works because quarter turns map side centres onto side centres in integers;
// another point gives 0.
int faceCode(const CIVector3& c)
{
    static const struct {
        CIVector3 centre;
        int code;
    } faces[6] = {{CIVector3(0, 512, 512), 1},  {CIVector3(1024, 512, 512), 2}, {CIVector3(512, 0, 512), 4},
                  {CIVector3(512, 1024, 512), 8}, {CIVector3(512, 512, 0), 16}, {CIVector3(512, 512, 1024), 32}};
    for (const auto& f : faces)
        if (f.centre == c)
            return f.code;
    return 0;
}

// Counts a voxel's place in the box in the direction of face f, with the upper bounds exclusive.
// In a box from x0 = 10 to x1 = 14, the voxel x = 11 has index 1 towards high x and 2 towards low
// x. A point that is no side centre yields length 0, which makes an invalid word.
void boxIndexAlong(const CIVector3& f, const SShapeBox& b, const CIVector3& p, int& index, int& length)
{
    switch (faceCode(f)) {
    case 2: index = p.x - b.x0; length = b.x1 - b.x0; return;
    case 1: index = b.x1 - 1 - p.x; length = b.x1 - b.x0; return;
    case 8: index = p.y - b.y0; length = b.y1 - b.y0; return;
    case 4: index = b.y1 - 1 - p.y; length = b.y1 - b.y0; return;
    case 32: index = p.z - b.z0; length = b.z1 - b.z0; return;
    case 16: index = b.z1 - 1 - p.z; length = b.z1 - b.z0; return;
    default: index = 0; length = 0; return;
    }
}

// ---------------------------------------------------------------------------

int CBaseOstrelGenerator::setShape(TOstrelData& cell, uint32_t mode, uint32_t word, bool)
{
    COstrelInfo* info = m_controller ? m_controller->getBlockInfo(int32_t(cell.getType())) : nullptr;
    // Blocks with a nonzero blockKind do not take the word. The shape is tried on a temporary
    // cell, and the real one is cleared only if the shape leaves nothing there; otherwise it stays
    // whole, even though the result may say partial.
    if (info && info->blockKind != 0) {
        TOstrelData temporary;
        temporary.setType(46);
        setShapeWord(temporary, word, mode);
        const int result = normalizeShape(temporary, true);
        if (temporary.getType() == 0)
            cell = TOstrelData();
        return result;
    }
    setShapeWord(cell, word, mode);
    return normalizeShape(cell, true);
}

// Logs the first bad word only and counts the rest, since painting can meet the same word again
// and again.
void CBaseOstrelGenerator::reportBadWord(const char* generator, uint32_t word)
{
    if (m_badWords++ == 0)
        qelLogLine(std::string(generator) + ": the shape word " + std::to_string(word) +
                   " describes no shape; the cell is drawn as a full cube");
}

// Carries out the verdict: an empty cell is reset entirely, a full one keeps its type but loses
// word and mode and so is a plain cube again. A partial cell is not touched, and with apply false
// none is.
int CBaseOstrelGenerator::finishNormalize(TOstrelData& cell, int result, bool apply)
{
    if (!apply)
        return result;
    if (result == kShapeEmpty)
        cell = TOstrelData();
    else if (result == kShapeFull)
        setShapeWord(cell, 0, 0);
    return result;
}

// Works on its own copy of the polygon, which may have at most four vertices because the texture
// arrays below hold four.
void CBaseOstrelGenerator::submitPolygon(const TOstrelShapePaintContext& context,
                                         const SShapeOrientation& orientation, CCSGCombiner& combiner,
                                         COstrelPaintPolygon polygon, bool reverse)
{
    // Sections often collapse corners: a ramp leaving a cell at height 0 gives a side cap with two
    // equal points. What is left with fewer than three vertices has no area and is dropped.
    polygon.dropCloseVertices(0.0001f * 0.999f);
    if (polygon.count < 3)
        return;
    for (int i = 0; i < polygon.count; ++i) {
        CIVector3 q;
        COstrelPaintVertex& v = polygon.vertex[i];
        if (!rotateLocalPoint(orientation, CIVector3(v.x, v.y, v.z), q))
            return;
        v.x = q.x;
        v.y = q.y;
        v.z = q.z;
    }
    if (reverse)
        std::reverse(polygon.vertex, polygon.vertex + polygon.count);
    const CVector3 n = polygon.faceNormal();
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The texture is projected along the axis the face looks along most; ties go to x, then y. A
    // 45 degree slope between x and y is therefore textured as an x face, with u from z and v from
    // y.
    const int dominant = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const int uAxis = dominant == 0 ? 2 : 0;
    const int vAxis = dominant == 1 ? 2 : 1;
    COstrelMaterialInfo* info = m_controller ? m_controller->getMaterialInfo(context.material) : nullptr;
    if (info) {
        const SOstrelSubLayer& rect = info->getLayerSet(0).sub[dominant];
        const int32_t layer = int32_t(rect.corner0.z);
        // With the flag set, every vertex gets the same texture point, so the face has one flat
        // sample instead of a stretched image.
        if (info->layerFlags[dominant]) {
            for (int i = 0; i < polygon.count; ++i) {
                polygon.vertex[i].u = rect.corner0.x;
                polygon.vertex[i].v = rect.corner0.y;
                polygon.vertex[i].layer = layer;
            }
        } else {
            const float vs = m_controller->getVoxelSize();
            // A repeat of zero or less counts as one, as it is a divisor below.
            const int repeatU = std::max(info->layerRepeat[uAxis], 1), repeatV = std::max(info->layerRepeat[vAxis], 1);
            float U[4], V[4];
            float uMin = 10000000.0f, vMin = 10000000.0f;
            const int cell[3] = {context.position.x, context.position.y, context.position.z};
            for (int i = 0; i < polygon.count; ++i) {
                const COstrelPaintVertex& v = polygon.vertex[i];
                const int32_t local[3] = {v.x, v.y, v.z};
                // Uses the world position, not the position in the cell, so that the texture runs
                // on across neighbouring cells and repeats every repeatU or repeatV voxels.
                const float wu = (float(cell[uAxis]) + float(local[uAxis]) / 1024.0f) * vs;
                const float wv = (float(cell[vAxis]) + float(local[vAxis]) / 1024.0f) * vs;
                U[i] = wu / (vs * float(repeatU));
                V[i] = wv / (vs * float(repeatV));
                uMin = std::min(uMin, U[i]);
                vMin = std::min(vMin, V[i]);
            }
            // The whole polygon is shifted by one common floor. With a repeat of 4, cell 7 spans
            // 1.75 to 2.0, which becomes 0.75 to 1.0; flooring each vertex alone would send the
            // far edge back to 0 and squeeze the image backwards over the face.
            const float fu = float(floorToInt(uMin)), fv = float(floorToInt(vMin));
            for (int i = 0; i < polygon.count; ++i) {
                polygon.vertex[i].u = rect.corner0.x + (rect.corner1.x - rect.corner0.x) * (U[i] - fu);
                polygon.vertex[i].v = rect.corner0.y + (rect.corner1.y - rect.corner0.y) * (V[i] - fv);
                polygon.vertex[i].layer = layer;
            }
        }
    }
    polygon.calcPolygonNormal();
    combiner.addPolygon(context.position, polygon);
}

// ---------------------------------------------------------------------------

bool CRampGenerator::isValidWord(uint32_t word)
{
    const RampFields f = rampFields(word);
    return f.run > 0 && f.rise > 0 && f.axis != 3;
}

int CRampGenerator::normalizeShape(TOstrelData& cell, bool apply)
{
    const uint32_t word = getShapeWord(cell);
    if (!isValidWord(word)) {
        reportBadWord("CRampGenerator", word);
        return finishNormalize(cell, kShapeFull, apply);
    }
    const RampFields f = rampFields(word);
    const SRampSection s = computeRampSection(f.run, f.rise, f.column, f.row);
    if (s.valid) {
        // The slope repeats after the reduced run and rise, so cells with the same cut get the
        // same word whatever box they came from. Run 4, rise 2, cell (2, 0) becomes run 2, rise 1,
        // cell (0, 0); both enter left at 1 and exit right at 0.5. The mode, the orientation and
        // the undecoded bits stay.
        const int g = std::gcd(f.run, f.rise);
        const int run = f.run / g, rise = f.rise / g;
        const uint32_t canonical = uint32_t(run) | (uint32_t(rise) << 4) | (word & 0x00000F00u) |
                                   (uint32_t(f.column % run) << 12) | (uint32_t(f.row % rise) << 16) |
                                   (word & 0xFFF00000u);
        setShapeWord(cell, canonical, getShapeMode(cell));
        return kShapePartial;
    }
    return finishNormalize(cell, s.full ? kShapeFull : kShapeEmpty, apply);
}

// The sides of the cell that the solid part fills completely, as faceCode bits after orientation.
// An invalid word reports all six, in line with being treated as a full cube.
int CRampGenerator::getCoveredFaces(uint32_t word)
{
    if (!isValidWord(word))
        return 63;
    const RampFields f = rampFields(word);
    const SRampSection s = computeRampSection(f.run, f.rise, f.column, f.row);
    if (!s.valid)
        return s.full ? 63 : 0;
    const SShapeOrientation o{f.axis, f.rotation};
    int result = 0;
    CIVector3 c;
    // Only the shape's low x and low y sides can be filled in a cut cell. Coming in through the
    // top means the solid stands along the entire left side; leaving through the right means it
    // covers the entire bottom.
    if (!s.entersLeft || s.entry >= 0.9999f)
        if (rotateLocalPoint(o, CIVector3(0, 512, 512), c))
            result |= faceCode(c);
    if (s.exitsRight || s.exit >= 0.9999f)
        if (rotateLocalPoint(o, CIVector3(512, 0, 512), c))
            result |= faceCode(c);
    return result;
}

void CRampGenerator::shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                                const SShapeOrientation& o, int, bool invertFlag)
{
    CIVector3 px, py;
    // Asks where the shape's own x and y directions point in the world, then counts the voxel
    // along them. On axis 0 with one turn, run is counted towards high y and rise towards low x.
    if (!rotateLocalPoint(o, CIVector3(1024, 512, 512), px) || !rotateLocalPoint(o, CIVector3(512, 1024, 512), py))
        return;
    int column, run, row, rise;
    boxIndexAlong(px, box, position, column, run);
    boxIndexAlong(py, box, position, row, rise);
    // Sizes and indices get four bits each, so the word can describe box edges of up to 15 voxels.
    // The layout must match rampFields.
    const uint32_t word = uint32_t(run & 0xF) | (uint32_t(rise & 0xF) << 4) | (uint32_t(column & 0xF) << 12) |
                          (uint32_t(row & 0xF) << 16) | (uint32_t(o.axis & 3) << 24) |
                          (uint32_t(o.rotation & 3) << 26);
    setShape(cell, 1, word, invertFlag);
}

void CRampGenerator::paintShape(const TOstrelShapePaintContext& context, CCSGCombiner& combiner)
{
    const uint32_t word = context.shapeWord;
    if (!isValidWord(word)) {
        reportBadWord("CRampGenerator", word);
        return;
    }
    const RampFields f = rampFields(word);
    const SRampSection s = computeRampSection(f.run, f.rise, f.column, f.row);
    if (!s.valid)
        return;
    const SShapeOrientation orientation{f.axis, f.rotation};
    const bool reverse = f.axis == 1;
    const float P = s.entry, Q = s.exit;
    // Collects up to four corners of three coordinates each; further corners would be ignored, so
    // larger outlines have to be split by the caller.
    const auto emit = [&](std::initializer_list<std::initializer_list<float>> corners) {
        float c[4][3];
        int n = 0;
        for (const auto& corner : corners) {
            if (n == 4)
                break;
            int k = 0;
            for (float v : corner)
                c[n][k++] = v;
            ++n;
        }
        submitPolygon(context, orientation, combiner, shapePolygon(context.material, c, n), reverse);
    };
    // The part of the high x side below the slope; nothing is emitted when the slope leaves at the
    // very bottom. topStrip does the same for the high y side, where P is a width.
    const auto rightStrip = [&] {
        if (Q > 0.0001f)
            emit({{1, 0, 0}, {1, 0, 1}, {1, Q, 1}, {1, Q, 0}});
    };
    const auto topStrip = [&] {
        if (P > 0.0001f)
            emit({{P, 1, 0}, {P, 1, 1}, {0, 1, 1}, {0, 1, 0}});
    };
    // P and Q are heights or widths depending on the edge crossed, hence four cases. Each emits
    // the slope first, then its strips, then the caps at z = 0 and z = 1 with opposite winding.
    if (s.entersLeft && !s.exitsRight) {
        emit({{Q, 0, 1}, {0, P, 1}, {0, P, 0}, {Q, 0, 0}});
        emit({{0, 0, 0}, {Q, 0, 0}, {0, P, 0}});
        emit({{0, P, 1}, {Q, 0, 1}, {0, 0, 1}});
    } else if (!s.entersLeft && !s.exitsRight) {
        emit({{Q, 0, 1}, {P, 1, 1}, {P, 1, 0}, {Q, 0, 0}});
        topStrip();
        emit({{0, 0, 0}, {Q, 0, 0}, {P, 1, 0}, {0, 1, 0}});
        emit({{P, 1, 1}, {Q, 0, 1}, {0, 0, 1}, {0, 1, 1}});
    } else if (s.entersLeft && s.exitsRight) {
        emit({{1, Q, 1}, {0, P, 1}, {0, P, 0}, {1, Q, 0}});
        rightStrip();
        emit({{1, 0, 0}, {1, Q, 0}, {0, P, 0}, {0, 0, 0}});
        emit({{0, P, 1}, {1, Q, 1}, {1, 0, 1}, {0, 0, 1}});
    } else {
        emit({{1, Q, 1}, {P, 1, 1}, {P, 1, 0}, {1, Q, 0}});
        rightStrip();
        topStrip();
        // Entering at the top and leaving at the right makes the cross-section a pentagon, so each
        // cap is cut into a triangle and a quad.
        emit({{P, 1, 0}, {0, 1, 0}, {0, 0, 0}});
        emit({{1, 0, 0}, {1, Q, 0}, {P, 1, 0}, {0, 0, 0}});
        emit({{0, 0, 1}, {0, 1, 1}, {P, 1, 1}});
        emit({{P, 1, 1}, {1, Q, 1}, {1, 0, 1}, {0, 0, 1}});
    }
}

// ---------------------------------------------------------------------------

void CStairsGenerator::shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& p,
                                  const SShapeOrientation& o, int, bool)
{
    const int H = box.y1 - box.y0, j = p.y - box.y0;
    int L, i;
    switch (o.rotation & 3) {
    case 0: L = box.x1 - box.x0; i = box.x1 - 1 - p.x; break;
    case 1: L = box.z1 - box.z0; i = p.z - box.z0; break;
    case 2: L = box.x1 - box.x0; i = p.x - box.x0; break;
    default: L = box.z1 - box.z0; i = box.z1 - 1 - p.z; break;
    }
    // Keeps a cell while j is below (i + 1) * H / L, multiplied out to avoid rounding and widened
    // to avoid overflow. With L = 4 and H = 2 the columns from the low end keep 1, 1, 2 and 2
    // cells.
    if (int64_t(j) * L >= int64_t(i + 1) * H)
        cell.setType(0);
}

// ---------------------------------------------------------------------------

bool CCylinderGenerator::isValidWord(uint32_t w)
{
    const float rx = float(w & 0xF) / 2 - float((w >> 26) & 0x3) * 0.25f;
    const float ry = float((w >> 4) & 0xF) / 2 - float((w >> 28) & 0x3) * 0.25f;
    return rx > 0.0f && ry > 0.0f && ((w >> 24) & 0x3) != 3;
}

int CCylinderGenerator::normalizeShape(TOstrelData& cell, bool apply)
{
    const uint32_t word = getShapeWord(cell);
    if (!isValidWord(word)) {
        reportBadWord("CCylinderGenerator", word);
        return finishNormalize(cell, kShapeFull, apply);
    }
    // Only the four corners decide, exactly as in paintSection, so a cell called partial has an
    // outline to draw. Its word is kept as it is: unlike a slope, the curve depends on the whole
    // box.
    const int mask = computeCylinderCorners(word, m_inverted).mask;
    if (mask != 0 && mask != 15)
        return kShapePartial;
    return finishNormalize(cell, mask == 15 ? kShapeFull : kShapeEmpty, apply);
}

int CCylinderGenerator::getCoveredFaces(uint32_t word)
{
    if (!isValidWord(word))
        return 63;
    const int m = computeCylinderCorners(word, m_inverted).mask;
    // Bits 26-27 hold a radius reduction in a cylinder word, not a rotation as in a ramp word, so
    // the rotation is fixed at 0.
    const SShapeOrientation o{int((word >> 24) & 0x3), 0};
    int result = 0;
    const auto add = [&](bool covered, const CIVector3& centre) {
        CIVector3 c;
        if (covered && rotateLocalPoint(o, centre, c))
            result |= faceCode(c);
    };
    // A side is filled when both of its corners are solid. The two caps along the cylinder's axis
    // are never reported for a cut cell.
    add((m & 1) && (m & 4), CIVector3(0, 512, 512));
    add((m & 2) && (m & 8), CIVector3(1024, 512, 512));
    add((m & 1) && (m & 2), CIVector3(512, 0, 512));
    add((m & 4) && (m & 8), CIVector3(512, 1024, 512));
    return result;
}

void CCylinderGenerator::shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                                    const SShapeOrientation& o, int, bool invertFlag)
{
    // The rotation is dropped because the word has no room for it; the radius reductions start at
    // zero.
    const SShapeOrientation plain{o.axis, 0};
    CIVector3 px, py;
    if (!rotateLocalPoint(plain, CIVector3(1024, 512, 512), px) ||
        !rotateLocalPoint(plain, CIVector3(512, 1024, 512), py))
        return;
    int column, width, row, height;
    boxIndexAlong(px, box, position, column, width);
    boxIndexAlong(py, box, position, row, height);
    const uint32_t word = uint32_t(width & 0xF) | (uint32_t(height & 0xF) << 4) | (uint32_t(column & 0xF) << 12) |
                          (uint32_t(row & 0xF) << 16) | (uint32_t(o.axis & 3) << 24);
    setShape(cell, m_inverted == invertFlag ? 2u : 3u, word, invertFlag);
}

void CCylinderGenerator::paintShape(const TOstrelShapePaintContext& context, CCSGCombiner& combiner)
{
    const uint32_t word = context.shapeWord;
    if (!isValidWord(word)) {
        reportBadWord("CCylinderGenerator", word);
        return;
    }
    paintSection(context, combiner, computeCylinderCorners(word, m_inverted), int((word >> 24) & 0x3));
}

// Draws the solid part of the cell as an outline chosen by the corner mask, extruded from z = 0 to
// z = 1. The curve is approximated by one straight line per crossing, placed where the corner
// values interpolate to 1.
void CCylinderGenerator::paintSection(const TOstrelShapePaintContext& context, CCSGCombiner& combiner,
                                      const SCylinderCorners& c, int axis)
{
    // The fraction of the edge at which the value reaches 1: corner values 0.5 and 1.5 give 0.5.
    // Nearly equal values give 0 to avoid dividing by almost nothing. Edges the curve does not
    // cross may give fractions outside 0..1, but the outline of that mask does not use them.
    const auto cross = [](float a, float b) { return std::fabs(a - b) < 0.001f ? 0.0f : (1.0f - a) / (b - a); };
    const float xb = cross(c.c00, c.c10), xt = cross(c.c01, c.c11);
    const float yl = cross(c.c00, c.c01), yr = cross(c.c10, c.c11);
    struct Shape {
        float p[5][2];
        int n;
        // Edge e runs from point e - 1 to point e, the last one back to point 0. The listed edges
        // are those spanning a complete side of the cell, the same sides getCoveredFaces reports.
        int noWall; // bits of edges 1..5 without a wall
    };
    const auto shape = [](std::initializer_list<std::initializer_list<float>> pts, std::initializer_list<int> none) {
        Shape s{};
        for (const auto& pt : pts) {
            s.p[s.n][0] = *pt.begin();
            s.p[s.n][1] = *(pt.begin() + 1);
            ++s.n;
        }
        for (int e : none)
            s.noWall |= 1 << e;
        return s;
    };
    Shape shapes[2];
    int count = 1;
    switch (c.mask) {
    case 1: shapes[0] = shape({{0, 0}, {xb, 0}, {0, yl}}, {}); break;
    case 2: shapes[0] = shape({{xb, 0}, {1, 0}, {1, yr}}, {}); break;
    case 3: shapes[0] = shape({{0, yl}, {1, yr}, {1, 0}, {0, 0}}, {3}); break;
    case 4: shapes[0] = shape({{0, 1}, {0, yl}, {xt, 1}}, {}); break;
    case 5: shapes[0] = shape({{0, 0}, {xb, 0}, {xt, 1}, {0, 1}}, {4}); break;
    // Two diagonally opposite solid corners are drawn as two separate triangles, not as a band
    // joined through the middle; mask 9 does the same.
    case 6:
        shapes[0] = shape({{xb, 0}, {1, 0}, {1, yr}}, {});
        shapes[1] = shape({{0, 1}, {0, yl}, {xt, 1}}, {});
        count = 2;
        break;
    case 7: shapes[0] = shape({{0, 0}, {1, 0}, {1, yr}, {xt, 1}, {0, 1}}, {1, 5}); break;
    case 8: shapes[0] = shape({{1, yr}, {1, 1}, {xt, 1}}, {}); break;
    case 9:
        shapes[0] = shape({{0, 0}, {xb, 0}, {0, yl}}, {});
        shapes[1] = shape({{1, yr}, {1, 1}, {xt, 1}}, {});
        count = 2;
        break;
    case 10: shapes[0] = shape({{xb, 0}, {1, 0}, {1, 1}, {xt, 1}}, {2}); break;
    case 11: shapes[0] = shape({{0, 0}, {1, 0}, {1, 1}, {xt, 1}, {0, yl}}, {1, 2}); break;
    case 12: shapes[0] = shape({{0, yl}, {1, yr}, {1, 1}, {0, 1}}, {3}); break;
    case 13: shapes[0] = shape({{0, 0}, {xb, 0}, {1, yr}, {1, 1}, {0, 1}}, {4, 5}); break;
    case 14: shapes[0] = shape({{xb, 0}, {1, 0}, {1, 1}, {0, 1}, {0, yl}}, {2, 3}); break;
    case 15: shapes[0] = shape({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 2, 3, 4}); break;
    default: return;
    }
    const SShapeOrientation orientation{axis, 0};
    const bool reverse = orientation.axis == 1;
    const auto submit = [&](const float (*pts)[3], int n) {
        submitPolygon(context, orientation, combiner, shapePolygon(context.material, pts, n), reverse);
    };
    for (int k = 0; k < count; ++k) {
        const Shape& s = shapes[k];
        if (s.n < 3)
            continue;
        float back[5][3], front[5][3];
        for (int i = 0; i < s.n; ++i) {
            back[i][0] = s.p[i][0];
            back[i][1] = s.p[i][1];
            back[i][2] = 0;
            // The front cap in reverse order.
            front[i][0] = s.p[s.n - 1 - i][0];
            front[i][1] = s.p[s.n - 1 - i][1];
            front[i][2] = 1;
        }
        if (s.n <= 4) {
            submit(back, s.n);
            submit(front, s.n);
        } else {
            // Five points exceed what one polygon may hold, so the cap becomes the quad 0, 1, 2, 3
            // and the triangle 0, 3, 4.
            const float backTri[3][3] = {{back[0][0], back[0][1], 0}, {back[3][0], back[3][1], 0},
                                         {back[4][0], back[4][1], 0}};
            submit(back, 4);
            submit(backTri, 3);
            // The reverse of both: the triangle (4, 3, 0) and the quad (3, 2, 1, 0).
            const float frontTri[3][3] = {{back[4][0], back[4][1], 1}, {back[3][0], back[3][1], 1},
                                          {back[0][0], back[0][1], 1}};
            const float frontQuad[4][3] = {{back[3][0], back[3][1], 1}, {back[2][0], back[2][1], 1},
                                           {back[1][0], back[1][1], 1}, {back[0][0], back[0][1], 1}};
            submit(frontTri, 3);
            submit(frontQuad, 4);
        }
        // The remaining edges become walls: the cut surface itself and the strips along sides that
        // are only partly solid.
        for (int e = 1; e <= s.n; ++e) {
            if (s.noWall & (1 << e))
                continue;
            const float* cur = s.p[e - 1];
            const float* next = s.p[e % s.n];
            const float wall[4][3] = {{next[0], next[1], 1}, {next[0], next[1], 0}, {cur[0], cur[1], 0},
                                      {cur[0], cur[1], 1}};
            submit(wall, 4);
        }
    }
}
