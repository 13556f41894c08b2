/*
 * Turns a list of geometries into the Bullet shapes that rigid bodies use. A rebuild takes the
 * using bodies down, has each geometry make or borrow its Bullet shape, gathers shapes, masses and
 * inertia, and brings the bodies up again. Geometries flagged as apart are gathered separately
 * from those of the moving body. A geometry asked to rebuild on its own passes the request to its
 * shape, so bodies never keep a pointer to a replaced Bullet shape. Compounds are owned here,
 * while their children belong to the geometries or to shared data.
 */
#include "bullet/BulletShape.h"

#include <algorithm>

#include "bullet/BulletBody.h"
#include "bullet/BulletTriMesh.h"

namespace {

btTransform geomTransform(const CQelPHGeom* geom)
{
    return QelBullet::makeTransform(geom->getPosition(), geom->getRotation());
}

// A geometry rebuilt outside its shape's build rebuilds the whole shape
// instead; true when it did.
bool rebuiltThroughShape(CQelPHGeom* geom)
{
    // During the shape's own build this answers false and the geometry goes on to make its Bullet
    // shape; without that check the two rebuilds would call each other endlessly.
    auto* shape = dynamic_cast<CQelBulletShape*>(geom->getShape());
    if (!shape || shape->isRebuilding())
        return false;
    shape->forceRebuild();
    return true;
}

float primitiveMass(CQelPHGeom* geom, float volume)
{
    return (geom->getFlags() & QELPH_GEOM_OWN_MASS) ? geom->getMass() : geom->getDensity() * volume;
}

// No volume is worked out for hulls, meshes and height fields, so without a mass of their own they
// count as 1.
float dataMass(CQelPHGeom* geom) { return (geom->getFlags() & QELPH_GEOM_OWN_MASS) ? geom->getMass() : 1.0f; }

// Half extent of a box edge: small boxes get 0.08 more, so thin plates keep
// a collision margin.
float boxHalf(float size) { return size * 0.5f + (size < 0.25f ? 0.08f : 0.0f); }

} // namespace

CQelBulletShape::CQelBulletShape() = default;

CQelBulletShape::~CQelBulletShape() { freeCompounds(); }

// The plain pointers may refer to the compounds being deleted or to children about to be replaced,
// so all are reset together.
void CQelBulletShape::freeCompounds()
{
    m_ownedCompounds.clear();
    m_combined = nullptr;
    m_combinedIsCompound = false;
    m_fixedPart = nullptr;
    m_fixedPartIsCompound = false;
    std::fill(m_fixedChildren.begin(), m_fixedChildren.end(), nullptr);
}

void CQelBulletShape::addUser(CQelBulletBody* body)
{
    // A body listed twice would be taken down and rebuilt twice per shape rebuild.
    if (std::find(m_users.begin(), m_users.end(), body) == m_users.end())
        m_users.push_back(body);
}

void CQelBulletShape::removeUser(CQelBulletBody* body)
{
    m_users.erase(std::remove(m_users.begin(), m_users.end(), body), m_users.end());
}

void CQelBulletShape::rebuild()
{
    if (m_rebuilding)
        return;
    m_needsBuild = false;
    m_rebuilding = true;
    // Rigid bodies over the old Bullet shapes go down before those are
    // replaced, and come up again over the new ones.
    const std::vector<CQelBulletBody*> users = m_users;
    // The loops run over a copy, so a body that adds or removes itself as a user meanwhile does
    // not disturb them.
    for (CQelBulletBody* body : users)
        body->takeDownForShapeRebuild();
    freeCompounds();

    const int n = getGeomCount();
    // These lists stay parallel to the geometry list; a geometry without a Bullet shape keeps a
    // null entry, so indices never shift.
    m_children.assign(n, nullptr);
    m_masses.assign(n, 0.0f);
    m_fixedChildren.assign(n, nullptr);

    // Water spheres, then every geometry's build.
    CQelPHShape::rebuild();

    std::vector<int> bodyGeoms, fixedGeoms;
    m_totalMass = 0.0f;
    for (int i = 0; i < n; ++i) {
        auto* part = dynamic_cast<CQelBulletGeomPart*>(getGeom(i));
        if (!part)
            continue;
        m_children[i] = part->getBulletShape();
        m_masses[i] = part->getBuiltMass();
        // The total covers every part, including those set apart and those whose Bullet shape is
        // missing.
        m_totalMass += m_masses[i];
        if (!m_children[i])
            continue;
        if (getGeom(i)->getFlags() & QELPH_GEOM_APART)
            fixedGeoms.push_back(i);
        else
            bodyGeoms.push_back(i);
    }
    m_hasBodyGeometry = !bodyGeoms.empty();
    m_localInertia.setValue(0, 0, 0);

    // A Bullet shape has no offset of its own, so only a lone geometry without a transform can be
    // used directly. In that case there is no compound, and updateChild and removeChild do
    // nothing.
    if (bodyGeoms.size() == 1 && getGeom(bodyGeoms[0])->hasIdentityTransform()) {
        m_combined = m_children[bodyGeoms[0]];
        // Concave shapes (triangle meshes, height fields) have no inertia.
        if (!m_combined->isConcave())
            m_combined->calculateLocalInertia(m_totalMass, m_localInertia);
    } else if (!bodyGeoms.empty()) {
        auto compound = std::make_unique<btCompoundShape>(true);
        std::vector<btScalar> masses;
        // Compound slots differ from geometry indices: if geometries 0 and 2 belong to the body
        // and 1 is apart, geometry 2 sits in slot 1. The masses are listed in slot order, as the
        // inertia calculation pairs them with the children.
        for (int i : bodyGeoms) {
            compound->addChildShape(geomTransform(getGeom(i)), m_children[i]);
            masses.push_back(m_masses[i]);
        }
        // The children stay where they are: a body's centre of mass is the
        // shape's origin.
        m_localInertia = QelBullet::compoundInertia(*compound, masses.data());
        m_combined = compound.get();
        m_combinedIsCompound = true;
        m_ownedCompounds.push_back(std::move(compound));
    }

    if (fixedGeoms.size() == 1 && getGeom(fixedGeoms[0])->hasIdentityTransform()) {
        m_fixedPart = m_children[fixedGeoms[0]];
    } else if (!fixedGeoms.empty()) {
        auto compound = std::make_unique<btCompoundShape>(true);
        for (int i : fixedGeoms)
            compound->addChildShape(geomTransform(getGeom(i)), m_children[i]);
        m_fixedPart = compound.get();
        m_fixedPartIsCompound = true;
        m_ownedCompounds.push_back(std::move(compound));
    }
    // Each apart geometry is also offered singly through getFixedPartChild. One with a transform
    // gets a compound of its own to carry the offset.
    for (int i : fixedGeoms) {
        if (getGeom(i)->hasIdentityTransform()) {
            m_fixedChildren[i] = m_children[i];
        } else {
            auto one = std::make_unique<btCompoundShape>(true);
            one->addChildShape(geomTransform(getGeom(i)), m_children[i]);
            m_fixedChildren[i] = one.get();
            m_ownedCompounds.push_back(std::move(one));
        }
    }

    // Cleared before the bodies come up, so that a rebuild requested from there is not swallowed
    // by the check at the top.
    m_rebuilding = false;
    for (CQelBulletBody* body : users)
        body->rebuild();
}

btCollisionShape* CQelBulletShape::getFixedPartChild(int index) const
{
    return index >= 0 && index < static_cast<int>(m_fixedChildren.size()) ? m_fixedChildren[index] : nullptr;
}

// A bad index gives null, which updateChild and removeChild take as nothing to do.
btCollisionShape* CQelBulletShape::getChildShape(int index) const
{
    return index >= 0 && index < static_cast<int>(m_children.size()) ? m_children[index] : nullptr;
}

float CQelBulletShape::getChildMass(int index) const
{
    return index >= 0 && index < static_cast<int>(m_masses.size()) ? m_masses[index] : 0.0f;
}

void CQelBulletShape::updateChild(int index)
{
    btCollisionShape* child = getChildShape(index);
    if (!m_combinedIsCompound || !child)
        return;
    auto* compound = static_cast<btCompoundShape*>(m_combined);
    // Searched by pointer because slots are no geometry indices and Bullet moves the last child
    // into a removed one's slot. A child already present is left as it is, transform included.
    for (int k = 0; k < compound->getNumChildShapes(); ++k)
        if (compound->getChildShape(k) == child)
            return;
    compound->addChildShape(geomTransform(getGeom(index)), child);
}

void CQelBulletShape::removeChild(int index)
{
    btCollisionShape* child = getChildShape(index);
    if (!m_combinedIsCompound || !child)
        return;
    // The child only leaves the compound; the geometry still owns it and updateChild can put it
    // back. Mass and inertia keep their values from the build.
    static_cast<btCompoundShape*>(m_combined)->removeChildShape(child);
}

CQelPHMaterial* CQelBulletShape::forwardToFirstGeom(const btCollisionObject*, int partId, int index)
{
    CQelPHGeom* geom = getGeom(0);
    return geom ? geom->getMaterial(partId, index) : nullptr;
}

CQelPHGeomBox* CQelBulletShape::createBox() { return new CQelBulletGeomBox(this); }
CQelPHGeomSphere* CQelBulletShape::createSphere() { return new CQelBulletGeomSphere(this); }
CQelPHGeomCylinder* CQelBulletShape::createCylinder() { return new CQelBulletGeomCylinder(this); }
CQelPHGeomCapsule* CQelBulletShape::createCapsule() { return new CQelBulletGeomCapsule(this); }
CQelPHGeomConvex* CQelBulletShape::createConvex(CQelPHConvex* data) { return new CQelBulletGeomConvex(this, data); }
CQelPHGeomTriMesh* CQelBulletShape::createTriMesh(CQelPHTriMesh* data)
{
    return new CQelBulletGeomTriMesh(this, data);
}
CQelPHGeomHeightmap* CQelBulletShape::createHeightmap(CQelPHHeightmap* data)
{
    return new CQelBulletGeomHeightmap(this, data);
}

void CQelBulletGeomBox::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    const CVector3 s = getSize();
    // Only the collision box is thickened, not the mass: a 1 x 0.2 x 1 plate gets half extents
    // 0.5, 0.18 and 0.5 but is weighed with volume 0.2.
    m_shape = std::make_unique<btBoxShape>(btVector3(boxHalf(s.x), boxHalf(s.y), boxHalf(s.z)));
    m_bullet = m_shape.get();
    m_builtMass = primitiveMass(this, s.x * s.y * s.z);
}

void CQelBulletGeomSphere::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    const float r = getRadius();
    // Tiny spheres collide with radius 0.08, while the mass still uses the real radius.
    m_shape = std::make_unique<btSphereShape>(std::max(r, 0.08f));
    m_bullet = m_shape.get();
    m_builtMass = primitiveMass(this, QELPH_SPHERE_VOLUME * r * r * r);
}

void CQelBulletGeomCylinder::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    const float r = getRadius(), h = getHeight();
    m_shape = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h * 0.5f));
    m_bullet = m_shape.get();
    m_builtMass = primitiveMass(this, QELPH_PI * r * r * h);
}

void CQelBulletGeomCapsule::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    const float r = getRadius(), h = getHeight();
    // The height is that of the cylindrical middle: radius 0.3 and height 1.2 stand 1.8 tall. The
    // volume is therefore that cylinder plus one full sphere for the two ends.
    m_shape = std::make_unique<btCapsuleShapeZ>(r, h);
    m_bullet = m_shape.get();
    m_builtMass = primitiveMass(this, QELPH_PI * r * r * h + QELPH_SPHERE_VOLUME * r * r * r);
}

void CQelBulletConvex::rebuild()
{
    // Geometries lend this shape; it is replaced only before any is built.
    if (m_shape)
        return;
    m_shape = std::make_unique<btConvexHullShape>(nullptr, 0, 16);
    // Passing true updates the hull's bounds after each point, so they are current once the loop
    // ends.
    for (int i = 0; i < getPointCount(); ++i)
        m_shape->addPoint(QelBullet::toBt(getPoint(i)), true);
}

void CQelBulletGeomConvex::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    auto* data = dynamic_cast<CQelBulletConvex*>(getData());
    ensureBuilt(data);
    // The hull is borrowed from the data, which must outlive its use here. Without data of the
    // right type the pointer is null, and the shape's build leaves this part out of collisions but
    // still counts its mass.
    m_bullet = data ? data->getBulletShape() : nullptr;
    m_builtMass = dataMass(this);
}

void CQelBulletGeomTriMesh::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    auto* data = dynamic_cast<CQelBulletTriMesh*>(getData());
    ensureBuilt(data);
    m_bullet = data ? data->getBulletShape() : nullptr;
    m_builtMass = dataMass(this);
}

void CQelBulletGeomHeightmap::rebuild()
{
    if (rebuiltThroughShape(this))
        return;
    auto* data = dynamic_cast<CQelBulletHeightmap*>(getData());
    ensureBuilt(data);
    m_bullet = data ? data->getBulletShape() : nullptr;
    // As a lone part without a transform a height field adds mass but no inertia, since the
    // shape's build skips that for concave shapes.
    m_builtMass = dataMass(this);
}
