/*
 * Places geometries in a shape's frame and derives the water spheres of the primitives among them.
 * The add operations call the virtual factories, and append stores the result in the shape's
 * ordered list. CQelPHShape::rebuild walks that list twice through buildWaterSpheres, first to
 * count the spheres and then to write them into one shared vector, so both passes of a geometry
 * must arrive at the same number. toShape and paintFigure both work from getTransform, which keeps
 * spheres and drawn figures in the same place. New sizes or positions reach the spheres at the
 * shape's next rebuild.
 */
#include "shape/Shape.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Log.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "objects/PhysicEngine.h"
#include "shape/TriangleSource.h"

// The three values change together, so resize a sphere through here and not by writing radius
// alone. A radius of 2 gives a volume of about 33.5 and an area of about 12.6.
void CQelPHWaterSphere::setRadius(float r)
{
    radius = r;
    volume = QELPH_SPHERE_VOLUME * r * r * r;
    area = QELPH_PI * r * r;
}

// ---------------------------------------------------------------------------
CQelPHConvex::CQelPHConvex(int count) : m_points(static_cast<size_t>(std::max(count, 0))) {}

void CQelPHConvex::setPoint(int index, const CVector3& point)
{
    if (index < 0 || index >= getPointCount()) {
        qelLogLine("Physics convex: point " + std::to_string(index) + " is out of range; ignored");
        return;
    }
    m_points[static_cast<size_t>(index)] = point;
}

CVector3 CQelPHConvex::getPoint(int index) const
{
    if (index < 0 || index >= getPointCount())
        return {};
    return m_points[static_cast<size_t>(index)];
}

CQelPHTriMesh::CQelPHTriMesh(CTriCallback* source, float value) : m_source(source), m_value(value) {}
// Defined here because releasing m_source needs the full CTriCallback, which the header only
// declares.
CQelPHTriMesh::~CQelPHTriMesh() = default;

// ---------------------------------------------------------------------------
CQelPHGeom::CQelPHGeom(CQelPHShape* shape) : m_shape(shape)
{
    // Without an engine the material stays null until setMaterial is called, so create the engine
    // before geometries that rely on the default.
    if (CQelPHPhysicEngine* engine = getPhysicEngine())
        m_material = engine->getDefaultMaterial();
}

void CQelPHGeom::getTransform(CMatrix* out) const
{
    out->LoadIdentity();
    out->Translation(m_position);
    out->RotateQuaternion(m_rotation);
}

// The position is judged by its length, not per axis: (0.06, 0.06, 0.06) is about 0.104 long and
// fails. The quaternion limit lets through turns of up to about 11 degrees.
bool CQelPHGeom::hasIdentityTransform() const
{
    const CVector4 identity(0.0f, 0.0f, 0.0f, 1.0f);
    return m_position.length() < 0.1f && m_rotation.distanceTo(identity) < 0.1f;
}

// Multiplies by rows, with the translation read from the fourth column. The matrix is made afresh
// on each call, so it follows the current position and rotation.
CVector3 CQelPHGeom::toShape(const CVector3& local) const
{
    CMatrix m;
    getTransform(&m);
    return CVector3(m.get(0, 0) * local.x + m.get(0, 1) * local.y + m.get(0, 2) * local.z + m.get(0, 3),
                    m.get(1, 0) * local.x + m.get(1, 1) * local.y + m.get(1, 2) * local.z + m.get(1, 3),
                    m.get(2, 0) * local.x + m.get(2, 1) * local.y + m.get(2, 2) * local.z + m.get(2, 3));
}

template <class Draw>
void CQelPHGeom::paintFigure(CPaintPhysic* painter, Draw draw)
{
    if (!painter || !painter->canvas)
        return;
    IQelPHDebugCanvas* canvas = painter->canvas;
    CMatrix m;
    getTransform(&m);
    // The figure is drawn in local coordinates under this matrix, so the draw callback must leave
    // the matrix stack as it found it for the pop below to match.
    canvas->pushMatrix();
    canvas->multMatrix(m);
    canvas->beginLines(painter->colour);
    draw(canvas);
    canvas->endLines();
    canvas->popMatrix();
}

// ---------------------------------------------------------------------------
void CQelPHGeomSphere::buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill)
{
    if (fill) {
        CQelPHWaterSphere& s = spheres[static_cast<size_t>(counter)];
        // Rotation leaves a sphere's own centre in place, so the position alone is enough and
        // toShape is not needed.
        s.centre = m_position;
        s.setRadius(m_radius);
        s.volumeFactor = 1.0f;
    }
    // Advances in both passes, which keeps the next geometry's slots in line with the count.
    counter += 1;
}

void CQelPHGeomSphere::paint(CPaintPhysic* painter)
{
    paintFigure(painter, [&](IQelPHDebugCanvas* c) { c->sphere(CVector3(), m_radius); });
}

namespace {
// The integer part of v within [lo, hi]; NaN gives lo, so a broken size
// never reaches a float-to-int conversion out of range.
int clampedCount(float v, int lo, int hi)
{
    // Negated because every ordered comparison with NaN is false, which sends NaN into this
    // branch.
    if (!(v >= static_cast<float>(lo)))
        return lo;
    if (v >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(v);
}

// Spheres along each axis, and half the length of one grid cell on that axis.
struct BoxGrid {
    int count[3];
    float half[3];
};

// Starts with one cell per 32 units, 1 to 3 per axis, then adds one on axes that are long beside
// the smallest cell. A size of 96 x 64 x 20 starts as 3, 2, 1 with halves 16, 16, 10; the limit is
// 40, so x and y grow to 4 and 3 with halves 12 and about 10.7.
BoxGrid boxGrid(const CVector3& size)
{
    const float s[3] = {size.x, size.y, size.z};
    BoxGrid g{};
    for (int a = 0; a < 3; ++a) {
        g.count[a] = clampedCount(s[a] * 0.03125f, 1, 3);
        g.half[a] = (s[a] / 2.0f) / static_cast<float>(g.count[a]);
    }
    // Fixed before the loop changes any half, so that all three axes are held to the same limit.
    const float f = 4.0f * std::min({g.half[0], g.half[1], g.half[2]});
    for (int a = 0; a < 3; ++a) {
        if (s[a] > f) {
            g.count[a] += 1;
            g.half[a] = (s[a] / 2.0f) / static_cast<float>(g.count[a]);
        }
    }
    return g;
}

// The first and last spheres touch the end faces: size 96, radius 12 and count 4 give -36, -12, 12
// and 36. A count of 1 is answered apart, as the spacing would divide by zero.
float gridCoordinate(float size, float r, int count, int k)
{
    if (count == 1)
        return 0.0f;
    return r - size / 2.0f + static_cast<float>(k) * (size - 2.0f * r) / static_cast<float>(count - 1);
}
} // namespace

void CQelPHGeomBox::buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill)
{
    const BoxGrid g = boxGrid(m_size);
    const int total = g.count[0] * g.count[1] * g.count[2];
    if (!fill) {
        counter += total;
        return;
    }
    // One radius serves the whole grid, so spheres can overlap or reach past the box on axes with
    // smaller cells.
    const float r = std::max({g.half[0], g.half[1], g.half[2]});
    const float v = QELPH_SPHERE_VOLUME * r * r * r;
    // Shares the box volume evenly and states it in sphere volumes, which makes up for overlap.
    // For 96 x 64 x 20 with 12 spheres of radius 12, each stands for 10240 units, a factor of
    // about 1.41.
    const float factor = (m_size.x * m_size.y * m_size.z) / static_cast<float>(total) / v;
    for (int i = 0; i < g.count[0]; ++i)
        for (int j = 0; j < g.count[1]; ++j)
            for (int k = 0; k < g.count[2]; ++k) {
                CQelPHWaterSphere& s = spheres[static_cast<size_t>(counter++)];
                const CVector3 local(gridCoordinate(m_size.x, r, g.count[0], i),
                                     gridCoordinate(m_size.y, r, g.count[1], j),
                                     gridCoordinate(m_size.z, r, g.count[2], k));
                s.centre = toShape(local);
                s.setRadius(r);
                s.volumeFactor = factor;
            }
}

float CQelPHGeomBox::getVolumeRadius() { return std::min({m_size.x, m_size.y, m_size.z}) / 2.0f; }

void CQelPHGeomBox::paint(CPaintPhysic* painter)
{
    paintFigure(painter, [&](IQelPHDebugCanvas* c) { c->box(CBox(m_size * -0.5f, m_size * 0.5f)); });
}

// ---------------------------------------------------------------------------
void CQelPHGeomCylinder::buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill)
{
    const float r = m_radius, h = m_height;
    const int c = clampedCount(h * 0.03125f, 1, 4);
    const float d = (h / 2.0f) / static_cast<float>(c);
    float e;
    bool ring;
    // A tall cylinder gets a column of spheres of its own radius, a flat one a ring of four
    // smaller spheres. Radius 10 and height 100 give c = 3 and d of about 16.7, so a column of 3;
    // radius 40 and height 20 give d = 10, so a ring with e = 10.
    if (d > r) {
        e = r;
        ring = false;
    } else {
        e = d;
        ring = r > d;
    }
    const int count = ring ? 4 : c;
    if (!fill) {
        counter += count;
        return;
    }
    const float area = QELPH_PI * e * e;
    const float factor = (h * area) / static_cast<float>(count) / (QELPH_SPHERE_VOLUME * r * r * r);
    for (int i = 0; i < count; ++i) {
        CVector3 local;
        if (ring) {
            const float theta = 6.2831855f * static_cast<float>(i) / 4.0f;
            // Quarter turns at mid-height; the distance r - e makes each sphere touch the side
            // wall from inside.
            local = CVector3((r - e) * std::cos(theta), (r - e) * std::sin(theta), 0.0f);
        } else {
            local = CVector3(0.0f, 0.0f, (r - h / 2.0f) + static_cast<float>(i) * (h - 2.0f * r) / static_cast<float>(c));
        }
        CQelPHWaterSphere& s = spheres[static_cast<size_t>(counter++)];
        s.centre = toShape(local);
        s.setRadius(e);
        s.volumeFactor = factor;
    }
}

float CQelPHGeomCylinder::getVolumeRadius() { return std::min(m_radius, m_height); }

void CQelPHGeomCylinder::paint(CPaintPhysic* painter)
{
    paintFigure(painter, [&](IQelPHDebugCanvas* c) { c->cylinder(m_radius, m_height); });
}

void CQelPHGeomCapsule::buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill)
{
    const float r = m_radius, h = m_height;
    // One sphere per radius of cylindrical length, 2 to 5 in all, so even a capsule of height 0
    // gets two.
    const int n = clampedCount(h / r, 2, 5);
    if (!fill) {
        counter += n;
        return;
    }
    const float v = QELPH_SPHERE_VOLUME * r * r * r;
    // The two end caps make up one whole sphere. With radius 10 and height 30 the capsule holds
    // 3.25 sphere volumes, and 3 spheres get a factor of about 1.08 each.
    const float capsuleVolume = v + h * QELPH_PI * r * r;
    const float factor = capsuleVolume / static_cast<float>(n) / v;
    for (int i = 0; i < n; ++i) {
        CQelPHWaterSphere& s = spheres[static_cast<size_t>(counter++)];
        s.centre = toShape(CVector3(0.0f, 0.0f, -h / 2.0f + static_cast<float>(i) * h / static_cast<float>(n)));
        s.setRadius(r);
        s.volumeFactor = factor;
    }
}

void CQelPHGeomCapsule::paint(CPaintPhysic* painter)
{
    paintFigure(painter, [&](IQelPHDebugCanvas* c) { c->capsule(m_radius, m_height); });
}

void CQelPHGeomConvex::paint(CPaintPhysic* painter)
{
    if (!m_data)
        return;
    paintFigure(painter, [&](IQelPHDebugCanvas* c) {
        for (int i = 0; i < m_data->getPointCount(); ++i)
            c->point(m_data->getPoint(i), 0.125f);
    });
}

CQelPHMaterial* CQelPHGeomTriMesh::getMaterial(int part, int index)
{
    // A negative part, or a geometry without mesh data, falls back to the geometry's own material.
    if (part >= 0 && m_data)
        return m_data->getTriangleMaterial(part, index);
    return m_material.get();
}

// ---------------------------------------------------------------------------
CQelPHShape::~CQelPHShape() = default;

template <class G>
G* CQelPHShape::append(G* geometry)
{
    // The list takes a reference, so the returned pointer stays valid while the shape holds the
    // geometry. The geometry points back without a reference and does not keep its shape alive.
    if (geometry)
        m_geoms.emplace_back(geometry);
    return geometry;
}

CQelPHGeomBox* CQelPHShape::createBox() { return new CQelPHGeomBox(this); }
CQelPHGeomSphere* CQelPHShape::createSphere() { return new CQelPHGeomSphere(this); }
CQelPHGeomCylinder* CQelPHShape::createCylinder() { return new CQelPHGeomCylinder(this); }
CQelPHGeomCapsule* CQelPHShape::createCapsule() { return new CQelPHGeomCapsule(this); }
CQelPHGeomConvex* CQelPHShape::createConvex(CQelPHConvex* data) { return new CQelPHGeomConvex(this, data); }
CQelPHGeomTriMesh* CQelPHShape::createTriMesh(CQelPHTriMesh* data) { return new CQelPHGeomTriMesh(this, data); }
CQelPHGeomHeightmap* CQelPHShape::createHeightmap(CQelPHHeightmap* data)
{
    return new CQelPHGeomHeightmap(this, data);
}

CQelPHGeomBox* CQelPHShape::addBox() { return append(createBox()); }
CQelPHGeomSphere* CQelPHShape::addSphere() { return append(createSphere()); }
CQelPHGeomCylinder* CQelPHShape::addCylinder() { return append(createCylinder()); }
CQelPHGeomCapsule* CQelPHShape::addCapsule() { return append(createCapsule()); }
CQelPHGeomConvex* CQelPHShape::addConvex(CQelPHConvex* data) { return append(createConvex(data)); }
CQelPHGeomTriMesh* CQelPHShape::addTriMesh(CQelPHTriMesh* data) { return append(createTriMesh(data)); }
CQelPHGeomHeightmap* CQelPHShape::addHeightmap(CQelPHHeightmap* data) { return append(createHeightmap(data)); }

CQelPHGeom* CQelPHShape::getGeom(int index)
{
    if (index < 0 || index >= getGeomCount())
        return nullptr;
    return m_geoms[static_cast<size_t>(index)].get();
}

void CQelPHShape::setCollisionFilter(int group, int mask)
{
    // Reaches just the geometries present now; one added later needs another call.
    for (auto& g : m_geoms)
        g->setCollisionFilter(group, mask);
}

void CQelPHShape::rebuild()
{
    // Also the upper limit of the result: an empty shape, or one whose radii are all larger,
    // reports 100.
    m_minVolumeRadius = 100.0f;
    int counter = 0;
    for (auto& g : m_geoms) {
        g->buildWaterSpheres(m_waterSpheres, counter, false);
        m_minVolumeRadius = std::min(m_minVolumeRadius, g->getVolumeRadius());
    }
    // The fill pass indexes the vector without growing it, so the size must match the count first.
    // With an unchanged count the old spheres are overwritten in place.
    if (counter != static_cast<int>(m_waterSpheres.size())) {
        m_waterSpheres.assign(static_cast<size_t>(counter), CQelPHWaterSphere());
        m_waterSpheres.shrink_to_fit();
    }
    counter = 0;
    for (auto& g : m_geoms) {
        g->buildWaterSpheres(m_waterSpheres, counter, true);
        g->forceRebuild();
    }
}

void CQelPHShape::paint(CPaintPhysic* painter)
{
    if (!painter || !painter->canvas)
        return;
    if (painter->drawGeometries)
        for (auto& g : m_geoms)
            g->paint(painter);
    if (painter->drawWaterSpheres) {
        // Drawn without a geometry matrix, since the centres are already in the shape's frame.
        painter->canvas->beginLines(painter->waterColour);
        for (const CQelPHWaterSphere& s : m_waterSpheres)
            painter->canvas->sphere(s.centre, s.radius);
        painter->canvas->endLines();
    }
}
