/*
 * Supplies ready-made drawing option records and computes the eight corner values of a box, such
 * as a voxel box mapped to texture space. Apart from the shared default, each preset returns its
 * own record, changed in just the fields its blend or alpha test needs. The box constructors
 * reduce their input to a low and a high corner, which setVectors spreads over the eight entries.
 * The matrix, scale and rotation methods rewrite those entries in place, so the order of such
 * calls affects the result.
 */
#include "canvas/DrawInfo.h"

#include <algorithm>
#include <cmath>

DrawInfo& di_normal()
{
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit. A field changed through the returned reference is changed for every later user.
    static DrawInfo* shared = new DrawInfo();
    return *shared;
}

DrawInfo di_add()
{
    DrawInfo d;
    d.blendingmode = 3;
    return d;
}

DrawInfo di_add(float alpha)
{
    DrawInfo d;
    d.alpha = alpha;
    d.mulcolorwithalpha = true;
    d.blendingmode = 3;
    return d;
}

DrawInfo di_alpha_combine()
{
    DrawInfo d;
    d.blendingmode = 1;
    return d;
}

DrawInfo di_alpha_combine(float alpha)
{
    DrawInfo d;
    d.alpha = alpha;
    d.mulalphawithalpha = true;
    d.blendingmode = 1;
    return d;
}

DrawInfo di_alpha_test_less()
{
    DrawInfo d;
    d.alphatest = 2;
    return d;
}

DrawInfo di_alpha_test_less(const CVector3& colour)
{
    DrawInfo d;
    d.color = colour;
    d.alpha = 0.5f;
    d.mulwithcolor = true;
    d.alphatest = 2;
    return d;
}

DrawInfo di_alpha_test_greater()
{
    DrawInfo d;
    d.alpha = 0.5f;
    d.alphatest = 1;
    return d;
}

DrawInfo di_alpha_test_greater(const CVector3& colour)
{
    DrawInfo d;
    d.color = colour;
    d.mulwithcolor = true;
    d.alphatest = 1;
    return d;
}

void CValueRect::setVectors(const CVector3& mn, const CVector3& mx)
{
    // The bits of i pick low or high per axis: i = 5 (binary 101) takes mx.x, mn.y and mx.z.
    for (int i = 0; i < 8; ++i)
        m_value[i] = CVector4((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z, 0.0f);
}

CValueRect::CValueRect(const CIntBox& box, const CIntBox& reference)
{
    const float dx = static_cast<float>(reference.m_max.x - reference.m_min.x);
    const float dy = static_cast<float>(reference.m_max.y - reference.m_min.y);
    const float dz = static_cast<float>(reference.m_max.z - reference.m_min.z);
    // With reference 0..4 on an axis, a box of 1..2 gives 0.25..0.5; a box reaching outside gives
    // values below 0 or above 1. The reference needs a non-zero extent on each axis.
    const CVector3 mn((box.m_min.x - reference.m_min.x) / dx, (box.m_min.y - reference.m_min.y) / dy,
                      (box.m_min.z - reference.m_min.z) / dz);
    const CVector3 mx((box.m_max.x - reference.m_min.x) / dx, (box.m_max.y - reference.m_min.y) / dy,
                      (box.m_max.z - reference.m_min.z) / dz);
    setVectors(mn, mx);
}

CValueRect::CValueRect(const CIntBox& box, const CIntBox& reference, const CVector3& s, const CVector3& o,
                       const CBox& bounds, int mode, int anchor, int offsetMode, CIVector3& repeat, float f)
{
    const float dx = static_cast<float>(reference.m_max.x - reference.m_min.x);
    const float dy = static_cast<float>(reference.m_max.y - reference.m_min.y);
    const float dz = static_cast<float>(reference.m_max.z - reference.m_min.z);
    const float bdx = bounds.m_max.x - bounds.m_min.x;
    const float bdy = bounds.m_max.y - bounds.m_min.y;
    const float bdz = bounds.m_max.z - bounds.m_min.z;
    // The cast drops the fraction and needs a value that fits int32_t, so modes that pass the
    // inverse of k need k without zero components.
    auto truncRepeat = [](const CVector3& v) {
        return CIVector3(static_cast<int32_t>(v.x), static_cast<int32_t>(v.y), static_cast<int32_t>(v.z));
    };
    auto inverse = [](const CVector3& k) { return CVector3(1.0f / k.x, 1.0f / k.y, 1.0f / k.z); };
    CVector3 k;
    switch (mode) {
    case 0:
        k = CVector3(s.x / dx, s.y / dy, s.z / dy);
        repeat = truncRepeat(s);
        break;
    case 1: {
        // The larger reciprocal belongs to the shorter of the x and y sides; z has no say. Sides 8
        // and 4 with s = 1 give k = 0.25 and 4 repeats.
        const float m = std::max(1.0f / dx, 1.0f / dy);
        k = s * m;
        repeat = truncRepeat(inverse(k));
        break;
    }
    case 2:
        // f * s is the size of one tile: f = 2 and s = 2 give k = 0.25, and a reference 10 wide
        // gets 10 / 4, cut to 2 repeats.
        k = CVector3(1.0f / (f * s.x), 1.0f / (f * s.y), 1.0f / (f * s.z));
        repeat = truncRepeat(CVector3(dx / (f * s.x), dy / (f * s.y), dz / (f * s.z)));
        break;
    case 3:
        k = CVector3(s.x / bdx, s.y / bdy, s.z / bdz);
        repeat = truncRepeat(inverse(k));
        break;
    case 4: {
        const float m = std::max(1.0f / bdx, std::max(1.0f / bdy, 1.0f / bdz));
        k = s * m;
        repeat = truncRepeat(inverse(k));
        break;
    }
    case 5: {
        const float m = std::max(1.0f / dx, std::max(1.0f / dy, 1.0f / dz));
        k = s * m;
        repeat = truncRepeat(inverse(k));
        break;
    }
    default:
        // An unknown mode leaves repeat as the caller passed it, so it should hold a usable value
        // beforehand.
        k = CVector3(1.0f / dx, 1.0f / dy, 1.0f / dz);
        break;
    }
    const CVector3 rmin(static_cast<float>(reference.m_min.x), static_cast<float>(reference.m_min.y),
                        static_cast<float>(reference.m_min.z));
    const CVector3 rmax(static_cast<float>(reference.m_max.x), static_cast<float>(reference.m_max.y),
                        static_cast<float>(reference.m_max.z));
    // The anchor is the point whose texture coordinate becomes -off. Choices 0..4 lie on reference
    // and 5..9 on bounds: four corners at low z, then the centre.
    CVector3 a;
    switch (anchor) {
    case 0: a = CVector3(rmin.x, rmin.y, rmin.z); break;
    case 1: a = CVector3(rmin.x, rmax.y, rmin.z); break;
    case 2: a = CVector3(rmax.x, rmin.y, rmin.z); break;
    case 3: a = CVector3(rmax.x, rmax.y, rmin.z); break;
    case 4: a = (rmin + rmax) * 0.5f; break;
    case 5: a = CVector3(bounds.m_min.x, bounds.m_min.y, bounds.m_min.z); break;
    case 6: a = CVector3(bounds.m_min.x, bounds.m_max.y, bounds.m_min.z); break;
    case 7: a = CVector3(bounds.m_max.x, bounds.m_min.y, bounds.m_min.z); break;
    case 8: a = CVector3(bounds.m_max.x, bounds.m_max.y, bounds.m_min.z); break;
    case 9: a = (bounds.m_min + bounds.m_max) * 0.5f; break;
    default: a = CVector3(0, 0, 0); break;
    }
    CVector3 off;
    // The mode sets the unit of o: box units in 1, fractions of the bounds in 2, texture units
    // otherwise. With k = 0.25, o = 2 in mode 1 gives 0.5.
    switch (offsetMode) {
    case 1: off = CVector3(o.x * k.x, o.y * k.y, o.z * k.z); break;
    case 2: off = CVector3(bdx * k.x * o.x, bdy * k.y * o.y, bdz * k.z * o.z); break;
    default: off = o; break; // mode 0, and the fixed choice for unknown modes
    }
    const CVector3 bmin(static_cast<float>(box.m_min.x), static_cast<float>(box.m_min.y),
                        static_cast<float>(box.m_min.z));
    const CVector3 bmax(static_cast<float>(box.m_max.x), static_cast<float>(box.m_max.y),
                        static_cast<float>(box.m_max.z));
    // For a corner at 6, anchor 2, k = 0.25 and off = 0.5 this gives 4 * 0.25 - 0.5 = 0.5.
    const CVector3 mn((bmin.x - a.x) * k.x - off.x, (bmin.y - a.y) * k.y - off.y, (bmin.z - a.z) * k.z - off.z);
    const CVector3 mx((bmax.x - a.x) * k.x - off.x, (bmax.y - a.y) * k.y - off.y, (bmax.z - a.z) * k.z - off.z);
    setVectors(mn, mx);
}

void CValueRect::applyMatrix(const CMatrix& m)
{
    for (CVector4& v : m_value) {
        // All three rows need the old coordinates, so they are copied before v is overwritten. The
        // fourth matrix row is not read and w stays as it is.
        const float x = v.x, y = v.y, z = v.z;
        v.x = m.m[0] * x + m.m[1] * y + m.m[2] * z + m.m[3];
        v.y = m.m[4] * x + m.m[5] * y + m.m[6] * z + m.m[7];
        v.z = m.m[8] * x + m.m[9] * y + m.m[10] * z + m.m[11];
    }
}

void CValueRect::transform(const CVector3& scale, const CVector3& offset)
{
    for (CVector4& v : m_value) {
        v.x = v.x * scale.x + offset.x;
        v.y = v.y * scale.y + offset.y;
        v.z = v.z * scale.z + offset.z;
    }
}

void CValueRect::rotateZ(float angle)
{
    CMatrix m;
    // This turns about the origin of the value space, not about the middle of the box.
    m.Rotate(0.0f, 0.0f, angle);
    applyMatrix(m);
}

void CValueRect::rotateZ(float angle, const CVector3& centre)
{
    // Factors multiply on the right: move the centre to the origin first,
    // rotate, and move it back, so the centre stays where it is.
    CMatrix m;
    m.Translation(centre.x, centre.y, centre.z);
    m.Rotate(0.0f, 0.0f, angle);
    m.Translation(-centre.x, -centre.y, -centre.z);
    applyMatrix(m);
}

CVector2 bitmapCoordinate(const CVector2& p, const CVector2& size)
{
    // The truncated reciprocal is 1 for a size of 1 and 0 for larger sizes, so just a one-texel
    // axis is shifted by 0.5. Size (1, 4) and point (0, 1) give (0.5, 0.75).
    const float hx = 0.5f * std::trunc(1.0f / size.x);
    const float hy = 0.5f * std::trunc(1.0f / size.y);
    return CVector2(p.x / size.x + hx, 1.0f - (p.y / size.y + hy));
}
