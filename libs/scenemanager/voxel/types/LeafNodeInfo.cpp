/*
 * Turns the packed parameters of a leaf cell, or the card members of CLeaf2NodeInfo, into textured
 * quads for TFoliagePaint. Both paint methods first drop cells that are absent or beyond the
 * permitted lod, then decode the fields and take one route: paintSheet for a drooping grid,
 * paintCloud for scattered cards, or three crossed quads built in place. One COstrelPaintPolygon
 * is reused throughout a paint call, so what one quad leaves in it, colours included, is still
 * there for the next. Positions are in voxels relative to the cell, whose centre is 0.5.
 */
#include "voxel/types/LeafNodeInfo.h"

#include <cmath>

#include "containers/OstrelData.h"
#include "core/Log.h"
#include "math/Matrix.h"
#include "voxel/types/FoliagePaint.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Foliage drawn with it is white (a leaf variant without tint).
constexpr int32_t kPlainLeafMaterial = 116;

// The six 5-bit fields of the cell's second word; s(n) = f(n) - 16.
struct LeafFields {
    // Slot 0 stays zero so that the index equals the field number. Field n starts at bit 5(n - 1),
    // so f[3] is bits 10 to 14; the top two bits of the word are ignored.
    int f[7] = {};
    explicit LeafFields(uint32_t word)
    {
        for (int n = 1; n <= 6; ++n)
            f[n] = int((word >> (5 * (n - 1))) & 31u);
    }
    int s(int n) const { return f[n] - 16; }
};

// The tinted colour word: a | b << 8 | c << 16 | 255 << 24 (OR-ed, so values
// above 255 spill into the next byte), or with the third and fourth bytes
// 255 for the advanced materials.
uint32_t leafColour(int a, int b, int c, bool advanced)
{
    const uint32_t low = uint32_t(a) | uint32_t(b) << 8;
    return advanced ? (low | 0xFFFF0000u) : (low | uint32_t(c) << 16 | 0xFF000000u);
}

bool advancedMaterials(const TOstrelPaintContext& context, COstrelController* owner)
{
    COstrelController* controller = owner ? owner : context.controller;
    return controller && controller->getAdvancedMaterials();
}

struct SheetShape {
    CVector3 A;
    float r = 0, L = 0, d = 0, c = 0;
    int i0 = 0;
    // The position hash raises each vertex by up to 1.25 voxels.
    bool hashed = true;
    // A front and a back quad per piece; else only the reversed front.
    bool twoSided = true;
};

// A drooping fan from the cell's horizontal centre along A (from -|i0|/4 to
// 1) and across B.
void paintSheet(TFoliagePaint& context, COstrelPaintPolygon& polygon, const COstrelTextureRect& rect,
                const SheetShape& shape)
{
    const CVector3 A = shape.A;
    const float r = shape.r;
    const CVector3 cross(-A.z, 0.0f, A.x); // A x (0, 1, 0)
    const float crossLength = cross.length();
    // For a vertical or nearly zero A the cross product vanishes and gives no sideways direction,
    // so B falls back to the x axis. Otherwise B is horizontal, perpendicular to A and of length
    // r.
    const CVector3 B = crossLength < 0.01f ? CVector3(r, 0.0f, 0.0f) : cross * (r / crossLength);
    const float H = A.length() + shape.d;
    // Scales the droop so that the corner u = v = 1 sinks by L: with r = 3, H = 4 and L = 5, k is
    // -1 and the corner drops 5. If r and H are both zero the quotient is NaN or infinite, and the
    // sheet is skipped.
    const float k = -shape.L / std::sqrt(r * r + H * H);
    if (!std::isfinite(k))
        return;
    auto position = [&](float u, float v, float sigma) {
        const float uH = u * H, vr = v * r;
        float h = k * std::sqrt(uH * uH + vr * vr);
        // The noise depends on u and v but not on sigma, so neighbouring pieces agree at shared
        // corners and the mirrored halves meet along v = 0.
        if (shape.hashed)
            h += 1.25f * paintCellNoise(context, int(std::trunc(5.0f * uH)), 3, int(std::trunc(5.0f * vr)));
        return CVector3(u * A.x + sigma * v * B.x + 0.5f, h + u * A.y + sigma * v * B.y + shape.c,
                        u * A.z + sigma * v * B.z + 0.5f);
    };
    static const int kReversed[4] = {2, 1, 0, 3};
    for (int i = shape.i0; i <= 3; ++i) {
        const float uA = float(i) / 4.0f, uB = uA + 0.25f;
        for (int j = 0; j <= 3; ++j) {
            const float vA = float(j) / 4.0f, vB = vA + 0.25f;
            const float uv[4][2] = {{uA, vA}, {uA, vB}, {uB, vB}, {uB, vA}};
            // A piece whose texture lies wholly outside the region's trim
            // shows nothing.
            if (outsideTrim(rect, uA / 2 + 0.5f, vA / 2 + 0.5f, uB / 2 + 0.5f, vB / 2 + 0.5f))
                continue;
            polygon.count = 4;
            polygon.diagonal02 = uA >= 0.0f ? 1 : 0;
            if (shape.twoSided) {
                for (int q = 0; q < 4; ++q) {
                    setPaintPosition(polygon, q, position(uv[q][0], uv[q][1], 1.0f));
                    polygon.setTextureRect(q, rect, uv[q][0] / 2 + 0.5f, uv[q][1] / 2 + 0.5f);
                }
                context.emitPolygon(polygon, TFoliagePaint::Shade::none);
            }
            // The second quad of a two-sided piece is mirrored across A; mirroring reverses its
            // winding and swapping slots 0 and 2 reverses it again. With a single quad, sigma
            // stays 1 and only the swap acts.
            const float sigma = shape.twoSided ? -1.0f : 1.0f;
            for (int q = 0; q < 4; ++q) {
                const int slot = kReversed[q];
                setPaintPosition(polygon, slot, position(uv[q][0], uv[q][1], sigma));
                polygon.setTextureRect(slot, rect, uv[q][0] / 2 + 0.5f, uv[q][1] / 2 + 0.5f);
            }
            context.emitPolygon(polygon, TFoliagePaint::Shade::none);
        }
    }
}

// `count` leaf cards at noise positions within `spread` of the cell centre,
// each filling centre + low .. centre + high.
void paintCloud(TFoliagePaint& context, COstrelPaintPolygon& polygon, const COstrelTextureRect& rect,
                int count, float spread, const CVector3& low, const CVector3& high, uint32_t colour)
{
    const CMatrix identity;
    for (int i = 0; i < count; ++i) {
        // The card index is part of the noise position, so card i lands on the same spot whatever
        // the count is; a lower count only drops the last cards.
        auto N = [&](int dx) { return paintCellNoise(context, dx, i, 0); };
        const CVector3 centre(spread * (2.0f * N(0) - 1.0f) + 0.5f, spread * (2.0f * N(1) - 1.0f) + 0.5f,
                              spread * (2.0f * N(2) - 1.0f) + 0.5f);
        const float box[6] = {centre.x + low.x,  centre.y + low.y,  centre.z + low.z,
                              centre.x + high.x, centre.y + high.y, centre.z + high.z};
        paintLeafCard(context, polygon, centre, identity, box, rect, CVector3(360.0f * N(4), 360.0f * N(5), 0.0f),
                      colour);
    }
}

bool isSheetType(uint32_t t)
{
    // A type added here starts at u = -1 in CLeafNodeInfo::paint unless the choice of i0 there is
    // extended too.
    return t == 35 || t == 40 || t == 41 || t == 54;
}

bool isCloudType(uint32_t t)
{
    return t == 43 || t == 55 || t == 56 || t == 191 || t == 193;
}

} // namespace

CLeafNodeInfo::CLeafNodeInfo(COstrelController* owner, COstrelNodeInfo* base, int32_t material)
    : COstrelNodeInfo(owner), m_material(material)
{
    setBaseNodeInfo(base);
}

void CLeafNodeInfo::paint(TOstrelPaintContext& meshed)
{
    if (!meshed.cell || meshed.lod >= maxPaintLodOf(meshed, getOwner()))
        return;
    TFoliagePaint context(meshed);
    const uint32_t type = context.cell->getType();
    const LeafFields f(context.cell->getData2());
    const bool advanced = advancedMaterials(context, getOwner());
    if (isSheetType(type)) {
        // A stored 26 is a marker, not a tint: it selects white and the plain material, whose
        // texture region is then looked up as well. Other values lose 3 per step, so 16 gives 255
        // and 31 gives 210.
        const bool plain = f.f[1] == 26;
        const int32_t material = plain ? kPlainLeafMaterial : m_material;
        const uint32_t colour =
            plain ? 0xFFFFFFFFu : leafColour(303 - 3 * f.f[1], 303 - 3 * f.f[2], 303 - 3 * f.f[3], advanced);
        COstrelPaintPolygon polygon = foliagePolygon(material, colour);
        SheetShape shape;
        shape.r = float(f.f[4]) * 0.5f;
        shape.L = float(f.f[5]) * 0.5f;
        // Field 6 is shared: the low two bits add to H, the upper three set the height in the
        // cell. A stored 22 gives d = 0.5 and c = 0.625.
        shape.d = float(f.f[6] & 3) * 0.25f;
        shape.c = float((f.f[6] >> 2) - 4) * 0.125f + 0.5f;
        const float a = paintCellNoise(context, 0, 3, 0) * 2.0f * kPi;
        shape.A = CVector3(shape.r * std::cos(a), 0.0f, shape.r * std::sin(a));
        // The sheet gets 4, 6 or 8 rows of pieces along A, starting at u = 0, -0.5 or -1.
        shape.i0 = type == 35 ? 0 : (type == 40 ? -2 : -4);
        paintSheet(context, polygon, materialTextureRect(context.controller, material), shape);
    } else if (isCloudType(type)) {
        const int g = f.s(6);
        const bool plain = g == 10;
        const int32_t material = plain ? kPlainLeafMaterial : m_material;
        const int c = 255 - 3 * g;
        const uint32_t colour = plain ? 0xFFFFFFFFu : leafColour(c, c, c, advanced);
        // The divisor rises from 0.5 to 2 as field 5 goes from 17 to 20 and is held at those ends
        // outside, so the divisions below never meet zero.
        const float q = f.f[5] > 20 ? 2.0f : (f.s(5) > 0 ? float(f.s(5)) * 0.5f : 0.5f);
        // Each coarser level loses one card: s(4) = 5 at lod 2 leaves 3.
        const int count = f.s(4) - (context.lod > 0 ? context.lod : 0);
        if (count < 1)
            return;
        // Half extents of a card, with e the vertical one: s(1) = 4, s(2) = 1 and q = 2 give w = 1
        // and e = 0.75.
        const float w = float(f.s(1)) / q / 2.0f;
        const float e = float(f.s(1) - f.s(2)) / q / 2.0f;
        COstrelPaintPolygon polygon = foliagePolygon(material, colour);
        paintCloud(context, polygon, materialTextureRect(context.controller, material), count, float(f.s(3)) / q,
                   CVector3(-w, -e, -w), CVector3(w, e, w), colour);
    }
}

CLeaf2NodeInfo::CLeaf2NodeInfo(COstrelController* owner, COstrelNodeInfo* base) : COstrelNodeInfo(owner)
{
    setBaseNodeInfo(base);
}

void CLeaf2NodeInfo::paint(TOstrelPaintContext& meshed)
{
    if (!meshed.cell || meshed.lod >= maxPaintLodOf(meshed, getOwner()))
        return;
    TFoliagePaint context(meshed);
    const LeafFields f(context.cell->getData2());
    const COstrelTextureRect rect = materialTextureRect(context.controller, m_material);
    COstrelPaintPolygon polygon = foliagePolygon(m_material, 0xFFFFFFFFu);
    if (m_type >= 0 && m_type <= 2) {
        SheetShape shape;
        // Unlike the level, noise-turned A of CLeafNodeInfo, this one comes from the cell and may
        // be tilted or vertical, which is when paintSheet needs its fallback for B.
        shape.A = CVector3(float(f.s(1)), float(f.s(2)), float(f.s(3)));
        shape.r = float(f.f[4]) * 0.25f;
        shape.L = float(f.f[5]) * 0.25f;
        shape.d = float(f.f[6] & 3) * 0.25f;
        shape.c = float((f.f[6] >> 2) - 4) * 0.125f + 0.5f;
        shape.i0 = m_type == 0 ? 0 : (m_type == 1 ? -4 : -2);
        shape.hashed = false;
        shape.twoSided = false;
        paintSheet(context, polygon, rect, shape);
    } else if (m_type == 3) {
        const int s5 = f.s(5);
        const float q = s5 >= 5 ? 4.0f : (s5 >= 1 ? float(s5) : 1.0f);
        // The drop shifts the box down without resizing it: s(1) = 4, s(2) = 2 and q = 2 make a
        // card span -3 to 1 around its centre in y.
        const float w = float(f.s(1)) / q, drop = float(f.s(2)) / q;
        paintCloud(context, polygon, rect, f.s(4), float(f.s(3)) / q, CVector3(-w, -w - drop, -w),
                   CVector3(w, w - drop, w), 0xFFFFFFFFu);
    } else if (m_type == 4) {
        // The limits are compared as floats before the cast, because converting NaN or an
        // out-of-range float to int is undefined. NaN and counts below 1 give no cards, and 2.9
        // gives 2.
        int cards = m_cardCount >= 1.0f ? (m_cardCount < float(kMaxCards) ? int(m_cardCount) : kMaxCards) : 0;
        if (m_cardCount > float(kMaxCards) && !m_capLogged) {
            m_capLogged = true;
            qelLogLine("leaf cards: a card count above 64 is held at 64");
        }
        const float s = m_cardSize;
        for (int i = 0; i < cards; ++i) {
            auto N = [&](int dx) { return paintCellNoise(context, dx, i, 0); };
            const CVector3 K(m_cardSpread * (2.0f * N(0) - 1.0f) + 0.5f, m_cardSpread * (2.0f * N(1) - 1.0f) + 0.5f,
                             m_cardSpread * (2.0f * N(2) - 1.0f) + 0.5f);
            // Built anew for each card because the calls accumulate. The translations by K and -K
            // enclose the rotation so that the card turns about its own centre; the scale stands
            // outside that pair, so the order of the calls matters.
            CMatrix M;
            M.Scal(m_cardScale);
            M.Translation(K);
            M.Rotate(360.0f * N(4), 360.0f * N(5), 0.0f);
            M.Translation(-K);
            polygon.count = 4;
            polygon.diagonal02 = 1;
            setCardTexture(polygon, rect);
            for (int v = 0; v < 4; ++v)
                polygon.vertex[v].colour = 0xFFFFFFFFu; // the shade of the last card goes
            // The card's slots 0..3 in turn.
            auto put = [&](CVector3 a, CVector3 b, CVector3 c, CVector3 d) {
                CVector3 corners[4] = {a, b, c, d};
                trimCardCorners(rect, corners);
                for (int q = 0; q < 4; ++q)
                    setPaintPosition(polygon, q, M.transformPoint(corners[q]));
            };
            // Three quads of side 2s, before scaling, cross at K: first the plane of constant z,
            // then y, then x.
            put(CVector3(K.x - s, K.y - s, K.z), CVector3(K.x - s, K.y + s, K.z), CVector3(K.x + s, K.y + s, K.z),
                CVector3(K.x + s, K.y - s, K.z));
            context.emitPolygon(polygon, TFoliagePaint::Shade::none);
            put(CVector3(K.x + s, K.y, K.z + s), CVector3(K.x - s, K.y, K.z + s), CVector3(K.x - s, K.y, K.z - s),
                CVector3(K.x + s, K.y, K.z - s));
            context.emitPolygon(polygon, TFoliagePaint::Shade::none);
            put(CVector3(K.x, K.y - s, K.z - s), CVector3(K.x, K.y - s, K.z + s), CVector3(K.x, K.y + s, K.z + s),
                CVector3(K.x, K.y + s, K.z - s));
            // The shaded quad goes last: its shade stays in the polygon's colours, which are reset
            // only at the start of the next card.
            context.emitPolygon(polygon, TFoliagePaint::Shade::height);
        }
    }
}
