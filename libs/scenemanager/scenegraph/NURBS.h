// NURBS surfaces and curves of the older world files (stored objects of type
// 0x20000 and 0x4000). The records carry the stored parameters only: the
// control points and knot vectors are not in the file, and nothing in the
// world fills them, so picking (against the control points) finds nothing
// until a caller sets them. The knot vectors are the shared KnotVector of
// math/Spline.h, which also holds the basis functions.
//
//   qel_refptr<CNURBSSurface> s = new CNURBSSurface(group, world);
//   s->read(stream, 0, 18);                  // base, p3, p1, p2, k1, k2
//   s->setControlNet(3, 2, points);          // a 3 x 2 net, row after row
//   s->intersectRay(&ray, group);            // two triangles per cell
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Spline.h"
#include "math/Vector.h"
#include "scenegraph/Persistent.h"

class CNURBSSurface : public C3DPersistent {
public:
    static constexpr int32_t kTypeId = 0x20000;

    CNURBSSurface(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CNURBSSurface() override;

    // The stored base, then int32 p3, int32 p1, int32 p2, byte k1, byte k2 in
    // this order. Fields a short read did not reach keep their values.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Nothing unless the net is at least 2 x 2: per cell (column i from 1,
    // row j) the triangles (P[j+1][i], P[j+1][i-1], P[j][i-1]) and
    // (P[j][i], P[j+1][i], P[j][i-1]), each with its own normal.
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    void attachToWorld() override {}

    // width x height points, row after row; a count that does not match
    // leaves the net empty (0 x 0). Negative sizes count as 0.
    void setControlNet(int width, int height, const std::vector<CVector3>& points);
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const std::vector<CVector3>& getControlNet() const { return m_net; }
    KnotVector* getKnotsU() const { return m_knotsU.get(); }
    KnotVector* getKnotsV() const { return m_knotsV.get(); }
    void setKnots(KnotVector* u, KnotVector* v)
    {
        m_knotsU = u;
        m_knotsV = v;
    }

    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t p3 = 0;
    uint8_t k1 = 0;
    uint8_t k2 = 0;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    qel_refptr<KnotVector> m_knotsU;
    std::vector<CVector3> m_net;
    qel_refptr<KnotVector> m_knotsV;
};

class CNURBSCurve : public C3DPersistent {
public:
    static constexpr int32_t kTypeId = 0x4000;

    CNURBSCurve(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CNURBSCurve() override;

    // The base's items, then "P" and "KnotTyp".
    void exchange(CTypeInterface* ti) override;
    // The stored base, then int32 P and the knot-type byte.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Nothing with fewer than two control points; otherwise the control
    // polygon fanned from its first point, triangles (P[0], P[i], P[i+1]) for
    // i = 0 .. count - 2 (the first is degenerate and never hit).
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    void attachToWorld() override {}

    void setControlPoints(const std::vector<CVector3>& points);
    int getControlPointCount() const { return static_cast<int>(m_points.size()); }
    const std::vector<CVector3>& getControlPoints() const { return m_points; }
    // One weight per control point (empty: all 1).
    std::vector<float>& weights() { return m_weights; }
    KnotVector* getKnots() const { return m_knots.get(); }
    void setKnots(KnotVector* knots) { m_knots = knots; }

    // "P".
    int32_t parameter = 0;
    // "KnotTyp".
    uint8_t knotType = 0;

private:
    qel_refptr<KnotVector> m_knots;
    std::vector<CVector3> m_points;
    std::vector<float> m_weights;
};
