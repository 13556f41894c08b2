// Axis-aligned boxes and rectangles in float coordinates (closed intervals)
// and integer coordinates (half-open cell ranges [min, max)), and the ray
// tests against boxes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "math/Vector.h"

class CMatrix;
struct S3DPoint;
template <class T>
class Array;

// ---------------------------------------------------------------------------
// Float rectangle: m_min is (left, top), m_max is (right, bottom).
struct CRect {
    CVector2 m_min;
    CVector2 m_max;

    constexpr CRect() = default;
    constexpr CRect(const CVector2& mn, const CVector2& mx) : m_min(mn), m_max(mx) {}
    constexpr CRect(float left, float top, float right, float bottom) : m_min(left, top), m_max(right, bottom) {}

    static CRect INIT() { return CRect(); }
    static CRect init() { return CRect(); }
    static CRect ADVANCEINIT() { return CRect(1e6f, 1e6f, -1e6f, -1e6f); }
    static CRect MAXINIT() { return CRect(-1e6f, -1e6f, 1e6f, 1e6f); }

    CVector2 center() const { return (m_min + m_max) * 0.5f; }
    CVector2 getSize() const { return m_max - m_min; }
    float getWidth() const { return m_max.x - m_min.x; }
    float getHeight() const { return m_max.y - m_min.y; }
    float getLeft() const { return m_min.x; }
    float getTop() const { return m_min.y; }
    float getRight() const { return m_max.x; }
    float getBottom() const { return m_max.y; }
    void setWidth(float w) { m_max.x = m_min.x + w; }
    void setHeight(float h) { m_max.y = m_min.y + h; }
    void setLeft(float x)
    {
        m_max.x += x - m_min.x;
        m_min.x = x;
    }
    void setTop(float y)
    {
        m_max.y += y - m_min.y;
        m_min.y = y;
    }
    float getArea() const { return std::fabs(getWidth() * getHeight()); }
    bool contains(const CVector2& p) const
    {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
    }
    bool contains(const CRect& r) const
    {
        return r.m_min.x >= m_min.x && r.m_min.y >= m_min.y && r.m_max.x <= m_max.x && r.m_max.y <= m_max.y;
    }
    // Closed: touching rectangles intersect.
    bool intersect(const CRect& o) const
    {
        return !(m_min.x > o.m_max.x || m_min.y > o.m_max.y || o.m_min.x > m_max.x || o.m_min.y > m_max.y);
    }
    bool equal(const CRect& o) const { return m_min == o.m_min && m_max == o.m_max; }
    bool nequal(const CRect& o) const { return !equal(o); }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
    void expand(const CRect& r)
    {
        m_min.x = std::min(m_min.x, r.m_min.x);
        m_min.y = std::min(m_min.y, r.m_min.y);
        m_max.x = std::max(m_max.x, r.m_max.x);
        m_max.y = std::max(m_max.y, r.m_max.y);
    }
    void expand(const CVector2& p)
    {
        m_min.x = std::min(m_min.x, p.x);
        m_min.y = std::min(m_min.y, p.y);
        m_max.x = std::max(m_max.x, p.x);
        m_max.y = std::max(m_max.y, p.y);
    }
    void move(const CVector2& d)
    {
        m_min += d;
        m_max += d;
    }
    void correct()
    {
        if (m_min.x > m_max.x)
            std::swap(m_min.x, m_max.x);
        if (m_min.y > m_max.y)
            std::swap(m_min.y, m_max.y);
    }
    bool valid() const { return m_max.x >= m_min.x && m_max.y >= m_min.y; }
    CVector2 getCoord(const CVector2& t) const
    {
        return CVector2(m_min.x + (m_max.x - m_min.x) * t.x, m_min.y + (m_max.y - m_min.y) * t.y);
    }
};

// Sets the array's size to 4: (left, top), (right, top), (right, bottom), (left, bottom).
void rectToPolygon(const CRect& r, Array<CVector2>& out);

// ---------------------------------------------------------------------------
struct CBox {
    CVector3 m_min;
    CVector3 m_max;

    constexpr CBox() = default;
    constexpr CBox(const CVector3& mn, const CVector3& mx) : m_min(mn), m_max(mx) {}
    constexpr CBox(float x0, float y0, float z0, float x1, float y1, float z1) : m_min(x0, y0, z0), m_max(x1, y1, z1) {}

    static CBox INIT() { return CBox(); }
    static CBox init() { return CBox(); }
    static CBox ADVANCEINIT() { return CBox(1e6f, 1e6f, 1e6f, -1e6f, -1e6f, -1e6f); }

    CVector3 center() const { return (m_min + m_max) * 0.5f; }
    CVector3 size() const { return m_max - m_min; }
    CVector3 getSize() const { return m_max - m_min; }
    float getWidth() const { return m_max.x - m_min.x; }
    float getHeight() const { return m_max.y - m_min.y; }
    float height() const { return m_max.y - m_min.y; }
    float getDepth() const { return m_max.z - m_min.z; }
    float getLeft() const { return m_min.x; }
    float getTop() const { return m_min.y; }
    float getFront() const { return m_min.z; }
    float getRight() const { return m_max.x; }
    float getBottom() const { return m_max.y; }
    float getBack() const { return m_max.z; }
    void setWidth(float w) { m_max.x = m_min.x + w; }
    void setHeight(float h) { m_max.y = m_min.y + h; }
    void setDepth(float d) { m_max.z = m_min.z + d; }
    void setLeft(float x)
    {
        m_max.x += x - m_min.x;
        m_min.x = x;
    }
    void setTop(float y)
    {
        m_max.y += y - m_min.y;
        m_min.y = y;
    }
    void setFront(float z)
    {
        m_max.z += z - m_min.z;
        m_min.z = z;
    }
    float getMaxSize() const { return std::max(getWidth(), std::max(getHeight(), getDepth())); }
    int getMaximumAxis() const
    {
        const float w = getWidth(), h = getHeight(), d = getDepth();
        if (d > w && d > h)
            return 2;
        return h > w ? 1 : 0;
    }
    // Closed: a point on a face is inside.
    bool contains(const CVector3& p) const
    {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y && p.z >= m_min.z &&
               p.z <= m_max.z;
    }
    static bool contains(const CBox& box, const CVector3& p) { return box.contains(p); }
    static bool contains(const CVector3& p, const CBox& box) { return box.contains(p); }
    // Open: boxes that only touch do not intersect (unlike boxesOverlap).
    bool intersect(const CBox& o) const
    {
        return m_min.x < o.m_max.x && o.m_min.x < m_max.x && m_min.y < o.m_max.y && o.m_min.y < m_max.y &&
               m_min.z < o.m_max.z && o.m_min.z < m_max.z;
    }
    bool equal(const CBox& o) const { return m_min == o.m_min && m_max == o.m_max; }
    bool nequal(const CBox& o) const { return !equal(o); }
    friend constexpr bool operator==(const CBox&, const CBox&) = default;
    void expand(const CBox& b)
    {
        m_min.x = std::min(m_min.x, b.m_min.x);
        m_min.y = std::min(m_min.y, b.m_min.y);
        m_min.z = std::min(m_min.z, b.m_min.z);
        m_max.x = std::max(m_max.x, b.m_max.x);
        m_max.y = std::max(m_max.y, b.m_max.y);
        m_max.z = std::max(m_max.z, b.m_max.z);
    }
    void expand(const CVector3& p)
    {
        m_min.x = std::min(m_min.x, p.x);
        m_min.y = std::min(m_min.y, p.y);
        m_min.z = std::min(m_min.z, p.z);
        m_max.x = std::max(m_max.x, p.x);
        m_max.y = std::max(m_max.y, p.y);
        m_max.z = std::max(m_max.z, p.z);
    }
    void increaseSize(const CVector3& d)
    {
        m_min -= d;
        m_max += d;
    }
    void move(const CVector3& d)
    {
        m_min += d;
        m_max += d;
    }
    CVector3 interpolate(const CVector3& t) const
    {
        return CVector3(m_min.x + (m_max.x - m_min.x) * t.x, m_min.y + (m_max.y - m_min.y) * t.y,
                        m_min.z + (m_max.z - m_min.z) * t.z);
    }
    void correct()
    {
        if (m_min.x > m_max.x)
            std::swap(m_min.x, m_max.x);
        if (m_min.y > m_max.y)
            std::swap(m_min.y, m_max.y);
        if (m_min.z > m_max.z)
            std::swap(m_min.z, m_max.z);
    }
    bool valid() const { return m_max.x >= m_min.x && m_max.y >= m_min.y && m_max.z >= m_min.z; }
    CRect xy() const { return CRect(m_min.x, m_min.y, m_max.x, m_max.y); }
    CRect xz() const { return CRect(m_min.x, m_min.z, m_max.x, m_max.z); }
    CRect yz() const { return CRect(m_min.y, m_min.z, m_max.y, m_max.z); }
    // 0 inside; otherwise the largest per-axis distance by which p lies outside.
    float getMinMaxDistance(const CVector3& p) const;

    // Corners in the order (min,min,min), (max,min,min), (max,max,min),
    // (min,max,min), (max,max,max), (max,min,max), (min,min,max), (min,max,max).
    static void getCorners(const CBox& box, CVector3 out[8]);
};

// Closed overlap test: touching boxes overlap.
inline bool boxesOverlap(const CBox& a, const CBox& b)
{
    return !(a.m_min.x > b.m_max.x || b.m_min.x > a.m_max.x || a.m_min.y > b.m_max.y || b.m_min.y > a.m_max.y ||
             a.m_min.z > b.m_max.z || b.m_min.z > a.m_max.z);
}
inline bool boxContainsPoint(const CBox& box, const CVector3& p) { return box.contains(p); }
inline bool pointInBox(const CVector3& p, const CBox& box) { return box.contains(p); }
inline CBox move(CBox box, const CVector3& d)
{
    box.move(d);
    return box;
}

// The widest empty start for expanding: min 1e10, max -1e10.
void resetBoxForExtend(CBox& box);
// skip != 0 writes nothing and returns 0; otherwise the eight corners go to
// the positions of out[0..7] and count is returned.
int boxCornersToVertices(const CBox& box, S3DPoint out[], int count, int skip);
CBox transformBox(const CMatrix& m, const CBox& b);
void splitBoxIntoOctants(const CBox& box, CBox out[8]);
// Draws x, y, z in this order from the process-wide random generator.
CVector3 randomPointInBox(const CBox& box);
// The six face planes with the inside where normal . p >= distance.
void boxToPlanes(const CBox& box, CVector4 out[6]);

// ---------------------------------------------------------------------------
// Integer rectangle over the half-open cell range [min, max).
struct CIntRect {
    CIVector2 m_min;
    CIVector2 m_max;

    constexpr CIntRect() = default;
    constexpr CIntRect(const CIVector2& mn, const CIVector2& mx) : m_min(mn), m_max(mx) {}
    constexpr CIntRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : m_min(left, top), m_max(right, bottom)
    {
    }

    static CIntRect init() { return CIntRect(); }
    static CIntRect MAXINIT() { return CIntRect(1000000, 1000000, -1000000, -1000000); }

    int32_t width() const { return m_max.x - m_min.x; }
    int32_t height() const { return m_max.y - m_min.y; }
    CIVector2 size() const { return m_max.sub(m_min); }
    bool contains(const CIVector2& p) const { return p.x >= m_min.x && p.x < m_max.x && p.y >= m_min.y && p.y < m_max.y; }
    bool contains(const CIntRect& r) const
    {
        return r.m_min.x >= m_min.x && r.m_min.y >= m_min.y && r.m_max.x <= m_max.x && r.m_max.y <= m_max.y;
    }
    void createQuadBox(const CIVector2& q, CIntRect& out) const
    {
        const CIVector2 half((m_max.x - m_min.x) >> 1, (m_max.y - m_min.y) >> 1);
        out.m_min = CIVector2(m_min.x + half.x * q.x, m_min.y + half.y * q.y);
        out.m_max = CIVector2(m_min.x + half.x * (q.x + 1), m_min.y + half.y * (q.y + 1));
    }
    CBox getBounds(float z0, float z1) const
    {
        return CBox(static_cast<float>(m_min.x), static_cast<float>(m_min.y), z0, static_cast<float>(m_max.x),
                    static_cast<float>(m_max.y), z1);
    }
    CBox getBounds(float z0) const { return getBounds(z0, 1.0f); }
    CBox getBounds() const { return getBounds(0.0f, 1.0f); }
    void move(int32_t dx, int32_t dy)
    {
        m_min.x += dx;
        m_min.y += dy;
        m_max.x += dx;
        m_max.y += dy;
    }
    bool valid() const { return m_max.x >= m_min.x && m_max.y >= m_min.y; }
    // Orders the corners so that left <= right and top <= bottom.
    CIntRect& normalize()
    {
        if (m_max.y < m_min.y)
            std::swap(m_min.y, m_max.y);
        if (m_max.x < m_min.x)
            std::swap(m_min.x, m_max.x);
        return *this;
    }
    bool equal(const CIntRect& o) const { return m_min == o.m_min && m_max == o.m_max; }
    bool nequal(const CIntRect& o) const { return !equal(o); }
    friend constexpr bool operator==(const CIntRect&, const CIntRect&) = default;
};

// ---------------------------------------------------------------------------
// Integer box over the half-open cell range [min, max): six ints, the minimum
// corner x, y, z followed by the maximum corner x, y, z.
struct CIntBox {
    CIVector3 m_min;
    CIVector3 m_max;

    constexpr CIntBox() = default;
    constexpr CIntBox(const CIVector3& mn, const CIVector3& mx) : m_min(mn), m_max(mx) {}

    // Record form: six 32-bit little-endian ints, minimum x, y, z then
    // maximum x, y, z. Both return 0.
    int readFromStream(CStream* stream) { m_min.readFromStream(stream); return m_max.readFromStream(stream); }
    int writeToStream(CStream* stream) const { m_min.writeToStream(stream); return m_max.writeToStream(stream); }
    constexpr CIntBox(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1)
        : m_min(x0, y0, z0), m_max(x1, y1, z1)
    {
    }

    static CIntBox init() { return CIntBox(); }
    static CIntBox MAXINIT() { return CIntBox(1000000, 1000000, 1000000, -1000000, -1000000, -1000000); }

    int32_t width() const { return m_max.x - m_min.x; }
    int32_t height() const { return m_max.y - m_min.y; }
    int32_t depth() const { return m_max.z - m_min.z; }
    CIVector3 size() const { return m_max.sub(m_min); }
    CIVector3 center() const { return CIVector3((m_min.x + m_max.x) >> 1, (m_min.y + m_max.y) >> 1, (m_min.z + m_max.z) >> 1); }
    bool contains(const CIVector3& p) const
    {
        return p.x >= m_min.x && p.x < m_max.x && p.y >= m_min.y && p.y < m_max.y && p.z >= m_min.z && p.z < m_max.z;
    }
    bool contains(const CIntBox& b) const
    {
        return b.m_min.x >= m_min.x && b.m_min.y >= m_min.y && b.m_min.z >= m_min.z && b.m_max.x <= m_max.x &&
               b.m_max.y <= m_max.y && b.m_max.z <= m_max.z;
    }
    bool containsBox(const CIntBox& b) const { return contains(b); }
    // b widened by low below and high above lies inside.
    bool contains(const CIntBox& b, int32_t low, int32_t high) const
    {
        return b.m_min.x - low >= m_min.x && b.m_min.y - low >= m_min.y && b.m_min.z - low >= m_min.z &&
               b.m_max.x + high <= m_max.x && b.m_max.y + high <= m_max.y && b.m_max.z + high <= m_max.z;
    }
    bool intersect(const CIntBox& o) const
    {
        return m_min.x < o.m_max.x && o.m_min.x < m_max.x && m_min.y < o.m_max.y && o.m_min.y < m_max.y &&
               m_min.z < o.m_max.z && o.m_min.z < m_max.z;
    }
    void expand(const CIntBox& b)
    {
        m_min.x = std::min(m_min.x, b.m_min.x);
        m_min.y = std::min(m_min.y, b.m_min.y);
        m_min.z = std::min(m_min.z, b.m_min.z);
        m_max.x = std::max(m_max.x, b.m_max.x);
        m_max.y = std::max(m_max.y, b.m_max.y);
        m_max.z = std::max(m_max.z, b.m_max.z);
    }
    // The cell p becomes part of the half-open range.
    void expand(const CIVector3& p)
    {
        m_min.x = std::min(m_min.x, p.x);
        m_min.y = std::min(m_min.y, p.y);
        m_min.z = std::min(m_min.z, p.z);
        if (p.x >= m_max.x)
            m_max.x = p.x + 1;
        if (p.y >= m_max.y)
            m_max.y = p.y + 1;
        if (p.z >= m_max.z)
            m_max.z = p.z + 1;
    }
    void expandSize(int32_t dx, int32_t dy, int32_t dz)
    {
        m_min.x -= dx;
        m_min.y -= dy;
        m_min.z -= dz;
        m_max.x += dx;
        m_max.y += dy;
        m_max.z += dz;
    }
    void move(int32_t dx, int32_t dy, int32_t dz)
    {
        m_min.x += dx;
        m_min.y += dy;
        m_min.z += dz;
        m_max.x += dx;
        m_max.y += dy;
        m_max.z += dz;
    }
    CIntBox& addto(const CIVector3& d)
    {
        m_min.addto(d);
        m_max.addto(d);
        return *this;
    }
    CIntBox& subto(const CIVector3& d)
    {
        m_min.subto(d);
        m_max.subto(d);
        return *this;
    }
    void createOctreeBox(const CIVector3& q, CIntBox& out) const
    {
        const CIVector3 half((m_max.x - m_min.x) >> 1, (m_max.y - m_min.y) >> 1, (m_max.z - m_min.z) >> 1);
        out.m_min = CIVector3(m_min.x + half.x * q.x, m_min.y + half.y * q.y, m_min.z + half.z * q.z);
        out.m_max = CIVector3(m_min.x + half.x * (q.x + 1), m_min.y + half.y * (q.y + 1), m_min.z + half.z * (q.z + 1));
    }
    // Bit 0 takes the upper x half, bit 1 the upper y half, bit 2 the upper z half.
    void createOctreeBox(int bits, CIntBox& out) const
    {
        createOctreeBox(CIVector3(bits & 1, (bits >> 1) & 1, (bits >> 2) & 1), out);
    }
    // 0 for a cell on the border.
    int32_t getDistanceToBorder(const CIVector3& p) const
    {
        int32_t d = p.x - m_min.x;
        d = std::min(d, p.y - m_min.y);
        d = std::min(d, p.z - m_min.z);
        d = std::min(d, m_max.x - 1 - p.x);
        d = std::min(d, m_max.y - 1 - p.y);
        d = std::min(d, m_max.z - 1 - p.z);
        return d;
    }
    bool valid() const { return m_max.x >= m_min.x && m_max.y >= m_min.y && m_max.z >= m_min.z; }
    bool equal(const CIntBox& o) const { return m_min == o.m_min && m_max == o.m_max; }
    bool nequal(const CIntBox& o) const { return !equal(o); }
    friend constexpr bool operator==(const CIntBox&, const CIntBox&) = default;
};

static_assert(sizeof(CRect) == 16 && sizeof(CBox) == 24 && sizeof(CIntRect) == 16 && sizeof(CIntBox) == 24);

// ---------------------------------------------------------------------------
// A ray: origin and direction (not necessarily of unit length; distances are
// in units of the direction's length). The scene graph's ray records begin
// with these six floats and derive from it.
struct CRay {
    CVector3 origin;
    CVector3 direction;
};

// Slab test. On a hit distance is the entry (origin outside) or the exit
// (origin inside); a box wholly behind the origin counts as hit with a
// negative distance. On a miss distance is 1e10.
bool rayIntersectsBox(const CRay& ray, const CBox& box, float& distance);
// The same with the parallel threshold 0.0001; inside is written also on a miss.
bool rayIntersectsBoxInside(const CRay& ray, const CBox& box, float& distance, bool& inside);
// The same with the face normal of the hit (left unchanged when no axis decides).
bool rayBoxIntersection(const CRay& ray, const CBox& box, float& distance, CVector3& normal);
// Entry and exit parameters without any hit test.
void raySlabInterval(const CRay& ray, const CBox& box, float& tNear, float& tFar);
