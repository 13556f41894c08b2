/*
 * Paints small plants, each a tree of items, and grows them cell by cell. CSmallPlantInfo::paint
 * sets up frame and shading, then paintSmallPlantChildren and paintItem walk the tree: an item
 * works on its own copy of the parent's matrix and passes it to paintShape, which emits polygons,
 * goes on to the item's children, or both. One polygon object and one draw counter serve the whole
 * walk, so the order of items and draws decides how a plant looks. updateVoxel is a separate path
 * for growth, death and the last step into another type or a Structure.
 */
#include "voxel/types/SmallPlant.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/Log.h"
#include "math/Matrix.h"
#include "math/Numeric.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/StemPoint.h"
#include "voxel/mesh/Painter.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/BuildJob.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float clampUnit(float v)
{
    // NaN fails both comparisons and comes out as 0.
    return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

// Vertex i at M applied to the item-local point.
void placeVertex(COstrelPaintPolygon& polygon, int i, const CMatrix& M, const CVector3& local)
{
    setPaintPosition(polygon, i, M.transformPoint(local));
}

void setColours(COstrelPaintPolygon& polygon, uint32_t colour)
{
    for (COstrelPaintVertex& v : polygon.vertex)
        v.colour = colour;
}

} // namespace

float smallPlantDraw(TOstrelPaintContext& context)
{
    // Advanced before use, so the first draw of a cell reads offset 1; offset 0 is what paint uses
    // for the plant's own rotation. Adding, dropping or reordering a draw shifts the later ones of
    // the cell and changes how existing plants look.
    ++context.drawCounter;
    return paintCellNoise(context, 0, context.drawCounter, 0);
}

float smallPlantGrowFactor(const TOstrelPaintContext& context)
{
    // Relies on context.nodeInfo being the plant, which paint sets before anything asks for the
    // factor; for another node type the factor is 1.
    const CSmallPlantInfo* plant = dynamic_cast<const CSmallPlantInfo*>(context.nodeInfo);
    if (!plant || plant->getMaxGrowLevel() <= 0)
        return 1.0f;
    const double level = context.cell ? double(context.cell->getGrowLevel()) : 0.0;
    // Runs from 0.1 to 1, so a plant at level 0 still has a size: level 5 of 15 gives 5 / 15 * 0.9
    // + 0.1 = 0.4.
    return float(level / double(plant->getMaxGrowLevel()) * 0.9 + 0.1);
}

void paintLeafCard(TFoliagePaint& context, COstrelPaintPolygon& polygon, const CVector3& c, const CMatrix& M,
                   const float box[6], const COstrelTextureRect& rectangle, const CVector3& angles, uint32_t colour)
{
    const float xmin = box[0], ymin = box[1], zmin = box[2], xmax = box[3], ymax = box[4], zmax = box[5];
    polygon.count = 4;
    polygon.collide = 0;
    polygon.diagonal02 = 1;
    setCardTexture(polygon, rectangle);
    // The third byte starts at 255 and is the one the shading overwrites; the other three carry
    // the tint.
    setColours(polygon, colour | 0x00FF0000u);
    CMatrix card = M;
    // Moving to c, rotating and moving back turns the card about its own centre c instead of the
    // item's origin.
    card.Translation(c);
    card.Rotate(angles);
    card.Translation(-c);
    // The four corners must come in the slot order that setCardTexture has filled, because the
    // texture is set once for all three quads and trimming works on the corners by index.
    auto place = [&](CVector3 a, CVector3 b, CVector3 c2, CVector3 d) {
        CVector3 corners[4] = {a, b, c2, d};
        trimCardCorners(rectangle, corners);
        for (int q = 0; q < 4; ++q)
            placeVertex(polygon, q, card, corners[q]);
    };

    place(CVector3(xmin, ymin, c.z), CVector3(xmin, ymax, c.z), CVector3(xmax, ymax, c.z), CVector3(xmax, ymin, c.z));
    context.emitPolygon(polygon, TFoliagePaint::Shade::height);

    // The horizontal quad keeps the shade bytes of the first.
    place(CVector3(xmax, c.y, zmax), CVector3(xmin, c.y, zmax), CVector3(xmin, c.y, zmin), CVector3(xmax, c.y, zmin));
    context.emitPolygon(polygon, TFoliagePaint::Shade::none);

    place(CVector3(c.x, ymin, zmin), CVector3(c.x, ymin, zmax), CVector3(c.x, ymax, zmax), CVector3(c.x, ymax, zmin));
    context.emitPolygon(polygon, TFoliagePaint::Shade::height);

    // The polygon is shared with the items painted next, so the tint is taken off again; otherwise
    // a following stem or fern would be painted in the leaf colour.
    setColours(polygon, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------

CSmallPlantItem::~CSmallPlantItem() = default;

void CSmallPlantItem::freezeAll()
{
    // An explicit stack instead of recursion, so the depth of the tree does not load the call
    // stack. Items already frozen are passed over together with what hangs below them, which also
    // ends the walk when an item is shared or the items form a ring.
    std::vector<CSmallPlantItem*> pending{this};
    while (!pending.empty()) {
        CSmallPlantItem* item = pending.back();
        pending.pop_back();
        if (item->isFrozen())
            continue;
        item->freeze();
        for (CSmallPlantItem* child : item->m_children)
            if (child && !child->isFrozen())
                pending.push_back(child);
    }
}

void CSmallPlantInfo::freezeAll()
{
    COstrelNodeInfo::freezeAll();
    for (CSmallPlantItem* item : m_children)
        if (item)
            item->freezeAll();
}

bool CSmallPlantItem::reaches(const CSmallPlantItem* candidate) const
{
    if (!candidate)
        return false;
    // The set of visited items ends the walk on a ring of items and keeps a shared subtree from
    // being searched twice.
    std::unordered_set<const CSmallPlantItem*> seen;
    std::vector<const CSmallPlantItem*> pending{this};
    while (!pending.empty()) {
        const CSmallPlantItem* item = pending.back();
        pending.pop_back();
        // The walk starts at this item, so an item counts as reaching itself.
        if (item == candidate)
            return true;
        if (!seen.insert(item).second)
            continue;
        for (int i = 0; i < item->m_children.getCount(); ++i)
            if (const CSmallPlantItem* child = item->m_children.get(i))
                pending.push_back(child);
    }
    return false;
}

int CSmallPlantItem::cappedCount(int value, int cap, const char* what)
{
    // Zero and negative values pass unchanged; the loops that use the result then simply do not
    // run.
    if (value <= cap)
        return value;
    // The exchange lets one caller write the line even when several threads paint the same item.
    // The flag is shared with the depth limit in paintItem, so an item logs once for whichever
    // limit it meets first.
    if (!m_capLogged.exchange(true)) {
        qelLogLine(std::string("small plant: ") + what + " " + std::to_string(value) + " held at " +
                   std::to_string(cap));
    }
    return cap;
}

uint32_t CSmallPlantItem::calcColor(TOstrelPaintContext& context)
{
    // Drawn in separate statements because the order in which function arguments are evaluated is
    // not fixed; inside the call below, the draws could swap between components.
    const float d1 = smallPlantDraw(context);
    const float d2 = smallPlantDraw(context);
    const float d3 = smallPlantDraw(context);
    return colorToRGBA(CVector4(clampUnit(m_baseColor.x + d1 * m_randomBaseColor.x),
                                clampUnit(m_baseColor.y + d2 * m_randomBaseColor.y), 1.0f,
                                clampUnit(m_baseColor.w + d3 * m_randomBaseColor.w)));
}

namespace {

// value + draw x variation per component, drawn x, y, z; both times scale.
CVector3 varied(TOstrelPaintContext& context, const CVector3& value, const CVector3& variation, float scale)
{
    // Three statements keep the draw order x, y, z. The draw is added uncentred: value 1,
    // variation 0.5, draw 0.5 and scale 4 give 4 + 0.5 * 4 * 0.5 = 5.
    CVector3 r;
    r.x = scale * value.x + smallPlantDraw(context) * scale * variation.x;
    r.y = scale * value.y + smallPlantDraw(context) * scale * variation.y;
    r.z = scale * value.z + smallPlantDraw(context) * scale * variation.z;
    return r;
}

} // namespace

CVector3 CSmallPlantItem::calcPosition(TOstrelPaintContext& context)
{
    return varied(context, m_position, m_randomPosition, 4.0f);
}

CVector3 CSmallPlantItem::calcRotation(TOstrelPaintContext& context)
{
    return varied(context, m_rotation, m_randomRotation, 1.0f);
}

CVector3 CSmallPlantItem::calcScal(TOstrelPaintContext& context)
{
    return varied(context, m_scal, m_randomScal, 1.0f);
}

void CSmallPlantItem::paintItem(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    // Ends the recursion for very deep trees and for items that contain themselves. It returns
    // before the rotation and scale draws, so an item refused here takes just its three position
    // draws.
    if (context.plantDepth >= kMaxDepth) {
        if (!m_capLogged.exchange(true)) {
            qelLogLine("small plant: items nested deeper than 32 are not painted");
        }
        return;
    }
    // Set anew for each item because the polygon is shared. Painting a child overwrites both
    // values, so a shape with children has to emit its own polygons first, as the stem does.
    polygon.material = m_Material;
    polygon.collide = m_collision ? 1 : 0;
    CMatrix frame = M;
    // Rotation is drawn before scale. With the position drawn by the caller, an item has taken
    // nine draws by the time its shape starts.
    frame.EulerRotation(calcRotation(context));
    frame.Scal(calcScal(context));
    // Raised around paintShape alone, so the depth counts nesting and not the number of siblings.
    ++context.plantDepth;
    paintShape(context, frame, polygon);
    --context.plantDepth;
}

void paintSmallPlantChildren(const CReferenceList<CSmallPlantItem>& children, TFoliagePaint& context,
                             const CMatrix& M, COstrelPaintPolygon& polygon)
{
    for (int i = 0; i < children.getCount(); ++i) {
        CSmallPlantItem* child = children.get(i);
        if (!child)
            continue;
        // A fresh copy for each child, so that one sibling's offset does not carry over to the
        // next.
        CMatrix placed = M;
        placed.Translation(child->calcPosition(context));
        child->paintItem(context, placed, polygon);
    }
}

// ---------------------------------------------------------------------------

void CSmallPlantRotation::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    const int amount = cappedCount(m_amount, kMaxAmount, "rotation amount");
    for (int i = 0; i < amount; ++i) {
        float angle = 0.0f;
        // A single copy stays at angle 0 and takes no draw. With 4 copies, copy 1 stands at 90
        // degrees plus (0.5 - draw) * m_variance, so the variance spreads to both sides.
        if (amount != 1) {
            const float d = smallPlantDraw(context);
            angle = float(double(i) / double(amount) * 360.0 + (0.5 - double(d)) * double(m_variance));
        }
        CMatrix turned = M;
        turned.EulerRotation(0.0f, angle, 0.0f);
        paintSmallPlantChildren(m_children, context, turned, polygon);
    }
}

// ---------------------------------------------------------------------------

void CSmallPlantStem::mapTexture(COstrelPaintPolygon& polygon, const COstrelTextureRect& rectangle, int index,
                                 const CVector2& aa)
{
    // aa.x runs along the stem and aa.y across it. For aa = (0.25, 1) the orientations 0 to 3 give
    // (0.25, 1), (1, 0.25), (0.75, 1) and (1, 0.75): odd ones swap the axes, 2 and 3 mirror the
    // direction along the stem.
    switch (m_textureOrientation) {
    case 0: polygon.setTextureRect(index, rectangle, aa.x, aa.y); break;
    case 1: polygon.setTextureRect(index, rectangle, aa.y, aa.x); break;
    case 2: polygon.setTextureRect(index, rectangle, 1.0f - aa.x, aa.y); break;
    case 3: polygon.setTextureRect(index, rectangle, aa.y, 1.0f - aa.x); break;
    default: break;
    }
}

void CSmallPlantStem::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    // Read from polygon.material, which paintItem has just set; it has to be taken before the
    // children change it.
    const COstrelTextureRect rect = materialTextureRect(context.controller, polygon.material);
    CVector3 rpm;
    // The draws are centred on 0.5, so the variance bends either way. The stem takes four draws
    // here whatever its type, and the children's draws follow them.
    rpm.x = m_rotationPerMeter.x + (0.5f - smallPlantDraw(context)) * m_rotationPerMeterVariance.x;
    rpm.y = m_rotationPerMeter.y + (0.5f - smallPlantDraw(context)) * m_rotationPerMeterVariance.y;
    rpm.z = m_rotationPerMeter.z + (0.5f - smallPlantDraw(context)) * m_rotationPerMeterVariance.z;
    // Height 2, variance 0.5 and a draw of 0.25 give 8 * (1 + 0.25 * 0.5) = 9.
    float L = 4.0f * m_height * (1.0f + (0.5f - smallPlantDraw(context)) * m_randomSizeVariance);
    float sx = 4.0f * m_size.x, sz = 4.0f * m_size.y;
    if (m_scalWithGrowLevel) {
        const float g = smallPlantGrowFactor(context);
        L *= g;
        sx *= g;
        sz *= g;
    }
    const int D = cappedCount(m_division, kMaxDivision, "stem divisions");
    // The share of the length in one division; without divisions there is nothing to divide by,
    // and the loops over j do not run.
    const float u = D > 0 ? 1.0f / float(D) : 0.0f;
    CMatrix scratch;
    auto stemPoint = [&](const CVector3& p) { return transformStemPoint(M.m, scratch, rpm, p); };
    auto texture = [&](int i, float along, float across) { mapTexture(polygon, rect, i, CVector2(along, across)); };
    constexpr auto shade = TFoliagePaint::Shade::height;

    // Type 0 is two upright quads crossing on the stem's axis. They are cut into divisions because
    // only the corners are bent: the more divisions, the closer the flat pieces follow the curve.
    if (m_stemType == 0) {
        polygon.count = 4;
        for (int j = 0; j < D; ++j) {
            const float s0 = float(j) * u, s1 = float(j + 1) * u, y0 = L * s0, y1 = L * s1;
            const CVector3 quads[2][4] = {
                {{-sx / 2, y0, 0}, {-sx / 2, y1, 0}, {sx / 2, y1, 0}, {sx / 2, y0, 0}},
                {{0, y0, -sz / 2}, {0, y1, -sz / 2}, {0, y1, sz / 2}, {0, y0, sz / 2}}};
            for (const auto& q : quads) {
                polygon.count = 4;
                for (int i = 0; i < 4; ++i)
                    setPaintPosition(polygon, i, stemPoint(q[i]));
                texture(0, s0, 0);
                texture(1, s1, 0);
                texture(2, s1, 1);
                texture(3, s0, 1);
                context.emitPolygon(polygon, shade);
            }
        }
    } else if (m_stemType >= 1 && m_stemType <= 5) {
        // The finest level gets a five-sided tube, the coarser ones a three-sided one.
        const int n = context.lod == 0 ? 5 : 3;
        // A stem of length 0 gives no finite profile; emitPolygon drops what
        // it cannot place.
        auto ring = [&](int k, float y) {
            // k = n gives a full turn and so meets k = 0 again, which closes the tube when the
            // side loop asks for ring(k + 1).
            const float phi = float(k) / float(n) * 2.0f * kPi;
            CVector3 point;
            bendStemPoint(point, M.m, scratch, rpm, m_roundRadius, L, m_stemType,
                          CVector3(std::cos(phi), y, std::sin(phi)));
            return point;
        };
        // Both end caps are fans around ring point 0: n = 5 gives three triangles per end, n = 3
        // gives one. The top lists its points in the opposite order to the bottom, so that the two
        // faces point away from each other.
        for (int k = 2; k <= n - 1; ++k) {
            polygon.count = 3;
            setPaintPosition(polygon, 0, ring(k, 0));
            setPaintPosition(polygon, 1, ring(k - 1, 0));
            setPaintPosition(polygon, 2, ring(0, 0));
            for (int i = 0; i < 3; ++i)
                texture(i, 0, 0);
            context.emitPolygon(polygon, shade);
            setPaintPosition(polygon, 0, ring(0, L));
            setPaintPosition(polygon, 1, ring(k - 1, L));
            setPaintPosition(polygon, 2, ring(k, L));
            for (int i = 0; i < 3; ++i)
                texture(i, 1, 0);
            context.emitPolygon(polygon, shade);
        }
        for (int j = 0; j < D; ++j) {
            const float s0 = float(j) * u, s1 = float(j + 1) * u, y0 = L * s0, y1 = L * s1;
            // Each side is one quad that spans the full texture width, so the texture repeats
            // around the tube once per side.
            for (int k = 0; k < n; ++k) {
                polygon.count = 4;
                setPaintPosition(polygon, 0, ring(k, y0));
                setPaintPosition(polygon, 1, ring(k, y1));
                setPaintPosition(polygon, 2, ring(k + 1, y1));
                setPaintPosition(polygon, 3, ring(k + 1, y0));
                texture(0, s0, 0);
                texture(1, s1, 0);
                texture(2, s1, 1);
                texture(3, s0, 1);
                context.emitPolygon(polygon, shade);
            }
        }
    }

    // Children are painted for every stem type, even one outside 0 to 5 that emits nothing itself.
    for (int i = 0; i < m_children.getCount(); ++i) {
        CSmallPlantItem* child = m_children.get(i);
        if (!child)
            continue;
        const CVector3 c = child->calcPosition(context);
        CMatrix placed = M;
        // A child is turned by as much as the stem has turned at its height. calcPosition has
        // multiplied the height by 4, so the division takes that back: a child at height 2 has c.y
        // = 8 and is turned by rpm * 2. The rotation comes before the offset, so that the offset
        // follows the bent frame.
        placed.EulerRotation(rpm * (c.y / 4.0f));
        placed.Translation(c);
        child->paintItem(context, placed, polygon);
    }
}

// ---------------------------------------------------------------------------

void CSmallPlantFern::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    CMatrix frame = M;
    if (m_scalWithGrowLevel) {
        const float g = smallPlantGrowFactor(context);
        frame.Scal(g, g, g);
    }
    const COstrelTextureRect rect = materialTextureRect(context.controller, polygon.material);
    const float W = 4.0f * m_size.y, Lf = 4.0f * m_size.x;
    // Degrees to radians. At 0 the frond stands straight up (dz = 0), at 90 it lies flat along z.
    const float angle = m_fernAngle * kPi / 180.0f;
    const float dy = std::cos(angle) * Lf, dz = std::sin(angle) * Lf;
    const float h = std::sqrt(W * W), o = std::sqrt(dy * dy + dz * dz);
    const float k = (0.5f - smallPlantDraw(context)) * 4.0f * m_heightVariance + 4.0f * m_height;
    // A frond without extent has nothing to droop.
    const float extent = h * h + o * o;
    // Scales the droop so that the outer corners sink by exactly k: at s = 1, w = 1 the squared
    // distance is o * o + h * h = extent, and a * extent = -k. Closer to the base the droop fades
    // with the square of the distance.
    const float a = extent > 0.0f ? -k * (1.0f / extent) : 0.0f;
    auto point = [&](float s, float w) {
        const float os = o * s, hw = h * w;
        return frame.transformPoint(CVector3(W * w, a * (os * os + hw * hw) + dy * s, dz * s));
    };
    const auto shade =
        m_distanceShading ? TFoliagePaint::Shade::distance : TFoliagePaint::Shade::height;
    // Four steps along the frond and two halves across it, w from -1 to 0 and from 0 to 1, make up
    // to eight quads. The steps are exact in binary, so neighbouring quads share the same edge
    // values and leave no gap.
    for (int i = 0; i < 4; ++i) {
        const float s0 = float(i) * 0.25f, s1 = s0 + 0.25f;
        for (float w0 = -1.0f; w0 <= 0.0f; w0 += 1.0f) {
            const float w1 = w0 + 1.0f;
            const float sw[4][2] = {{s1, w1}, {s0, w1}, {s0, w0}, {s1, w0}};
            // A piece of the frond over clear texture only shows nothing.
            if (outsideTrim(rect, s0, w0 * 0.5f + 0.5f, s1, w1 * 0.5f + 0.5f))
                continue;
            polygon.count = 4;
            for (int v = 0; v < 4; ++v) {
                setPaintPosition(polygon, v, point(sw[v][0], sw[v][1]));
                // w runs from -1 to 1 but the texture from 0 to 1, hence w * 0.5 + 0.5: the middle
                // rib at w = 0 lies at 0.5.
                polygon.setTextureRect(v, rect, sw[v][0], sw[v][1] * 0.5f + 0.5f);
            }
            context.emitPolygon(polygon, shade);
        }
    }
}

// ---------------------------------------------------------------------------

void CSmallPlantLeafCloud::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    const COstrelTextureRect rect = materialTextureRect(context.controller, polygon.material);
    // The third byte is set to full here because the shading owns it.
    const uint32_t colour = (calcColor(context) & 0xFF00FFFFu) | 0x00FF0000u;
    const float a = m_scalWithGrowLevel ? smallPlantGrowFactor(context) : 1.0f;
    const float lo = 4.0f * a * m_xMin, hi = 4.0f * a * (m_xMin + m_xSize), r = 4.0f * a * m_radius;
    // Each coarser level drops one more leaf from the end of the list, so the leaves that stay
    // keep their index and with it their place. At a high enough level n falls to 0 or below and
    // nothing is painted.
    const int n = cappedCount(m_amount, kMaxAmount, "leaf amount") - std::max(context.lod, 0);
    for (int i = 0; i < n; ++i) {
        // Reads the noise by leaf index instead of drawing, so the loop does not move the draw
        // counter and a leaf gets the same values at every level of detail.
        auto N = [&](int dx) { return paintCellNoise(context, dx, i, 0); };
        // The noise is centred, then scaled: with r = 2 a noise of 0.75 gives 0.5 * 2 + 0.5 = 1.5.
        const CVector3 c((2.0f * N(0) - 1.0f) * r + 0.5f, (2.0f * N(1) - 1.0f) * r + 0.5f,
                         (2.0f * N(2) - 1.0f) * r + 0.5f);
        if (!m_onlyYRotation) {
            const float box[6] = {c.x + lo, c.y + hi, c.z + lo, c.x - lo, c.y - hi, c.z - lo};
            paintLeafCard(context, polygon, c, M, box, rect, CVector3(N(4) * 360.0f, N(5) * 360.0f, 0.0f), colour);
            continue;
        }
        polygon.count = 4;
        polygon.collide = 0;
        setColours(polygon, colour);
        CMatrix card = M;
        // Turned about the leaf's own centre, as in paintLeafCard. The tilt is centred on 0 and
        // limited by m_onlyYRotationXVariance, while the turn about y is free, so the cards stay
        // roughly upright.
        card.Translation(c);
        card.Rotate((N(4) - 0.5f) * 2.0f * m_onlyYRotationXVariance, N(5) * 360.0f, 0.0f);
        card.Translation(-c);
        // Two upright cards, their corners in the slot order of a card.
        setCardTexture(polygon, rect);
        CVector3 zCard[4] = {
            {c.x + lo, c.y - hi, c.z}, {c.x - lo, c.y - hi, c.z}, {c.x - lo, c.y + hi, c.z}, {c.x + lo, c.y + hi, c.z}};
        trimCardCorners(rect, zCard);
        for (int v = 0; v < 4; ++v)
            placeVertex(polygon, v, card, zCard[v]);
        context.emitPolygon(polygon, TFoliagePaint::Shade::height);
        CVector3 xCard[4] = {
            {c.x, c.y - hi, c.z - lo}, {c.x, c.y - hi, c.z + lo}, {c.x, c.y + hi, c.z + lo}, {c.x, c.y + hi, c.z - lo}};
        trimCardCorners(rect, xCard);
        for (int v = 0; v < 4; ++v)
            placeVertex(polygon, v, card, xCard[v]);
        context.emitPolygon(polygon, TFoliagePaint::Shade::height);
        // Back to white for the items that share the polygon after this one.
        setColours(polygon, 0xFFFFFFFFu);
    }
}

// ---------------------------------------------------------------------------

namespace {

// An outer corner of a fan piece: its item-local point and its place in the texture rectangle as
// fractions from 0 to 1.
struct LayerVertex {
    CVector3 p;
    float s, t;
};

// Paints pieces that all meet in the item's origin, which takes the middle of the texture. Vertex
// 0 is that centre, so a piece supplies corners - 1 outer points: three for the quads of the
// rectangle, two for the triangles of the rhombus.
void paintFan(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon,
              const COstrelTextureRect& rect, const LayerVertex (*pieces)[3], int pieceCount, int corners)
{
    for (int q = 0; q < pieceCount; ++q) {
        polygon.count = corners;
        placeVertex(polygon, 0, M, CVector3(0, 0, 0));
        polygon.setTextureRect(0, rect, 0.5f, 0.5f);
        for (int v = 0; v < corners - 1; ++v) {
            placeVertex(polygon, v + 1, M, pieces[q][v].p);
            polygon.setTextureRect(v + 1, rect, pieces[q][v].s, pieces[q][v].t);
        }
        context.emitPolygon(polygon, TFoliagePaint::Shade::height);
    }
}

} // namespace

void CSmallPlantRectangle::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    const COstrelTextureRect rect = materialTextureRect(context.controller, polygon.material);
    // The outer corners are raised by c and the edge middles by m, half of it. That keeps each
    // quarter flat: its height grows by m along x and by m along z, which adds up to c at the
    // corner. A border position of 0.25 lifts the middles by 0.5 and the corners by 1.
    const float w = 2.0f * m_Size.x, h = 2.0f * m_Size.y, m = 2.0f * m_borderPosition, c = 4.0f * m_borderPosition;
    const LayerVertex quads[4][3] = {
        {{{0, m, h}, 0.5f, 1}, {{w, c, h}, 1, 1}, {{w, m, 0}, 1, 0.5f}},
        {{{w, m, 0}, 1, 0.5f}, {{w, c, -h}, 1, 0}, {{0, m, -h}, 0.5f, 0}},
        {{{0, m, -h}, 0.5f, 0}, {{-w, c, -h}, 0, 0}, {{-w, m, 0}, 0, 0.5f}},
        {{{-w, m, 0}, 0, 0.5f}, {{-w, c, h}, 0, 1}, {{0, m, h}, 0.5f, 1}}};
    paintFan(context, M, polygon, rect, quads, 4, 4);
}

void CSmallPlantRhombus::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    const COstrelTextureRect rect = materialTextureRect(context.controller, polygon.material);
    const float a = 4.0f * m_borderPosition, x = 2.0f * m_Size.x, z = 2.0f * m_Size.y;
    // The empty third entry pads the piece to the array size; with corners = 3 paintFan does not
    // read it. All four tips lie at the same height a.
    const LayerVertex triangles[4][3] = {{{{0, a, z}, 0.5f, 1}, {{x, a, 0}, 1, 0.5f}, {}},
                                         {{{x, a, 0}, 1, 0.5f}, {{0, a, -z}, 0.5f, 0}, {}},
                                         {{{0, a, -z}, 0.5f, 0}, {{-x, a, 0}, 0, 0.5f}, {}},
                                         {{{-x, a, 0}, 0, 0.5f}, {{0, a, z}, 0.5f, 1}, {}}};
    paintFan(context, M, polygon, rect, triangles, 4, 3);
}

// ---------------------------------------------------------------------------

void CSmallPlantMeshData::addPolygon(const float* corners, int count)
{
    if (!corners || count <= 0)
        return;
    m_counts.push_back(count);
    // The start is taken before the corners are appended, so it marks the polygon's first float:
    // after a quad, the next polygon starts at 4 * kFloatsPerCorner. Offsets stay valid when
    // m_corners grows, where pointers into it would not.
    m_starts.push_back(m_corners.size());
    m_corners.insert(m_corners.end(), corners, corners + size_t(count) * kFloatsPerCorner);
}

CSmallPlantMesh::~CSmallPlantMesh() = default;

void CSmallPlantMesh::paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon)
{
    const int meshes = m_childMesh.getCount();
    if (meshes <= 0)
        return;
    const float d = smallPlantDraw(context);
    // Picks one of the meshes from a single draw: 0.7345 becomes 734, and with 3 meshes 734 % 3 =
    // 2. The remainder is taken unsigned, so that the index cannot be negative.
    const unsigned index = unsigned(int(d * 1000.0f)) % unsigned(meshes);
    const CSmallPlantOneMesh* one = m_childMesh.get(int(index));
    const CSmallPlantMeshData* mesh = one ? one->getMesh() : nullptr;
    if (!mesh)
        return;
    // Fills a slot from eight floats: position, normal, texture coordinates. The position is
    // scaled by a quarter, so a corner at 4 lands at 1 in the item's frame. Since the normals come
    // with the mesh, the polygons go through emitRaw, which does not compute new ones.
    auto slot = [&](int i, const float* corner) {
        setPaintPosition(polygon, i, M.transformPoint(CVector3(corner[0], corner[1], corner[2]) * 0.25f));
        COstrelPaintVertex& v = polygon.vertex[i];
        v.nx = corner[3];
        v.ny = corner[4];
        v.nz = corner[5];
        v.u = corner[6];
        v.v = corner[7];
    };
    constexpr int F = CSmallPlantMeshData::kFloatsPerCorner;
    for (int p = 0; p < mesh->getPolygonCount(); ++p) {
        const int n = mesh->getVertexCount(p);
        const float* corners = mesh->getVertices(p);
        if (n < 3)
            continue; // not a face
        if (n <= 4) {
            polygon.count = n;
            for (int k = 0; k < n; ++k)
                slot(k, corners + k * F);
            polygon.diagonal02 = 1;
            context.emitRaw(polygon);
            continue;
        }
        polygon.count = 3;
        // Larger faces are split into a fan around corner 0: five corners give (0, 1, 2), (0, 2,
        // 3) and (0, 3, 4). This covers the face correctly as long as it is convex.
        for (int t = 0; t <= n - 3; ++t) {
            slot(0, corners);
            slot(1, corners + (t + 1) * F);
            slot(2, corners + (t + 2) * F);
            polygon.diagonal02 = 1;
            context.emitRaw(polygon);
        }
        polygon.count = 4;
    }
}

// ---------------------------------------------------------------------------

CSmallPlantInfo::CSmallPlantInfo(COstrelController* owner) : COstrelNodeInfo(owner) {}

CSmallPlantInfo::~CSmallPlantInfo() = default;

void CSmallPlantInfo::setStructure(CPostElementGenerator* structure)
{
    m_structure = structure;
}

bool CSmallPlantInfo::buildStructure(COstrelController* controller, TOstrelUpdateContext& context)
{
    // A null controller ends here as well, so it can be used freely below. context.cell must not
    // be null; updateVoxel has checked it.
    COstrelSlow_FastUpdate* queue = controller ? controller->getSlowFastUpdate() : nullptr;
    if (!m_structure || !queue || !queue->getBuildHelper())
        return false;
    const qel_refptr<CGeneratePostElement> element =
        m_structure->createElement(SGeneratorWorld::fromSettings(controller->getWorldSettings()), context.position);
    if (!element)
        return false;
    qel_refptr<COzeGenerateBuildJob> job(new COzeGenerateBuildJob(element.get(), context.position, *context.cell,
                                                                  context.position.y + m_structureYOffset));
    // False means that no job was queued; updateVoxel then leaves the grow level alone and a later
    // pass tries again.
    return queue->addBuildJob(job.get());
}

bool CSmallPlantInfo::setGrowPeriod(int32_t v)
{
    // updateVoxel takes the pass number modulo the period, so 0 would divide by zero. A refused
    // value leaves the old one in force.
    if (v < 1)
        return false;
    m_growPeriod = v;
    return true;
}

bool CSmallPlantInfo::setMaxGrowLevel(int32_t v)
{
    if (v < 1 || v > 15)
        return false;
    m_maxGrowLevel = v;
    return true;
}

void CSmallPlantInfo::paint(TOstrelPaintContext& context)
{
    COstrelNodeInfo::paint(context);
    COstrelPaintPolygon polygon = foliagePolygon(0, 0xFFFFFFFFu);
    static const float kTexture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        polygon.vertex[i].u = kTexture[i][0];
        polygon.vertex[i].v = kTexture[i][1];
    }
    // Needed before the first smallPlantGrowFactor, which finds the plant's maximum level through
    // it.
    context.nodeInfo = this;
    COstrelController* controller = getOwner() ? getOwner() : context.controller;
    // The player's grass distance leaves the plant out of the coarser levels.
    if (context.lod >= maxPaintLodOf(context, getOwner()) || context.lod >= m_maxLod ||
        (controller && !controller->drawsSmallPlantsAt(context.lod)))
        return;

    // Taken from the cell's noise without a draw, so the plant faces the same way at every level
    // of detail.
    const float angle = m_randomRotation ? paintCellNoise(context, 0, 0, 0) * 360.0f : 0.0f;
    CMatrix M;
    // Moved first and turned second, so the plant turns about m_origin, which is also the point
    // the shading measures from.
    M.Translation(m_origin);
    M.EulerRotation(0.0f, angle, 0.0f);
    context.shadeOrigin = m_origin;
    context.partScale = m_paramC;
    const bool advanced = controller && controller->getAdvancedMaterials();
    // Without advanced materials both limits are 0, so the shade is 1 for any vertex and the third
    // colour byte stays at 255.
    context.shadeLow = advanced ? m_paramB : 0.0f;
    context.shadeHigh = advanced ? m_paramA : 0.0f;
    if (m_scalWithGrowLevel) {
        const float g = smallPlantGrowFactor(context);
        M.Scal(g, g, g);
    }
    TFoliagePaint foliage(context);
    paintSmallPlantChildren(m_children, foliage, M, polygon);
    // The draws go on in the mesher's context (its further levels continue
    // the count).
    context = foliage;
    // The flag belongs to the plant type, so one line is logged for it however many cells reach
    // the cap.
    if (foliage.cellCapped && !m_capLogged.exchange(true)) {
        qelLogLine("small plant: a cell painted more than 4096 polygons; the rest was dropped");
    }
}

TOstrelUpdateResult CSmallPlantInfo::updateVoxel(TOstrelUpdateContext& context)
{
    COstrelController* controller = getOwner() ? getOwner() : context.controller;
    // Fire is handled first and for every plant, growing or not; its result is what the early
    // returns below pass on.
    const TOstrelUpdateResult r = updateFire(controller, context);
    if (!m_growing || !context.cell)
        return r;
    TOstrelData& cell = *context.cell;
    // A plant that has had its Structure built is done: updating its cell
    // again (a neighbour's change, a later pass) builds no second one.
    if (m_fullGrownMode == 2 && m_structure && int32_t(cell.getGrowLevel()) >= m_maxGrowLevel) {
        cell.m_data[0] &= ~ostrelcell::kSlowUpdate;
        return r;
    }
    cell.m_data[0] |= ostrelcell::kSlowUpdate;
    // Spreads the work over the passes: period 8 and phase 3 act on passes 3, 11, 19 and so on.
    if (context.pass % m_growPeriod != m_growPhase)
        return r;
    // Written negated so that a chance that is NaN means no growth.
    if (!(randomUnit() < m_growChance))
        return r;

    // Starts from the fire result, so what updateFire reported is kept.
    TOstrelUpdateResult changed = r;
    changed.cellChanged = true;
    changed.requestFullUpdate = true;
    auto die = [&] {
        cell = TOstrelData();
        return changed;
    };
    // Cells the snapshot does not hold give no verdict.
    const TOstrelData* below = ostrelCellAt(context.snapshot, context.position - CIVector3(0, 1, 0));
    const TOstrelData* above = ostrelCellAt(context.snapshot, context.position + CIVector3(0, 1, 0));
    if (!below || !above)
        return r;
    // This check and the ones that follow come before the grow level is looked at, so a plant that
    // stays at its full level can still die when its surroundings change.
    if (int32_t(below->getType()) != m_groundType)
        return die();
    // Too close to another plant, it either waits or dies, at even odds, and does not grow in this
    // pass.
    if (isPlantNearby(context, m_crowdRadius))
        return randomUnit() < 0.5f ? r : die();
    const struct {
        const TOstrelClimateRange& survive;
        const TOstrelClimateRange& grow;
        float value;
    } ranges[3] = {{m_surviveTemperature, m_growTemperature, context.temperature},
                   {m_surviveClimate, m_growClimate, context.climate},
                   {m_surviveHeight, m_growHeight, context.relativeHeight}};
    // The first range that fails decides. Outside the survive range the plant dies at once; inside
    // it but outside the grow range it waits, with a one in ten chance of dying on each such pass.
    for (const auto& range : ranges) {
        if (!range.survive.test(range.value))
            return die();
        if (!range.grow.test(range.value))
            return randomUnit() < 0.9f ? r : die();
    }
    // Works both ways: a plant that needs liquid above dies without it, and one that does not dies
    // under it.
    if ((above->getWaterAmount() != 0) != m_liquidAbove)
        return die();

    const int32_t level = int32_t(cell.getGrowLevel());
    const int32_t full = m_maxGrowLevel;
    // Without a Structure, mode 2 stays as mode 1 does.
    const int32_t mode = m_fullGrownMode == 2 && !m_structure ? 1 : m_fullGrownMode;
    if (level >= full && mode != 2)
        return r;
    // With a maximum of 4 the levels 0, 1 and 2 step up here; from level 3 the mode decides the
    // last step.
    if (level + 1 < full) {
        cell.setGrowLevel(uint32_t(level + 1));
    } else if (mode == 0) {
        // The mask keeps the new type within the low 16 bits, so that it cannot spill into the
        // flag bits. The new cell starts with empty data words and stays in the slow update.
        cell = TOstrelData((uint32_t(m_nextType) & 0xFFFFu) | ostrelcell::kSlowUpdate, 0, 0);
    } else if (mode == 2 && buildStructure(controller, context)) {
        // The level is set to full only after the job was accepted; together with the mode it is
        // what the test near the top recognises, so the Structure is not built twice.
        cell.m_data[0] &= ~ostrelcell::kSlowUpdate;
        cell.setGrowLevel(uint32_t(full));
    }
    return changed;
}
